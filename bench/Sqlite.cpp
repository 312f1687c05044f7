/*
 * Runs hand-written SQL on a SQLite file opened read-only and returns the results as plain
 * vectors. Both row readers take a bound statement from prepare(), step it to its end and finalize
 * it, and then either return the complete result or throw. number() is a thin layer over rows().
 * sqlName() quotes identifiers, which SQL cannot take as bound values.
 */
#include "Sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

namespace {

// The message belongs to the connection's latest error, so take it before further work on db and
// before closing it.
std::runtime_error failure(sqlite3* db, const QString& what)
{
    return std::runtime_error(
        (what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

} // namespace

SqliteFile::SqliteFile(const QString& path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The text is copied out while the handle still exists. A throwing constructor runs no
        // destructor, so the close has to happen here.
        const std::runtime_error e = failure(m_db, path);
        sqlite3_close(m_db);
        throw e;
    }
    // A statement that meets another connection's lock retries for up to ten seconds before it
    // fails.
    sqlite3_busy_timeout(m_db, 10000);
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

// The caller owns the returned statement and has to finalize it.
sqlite3_stmt* SqliteFile::prepare(const QString& sql, const QStringList& binds)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        throw failure(m_db, sql);
    for (int i = 0; i < binds.size(); ++i) {
        const QByteArray value = binds.at(i).toUtf8();
        // Parameters count from 1, the list from 0. SQLITE_TRANSIENT makes SQLite copy the bytes,
        // since value dies with this pass.
        sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    return statement;
}

std::vector<QStringList> SqliteFile::texts(const QString& sql, const QStringList& binds)
{
    sqlite3_stmt* statement = prepare(sql, binds);
    std::vector<QStringList> result;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.append(value ? QString::fromUtf8(value, sqlite3_column_bytes(statement, c)) : QString());
        }
        result.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE)
        throw failure(m_db, sql);
    return result;
}

std::vector<SqlRow> SqliteFile::rows(const QString& sql, const QStringList& binds, bool keyed)
{
    sqlite3_stmt* statement = prepare(sql, binds);
    std::vector<SqlRow> result;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        SqlRow row;
        const int columns = sqlite3_column_count(statement);
        int c = 0;
        if (keyed) {
            row.key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                        sqlite3_column_bytes(statement, 0));
            c = 1;
        }
        row.numbers.reserve(std::size_t(columns - c));
        // NULL reads as 0, so a sum() over no dates becomes a count of 0.
        for (; c < columns; ++c)
            row.numbers.push_back(sqlite3_column_int64(statement, c));
        result.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE)
        throw failure(m_db, sql);
    return result;
}

qint64 SqliteFile::number(const QString& sql, const QStringList& binds)
{
    const std::vector<SqlRow> result = rows(sql, binds);
    return result.empty() || result.front().numbers.empty() ? 0 : result.front().numbers.front();
}

QString sqlName(const QString& name)
{
    // Inner quotes are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace bench
