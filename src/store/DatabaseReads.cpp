// The statements that read: the filter's WHERE clause, rows in stored order, and whole-file care.

#include "Database.h"

#include "DatabaseParts.h"
#include "Dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace store {

using parts::isNumberVariant;

namespace {
/// Fewer than the bound values SQLite takes in one statement (32,766), with room for the rest.
constexpr int kMostInValues = 30000;
} // namespace

// Returns the clause without the word WHERE and appends one value to binds for each placeholder,
// in the order they stand in the text, so a caller may add values only after these. Terms are
// joined left to right without parentheses, so AND binds tighter than OR: terms a, b, c joined by
// OR and then AND read as a OR (b AND c). A name goes into the text through column() and
// quoteIdent(); a value is bound.
QString Database::whereSql(const QString& table, const Filter& filter, QVariantList& binds)
{
    if (filter.isEmpty())
        return {};
    QString sql;
    for (int i = 0; i < filter.terms().size(); ++i) {
        const Condition& t = filter.terms().at(i);
        // Join i - 1 stands between terms i - 1 and i, so the filter must hold one join fewer than
        // it has terms.
        if (i > 0)
            sql += filter.joins().at(i - 1) == Conj::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        const Column c = column(table, t.column);
        // Two columns compared with each other bind nothing and skip the type checks below.
        if (!t.otherColumn.isEmpty()) {
            const Column other = column(table, t.otherColumn);
            sql += quoteIdent(c.name) + opSql(t.op) + quoteIdent(other.name);
            continue;
        }
        QVariant v = t.value;
        if (t.op == Op::In) {
            const QVariantList values = v.toList();
            // Each value bound on its own; no list at all matches nothing.
            if (values.size() > kMostInValues)
                throw Error(Error::Generic,
                            QStringLiteral("符合条件的卡片太多（%1张），请把条件写得更具体一些。")
                                .arg(values.size()));
            // A false condition stands in for the empty list, since IN () is not valid on
            // PostgreSQL and leaving the term out would break the joins around it: a OR 1 = 0
            // still finds what a finds.
            if (values.isEmpty()) {
                sql += QStringLiteral("1 = 0");
                continue;
            }
            QStringList marks;
            for (const QVariant& one : values) {
                if (c.type == ColumnType::Integer && !isNumberVariant(one))
                    throw Error(Error::Mismatch,
                                QStringLiteral("“%1”只能和数字比较，请输入数字。").arg(c.name));
                // Chosen value by value, for on the server whole numbers and fractions in one list
                // take different casts.
                marks << (c.type == ColumnType::Integer ? m_dialect->numberMark(one) : QStringLiteral("?"));
                binds.append(c.type == ColumnType::Date ? QVariant(one.toDate().toString(Qt::ISODate)) : one);
            }
            sql += quoteIdent(c.name) + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
            continue;
        }
        if (t.op == Op::Contains) {
            if (c.type != ColumnType::Text)
                throw Error(Error::Mismatch,
                            QStringLiteral("“%1”不是文字项目，不能用“包含”查询。").arg(c.name));
            // % and _ typed by the clerk are letters, not wildcards.
            QString text = v.toString();
            if (!m_dialect->keepsNul())
                refuseNul(c, text, true);
            // The backslash goes first; done last, it would double the ones just put before % and
            // _. Typed 5%_a becomes 5\%\_a and is bound as %5\%\_a%.
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('%'), QStringLiteral("\\%"))
                .replace(QLatin1Char('_'), QStringLiteral("\\_"));
            sql += QStringLiteral("%1 %2 ? ESCAPE '\\'").arg(quoteIdent(c.name), m_dialect->likeOperator());
            binds.append(QVariant(QLatin1Char('%') + text + QLatin1Char('%')));
            continue;
        }
        const bool number = isNumberVariant(v);
        const bool date = v.typeId() == QMetaType::QDate;
        switch (c.type) {
        case ColumnType::Integer:
        case ColumnType::YesNo:
            if (!number)
                throw Error(Error::Mismatch, QStringLiteral("“%1”只能和数字比较，请输入数字。").arg(c.name));
            break;
        case ColumnType::Date:
            if (!date || !v.toDate().isValid())
                throw Error(Error::Mismatch, QStringLiteral("“%1”只能和日期比较，请输入日期。").arg(c.name));
            // Compared as ISO text, such as 2024-03-05, whose text order is also date order.
            v = v.toDate().toString(Qt::ISODate);
            break;
        case ColumnType::Text:
            if (date)
                throw Error(Error::Mismatch,
                            QStringLiteral("“%1”只能和文字比较，不能和日期比较。").arg(c.name));
            // A number typed for a text column (a telephone) is compared as the text it is.
            v = v.toString();
            break;
        }
        // The column's type is tested again because number was taken before the conversion: for a
        // text column it may still be true although v is now a string, which must not get a
        // numeric cast.
        const QString mark = number && (c.type == ColumnType::Integer || c.type == ColumnType::YesNo)
                                 ? m_dialect->numberMark(v)
                                 : QStringLiteral("?");
        // Checked after the conversion, so that the text tested is the very one bound.
        if (!m_dialect->keepsNul() && v.typeId() == QMetaType::QString)
            refuseNul(c, v.toString(), true);
        sql += quoteIdent(c.name) + opSql(t.op) + mark;
        binds.append(v);
    }
    return sql;
}

// Sends once more, at most, after a lost server connection. Inside a transaction nothing is
// repeated: the earlier statements went with the connection, and this one alone would be half the
// work.
void Database::againIfDropped(const QString& sql, const std::function<void()>& send)
{
    if (!onServer() || m_inTransaction) {
        send();
        return;
    }
    // A write is not repeated, as the server may have carried it out before the connection fell.
    // BEGIN changes no row, so a transaction can be opened again; its flag is not yet set while
    // the BEGIN is being sent.
    const bool reads = sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
                       sql.startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive);
    try {
        send();
        return;
    } catch (const Error&) {
        // An error that did not come with a lost connection would come again, so it goes to the
        // caller unchanged.
        if (!reads || !m_lost)
            throw;
    }
    send(); // live() connects anew, or throws why it cannot while the server is away
}

QSqlQuery Database::run(const QString& sql, const QVariantList& binds, const QString& table)
{
    QSqlQuery result;
    // The lambda may run twice; result holds the query of the attempt that succeeded.
    againIfDropped(sql, [&] { result = runOnce(sql, binds, table); });
    return result;
}

QSqlQuery Database::runOnce(const QString& sql, const QVariantList& binds, const QString& table)
{
    // On a card file this renews the card lock and checks the file, so even a read sent this way
    // can throw Busy, Moved or Corrupt.
    checkBeforeWrite(); // a statement may write
    QSqlQuery q(live());
    // Rows can be read once, from first to last, and are not cached; it must be set before the
    // statement is run.
    q.setForwardOnly(true);
    // The server cannot prepare a statement that changes its layout; one without values needs none.
    if (binds.isEmpty()) {
        if (!q.exec(sql))
            throwFailed(q, table);
        return q;
    }
    if (!q.prepare(sql))
        throwFailed(q, table);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        throwFailed(q, table);
    return q;
}

namespace {
// Enough for every statement a desk repeats: a card's save, change and lookups, a grid's blocks.
constexpr std::size_t kKeptStatements = 64;
} // namespace

// Hands the rows to read and finishes the query afterwards, so read must take what it needs before
// it returns. It may be empty for a statement that gives no rows.
void Database::runKept(const QString& sql, const QVariantList& binds,
                       const std::function<void(QSqlQuery&)>& read, const QString& table)
{
    // Without values it is sent as it stands, one round trip on a server too; SQLite's cost none.
    if (binds.isEmpty() || !onServer()) {
        QSqlQuery q = run(sql, binds, table);
        if (read)
            read(q);
        q.finish(); // a SQLite statement not reset would hold its read snapshot
        return;
    }
    againIfDropped(sql, [&] { runKeptOnce(sql, binds, read, table); });
}

// Statements are kept by their exact text, so a caller gains from this only when changing values
// are bound and not written into the SQL.
void Database::runKeptOnce(const QString& sql, const QVariantList& binds,
                           const std::function<void(QSqlQuery&)>& read, const QString& table)
{
    QSqlDatabase& db = live();
    auto it = m_kept.find(sql);
    // Within a transaction the map may grow past its limit; the next new statement outside one
    // then clears it whole, not just the oldest entries.
    if (it == m_kept.end()) {
        // Freed only outside a transaction: one that failed could not free them.
        if (m_kept.size() >= kKeptStatements && !m_inTransaction)
            m_kept.clear();
        auto fresh = std::make_unique<QSqlQuery>(db);
        fresh->setForwardOnly(true);
        if (!fresh->prepare(sql))
            throwFailed(*fresh, table);
        // Entered only after prepare succeeded, so a statement that was refused is not found here
        // next time.
        it = m_kept.emplace(sql, std::move(fresh)).first;
    }
    // Points into m_kept, so read must not run another kept statement or create a table: either
    // could clear the map and free this query while it is in use.
    QSqlQuery* q = it->second.get();
    for (int i = 0; i < binds.size(); ++i)
        q->bindValue(i, binds.at(i));
    if (!q->exec()) {
        // Prepared anew next time: the statement that failed may no longer fit its table. The
        // server keeps a prepared form through a rollback, so it is freed as any failed one is.
        QSqlQuery failed = std::move(*m_kept.extract(sql).mapped());
        // The query was moved out of the map, so throwFailed can hold it until the transaction
        // ends; outside one it is freed on leaving here.
        throwFailed(failed, table);
    }
    if (read)
        read(*q);
    // Drops the result but leaves the statement prepared for its next values.
    q->finish();
}

Rows Database::select(const QString& table, const Filter& filter)
{
    return selectColumns(table, columnNames(table), filter);
}

// Values come back in the order of wanted, and an unknown name is met by column() before anything
// is sent. With no names wanted, the rows carry their rowids alone.
Rows Database::selectColumns(const QString& table, const QStringList& wanted, const Filter& filter)
{
    QList<Column> cols;
    QStringList quoted;
    for (const QString& name : wanted) {
        cols.append(column(table, name));
        quoted.append(quoteIdent(name));
    }
    QVariantList binds;
    const QString where = whereSql(table, filter, binds);
    QString sql = QStringLiteral("SELECT rowid%1%2 FROM %3")
                      .arg(quoted.isEmpty() ? QString() : QStringLiteral(", "),
                           quoted.join(QStringLiteral(", ")), quoteIdent(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // Without it neither engine promises an order, and the rows must come as they were stored.
    sql += QStringLiteral(" ORDER BY rowid");
    Rows result;
    result.columns = wanted;
    runKept(
        sql, binds, [&](QSqlQuery& q) { readRows(q, cols, table, result); }, table);
    return result;
}

void Database::readRows(QSqlQuery& q, const QList<Column>& cols, const QString& table, Rows& into) const
{
    while (q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.reserve(cols.size());
        // Result column 0 is the rowid, so wanted column i is found at i + 1.
        for (int i = 0; i < cols.size(); ++i)
            row.values.append(fromStored(cols.at(i), q.value(i + 1)));
        into.rows.append(std::move(row));
    }
    // next() is false at the end and on failure alike; without this check a read broken off midway
    // would pass for the whole table.
    if (q.lastError().isValid())
        throw errorFrom(q.lastError(), table);
}

// Reads block by block, each starting above the last rowid seen, so no statement is open while
// take works. With a block of 100, 250 rows arrive as 100, 100 and 50, and the short block ends
// it; 200 rows need a third, empty read, which take does not see.
void Database::scanColumns(const QString& table, const QStringList& wanted, int block,
                           const std::function<void(const Rows&)>& take, const Filter& filter)
{
    QList<Column> cols;
    QStringList quoted;
    for (const QString& name : wanted) {
        cols.append(column(table, name));
        quoted.append(quoteIdent(name));
    }
    QVariantList filterBinds;
    const QString where = whereSql(table, filter, filterBinds);
    // The parentheses keep an OR in the filter from escaping the rowid test: in a OR b AND rowid >
    // ?, rows matching a would return in every block and the loop might not end. The text stays
    // the same for all blocks, so a server's prepared statement is used again.
    const QString sql =
        QStringLiteral("SELECT rowid%1%2 FROM %3 WHERE %4rowid > ? ORDER BY rowid LIMIT %5")
            .arg(quoted.isEmpty() ? QString() : QStringLiteral(", "), quoted.join(QStringLiteral(", ")),
                 quoteIdent(table),
                 where.isEmpty() ? QString() : QStringLiteral("(") + where + QStringLiteral(") AND "))
            .arg(block);
    // The lowest start there is, so rows with negative rowids are read too.
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        Rows rows;
        rows.columns = wanted;
        // The rowid placeholder comes after the filter's, so its value is bound last.
        runKept(
            sql, filterBinds + QVariantList{after}, [&](QSqlQuery& q) { readRows(q, cols, table, rows); },
            table);
        if (rows.rows.isEmpty())
            return;
        after = rows.rows.last().rowid;
        take(rows);
        if (rows.rows.size() < block)
            return;
    }
}

qint64 Database::count(const QString& table, const Filter& filter)
{
    QVariantList binds;
    const QString where = whereSql(table, filter, binds);
    QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QSqlQuery q = run(sql, binds);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Gives a default Row when no row has this rowid, which callers test with isNull(). The text
// depends on the table alone, so one kept statement serves all its rows.
Row Database::byRowid(const QString& table, qint64 rowid)
{
    const QList<Column> cols = columns(table);
    QStringList quoted;
    for (const Column& c : cols)
        quoted.append(quoteIdent(c.name));
    Row row;
    runKept(
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?")
            .arg(quoted.join(QStringLiteral(", ")), quoteIdent(table)),
        {rowid},
        [&](QSqlQuery& q) {
            if (!q.next())
                return;
            row.rowid = q.value(0).toLongLong();
            for (int i = 0; i < cols.size(); ++i)
                row.values.append(fromStored(cols.at(i), q.value(i + 1)));
        },
        table);
    return row;
}

// Finds the rowid first and then reads the card through byRowid(), sharing its statement. If the
// row is deleted between the two, the result is a null row, as when nothing matches.
Row Database::firstWhere(const QString& table, const Filter& filter)
{
    QVariantList binds;
    const QString where = whereSql(table, filter, binds);
    QSqlQuery q =
        run(QStringLiteral("SELECT rowid FROM %1%2 ORDER BY rowid LIMIT 1")
                .arg(quoteIdent(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
            binds);
    if (!q.next())
        return {};
    return byRowid(table, q.value(0).toLongLong());
}

QString Database::quickCheck()
{
    if (onServer())
        return QStringLiteral("ok"); // the server checks its own pages
    QSqlQuery q = run(QStringLiteral("PRAGMA quick_check"));
    // SQLite answers with the single row ok for a sound file, otherwise with one row for each
    // problem, of which the first is returned.
    return q.next() ? q.value(0).toString() : QString();
}

bool Database::checkpoint()
{
    if (onServer())
        return true;
    QSqlQuery q = run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The first column is SQLite's busy flag: not 0 when another connection kept the checkpoint
    // from finishing, and then this returns false. Errors of other kinds are thrown by run().
    return !(q.next() && q.value(0).toInt() != 0);
}

void Database::copyInto(const QString& path)
{
    if (onServer())
        throw Error(Error::Generic,
                    QStringLiteral("服务器上的数据由服务器备份（pg_dump），不能复制成文件。"));
    // Writes a compact copy with the journal's committed changes in it. SQLite refuses a target
    // that already has content, and refuses to do this inside a transaction.
    run(QStringLiteral("VACUUM INTO ?"), {path});
}

Row Database::first(const QString& table)
{
    QSqlQuery q = run(QStringLiteral("SELECT min(rowid) FROM %1").arg(quoteIdent(table)));
    // min() gives one row even for an empty table, holding NULL, so next() alone would not tell
    // that there is no card.
    if (!q.next() || q.value(0).isNull())
        return {};
    return byRowid(table, q.value(0).toLongLong());
}

// New rows take the highest rowid, so this is the row stored latest among those still there.
Row Database::last(const QString& table)
{
    QSqlQuery q = run(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdent(table)));
    if (!q.next() || q.value(0).isNull())
        return {};
    return byRowid(table, q.value(0).toLongLong());
}

} // namespace store
