#pragma once
// The stock on paper: the ledger of a period (by product and lot: opening, received, used, other
// moves, closing), the monthly count sheet with its differences and signatures, and the fridge
// log of a month (each day's morning and afternoon reading of each fridge). A4 portrait tables
// with ruled rows; a table longer than a page goes on with its header repeated.

#include "clinic/StockTables.h"

#include "print/PrintSurface.h"

namespace stockpages {

/// A4 portrait, an empty document.
void begin(print::PrintSurface& surface);

/// The ledger's pages. printed: the day of the print.
void drawLedger(print::PrintSurface& surface, const QList<clinic::stock::LedgerLine>& lines,
                const QDate& from, const QDate& to, const QDate& printed);
/// A kept count's sheet, with the lines to sign.
void drawCount(print::PrintSurface& surface, const QList<clinic::stock::CountLine>& lines, const QDate& day,
               int count);
/// The fridge log of the month holding `month`: a row a day, a fridge's morning and afternoon
/// readings side by side, the readings outside 2–8 °C marked with what was done below.
void drawFridgeLog(print::PrintSurface& surface, const QList<clinic::coldchain::Fridge>& fridges,
                   const QList<clinic::coldchain::Reading>& readings, const QDate& month);

/// The rows as the tables print them, for the export's sheets and the tests.
QList<QStringList> ledgerRows(const QList<clinic::stock::LedgerLine>& lines);
QStringList ledgerHeader();
QList<QStringList> fridgeRows(const QList<clinic::coldchain::Fridge>& fridges,
                              const QList<clinic::coldchain::Reading>& readings, const QDate& from,
                              const QDate& to);
QStringList fridgeHeader();

} // namespace stockpages
