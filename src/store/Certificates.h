#pragma once
// What the certificate print keeps in Adjust.mdb: where the clinic's booklet lies in its printer
// (right and down in millimetres, a scale in percent) and which doses of which card are printed in
// the booklet already. A file made before them gets the tables at the first write; until then the
// booklet lies at 0, 0, 100 % and nothing is printed.
//
// Restrictions: the printed doses are only ever added (a 重印 adds nothing new); each write is its
// own transaction.

#include "Audit.h"
#include "Database.h"

#include <QDate>

namespace store {

struct BookletSettings
{
    double rightMm = 0;
    double downMm = 0;
    int scalePercent = 100;
};

/// The placement kept, or the plain one; a value that is not a number reads as the plain one.
/// Throws Error when the file cannot be read.
BookletSettings bookletSettings(Database& adjust);
/// Makes the certificate's two tables of Adjust.mdb where they are missing; the settings and the
/// marks otherwise make them at their first write, which a server's desk role may not do.
void ensureCertificateTables(Database& adjust);
/// Keeps a placement: offsets within ±50 mm, the scale from 50 to 200 %; anything else is refused
/// with Error and nothing is written. Throws Error.
void setBookletSettings(Database& adjust, const BookletSettings& settings, const AuditStamp& stamp = {});

/// A dose printed into a card's booklet.
struct PrintedMark
{
    QString dose;
    QDate given;
};

/// The doses printed for a card (by 金卡号). Throws Error.
QList<PrintedMark> printedDoses(Database& adjust, const QString& goldCard);
/// Adds the doses just printed for a card, those already kept left out. Throws Error.
void markPrinted(Database& adjust, const QString& goldCard, const QList<PrintedMark>& doses,
                 const AuditStamp& stamp = {});

} // namespace store
