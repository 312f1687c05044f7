/*
 * Runs statements on the PostgreSQL server named in the environment and moves clinics onto it.
 * Connections take their settings from benchServer, which throws when no server is set;
 * serverAvailable lets a caller ask beforehand. moveClinicToServer makes a database, points a
 * temporary connection file at it and has pelv-data do the move. ServerFile holds one connection
 * for its lifetime and reads results through the local run helper. A statement that fails here is
 * thrown as std::runtime_error with its text and the driver's message.
 */
#include "Server.h"

#include "BenchRun.h"

#include "Sqlite.h"

#include "AppFixture.h"

#include "store/AppFolder.h"
#include "store/Error.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <stdexcept>

namespace bench {

namespace {

std::runtime_error failure(const QSqlQuery& q, const QString& sql)
{
    return std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

// Returns the query standing before its first row, so the caller must call next() before reading a
// value.
QSqlQuery run(QSqlDatabase& db, const QString& sql, const QStringList& binds = {})
{
    QSqlQuery q(db);
    // Has to be set before the query is prepared. The rows can then be read only once, from first
    // to last.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(q, sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        throw failure(q, sql);
    return q;
}

} // namespace

bool serverAvailable()
{
    return !qEnvironmentVariableIsEmpty("PELV_TEST_PG_HOST");
}

store::ServerConfig benchServer(const QString& database)
{
    if (!serverAvailable())
        throw std::runtime_error("no server to measure on: run under scripts/with-postgres");
    return testsupport::AppFixture::testServer(database);
}

// A session cannot drop the database it is connected to, hence the connection to postgres.
// PostgreSQL also refuses to create or drop a database inside a transaction, so none may be opened
// around this.
void serverAdmin(const QString& sql)
{
    store::ServerConnection server(benchServer(QStringLiteral("postgres")));
    QSqlQuery q(server.db());
    if (!q.exec(sql))
        throw failure(q, sql);
}

bool serverHasDatabase(const QString& database)
{
    store::ServerConnection server(benchServer(QStringLiteral("postgres")));
    // pg_database lists the whole server's databases, whichever one is connected. The comparison
    // is exact, while CREATE DATABASE turns an unquoted name into lower case, so names must be
    // lower case to be found again.
    QSqlQuery q = run(server.db(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {database});
    return q.next();
}

ToolRun moveClinicToServer(const QString& from, const QString& database)
{
    // Database names here are the benchmark's own, never typed by anyone.
    serverAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    serverAdmin(QStringLiteral("CREATE DATABASE %1").arg(database));
    // Lives until the function returns, so the connection file is there for the whole run of
    // pelv-data and is then removed.
    QTemporaryDir ini;
    if (!ini.isValid())
        throw std::runtime_error("cannot make a folder for the connection file");
    writeConnectionFile(ini.path(), database);
    const ToolRun move =
        runMeasured(buildTool(QStringLiteral("pelv-data")),
                    {QStringLiteral("--to-server"), QDir(ini.path()).filePath(store::kServerIni), from});
    if (move.exitCode != 0)
        throw std::runtime_error("pelv-data --to-server failed: " + move.error.toStdString());
    // VACUUM works on the connected database, so this connects to the new one. Its time is not
    // part of the returned run, which has already ended.
    store::ServerConnection server(benchServer(database));
    QSqlQuery q(server.db());
    if (!q.exec(QStringLiteral("VACUUM ANALYZE")))
        throw failure(q, QStringLiteral("VACUUM ANALYZE"));
    return move;
}

void writeConnectionFile(const QString& dir, const QString& database)
{
    QDir().mkpath(dir);
    // The folder is closed to other users before the file is written, so they cannot open it in
    // the moment before its own permissions are set.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    testsupport::writeServerIni(dir, benchServer(database));
    QFile::setPermissions(QDir(dir).filePath(store::kServerIni),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

ServerFile::ServerFile(const QString& database) : m_connection(benchServer(database))
{
    // Holds for the session, so later statements can name the tables without their schema.
    QSqlQuery q(m_connection.db());
    if (!q.exec(QStringLiteral("SET search_path TO newcards")))
        throw failure(q, QStringLiteral("SET search_path"));
}

std::vector<SqlRow> ServerFile::rows(const QString& sql, const QStringList& binds, bool keyed)
{
    QSqlQuery q = run(m_connection.db(), sql, binds);
    std::vector<SqlRow> result;
    while (q.next()) {
        SqlRow row;
        const int columns = q.record().count();
        int c = 0;
        // With a key, the numbers start at the second column: a row (A, 3, 5) gives the key A and
        // the numbers 3 and 5. A NULL number is read as 0.
        if (keyed)
            row.key = q.value(c++).toString();
        for (; c < columns; ++c)
            row.numbers.push_back(q.value(c).toLongLong());
        result.push_back(std::move(row));
    }
    return result;
}

qint64 ServerFile::number(const QString& sql, const QStringList& binds)
{
    QSqlQuery q = run(m_connection.db(), sql, binds);
    // A result without rows is an error here, not a count of 0.
    if (!q.next())
        throw failure(q, sql);
    return q.value(0).toLongLong();
}

} // namespace bench
