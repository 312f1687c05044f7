/*
 * Lists the schedule's vaccine names, fills out older data files and keeps the interface size.
 * Each repair compares what a file holds with what the table definitions or the card columns ask
 * for and adds the difference, so a second run finds nothing to add. The schedule repair opens its
 * own connection from the folder, while the others work on the database they are handed.
 */
#include "Tables.h"

#include "Audit.h"
#include "Error.h"
#include "ScheduleEligibility.h"
#include "Schema.h"
#include "Statements.h"
#include "Vocabulary.h"

namespace store {

QStringList scheduleNames(Database& start)
{
    QStringList names;
    const Rows rows = start.selectColumns(table::kSchedule, {scheduleColumn::kName});
    for (const Row& r : rows.rows)
        names.append(r.value(0).toString());
    return names;
}

void ensureEligibilityColumns(const AppFolder& folder)
{
    Database start(folder, DbFile::Start);
    const QStringList have = start.columnNames(table::kSchedule);
    const Dialect& dialect = Statements::dialect(start);
    for (const Column& c : tableDef(DbFile::Start, table::kSchedule).columns) {
        if (have.contains(c.name))
            continue;
        // The column as the engine writes it in a new table, checks and all: what a table of this
        // one column says beyond a table of none (a server's table has its row key besides).
        const QString bare = dialect.createTableSql(TableDef{table::kSchedule, TableKind::List, {}});
        const QString made = dialect.createTableSql(TableDef{table::kSchedule, TableKind::List, {c}});
        // Cuts from where the closing bracket of the empty table stands, for as many characters as
        // the column added: "T ()" against "T (c int)" gives mid(3, 5), "c int". With a row key in
        // both texts the piece starts with a comma, dropped below.
        QString definition = made.mid(bare.size() - 1, made.size() - bare.size());
        if (definition.startsWith(QLatin1Char(',')))
            definition = definition.mid(1).trimmed();
        Statements::run(
            start,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdent(table::kSchedule), definition));
    }
}

void ensureDbviewRows(Database& adjust, const QStringList& cardColumns)
{
    const QString table = store::table::kColumnMarks;
    // Rows and columns are matched by count, not by name: 40 rows against 42 columns append the
    // columns at indexes 40 and 41. New card columns must therefore come last.
    const qint64 have = adjust.count(table);
    if (have >= cardColumns.size())
        return;
    Database::Transaction tx(adjust);
    for (qint64 i = have; i < cardColumns.size(); ++i)
        adjust.append(
            table, {{QStringLiteral("TheItem"), cardColumns.at(int(i))}, {QStringLiteral("TheCheck"), true}});
    tx.commit();
}

namespace {

const QString kSizeTable = table::kInterfaceSize;
const QString kSizeColumn = QStringLiteral("TheSize");

} // namespace

const QList<int>& interfaceSizes()
{
    static const QList<int> sizes{100, 125, 150, 200};
    return sizes;
}

int interfaceSize(Database& adjust)
{
    if (!adjust.hasTable(kSizeTable))
        return 100;
    bool ok = false;
    // Text such as "150 " reads as 150, while "abc" fails to parse and 110 is not an offered size,
    // so both give 100.
    const int percent = adjust.first(kSizeTable).value(0).toString().trimmed().toInt(&ok);
    return ok && interfaceSizes().contains(percent) ? percent : 100;
}

int interfaceSize(const AppFolder& folder)
{
    try {
        Database adjust(folder, DbFile::Adjust);
        return interfaceSize(adjust);
    } catch (const Error&) {
        return 100;
    }
}

void setInterfaceSize(Database& adjust, int percent, const AuditStamp& stamp)
{
    // Checked before the transaction starts, so a refused size leaves the file untouched.
    if (!interfaceSizes().contains(percent))
        throw Error(Error::Generic, QStringLiteral("界面大小只能是 100%、125%、150% 或 200%。"));
    Database::Transaction tx(adjust);
    if (!adjust.hasTable(kSizeTable))
        adjust.createTable(tableDef(DbFile::Adjust, kSizeTable));
    writeSettingsRow(adjust, stamp, kSizeTable, {{kSizeColumn, QString::number(percent)}});
    commitWrite(adjust, tx);
}

} // namespace store
