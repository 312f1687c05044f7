#pragma once
// The benchmarks on a PostgreSQL server: the throwaway server of scripts/with-postgres, a clinic
// moved onto it from its cached SQLite files as pelv-data --to-server moves one, and a connection
// of its own that runs hand-written statements through Qt SQL, the server's yardstick.

#include "store/Server.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bench {

struct SqlRow;

/// Whether this run measures on the server: the throwaway server's socket is in the environment.
bool serverAvailable();

/// A database of the throwaway server (PELV_TEST_PG_HOST, _PORT, _USER).
store::ServerConfig benchServer(const QString& database);

/// Runs a statement on the server's own `postgres` database (making and dropping databases).
/// Throws std::runtime_error.
void serverAdmin(const QString& sql);

/// Whether the server has a database of this name.
bool serverHasDatabase(const QString& database);

struct ToolRun;

/// Makes the database `database` anew and moves the clinic of the folder `from` into it with
/// `pelv-data --to-server`, in a process of its own whose time and peak memory it returns, then
/// lets the server gather its statistics, as its autovacuum would soon after. Throws.
ToolRun moveClinicToServer(const QString& from, const QString& database);

/// Writes into `dir` (made when missing) the connection file that puts its clinic on `database`.
void writeConnectionFile(const QString& dir, const QString& database);

/// One connection to a database of the server with the card table's schema first on its path.
class ServerFile
{
public:
    explicit ServerFile(const QString& database);

    /// Prepares, binds the values in order to the ? marks, runs and reads every row. With a key,
    /// the first column is the row's key and the numbers follow; without, all columns are numbers.
    std::vector<SqlRow> rows(const QString& sql, const QStringList& binds, bool keyed = false);
    /// The first number of the first row, for a statement that counts.
    qint64 number(const QString& sql, const QStringList& binds);

private:
    store::ServerConnection m_connection;
};

} // namespace bench
