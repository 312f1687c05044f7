#pragma once
// A clinic whose tables live on a PostgreSQL server instead of in its files. A data folder
// holding "server.ini" names the server:
//
//   [postgresql]
//   host=db.clinic.lan        ; or the folder of a Unix socket, such as /run/postgresql
//   port=5432
//   database=pelvarinostrum
//   user=desk1
//   sslmode=prefer
//
// The password is never in the file: libpq reads it from ~/.pgpass or PGPASSWORD, as every
// PostgreSQL client does. Each of the files is one schema of that database.

#include "Schema.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSqlDatabase;
class QSqlError;

namespace store {

class AppFolder;
class Error;

struct ServerConfig
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslmode;

    /// "database 于 host" for messages: where the clinic's tables are.
    QString displayName() const;
};

/// The connection file's name in a data folder.
inline const QString kServerIni = QStringLiteral("server.ini");

/// Reads a connection file. nullopt with `problem` set when it cannot be read or lacks a key;
/// a file that is not there gives nullopt and leaves `problem` empty.
std::optional<ServerConfig> readServerIni(const QString& path, QString* problem);

/// The schema that holds a file's tables on the server: start, adjust, newcards, baobiao, records.
QString schemaOf(DbFile file);

/// Opens a new connection named connectionName to the server; throws Error saying why it cannot.
/// The caller removes the connection when done.
/// The name a desk's card-lock connection gives the server, so that a rebuild can count the desks
/// that are open even in the moments after a server restart, before they hold their lock again.
inline const QString kDeskLockApplication = QStringLiteral("Pelvarinostrum-desk");

QSqlDatabase connectServer(const ServerConfig& server, const QString& connectionName,
                           const QString& applicationName = QStringLiteral("Pelvarinostrum"));

/// A connection of its own that is closed and removed when it goes, also on an exception.
class ServerConnection
{
public:
    explicit ServerConnection(const ServerConfig& server,
                              const QString& applicationName = QStringLiteral("Pelvarinostrum"));
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;
    QSqlDatabase& db() { return *m_db; }

private:
    QString m_name;
    std::unique_ptr<QSqlDatabase> m_db;
};

/// A server error in the words of the store's messages: a duplicate, a value that does not fit,
/// a lost connection, a full disk; `what` names the file or schema for the message. A missing
/// right names the server role that lacks it (`role`, when the caller knows it) and what it lacks.
Error serverError(const QSqlError& error, const QString& what, const QString& role = {});

/// What the clerk is told when a connection cannot be made, from libpq's own text `why`: a
/// password file that others may read is named with the chmod that mends it (libpq passes over
/// such a file and says only that no password was given); the server's words go to the server
/// log, never into the message.
Error connectProblem(const ServerConfig& server, const QString& why);

/// The server's own words (libpq's and the server's, in English) are kept out of the clerks'
/// messages and appended here with the time, the SQLSTATE and what was being read or written:
/// server.log in the user's state folder ($XDG_STATE_HOME, else ~/.local/state, then
/// Pelvarinostrum/), owner-only, cut to its last half once it passes kServerLogLimit bytes.
inline constexpr qint64 kServerLogLimit = 64 * 1024;
QString serverLogPath();
void logServerText(const QString& what, const QString& state, const QString& text);
/// The log as it stands; empty when nothing was logged.
QString serverLogText();

/// The role a connection with this configuration logs in as: its user, else what libpq takes
/// (PGUSER, else the name of the system user).
QString serverRole(const ServerConfig& server);

/// The column types as the server declares them: integer, date, smallint (yes/no, 0 or 1),
/// varchar(n) and text, read back by columnFromServer from the type as format_type writes it
/// ("character varying(8)").
QString serverCreateTableSql(const TableDef& table);
Column columnFromServer(const QString& name, const QString& type);

/// What tells one clinic's database on a server from every other: the server's start and the
/// database's own number. Two connection files that reach it by different ways (a socket, an
/// address) give the same. Throws Error.
QString serverIdentity(const ServerConfig& server);

/// The keys of the card table's advisory lock: every program with the card table open holds it
/// shared, the rebuild takes it exclusively.
inline constexpr int kLockClass = 0x50454c56; // "PELV"
inline constexpr int kCardLockKey = 1;

/// Copies the tables of the files of `from` into the server, all in one transaction, and
/// returns the rows copied per file. Refuses (Error) when the server's card table holds cards
/// already; schemas that exist with no cards are replaced.
struct CopiedRows
{
    DbFile file;
    QString table;
    qint64 rows;
};
/// With `deskRole`, that role (the desks' own, which owns nothing) gets what the programs need and
/// no more: connecting, the schemas' use, and reading and writing rows of every table.
QList<CopiedRows> copyFolderToServer(const AppFolder& from, const ServerConfig& to,
                                     const QString& deskRole = {});

/// Brings a clinic moved onto the server by an earlier version up to this one, as the owner of its
/// schemas: the accounts table (the shared password becoming the account admin's), the audit
/// trail in every schema and, with `deskRole`, that role's rights on them, the trail only to read
/// and append to. Safe to run again. Throws Error.
void upgradeServerClinic(const AppFolder& folder, const QString& deskRole, const QDateTime& now);

/// Replaces the server's card table with an empty one for these vaccines in one transaction: the
/// old table is renamed 儿童建卡数据库_old_YYYYMMDDHHMM with every card in it, and the new one is
/// made and checked; a failure at any step leaves the old table in use. Returns the old table's
/// new name, empty when there was no card table. The caller holds the card lock exclusively.
/// With `stamp` naming someone, the rebuild is logged in the schema's audit trail, in the same
/// transaction.
struct AuditStamp;
QString rebuildCardTableOnServer(const ServerConfig& server, const QStringList& vaccineNames,
                                 const QDateTime& now, const AuditStamp& stamp);

} // namespace store
