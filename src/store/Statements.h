#pragma once
// The engine's handles of an open file, for the store's own statements and for the tests and
// benchmarks that look beneath it. Nothing else includes this header: the windows and tools ask
// the store in the clinic's terms.

#include "Database.h"
#include "Dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace store {

class Statements
{
public:
    /// Runs a statement whose identifiers were quoted by quoteIdent and whose values are bound.
    static QSqlQuery run(Database& db, const QString& sql, const QVariantList& binds = {})
    {
        return db.run(sql, binds);
    }
    /// Runs a statement that a desk runs again and again, handing its result to read; on a server
    /// its prepared form stays on the connection.
    static void runKept(Database& db, const QString& sql, const QVariantList& binds,
                        const std::function<void(QSqlQuery&)>& read)
    {
        db.runKept(sql, binds, read);
    }
    static QString where(Database& db, const QString& table, const Filter& filter, QVariantList& binds)
    {
        return db.whereSql(table, filter, binds);
    }
    static Error errorFrom(const Database& db, const QSqlError& error, const QString& table = {})
    {
        return db.errorFrom(error, table);
    }
    static QSqlDatabase& connection(Database& db) { return db.live(); }
    /// The words of the open file's engine.
    static const Dialect& dialect(const Database& db) { return *db.m_dialect; }
};

} // namespace store
