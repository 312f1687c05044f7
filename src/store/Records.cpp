/*
 * Builds the layout of Records.mdb, and reads and appends its rows. The tables from tablesOf() and
 * one index list feed both the statements for a new file and ensureRecordsLayout(), which
 * completes an old one. Appends go through the card file's connection: with SQLite,
 * attachRecords() has to run before appendRecordThrough(), because the insert names the attached
 * schema. The two dose queries leave out replaced and voided rows by the same test, so a change to
 * that rule has to be made in both.
 */
#include "Records.h"

#include "NewFile.h"
#include "RecordsVocabulary.h"
#include "Statements.h"

#include <QFileInfo>

#include <algorithm>

namespace store {

namespace {

const QString kScannedSource = QStringLiteral("扫码");

struct IndexDef
{
    QString table;
    QStringList columns;
};

// One pack, one dose: the scan looks a code up among 20,000,000 rows; a recall asks for a lot;
// a card's history is read by its 金卡号.
const QList<IndexDef>& recordIndexes()
{
    // Each entry has to name a table and columns that tablesOf(DbFile::Records) defines, since the
    // tables are made from there.
    static const QList<IndexDef> indexes{
        {table::kDoseRegister, {doseColumn::kCode}},
        {table::kDoseRegister, {doseColumn::kLot}},
        {table::kDoseRegister, {doseColumn::kGoldCard}},
        {table::kDoseRegister, {doseColumn::kGivenDate}},
        {table::kDoseRegister, {doseColumn::kReplaces}},
        {table::kProducts, {productColumn::kProduct}},
        {table::kDeletedCards, {deletedCardColumn::kGoldCard}},
        {table::kReceipts, {receiptColumn::kLot}},
        {table::kStockMoves, {moveColumn::kLot}},
        {table::kFridgeReadings, {readingColumn::kTime}},
        {table::kScreenings, {screeningColumn::kGoldCard}},
        {table::kReactions, {reactionColumn::kGoldCard}},
    };
    return indexes;
}

// The index name is the table and its columns joined by underscores, and IF NOT EXISTS goes by
// that name alone. Changing an entry's columns therefore makes a second index and leaves the old
// one in the file.
QString indexSql(const IndexDef& index)
{
    QStringList quoted;
    for (const QString& c : index.columns)
        quoted << quoteIdent(c);
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(quoteIdent(index.table + QLatin1Char('_') + index.columns.join(QLatin1Char('_'))),
             quoteIdent(index.table), quoted.join(QStringLiteral(", ")));
}

} // namespace

// Tables come first, since an index cannot be made before its table. createTableSql() has no IF
// NOT EXISTS, so these statements suit an empty file only.
QStringList newRecordsStatements()
{
    QStringList statements;
    for (const TableDef& t : tablesOf(DbFile::Records))
        statements << createTableSql(t);
    for (const IndexDef& i : recordIndexes())
        statements << indexSql(i);
    return statements;
}

QStringList recordsIndexSql()
{
    QStringList statements;
    for (const IndexDef& i : recordIndexes())
        statements << indexSql(i);
    return statements;
}

// A table that is already there is left as it is; its columns are not compared with the
// definition.
void ensureRecordsLayout(Database& records)
{
    for (const TableDef& t : tablesOf(DbFile::Records)) {
        if (!records.hasTable(t.name))
            records.createTable(t);
    }
    for (const IndexDef& i : recordIndexes())
        Statements::run(records, indexSql(i));
}

void attachRecords(Database& cards, const AppFolder& folder)
{
    if (cards.onServer())
        return;
    // Asks the connection itself what is attached, so a repeated call ends here instead of failing
    // on a name in use.
    QSqlQuery q = Statements::run(cards, QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = ?"),
                                  {schemaOf(DbFile::Records)});
    if (q.next())
        return;
    // SQLite can create a missing file on ATTACH, which would leave an empty register without
    // tables, so absence is reported first.
    if (!folder.exists(DbFile::Records))
        throw Error(Error::MissingFile,
                    QStringLiteral("找不到数据库文件：%1").arg(fileName(DbFile::Records)));
    Statements::run(cards, QStringLiteral("ATTACH DATABASE ? AS %1").arg(schemaOf(DbFile::Records)),
                    {folder.path(DbFile::Records)});
}

qint64 appendRecordThrough(Database& cards, const QString& table, const Values& values)
{
    // Names are checked against the definition in Schema.cpp, not the open file. They become part
    // of the SQL text, while the values are bound in the same order as the names.
    const TableDef def = tableDef(DbFile::Records, table);
    if (def.name.isEmpty())
        throw Error(Error::Generic, QStringLiteral("接种登记中没有数据表：%1").arg(table));
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (const auto& [name, value] : values) {
        const auto c = std::find_if(def.columns.cbegin(), def.columns.cend(),
                                    [&name](const Column& col) { return col.name == name; });
        if (c == def.columns.cend())
            throw Error(Error::NoSuchColumn, QStringLiteral("数据表%1中没有“%2”这一项。").arg(table, name));
        names << quoteIdent(name);
        marks << QStringLiteral("?");
        binds << cards.toStored(*c, value);
    }
    // A dialect with a returning clause hands the rowid back as a result row; an empty clause
    // means asking the driver for the last inserted id.
    const QString returning = Statements::dialect(cards).returningRowid();
    QSqlQuery q =
        Statements::run(cards,
                        QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)")
                                .arg(schemaOf(DbFile::Records), quoteIdent(table),
                                     names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))) +
                            returning,
                        binds);
    if (returning.isEmpty())
        return q.lastInsertId().toLongLong();
    return q.next() ? q.value(0).toLongLong() : 0;
}

// If row 9 has 更正行 5, row 5 is dropped and row 9 stands. If row 9 is also marked void, neither is
// returned, and the dose is gone from the result.
Rows standingDoseRows(Database& records, const Filter& filter)
{
    const QString& table = table::kDoseRegister;
    const QList<Column> columns = records.columns(table);
    QStringList quoted;
    Rows result;
    for (const Column& c : columns) {
        quoted << QStringLiteral("r.") + quoteIdent(c.name);
        result.columns << c.name;
    }
    QVariantList binds;
    // The filter's binds are the only ones in this statement. Its text is put in brackets below,
    // so that an OR inside it cannot bypass the void and replacement tests.
    const QString where = Statements::where(records, table, filter, binds);
    // The filter names the register's own columns; inside the subquery c's are qualified.
    const QString sql =
        QStringLiteral("SELECT r.rowid, %1 FROM %2 AS r WHERE %3(r.%4 IS NULL OR r.%4 = 0) AND NOT EXISTS "
                       "(SELECT 1 FROM %2 AS c WHERE c.%5 = r.rowid) ORDER BY r.rowid")
            .arg(quoted.join(QStringLiteral(", ")), quoteIdent(table),
                 where.isEmpty() ? QString() : QStringLiteral("(") + where + QStringLiteral(") AND "),
                 quoteIdent(doseColumn::kVoid), quoteIdent(doseColumn::kReplaces));
    // A recall asks lot after lot: the statement stays prepared on the connection.
    Statements::runKept(records, sql, binds, [&](QSqlQuery& q) {
        while (q.next()) {
            Row row;
            row.rowid = q.value(0).toLongLong();
            row.values.reserve(columns.size());
            // Result column 0 is the rowid, so the table's columns start at 1.
            for (int i = 0; i < columns.size(); ++i)
                row.values << Database::fromStored(columns.at(i), q.value(i + 1));
            result.rows << row;
        }
    });
    return result;
}

// For 1 to 31 May, a dose of 30 April counts in `before`, those of 1 and 31 May in `within`, and
// one of 1 June in neither. A replacing row cancels the older one whatever its own date or source.
QList<LotDoses> standingDosesByLot(Database& records, const QDate& from, const QDate& to,
                                   const std::optional<QPair<int, QString>>& lot)
{
    namespace dc = doseColumn;
    const QString& table = table::kDoseRegister;
    const Column given = records.column(table, dc::kGivenDate);
    const QVariant fromValue = records.toStored(given, from);
    // The order follows the question marks in the SQL: before `from`, `from` to `to`, the source,
    // then the upper date limit.
    QVariantList binds{fromValue, fromValue, records.toStored(given, to), kScannedSource,
                       records.toStored(given, to)};
    QString oneLot;
    if (lot) {
        // This text goes in after the date limit, so its two values are the last to be bound.
        oneLot =
            QStringLiteral(" AND r.%1 = ? AND r.%2 = ?").arg(quoteIdent(dc::kProduct), quoteIdent(dc::kLot));
        binds << lot->first << lot->second;
    }
    // Only scanned rows name a lot the clinic keeps; a row replaced or taken back gives its dose back.
    const QString sql =
        QStringLiteral("SELECT r.%1, r.%2, SUM(CASE WHEN r.%3 < ? THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN r.%3 >= ? AND r.%3 <= ? THEN 1 ELSE 0 END) FROM %4 AS r "
                       "WHERE r.%5 = ? AND r.%3 <= ? AND r.%2 IS NOT NULL AND r.%1 IS NOT NULL%8 "
                       "AND (r.%6 IS NULL OR r.%6 = 0) AND NOT EXISTS "
                       "(SELECT 1 FROM %4 AS c WHERE c.%7 = r.rowid) GROUP BY r.%1, r.%2 ORDER BY r.%1, r.%2")
            .arg(quoteIdent(dc::kProduct), quoteIdent(dc::kLot), quoteIdent(dc::kGivenDate),
                 quoteIdent(table), quoteIdent(dc::kSource), quoteIdent(dc::kVoid), quoteIdent(dc::kReplaces),
                 oneLot);
    QList<LotDoses> out;
    Statements::runKept(records, sql, binds, [&](QSqlQuery& q) {
        while (q.next())
            out.append(LotDoses{q.value(0).toInt(), q.value(1).toString(), q.value(2).toLongLong(),
                                q.value(3).toLongLong()});
    });
    return out;
}

QString ensureRecordsFile(const AppFolder& folder)
{
    try {
        // A failed creation counts as success when the file exists by then.
        if (!folder.onServer() && !folder.exists(DbFile::Records)) {
            try {
                createFileWith(folder.path(DbFile::Records), newRecordsStatements());
            } catch (const Error&) {
                // The other program may have made it a moment ago.
                if (!folder.exists(DbFile::Records))
                    throw;
            }
            return {};
        }
        // An existing file is opened and its tables looked up; ensureRecordsLayout() runs just
        // when one is missing. On a server this path is always taken, and a failure to open or
        // complete becomes the returned message.
        Database records(folder, DbFile::Records);
        bool whole = true;
        for (const TableDef& t : tablesOf(DbFile::Records))
            whole = whole && records.hasTable(t.name);
        if (!whole)
            ensureRecordsLayout(records);
    } catch (const Error& e) {
        if (folder.onServer())
            return QStringLiteral("接种登记（%1）还不能使用：%2。请数据库管理员运行 "
                                  "pelv-data --upgrade-server 为诊所加上它。")
                .arg(fileName(DbFile::Records), e.description());
        return QStringLiteral("无法建立接种登记文件 %1：%2").arg(fileName(DbFile::Records), e.description());
    }
    return {};
}

} // namespace store
