/*
 * Gathers the data behind each export and shapes it into a Sheet of header rows and value rows, or
 * streams it straight to a file in the case of writeCards. Each function that reads opens its own
 * databases from the given folder and closes them on return, so nothing is shared between calls.
 * The unit report is made in stages: unitReport collects and counts for one folder, combineReports
 * merges several such results, and reportSheet lays one out. The other sheets query and format in
 * one go. Headers and values are matched by position throughout, so a column added to one must be
 * added to the other at the same place.
 */
#include "Exports.h"

#include "clinic/ColdChain.h"
#include "clinic/Reactions.h"
#include "clinic/Stock.h"
#include "clinic/StockTables.h"

#include "store/Audit.h"

#include "clinic/DueList.h"
#include "clinic/PeriodCounts.h"
#include "clinic/UnitCounts.h"
#include "export/ReportSheet.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Vocabulary.h"

#include <QSet>

namespace exporting {

namespace {

const QString kUnitTable = store::table::kReportUnits;
const QString kUnitColumn = QStringLiteral("DanWei");

} // namespace

// The units keep the order the store returns them in, and blank or repeated names are not filtered
// out. unitReport counts against this same list, which ties each count row to its unit.
QStringList reportUnits(const store::AppFolder& folder)
{
    store::Database baobiao(folder, store::DbFile::Baobiao);
    QStringList units;
    for (const store::Row& r : baobiao.selectColumns(kUnitTable, {kUnitColumn}).rows)
        units.append(r.value(0).toString());
    return units;
}

// Returns the chosen columns in the order of mappingItems(kind), whatever the table's own column
// order, because resolveColumns receives them as a plain list without names.
QStringList reportChoices(const store::AppFolder& folder, reports::Kind kind)
{
    store::Database baobiao(folder, store::DbFile::Baobiao);
    const QString table =
        kind == reports::Kind::Booster ? store::table::kBoosterVaccines : store::table::kReportVaccines;
    // One row holds the whole mapping, a column for each item, so the first row is all that is
    // read.
    const store::Row row = baobiao.first(table);
    const QStringList columns = baobiao.columnNames(table);
    QStringList choices;
    for (const QString& item : reports::mappingItems(kind))
        choices.append(row.value(int(columns.indexOf(item))).toString());
    return choices;
}

// The units, choices and address come from the report settings database, the counts from the card
// database. The settings are read first because the counting needs the units and the resolved
// columns.
UnitReport unitReport(const store::AppFolder& folder, reports::Kind kind,
                      const std::array<reports::Period, 2>& periods)
{
    UnitReport report;
    report.units = reportUnits(folder);
    const QStringList choices = reportChoices(folder, kind);
    {
        // The inner scope closes this database before the card database is opened.
        store::Database baobiao(folder, store::DbFile::Baobiao);
        const store::Row row = baobiao.first(store::table::kReportPlace);
        // The address parts are read by position, so the first four columns of the table must stay
        // in this order.
        for (int i = 0; i < 4; ++i)
            report.address[size_t(i)] = row.value(i).toString();
    }
    store::Database cards(folder, store::DbFile::New);
    // The choices are resolved against the card table's actual columns, read here and not assumed,
    // since the given-date column is found by its place among them.
    const reports::ResolvedColumns resolved =
        reports::resolveColumns(kind, choices, cards.columnNames(store::kCardTable), periods);
    report.counts = reports::countUnits(cards, report.units, resolved.columns);
    return report;
}

// Merges the reports of several clinics into one, in the order given. An empty list gives an empty
// report.
UnitReport combineReports(const QList<UnitReport>& clinics)
{
    // A lone report is returned untouched, so its address texts are not trimmed as they are below.
    if (clinics.size() == 1)
        return clinics.first();
    UnitReport all;
    for (const UnitReport& clinic : clinics) {
        // Units and count rows are appended in step, so a row stays at the same index as its unit.
        // A unit that appears in two clinics stays two rows and is not summed.
        all.units += clinic.units;
        all.counts.rows += clinic.counts.rows;
        // Totals are added column by column, and the list grows to the longest one seen: [3, 5]
        // and [1, 2, 4] give [4, 7, 4]. Without the resize the third index would be out of bounds.
        if (all.counts.totals.size() < clinic.counts.totals.size())
            all.counts.totals.resize(clinic.counts.totals.size(), 0);
        for (qsizetype i = 0; i < clinic.counts.totals.size(); ++i)
            all.counts.totals[i] += clinic.counts.totals.at(i);
    }
    for (size_t i = 0; i < all.address.size(); ++i) {
        // A clinic that never filled the field in does not blank what the others agree on.
        QStringList texts;
        for (const UnitReport& clinic : clinics) {
            const QString text = clinic.address[i].trimmed();
            if (!text.isEmpty() && !texts.contains(text))
                texts << text;
        }
        // One distinct text means agreement. Two different ones leave the field blank, as does
        // none at all, so no clinic's address is printed for another's.
        all.address[i] = texts.size() == 1 ? texts.first() : QString();
    }
    return all;
}

Sheet reportSheet(const UnitReport& report, reports::Kind kind)
{
    return reports::reportSheet(report.units, kind, report.counts);
}

// Due and given counts for the period, one row a vaccine. The counts are looked up by the index of
// the name, so the list passed to countPeriod must be the very one used for the rows.
Sheet countsSheet(const store::AppFolder& folder, const QDate& from, const QDate& to)
{
    store::Database cards(folder, store::DbFile::New);
    const QStringList vaccines = stats::vaccineNames(cards);
    const stats::PeriodCounts counts = stats::countPeriod(cards, vaccines, from, to);
    Sheet sheet;
    sheet.name = QStringLiteral("统计");
    // The doubled braces make a list holding one header row; headers can take several.
    sheet.headers = {{QStringLiteral("疫苗"), QStringLiteral("应种人数"), QStringLiteral("实种人数")}};
    for (int k = 0; k < vaccines.size(); ++k)
        sheet.rows << QVariantList{vaccines.at(k), qlonglong(counts.due.value(k)),
                                   qlonglong(counts.given.value(k))};
    return sheet;
}

// The missed and the appointment list share one query and one layout, and differ in the list kind
// and the sheet's name. Today's date is read from the clock here, so the same arguments can give
// another list tomorrow.
Sheet listSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, bool missed)
{
    store::Database cards(folder, store::DbFile::New);
    // A missed list ends yesterday: a dose due today is not missed yet.
    const stats::DueListing listing = stats::dueListing(
        cards, stats::vaccineNames(cards), from, to,
        missed ? stats::ListKind::Missed : stats::ListKind::Appointment, QDate::currentDate());
    Sheet sheet;
    sheet.name = missed ? QStringLiteral("漏种名单") : QStringLiteral("预约名单");
    sheet.headers = {stats::listColumns()};
    sheet.rows = stats::listRows(listing);
    return sheet;
}

// The card columns to show, in table order. Marks are matched to columns by row number and not by
// name, so the marks table must keep the order of the card table.
QStringList displayedColumns(const store::AppFolder& folder)
{
    store::Database cards(folder, store::DbFile::New);
    const QStringList all = cards.columnNames(store::kCardTable);
    QList<bool> checks;
    // The marks are optional, so a store error here is absorbed. The card database is opened
    // outside the try, and its errors reach the caller.
    try {
        store::Database adjust(folder, store::DbFile::Adjust);
        for (const store::Row& r :
             adjust.selectColumns(store::table::kColumnMarks, {QStringLiteral("TheCheck")}).rows)
            checks.append(r.value(0).toBool());
    } catch (const store::Error&) {
        checks.clear(); // without the settings every column is shown
    }
    QStringList shown;
    for (int i = 0; i < all.size(); ++i) {
        // A column beyond the last mark is shown: with marks yes, no, yes and five columns, the
        // first, third, fourth and fifth appear. A newly added card column is thus visible until
        // it is marked.
        if (i >= checks.size() || checks.at(i))
            shown.append(all.at(i));
    }
    return shown;
}

// Builds the filtered cards as a sheet held in memory. writeCards gives the same columns and cells
// without keeping the rows, which suits a large table better.
Sheet cardsSheet(const store::AppFolder& folder, const store::Filter& filter)
{
    const QStringList columns = displayedColumns(folder);
    store::Database cards(folder, store::DbFile::New);
    Sheet sheet;
    sheet.name = store::kCardTable;
    sheet.headers = {columns};
    // The columns are requested in header order, so value c of a row belongs under header c.
    const store::Rows rows = cards.selectColumns(store::kCardTable, columns, filter);
    for (const store::Row& r : rows.rows) {
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c)
            row << cell(r.value(c));
        sheet.rows << row;
    }
    return sheet;
}

// Writes the filtered cards to a file block by block, so memory use follows the block and not the
// table.
void writeCards(const store::AppFolder& folder, const store::Filter& filter, const QString& path,
                SheetStream::Format format)
{
    // The column list is fixed once and used for the file's header, the query and the cells, which
    // keeps the three in line.
    const QStringList columns = displayedColumns(folder);
    store::Database cards(folder, store::DbFile::New);
    SheetStream out(path, format, store::kCardTable, columns);
    // The callback holds the stream and the columns by reference, which works because both outlive
    // the scan in this function.
    cards.scanColumns(
        store::kCardTable, columns, 2000,
        [&out, &columns](const store::Rows& rows) {
            QList<QVariantList> block;
            block.reserve(rows.rows.size());
            for (const store::Row& r : rows.rows) {
                QVariantList row;
                for (int c = 0; c < columns.size(); ++c)
                    row << cell(r.value(c));
                block << row;
            }
            out.add(block);
        },
        filter);
    // Comes after the last block. If the scan or a write throws, this line is not reached and the
    // error goes to the caller.
    out.finish();
}

Sheet auditSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, const QString& who,
                 const QString& card)
{
    store::AuditFilter filter;
    // Audit entries carry a time of day, so the dates are widened to run from midnight of the
    // first day to 23:59:59 of the last; a plain end date at midnight would lose the last day's
    // entries.
    filter.from = QDateTime(from, QTime(0, 0));
    filter.to = QDateTime(to, QTime(23, 59, 59));
    filter.who = who;
    filter.key = card;
    Sheet sheet;
    sheet.name = QStringLiteral("操作记录");
    sheet.headers = {{QStringLiteral("时间"), QStringLiteral("账户"), QStringLiteral("文件"),
                      QStringLiteral("表"), QStringLiteral("键"), QStringLiteral("列"),
                      QStringLiteral("旧值"), QStringLiteral("新值")}};
    // One row a changed column, with old and new value side by side, so an edit touching three
    // columns takes three rows.
    for (const store::AuditEntry& e : store::readClinicAudit(folder, filter)) {
        sheet.rows << QVariantList{e.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   e.who,
                                   e.file,
                                   e.change.table,
                                   e.change.key,
                                   e.change.column,
                                   e.change.oldValue,
                                   e.change.newValue};
    }
    return sheet;
}

// Lists the register rows given in the period, both ends included, with corrected rows kept and
// marked instead of dropped. An empty lot means no restriction by lot.
Sheet dosesSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, const QString& lot)
{
    namespace dc = store::doseColumn;
    store::Database records(folder, store::DbFile::Records);
    store::Filter filter = store::Filter::where(dc::kGivenDate, store::Op::Ge, from);
    filter.and_(dc::kGivenDate, store::Op::Le, to);
    if (!lot.isEmpty())
        filter.and_(dc::kLot, store::Op::Eq, lot);
    const store::Rows rows = records.select(store::table::kDoseRegister, filter);
    Sheet sheet;
    sheet.name = QStringLiteral("接种登记");
    QStringList headers{QStringLiteral("登记号")};
    // The register's own columns are taken as the store returns them, between the row number in
    // front and two derived columns at the end. The rows below are built in the same three parts.
    headers << rows.columns << QStringLiteral("现行") << QStringLiteral("卡片已删");
    sheet.headers = {headers};
    // Collected from the whole register, not just the rows selected above, because a correction
    // may carry another date or lot. If row 12 is dated March and row 40, dated April, replaces
    // it, the March sheet must still mark row 12 as 否.
    QSet<qint64> replaced;
    for (const store::Row& r : records
                                   .selectColumns(store::table::kDoseRegister, {dc::kReplaces},
                                                  store::Filter::where(dc::kReplaces, store::Op::Gt, 0))
                                   .rows)
        replaced.insert(r.value(0).toLongLong());
    // Gold card numbers of deleted cards. Their doses stay in the sheet and are flagged in the
    // last column.
    QSet<qlonglong> deleted;
    for (const store::Row& r :
         records.selectColumns(store::table::kDeletedCards, {store::deletedCardColumn::kGoldCard}).rows)
        deleted.insert(r.value(0).toLongLong());
    const int card = rows.indexOf(dc::kGoldCard);
    for (const store::Row& r : rows.rows) {
        QVariantList line{r.rowid};
        for (const QVariant& v : r.values)
            line << cell(v);
        // 现行 is 是 unless another row names this one as replaced. The deleted flag is left empty
        // instead of 否, so that the exceptions stand out.
        line << (replaced.contains(r.rowid) ? QStringLiteral("否") : QStringLiteral("是"))
             << (deleted.contains(r.value(card).toLongLong()) ? QStringLiteral("是") : QString());
        sheet.rows << line;
    }
    return sheet;
}

Sheet stockSheet(const store::AppFolder& folder, const QDate& from, const QDate& to)
{
    store::Database records(folder, store::DbFile::Records);
    Sheet sheet;
    sheet.name = QStringLiteral("疫苗出入库台账");
    sheet.headers = {clinic::stocktables::ledgerHeader()};
    // The values follow the order of ledgerHeader, and the quantities stay numbers, unlike the
    // texts of ledgerRows, so a change to the ledger's columns has to be made in both places.
    for (const clinic::stock::LedgerLine& l : clinic::stock::ledger(records, from, to))
        sheet.rows << QVariantList{l.productName, l.lot,  cell(l.expiry), l.opening,
                                   l.received,    l.used, l.moved,        l.closing};
    return sheet;
}

// Uses the same text rows as the printed log, so temperatures arrive as text. That is needed
// because a cell may hold 缺 or a trailing * instead of a bare number.
Sheet fridgeSheet(const store::AppFolder& folder, const QDate& from, const QDate& to)
{
    store::Database records(folder, store::DbFile::Records);
    Sheet sheet;
    sheet.name = QStringLiteral("冷链设备温度记录");
    sheet.headers = {clinic::stocktables::fridgeHeader()};
    for (const QStringList& row : clinic::stocktables::fridgeRows(
             clinic::coldchain::fridges(records), clinic::coldchain::readings(records, from, to), from, to)) {
        QVariantList line;
        for (const QString& c : row)
            line << c;
        sheet.rows << line;
    }
    return sheet;
}

// Lists the standing reactions found within the period, one row a report. The current time is
// passed in, so the deadline text of each row is judged against the same moment.
Sheet aefiSheet(const store::AppFolder& folder, const QDate& from, const QDate& to, const QDateTime& now)
{
    store::Database records(folder, store::DbFile::Records);
    const QList<clinic::Reaction> all = clinic::standingReactions(records);
    // Clusters are worked out over all standing reactions before the period is applied; otherwise
    // a report whose related cases were found outside the period could lose its mark. The result
    // is parallel to the list, so the loop below goes by index.
    const QList<bool> cluster = clinic::inClusters(all);
    Sheet sheet;
    sheet.name = QStringLiteral("异常反应");
    sheet.headers = {{QStringLiteral("报告号"),   QStringLiteral("金卡号"),   QStringLiteral("受种者"),
                      QStringLiteral("出生日期"), QStringLiteral("剂次"),     QStringLiteral("产品名称"),
                      QStringLiteral("批号"),     QStringLiteral("追溯码"),   QStringLiteral("接种日期"),
                      QStringLiteral("发生时间"), QStringLiteral("发现时间"), QStringLiteral("症状"),
                      QStringLiteral("症状描述"), QStringLiteral("严重"),     QStringLiteral("处理"),
                      QStringLiteral("转归"),     QStringLiteral("报告人"),   QStringLiteral("上报截止"),
                      QStringLiteral("上报时间"), QStringLiteral("状态"),     QStringLiteral("可能聚集")}};
    const QString join = QStringLiteral("、");
    // An unset time becomes an empty text, so the cell stays blank.
    const auto time = [](const QDateTime& t) {
        return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) : QVariant(QString());
    };
    for (int i = 0; i < all.size(); ++i) {
        const clinic::Reaction& r = all.at(i);
        // The period is compared with the day the reaction was found, not its onset or the dose's
        // date.
        if (r.found.date() < from || r.found.date() > to)
            continue;
        // A report may concern several doses. The five lists are filled together and joined with
        // the same mark, so the second entry in each cell belongs to the second dose; an empty
        // code still keeps its place.
        QStringList doses, products, lots, codes, dates;
        for (const clinic::ReactionDose& d : r.doses) {
            doses << d.dose;
            products << d.product;
            lots << d.lot;
            codes << d.code;
            dates << d.given.toString(Qt::ISODate);
        }
        // The values must follow the 21 headers above in order. The deadline and its text both
        // take the cluster flag, so the two are worked out from the same facts.
        sheet.rows << QVariantList{qlonglong(r.report),
                                   r.goldCard,
                                   r.child,
                                   r.birthDate.isValid() ? QVariant(r.birthDate) : QVariant(QString()),
                                   doses.join(join),
                                   products.join(join),
                                   lots.join(join),
                                   codes.join(join),
                                   dates.join(join),
                                   time(r.onset),
                                   time(r.found),
                                   r.symptoms.join(join),
                                   r.description,
                                   r.serious ? QStringLiteral("是") : QStringLiteral("否"),
                                   r.treatment,
                                   r.outcome,
                                   r.reporter,
                                   time(clinic::reportDeadline(r, cluster.at(i))),
                                   time(r.sentAt),
                                   clinic::deadlineText(r, cluster.at(i), now),
                                   cluster.at(i) ? QStringLiteral("是") : QString()};
    }
    return sheet;
}

} // namespace exporting
