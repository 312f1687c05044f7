#pragma once
// The tables the windows show, as sheets to export: a report form's counts per unit, the
// statistics window's counts and its two lists, and the database page's query result. Each is
// computed by the windows' own count and list code, so an export shows the window's numbers.

#include "sheet/Sheet.h"

#include "clinic/ReportColumns.h"
#include "store/AppFolder.h"
#include "store/Filter.h"

#include <QDate>

#include <array>

namespace exporting {

/// The reporting units in the order of baobiao2danwei (a unit listed twice appears twice) and
/// the vaccines chosen for the form's mapping lists, as stored in baobiao.mdb.
QStringList reportUnits(const store::AppFolder& folder);
QStringList reportChoices(const store::AppFolder& folder, reports::Kind kind);

/// A report form's rows and heading as the report window makes them for the files of a folder:
/// the units stored there, counted with that clinic's own mapping and card columns, and the
/// address of the reporting body (baobiao2dizhi). The booster form's second period is its
/// cumulative one.
struct UnitReport
{
    QStringList units;
    reports::CountTable counts;
    std::array<QString, 4> address; ///< province, city, county, township
};
UnitReport unitReport(const store::AppFolder& folder, reports::Kind kind,
                      const std::array<reports::Period, 2>& periods);

/// Several clinics in one report, as the county office collects them: every clinic's units in
/// turn (a unit name two clinics share stays two rows) and totals over all of them. An address
/// field is kept where every clinic has the same text and left blank where they differ, so the
/// heading never names one clinic's township for all.
UnitReport combineReports(const QList<UnitReport>& clinics);

/// The report sheet (see ReportSheet.h) of a report's rows.
Sheet reportSheet(const UnitReport& report, reports::Kind kind);

/// 疫苗, 应种人数, 实种人数: one row per vaccine of the card table, for the period.
Sheet countsSheet(const store::AppFolder& folder, const QDate& from, const QDate& to);
/// The appointment or missed lines of the period, one a row, as the statistics window lists them.
Sheet listSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, bool missed);

/// The audit trail of the period (both days whole), oldest first, one changed value a row: 时间,
/// 账户, 文件, 表, 键, 列, 旧值, 新值; narrowed to one account or one card when they are given.
Sheet auditSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, const QString& who,
                 const QString& card);

/// The cards the filter finds, in stored order, in the columns the database page shows.
Sheet cardsSheet(const store::AppFolder& folder, const store::Filter& filter);

/// The same cards written a block at a time into `path`, so that a million cards never sit in
/// memory at once. Throws store::Error.
void writeCards(const store::AppFolder& folder, const store::Filter& filter, const QString& path,
                SheetStream::Format format);
/// The card columns the database page shows (DBview in Adjust.mdb; every column without it).
QStringList displayedColumns(const store::AppFolder& folder);

/// The dose register of the period (接种日期, both days whole), one row a register row in stored
/// order, every column of it with dates in full, then whether the row still stands (否 when a later
/// correction replaced it) and whether its card was deleted; narrowed to one lot when it is given.
Sheet dosesSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, const QString& lot);

/// The stock ledger of the period: a row a product's lot (疫苗, 批号, 有效期, 期初, 入库, 接种,
/// 其他出库, 期末), as the printed ledger has it.
Sheet stockSheet(const store::AppFolder& folder, const QDate& from, const QDate& to);
/// The fridge log of the period: a row a fridge and day with its morning and afternoon readings.
Sheet fridgeSheet(const store::AppFolder& folder, const QDate& from, const QDate& to);
/// The adverse-reaction reports found in the period as they stand: one row a report, its doses
/// joined, its deadline and whether it was sent on time, and whether it belongs to a possible
/// cluster (reports on one lot within a week). Throws store::Error.
Sheet aefiSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, const QDateTime& now);

} // namespace exporting
