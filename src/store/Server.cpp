#include "Server.h"

#include "Accounts.h"
#include "Audit.h"
#include "Certificates.h"

#include "AppFolder.h"
#include "CardFile.h"
#include "Database.h"
#include "Dialect.h"
#include "Error.h"
#include "Records.h"
#include "Tables.h"
#include "Vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

#include <sys/stat.h>

namespace store {

namespace {

/// A value of server.ini as a message shows it: a very long one is cut, so the message stays readable.
QString shown(const QString& value)
{
    constexpr int kLongest = 40;
    return value.size() > kLongest ? value.left(kLongest) + QStringLiteral("…") : value;
}

} // namespace

QString ServerConfig::displayName() const
{
    return QStringLiteral("%1（服务器 %2）")
        .arg(shown(database), host.isEmpty() ? QStringLiteral("本机") : shown(host));
}

std::optional<ServerConfig> readServerIni(const QString& path, QString* problem)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const auto fail = [&](const QString& why) -> std::optional<ServerConfig> {
        if (problem)
            *problem = QStringLiteral("数据库服务器的连接文件 %1 %2").arg(info.fileName(), why);
        return std::nullopt;
    };
    if (!info.isReadable())
        return fail(QStringLiteral("不能读取，请检查它的权限。"));
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return fail(QStringLiteral("的格式不对。"));
    ini.beginGroup(QStringLiteral("postgresql"));
    ServerConfig server;
    server.host = ini.value(QStringLiteral("host")).toString().trimmed();
    server.database = ini.value(QStringLiteral("database")).toString().trimmed();
    server.user = ini.value(QStringLiteral("user")).toString().trimmed();
    server.sslmode = ini.value(QStringLiteral("sslmode"), QStringLiteral("prefer")).toString().trimmed();
    const QString port = ini.value(QStringLiteral("port"), QStringLiteral("5432")).toString().trimmed();
    if (ini.contains(QStringLiteral("password")))
        return fail(QStringLiteral("中不能写密码：密码请放在 ~/.pgpass 里。"));
    bool ok = false;
    server.port = port.toInt(&ok);
    if (!ok || server.port <= 0 || server.port > 65535)
        return fail(QStringLiteral("中的端口 port“%1”不对。").arg(shown(port)));
    if (server.database.isEmpty())
        return fail(QStringLiteral("的 [postgresql] 一节缺少数据库名 database。"));
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!modes.contains(server.sslmode))
        return fail(QStringLiteral("中的 sslmode“%1”不对。").arg(shown(server.sslmode)));
    return server;
}

QString schemaOf(DbFile file)
{
    switch (file) {
    case DbFile::Start:
        return QStringLiteral("start");
    case DbFile::Adjust:
        return QStringLiteral("adjust");
    case DbFile::New:
        return QStringLiteral("newcards");
    case DbFile::Baobiao:
        return QStringLiteral("baobiao");
    case DbFile::Records:
        return QStringLiteral("records");
    }
    return {};
}

namespace {

std::atomic<quint64>& serverConnections()
{
    static std::atomic<quint64> counter{0};
    return counter;
}

QString optionValue(const QString& value)
{
    // A conninfo value in single quotes, so a socket folder with spaces stays one value.
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

QSqlDatabase connectServer(const ServerConfig& server, const QString& connectionName,
                           const QString& applicationName)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw Error(Error::CantOpen,
                    QStringLiteral("无法连接数据库服务器：本机缺少 PostgreSQL 驱动（Debian 软件包 "
                                   "libqt6sql6-psql）。请先安装它。"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.database);
    db.setUserName(server.user);
    // Dates travel as ISO text in both directions, whatever the server's own settings say. The
    // counts are a few hundred small index lookups: compiling them (JIT) would cost more than
    // running them, and the planner's estimate cannot tell. A statement waits for another desk's
    // lock, a file's write lock too, as long as SQLite's busy timeout would. A statement kept
    // prepared is planned for its values every time, as one prepared for a single run is: a plan
    // for any values could walk the whole table for a rare date. Set at the connection's start,
    // so that opening a window or saving costs no further round trips.
    db.setConnectOptions(
        QStringLiteral("sslmode=%1;connect_timeout=10;application_name=%2;options=%3")
            .arg(optionValue(server.sslmode), optionValue(applicationName),
                 optionValue(QStringLiteral("-c datestyle=ISO,YMD -c client_min_messages=warning -c jit=off "
                                            "-c lock_timeout=10s -c plan_cache_mode=force_custom_plan"))));
    if (!db.open()) {
        const QString why = db.lastError().databaseText().trimmed().isEmpty() ? db.lastError().text()
                                                                              : db.lastError().databaseText();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw connectProblem(server, why);
    }
    return db;
}

Error connectProblem(const ServerConfig& server, const QString& why)
{
    logServerText(server.displayName(), QString(), why.trimmed());
    const QString passFile = qEnvironmentVariableIsSet("PGPASSFILE")
                                 ? qEnvironmentVariable("PGPASSFILE")
                                 : QDir::home().filePath(QStringLiteral(".pgpass"));
    struct stat info
    {
    };
    if (why.contains(QStringLiteral("password")) && !qEnvironmentVariableIsSet("PGPASSWORD") &&
        ::stat(QFile::encodeName(passFile).constData(), &info) == 0 && (info.st_mode & 077) != 0)
        return Error(Error::CantOpen,
                     QStringLiteral("无法连接数据库服务器 %1：密码文件 %2 的权限必须是 600（现在是 %3），"
                                    "否则不会读它。请执行 chmod 600 %2。")
                         .arg(server.displayName(), QDir::toNativeSeparators(passFile),
                              QString::number(info.st_mode & 0777, 8)));
    return Error(Error::CantOpen,
                 QStringLiteral("无法连接数据库服务器 %1。请检查网络、server.ini 和 ~/.pgpass 中的密码；"
                                "服务器的原话记在设置项页的“服务器日志”里。")
                     .arg(server.displayName()));
}

QString serverLogPath()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString root =
        state.startsWith(QLatin1Char('/')) ? state : QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(root).filePath(QStringLiteral("Pelvarinostrum/server.log"));
}

void logServerText(const QString& what, const QString& state, const QString& text)
{
    // A log that cannot be written costs the clerk nothing: the message has already been said.
    const QString path = serverLogPath();
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return;
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString line = QStringLiteral("%1 %2%3：%4\n")
                       .arg(QDateTime::currentDateTime().toString(kStoredTimeFormat), what,
                            state.isEmpty() ? QString() : QStringLiteral("（%1）").arg(state),
                            QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    file.write(line.toUtf8());
    if (file.size() <= kServerLogLimit)
        return;
    // Cut to its newer half, from the start of a line.
    file.seek(file.size() - kServerLogLimit / 2);
    QByteArray rest = file.readAll();
    rest = rest.mid(rest.indexOf('\n') + 1);
    file.resize(0);
    file.write(rest);
}

QString serverLogText()
{
    QFile file(serverLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

namespace {

/// The name a server message puts between quotes: the constraint or index, which is the column.
QString quotedName(const QString& text)
{
    static const QRegularExpression quoted(QStringLiteral(R"([\"“«]([^\"”»]+)[\"”»])"));
    const auto m = quoted.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString serverRole(const ServerConfig& server)
{
    if (!server.user.isEmpty())
        return server.user;
    if (qEnvironmentVariableIsSet("PGUSER"))
        return qEnvironmentVariable("PGUSER");
    return qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
}

namespace {

/// What a permission failure names, in the clerk's words: "数据表 X", "模式 X"; empty when the
/// server's text names nothing the store knows.
QString deniedObject(const QString& text)
{
    static const QRegularExpression denied(QStringLiteral(
        R"((?:permission denied for|must be owner of) (table|schema|sequence|relation) (\S+))"));
    const auto m = denied.match(text);
    if (!m.hasMatch())
        return {};
    const QString kind = m.captured(1) == u"schema"     ? QStringLiteral("模式")
                         : m.captured(1) == u"sequence" ? QStringLiteral("序列")
                                                        : QStringLiteral("数据表");
    return kind + QLatin1Char(' ') + m.captured(2);
}

} // namespace

Error serverError(const QSqlError& error, const QString& what, const QString& role)
{
    const QString state = error.nativeErrorCode();
    const QString text =
        error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText().trimmed();
    // The server's own words are for the administrator: kept in the log, said in none of the
    // messages below.
    logServerText(what, state, text);
    if (state == u"23505") {
        const QString col = quotedName(text);
        if (!col.isEmpty() && !col.contains(QLatin1Char('+')))
            return Error(Error::Duplicate,
                         QStringLiteral("%1重复：数据库中已经有相同%1的记录，%1不能重复。").arg(col));
        return Error(Error::Duplicate, QStringLiteral("数据库中已经有相同的记录，不能重复。"));
    }
    if (state == u"23514") {
        const QString col = quotedName(text);
        return Error(Error::CheckFailed, QStringLiteral("%1只能是“是”或“否”。").arg(col));
    }
    if (state == u"22001")
        return Error(Error::CheckFailed, QStringLiteral("内容太长，超过了这一项的最多字数。"));
    if (state == u"22003")
        return Error(Error::CheckFailed, QStringLiteral("数字必须是 -2147483648 到 2147483647 之间的整数。"));
    if (state == u"22007" || state == u"22008")
        return Error(Error::CheckFailed, QStringLiteral("日期无效。"));
    if (state == u"53100")
        return Error(
            Error::Full,
            QStringLiteral("数据库服务器的磁盘已满，不能写入：%1。请让管理员腾出空间后再试。").arg(what));
    if (state == u"42501" && !role.isEmpty()) {
        const QString object = deniedObject(text);
        return Error(
            Error::ReadOnly,
            QStringLiteral(
                "服务器上的角色 %1 没有 %2 的权限。请让管理员授予它这个权限"
                "（pelv-data --to-server … --desk-role %1），或在 server.ini 中填写有这个权限的角色。")
                .arg(role, object.isEmpty() ? QStringLiteral("读写 %1").arg(what) : object));
    }
    if (state == u"25006" || state == u"42501")
        return Error(
            Error::ReadOnly,
            QStringLiteral("没有在数据库服务器上写入 %1 的权限。请让管理员检查这个用户的权限。").arg(what));
    if (state == u"40001" || state == u"40P01" || state == u"55P03")
        return Error(Error::Busy, QStringLiteral("数据库 %1 正被另一个程序使用。请稍后再试。").arg(what));
    if (state.startsWith(u"08") || state.startsWith(u"57P") || state.isEmpty())
        return Error(Error::CantOpen,
                     QStringLiteral("与数据库服务器的连接断开了：%1。请检查网络和服务器后再试。").arg(what));
    return Error(Error::Generic,
                 QStringLiteral("数据库服务器出错（%1，代码 %2）。服务器的原话记在设置项页的“服务器日志”里。")
                     .arg(what, state.isEmpty() ? QStringLiteral("无") : state));
}

QString serverCreateTableSql(const TableDef& table)
{
    // The serial key keeps stored order: a new row always takes a key above every other.
    QStringList parts{QStringLiteral("rowid bigserial PRIMARY KEY")};
    for (const Column& c : table.columns) {
        const QString q = quoteIdent(c.name);
        switch (c.type) {
        case ColumnType::Integer:
            parts.append(q + QStringLiteral(" integer"));
            break;
        case ColumnType::Date:
            parts.append(q + QStringLiteral(" date"));
            break;
        case ColumnType::YesNo:
            parts.append(QStringLiteral("%1 smallint CONSTRAINT %1 CHECK (%1 IN (0, 1))").arg(q));
            break;
        case ColumnType::Text:
            parts.append(
                q + (c.width > 0 ? QStringLiteral(" varchar(%1)").arg(c.width) : QStringLiteral(" text")));
            break;
        }
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteIdent(table.name), parts.join(QStringLiteral(", ")));
}

Column columnFromServer(const QString& name, const QString& type)
{
    if (type == u"integer")
        return Column{name, ColumnType::Integer, 0};
    if (type == u"date")
        return Column{name, ColumnType::Date, 0};
    if (type == u"smallint")
        return Column{name, ColumnType::YesNo, 0};
    static const QRegularExpression width(QStringLiteral(R"(^character varying\((\d+)\)$)"));
    const auto m = width.match(type);
    return Column{name, ColumnType::Text, m.hasMatch() ? m.captured(1).toInt() : 0};
}

namespace {

void exec(QSqlQuery& q, const QString& sql, const QString& what)
{
    if (!q.exec(sql))
        throw serverError(q.lastError(), what);
}

/// Whether the schema holds the table, asked on the query's connection.
bool hasTable(QSqlQuery& q, const QString& schema, const QString& table, const QString& what)
{
    if (!q.prepare(QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = ? AND tablename = ?")))
        throw serverError(q.lastError(), what);
    q.bindValue(0, schema);
    q.bindValue(1, table);
    if (!q.exec())
        throw serverError(q.lastError(), what);
    return q.next();
}

QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m.append(QStringLiteral("?"));
    return QLatin1Char('(') + m.join(QStringLiteral(", ")) + QLatin1Char(')');
}

/// Copies one table into the open transaction's current schema, in stored order and in batches,
/// so a lunar table of tens of thousands of rows takes a few hundred statements.
qint64 copyTable(Database& source, const TableDef& table, QSqlDatabase& target, const QString& what)
{
    QStringList names;
    for (const Column& c : table.columns)
        names.append(c.name);
    QStringList quoted;
    for (const QString& n : std::as_const(names))
        quoted.append(quoteIdent(n));
    const int goldCard = table.name == kCardTable ? int(names.indexOf(cardColumn::kGoldCard)) : -1;
    constexpr int kBatch = 400;
    qint64 copiedRows = 0;
    // Read and written a block at a time: a million cards never sit in memory at once.
    source.scanColumns(table.name, names, kBatch, [&](const Rows& rows) {
        QStringList values;
        for (qsizetype i = 0; i < rows.rows.size(); ++i)
            values.append(marks(names.size()));
        QSqlQuery q(target);
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                           .arg(quoteIdent(table.name), quoted.join(QStringLiteral(", ")),
                                values.join(QStringLiteral(", ")))))
            throw serverError(q.lastError(), what);
        int b = 0;
        for (const Row& row : rows.rows) {
            for (int c = 0; c < table.columns.size(); ++c) {
                const QVariant value = row.value(c);
                // The server takes no NUL in a text: the card and its column are named, and the
                // move, one transaction, leaves the server as it was.
                if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
                    throw Error(
                        Error::Generic,
                        goldCard >= 0
                            ? QStringLiteral("金卡号 %1 的卡片，%2 中有一个看不见的控制字符（NUL），"
                                             "数据库服务器不收。请在数据库页上改正这一项，再搬一次。")
                                  .arg(row.value(goldCard).toString(), names.at(c))
                            : QStringLiteral("%1 表的 %2 中有一个看不见的控制字符（NUL），数据库服务器不收。"
                                             "请改正后再搬一次。")
                                  .arg(table.name, names.at(c)));
                q.bindValue(b++, source.toStored(table.columns.at(c), value));
            }
        }
        if (!q.exec())
            throw serverError(q.lastError(), what);
        copiedRows += rows.rows.size();
    });
    return copiedRows;
}

} // namespace

namespace {

/// Gives the desks' role what the programs need of every schema: rows to read and write, and the
/// audit trail only to read and append to.
void grantDeskRole(QSqlQuery& q, const ServerConfig& server, const QString& deskRole)
{
    const QString what = server.displayName();
    const QString role = quoteIdent(deskRole);
    exec(q, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quoteIdent(server.database), role),
         what);
    for (DbFile file : kDbFiles) {
        const QString schema = schemaOf(file);
        exec(q, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role), what);
        // The register and the products are appended to, never changed, by the desks as by the programs.
        const QString rights = file == DbFile::Records ? QStringLiteral("SELECT, INSERT")
                                                       : QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
        exec(q, QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA %2 TO %3").arg(rights, schema, role), what);
        exec(q, QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, role),
             what);
        // The audit trail is appended to, never changed: the desks may not rewrite it.
        if (!q.prepare(QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = ? AND tablename = ?")))
            throw serverError(q.lastError(), what);
        q.bindValue(0, schema);
        q.bindValue(1, table::kAudit);
        if (!q.exec())
            throw serverError(q.lastError(), what);
        if (q.next()) {
            q.finish();
            exec(q,
                 QStringLiteral("REVOKE UPDATE, DELETE ON %1.%2 FROM %3")
                     .arg(schema, quoteIdent(table::kAudit), role),
                 what);
        }
    }
}

} // namespace

void upgradeServerClinic(const AppFolder& folder, const QString& deskRole, const QDateTime& now)
{
    if (!folder.onServer() || !folder.server())
        throw Error(Error::CantOpen, folder.serverProblem());
    {
        Database start(folder, DbFile::Start);
        ensureAccounts(start, now);
    }
    // What this version added to the older files' tables, made by the owner: the desks' role
    // may not alter or create tables.
    ensureEligibilityColumns(folder);
    {
        Database adjust(folder, DbFile::Adjust);
        ensureCertificateTables(adjust);
    }
    {
        // A clinic moved before Records.mdb gets its schema here: the desks' role may make none.
        ServerConnection connection(*folder.server());
        QSqlQuery q(connection.db());
        exec(q, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schemaOf(DbFile::Records)),
             folder.server()->displayName());
    }
    for (DbFile file : kDbFiles) {
        Database db(folder, file);
        ensureAuditTable(db);
        if (file == DbFile::Records)
            ensureRecordsLayout(db);
    }
    if (!deskRole.isEmpty()) {
        ServerConnection connection(*folder.server());
        QSqlQuery q(connection.db());
        grantDeskRole(q, *folder.server(), deskRole);
    }
}

QList<CopiedRows> copyFolderToServer(const AppFolder& from, const ServerConfig& to, const QString& deskRole)
{
    ServerConnection connection(to);
    QSqlDatabase& db = connection.db();
    const QString what = to.displayName();
    QList<CopiedRows> copied;
    QStringList made;
    QSqlQuery q(db);
    // The cards already on the server are never replaced: a second move would lose them.
    if (hasTable(q, schemaOf(DbFile::New), kCardTable, what)) {
        exec(q, QStringLiteral("SELECT 1 FROM newcards.%1 LIMIT 1").arg(quoteIdent(kCardTable)), what);
        if (q.next())
            throw Error(Error::Generic,
                        QStringLiteral("数据库服务器 %1 上已经有儿童卡片，不能再把一个诊所的数据"
                                       "搬进去。请换一个空的数据库。")
                            .arg(what));
    }
    if (!db.transaction())
        throw serverError(db.lastError(), what);
    try {
        for (DbFile file : kDbFiles) {
            // A folder made before Records.mdb gets the register's tables empty.
            const bool present = from.exists(file) || !addedLater(file);
            std::unique_ptr<Database> held = present ? std::make_unique<Database>(from, file) : nullptr;
            const QString schema = schemaOf(file);
            exec(q, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema), what);
            exec(q, QStringLiteral("CREATE SCHEMA %1").arg(schema), what);
            exec(q, QStringLiteral("SET LOCAL search_path TO %1").arg(schema), what);
            QList<TableDef> tables;
            if (!held) {
                tables = tablesOf(file);
            } else if (file == DbFile::New) {
                tables.append(TableDef{kCardTable, TableKind::List, held->columns(kCardTable)});
            } else {
                for (const TableDef& t : tablesOf(file)) {
                    // A file made by an older version may lack a table; the programs add it.
                    if (held->hasTable(t.name))
                        tables.append(TableDef{t.name, t.kind, held->columns(t.name)});
                    else if (file == DbFile::Records)
                        tables.append(t);
                }
            }
            // Every schema gets its audit trail, empty when the file had none: the desks' role
            // may write rows but make no table.
            tables.append(auditTable());
            for (const TableDef& t : std::as_const(tables)) {
                exec(q, serverCreateTableSql(t), what);
                if (held && held->hasTable(t.name))
                    copied.append(CopiedRows{file, t.name, copyTable(*held, t, db, what)});
                made.append(schema + QLatin1Char('.') + quoteIdent(t.name));
            }
            exec(q,
                 QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                     .arg(quoteIdent(kAuditTable + QStringLiteral("_时间")), quoteIdent(kAuditTable),
                          quoteIdent(auditTable().columns.first().name)),
                 what);
            if (file == DbFile::Records) {
                for (const QString& sql : recordsIndexSql())
                    exec(q, sql, what);
            }
            if (file == DbFile::New) {
                const QStringList vaccines = dueColumnNames(held->columnNames(kCardTable));
                for (const QString& sql : cardIndexSql() + cardDateIndexSql(vaccines))
                    exec(q, sql, what);
            }
        }
        if (!deskRole.isEmpty())
            grantDeskRole(q, to, deskRole);
        if (!db.commit())
            throw serverError(db.lastError(), what);
    } catch (...) {
        db.rollback();
        throw;
    }
    // Statistics and the visibility map now, not when autovacuum comes round: until then every count
    // reads the card table's pages besides its indexes. The cards are moved whatever this says.
    q.exec(QStringLiteral("VACUUM (ANALYZE) %1").arg(made.join(QStringLiteral(", "))));
    return copied;
}

QString rebuildCardTableOnServer(const ServerConfig& server, const QStringList& vaccineNames,
                                 const QDateTime& now, const AuditStamp& stamp)
{
    return rebuildCardTableOnServer(server, vaccineNames, now, CardCarrier{}, stamp);
}

namespace {

/// Carries the cards of the old table into the new one, a block at a time by row key, so that a
/// million cards never sit in memory at once; then hands every new card back to be checked.
void carryCardsOnServer(QSqlDatabase& db, const QString& old, const QStringList& vaccineNames,
                        const CardCarrier& carrier, const QString& what)
{
    QStringList newColumns;
    for (const Column& c : cardTable(vaccineNames).columns)
        newColumns.append(c.name);
    QStringList oldColumns;
    QSqlQuery q(db);
    const auto quoted = [](const QStringList& names) {
        QStringList list;
        for (const QString& n : names)
            list.append(quoteIdent(n));
        return list.join(QStringLiteral(", "));
    };
    if (!old.isEmpty()) {
        if (!q.prepare(Dialect::server().columnsSql()))
            throw serverError(q.lastError(), what);
        q.bindValue(0, old);
        if (!q.exec())
            throw serverError(q.lastError(), what);
        while (q.next())
            oldColumns.append(q.value(0).toString());
    }
    carrier.begin(oldColumns);
    constexpr int kBlock = 400; // rows of one INSERT: their values stay below the server's 65535
    qint64 oldCards = 0;
    const auto blocks = [&](const QString& table, const QStringList& columns, auto&& take) {
        qint64 after = 0;
        for (;;) {
            QSqlQuery read(db);
            read.setForwardOnly(true);
            if (!read.prepare(
                    QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT %3")
                        .arg(quoted(columns), quoteIdent(table))
                        .arg(kBlock)))
                throw serverError(read.lastError(), what);
            read.bindValue(0, after);
            if (!read.exec())
                throw serverError(read.lastError(), what);
            QList<QVariantList> rows;
            while (read.next()) {
                after = read.value(0).toLongLong();
                QVariantList values;
                values.reserve(columns.size());
                for (int c = 0; c < columns.size(); ++c)
                    values.append(read.value(c + 1));
                rows.append(values);
            }
            if (rows.isEmpty())
                return;
            take(rows);
        }
    };
    if (!oldColumns.isEmpty()) {
        blocks(old, oldColumns, [&](const QList<QVariantList>& rows) {
            QStringList values;
            for (qsizetype i = 0; i < rows.size(); ++i)
                values.append(marks(newColumns.size()));
            QSqlQuery insert(db);
            if (!insert.prepare(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                        .arg(quoteIdent(kCardTable), quoted(newColumns), values.join(QStringLiteral(", ")))))
                throw serverError(insert.lastError(), what);
            int b = 0;
            for (const QVariantList& row : rows) {
                for (const QVariant& value : carrier.carry(row))
                    insert.bindValue(b++, value);
            }
            if (!insert.exec())
                throw serverError(insert.lastError(), what);
            oldCards += rows.size();
        });
    }
    blocks(kCardTable, newColumns, [&](const QList<QVariantList>& rows) {
        for (const QVariantList& row : rows)
            carrier.readBack(row);
    });
    carrier.finish(oldCards);
}

} // namespace

QString rebuildCardTableOnServer(const ServerConfig& server, const QStringList& vaccineNames,
                                 const QDateTime& now, const CardCarrier& carrier, const AuditStamp& stamp)
{
    ServerConnection connection(server);
    QSqlDatabase& db = connection.db();
    const QString what = server.displayName();
    QSqlQuery q(db);
    if (!db.transaction())
        throw serverError(db.lastError(), what);
    try {
        exec(q, QStringLiteral("SET LOCAL search_path TO newcards"), what);
        // Only the owner of the clinic's tables may set the card table aside and make another: a
        // desk's role, with row rights alone, is refused before anything is touched.
        exec(q,
             QStringLiteral("SELECT pg_has_role(current_user, nspowner, 'USAGE') FROM pg_namespace "
                            "WHERE nspname = 'newcards'"),
             what);
        if (q.next() && !q.value(0).toBool())
            throw Error(Error::ReadOnly,
                        QStringLiteral("服务器上的角色 %1 不是诊所数据的所有者，没有重建数据库的权限。"
                                       "请在 server.ini 中填写诊所数据所有者的角色（pelv-data --to-server "
                                       "所用的角色），再重建。")
                            .arg(serverRole(server)));
        q.finish();
        // The catalogue statements of the store's own dialect, in the schema set just above.
        const auto ask = [&](const QString& sql, const QString& table) {
            if (!q.prepare(sql))
                throw serverError(q.lastError(), what);
            q.bindValue(0, table);
            if (!q.exec())
                throw serverError(q.lastError(), what);
        };
        const auto tableExists = [&](const QString& name) {
            ask(Dialect::server().tableSql(), name);
            return q.next();
        };
        QString old;
        if (tableExists(kCardTable)) {
            const QString stem =
                kCardTable + QStringLiteral("_old_") + now.toString(QStringLiteral("yyyyMMddHHmm"));
            old = stem;
            for (int n = 2; tableExists(old); ++n)
                old = QStringLiteral("%1_%2").arg(stem).arg(n);
            // Index names are the schema's: the old table's go aside under names of their own.
            QStringList indexes;
            ask(Dialect::server().indexesSql(), kCardTable);
            while (q.next())
                indexes.append(q.value(0).toString());
            exec(q,
                 QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(kCardTable), quoteIdent(old)),
                 what);
            const QString tag = QStringLiteral("old_%1_").arg(old.mid(kCardTable.size() + 5));
            for (int i = 0; i < indexes.size(); ++i)
                exec(q,
                     QStringLiteral("ALTER INDEX %1 RENAME TO %2")
                         .arg(quoteIdent(indexes.at(i)), quoteIdent(tag + QString::number(i + 1))),
                     what);
        }
        exec(q, serverCreateTableSql(cardTable(vaccineNames)), what);
        if (carrier.carry) {
            q.finish();
            carryCardsOnServer(db, old, vaccineNames, carrier, what);
        }
        // Made after the cards are in: kept up card by card they would take most of the time.
        for (const QString& sql : cardIndexSql() + cardDateIndexSql(vaccineNames))
            exec(q, sql, what);
        if (!carrier.carry) {
            exec(q, QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(kCardTable)), what);
            if (!q.next() || q.value(0).toLongLong() != 0)
                throw Error(Error::Generic, QStringLiteral("新的儿童建卡数据库不是空的。"));
        }
        q.finish();
        // A clinic moved before the trail existed has none to log in until its owner upgrades it.
        if (!stamp.who.isEmpty() && tableExists(kAuditTable)) {
            const Change c = rebuildChange(old, vaccineNames);
            QStringList names;
            for (const Column& col : auditTable().columns)
                names.append(quoteIdent(col.name));
            if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)")
                               .arg(quoteIdent(kAuditTable), names.join(QStringLiteral(", ")))))
                throw serverError(q.lastError(), what);
            const QVariantList values{stamp.when.toString(kStoredTimeFormat),
                                      stamp.who.left(20),
                                      c.table,
                                      c.key,
                                      c.column,
                                      c.oldValue,
                                      c.newValue};
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values.at(i));
            if (!q.exec())
                throw serverError(q.lastError(), what);
        }
        if (!db.commit())
            throw serverError(db.lastError(), what);
        return old;
    } catch (...) {
        db.rollback();
        throw;
    }
}

ServerConnection::ServerConnection(const ServerConfig& server, const QString& applicationName)
    : m_name(QStringLiteral("pelv-server-%1").arg(++serverConnections()))
{
    m_db = std::make_unique<QSqlDatabase>(connectServer(server, m_name, applicationName));
}

ServerConnection::~ServerConnection()
{
    if (m_db)
        m_db->close();
    m_db.reset();
    QSqlDatabase::removeDatabase(m_name);
}

QString serverIdentity(const ServerConfig& server)
{
    ServerConnection connection(server);
    QSqlQuery q(connection.db());
    if (!q.exec(
            QStringLiteral("SELECT pg_postmaster_start_time()::text || '/' || d.oid::text FROM pg_database d "
                           "WHERE d.datname = current_database()")) ||
        !q.next())
        throw serverError(q.lastError(), server.displayName());
    return q.value(0).toString();
}

} // namespace store
