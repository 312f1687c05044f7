// The statements that write, each checked against the columns first, and the transaction.

#include "Database.h"

#include "Dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace store {

template <class F> auto Database::writing(Transaction::Scope scope, F f)
{
    if (!onServer() || m_inTransaction)
        return f();
    Transaction tx(*this, scope);
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        tx.commit();
    } else {
        auto result = f();
        tx.commit();
        return result;
    }
}

qint64 Database::append(const QString& table, const Values& values)
{
    return writing(Transaction::Scope::OneRow, [&] { return appendRow(table, values); });
}

qint64 Database::appendRow(const QString& table, const Values& values)
{
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (const auto& [name, value] : values) {
        names.append(quoteIdent(name));
        marks.append(QStringLiteral("?"));
        binds.append(toStored(column(table, name), value));
    }
    // Stored order is rowid order: a new row always takes a rowid above every other.
    QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table))
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoteIdent(table), names.join(QStringLiteral(", ")),
                                             marks.join(QStringLiteral(", ")));
    const QString returning = m_dialect->returningRowid();
    sql += returning;
    qint64 rowid = 0;
    runKept(
        sql, binds,
        [&](QSqlQuery& q) {
            if (returning.isEmpty())
                rowid = q.lastInsertId().toLongLong();
            else if (q.next())
                rowid = q.value(0).toLongLong();
        },
        table);
    verifyFile(); // a file gone meanwhile would keep the row only in its journal: not stored
    return rowid;
}

void Database::createTable(const TableDef& table)
{
    run(m_dialect->createTableSql(table));
    m_columns.remove(table.name);
    m_kept.clear(); // a kept statement of a table of that name may not fit the new one
}

void Database::appendMany(const QString& table, const QStringList& names, const QList<QVariantList>& rows)
{
    if (m_inTransaction) {
        appendRows(table, names, rows);
        return;
    }
    // All the rows or none, on SQLite too, where each statement alone would commit on its own.
    Transaction tx(*this, Transaction::Scope::WholeFile);
    appendRows(table, names, rows);
    tx.commit();
}

void Database::appendRows(const QString& table, const QStringList& names, const QList<QVariantList>& rows)
{
    checkBeforeWrite();
    QList<Column> cols;
    QStringList quoted;
    QStringList marks;
    for (const QString& name : names) {
        cols.append(column(table, name));
        quoted.append(quoteIdent(name));
        marks.append(QStringLiteral("?"));
    }
    // One statement prepared once: a lunar table is tens of thousands of rows.
    QSqlQuery q(live());
    if (!q.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteIdent(table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throwFailed(q, table);
    for (const QVariantList& row : rows) {
        for (int i = 0; i < cols.size(); ++i)
            q.bindValue(i, toStored(cols.at(i), row.value(i)));
        if (!q.exec())
            throwFailed(q, table);
    }
    verifyFile();
}

void Database::update(const QString& table, qint64 rowid, const Values& values)
{
    if (values.isEmpty())
        return;
    writing(Transaction::Scope::OneRow, [&] { updateRow(table, rowid, values); });
}

void Database::updateRow(const QString& table, qint64 rowid, const Values& values)
{
    QStringList sets;
    QVariantList binds;
    for (const auto& [name, value] : values) {
        sets.append(quoteIdent(name) + QStringLiteral(" = ?"));
        binds.append(toStored(column(table, name), value));
    }
    binds.append(rowid);
    runKept(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                .arg(quoteIdent(table), sets.join(QStringLiteral(", "))),
            binds, {}, table);
    verifyFile();
}

void Database::updateFirst(const QString& table, const Values& values)
{
    const Row row = first(table);
    if (row.isNull())
        throw Error(
            Error::Generic,
            QStringLiteral("数据库文件 %1 的数据表 %2 是空的，设置无法保存。").arg(displayName(), table));
    update(table, row.rowid, values);
}

void Database::remove(const QString& table, qint64 rowid)
{
    writing(Transaction::Scope::OneRow, [&] { removeRow(table, rowid); });
}

void Database::removeRow(const QString& table, qint64 rowid)
{
    runKept(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(table)), {rowid}, {}, table);
    verifyFile();
}

Database::Transaction::Transaction(Database& db, Scope scope) : m_db(db)
{
    // IMMEDIATE takes the write lock at once, waiting under the busy timeout. A deferred
    // transaction that read first could not take it later, once another program had written
    // meanwhile: SQLite refuses that at once, without waiting.
    m_db.checkBeforeWrite();
    if (m_db.onServer()) {
        // The file's write lock is an advisory lock held to the end of the transaction, waited
        // for under the connection's lock timeout. Sent with the BEGIN, in one round trip.
        const QString take = scope == Scope::OneRow ? QStringLiteral("pg_advisory_xact_lock_shared")
                                                    : QStringLiteral("pg_advisory_xact_lock");
        const QString sql =
            QStringLiteral("BEGIN; SELECT %1(%2, %3)").arg(take).arg(kLockClass).arg(m_db.m_lockKey);
        m_db.againIfDropped(sql, [&] {
            QSqlQuery begin(m_db.live());
            if (!begin.exec(sql))
                throw m_db.errorFrom(begin.lastError());
            if (!begin.nextResult()) {
                const Error e = m_db.errorFrom(begin.lastError());
                m_db.m_db->rollback();
                throw e;
            }
        });
    } else {
        QSqlQuery begin(m_db.live());
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw m_db.errorFrom(begin.lastError());
    }
    m_db.m_inTransaction = true;
}

void Database::throwFailed(QSqlQuery& q, const QString& table)
{
    const Error e = errorFrom(q.lastError(), table);
    // Freed now, the failed statement's prepared form would meet the aborted transaction: the
    // driver would warn and leave it on the connection for the rest of the day.
    if (onServer() && m_inTransaction)
        m_failedInTransaction.push_back(std::move(q));
    throw e;
}

Database::Transaction::~Transaction()
{
    m_db.m_inTransaction = false;
    if (!m_done)
        m_db.m_db->rollback();
    m_db.m_failedInTransaction.clear();
}

void Database::Transaction::commit()
{
    m_db.m_inTransaction = false;
    if (!m_db.m_db->commit()) {
        const Error e = m_db.errorFrom(m_db.m_db->lastError());
        m_db.m_db->rollback();
        m_db.m_failedInTransaction.clear();
        m_done = true;
        throw e;
    }
    m_db.m_failedInTransaction.clear();
    m_done = true;
    m_db.verifyFile();
}

} // namespace store
