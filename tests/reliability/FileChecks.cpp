#include "FileChecks.h"

#include "store/Database.h"
#include "store/Server.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace reliability {

QStringList databaseFiles(const QString& dir)
{
    QStringList files;
    const QStringList entries =
        QDir(dir).entryList({QStringLiteral("*.mdb"), QStringLiteral("*.sjk"), QStringLiteral("*.old"),
                             QStringLiteral("*.MDB"), QStringLiteral("*.SJK")},
                            QDir::Files, QDir::Name);
    for (const QString& name : entries)
        files.append(QDir(dir).filePath(name));
    files.removeDuplicates();
    return files;
}

QStringList integrityProblems(const QString& dir)
{
    QStringList problems;
    for (const QString& path : databaseFiles(dir)) {
        try {
            store::Database db(path);
            QSqlQuery q = store::Statements::run(db, QStringLiteral("PRAGMA integrity_check"));
            QStringList verdict;
            while (q.next())
                verdict.append(q.value(0).toString());
            if (verdict != QStringList{QStringLiteral("ok")})
                problems.append(QDir(dir).relativeFilePath(path) + QStringLiteral(": ") +
                                verdict.join(QStringLiteral("; ")));
        } catch (const store::Error& e) {
            problems.append(QDir(dir).relativeFilePath(path) + QStringLiteral(": ") + e.description());
        }
    }
    return problems;
}

namespace {

void readRows(QSqlQuery& q, const QString& key, Snapshot& all)
{
    QList<QVariantList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        rows.append(row);
    }
    all.insert(key, rows);
}

/// The four schemas over one connection, kept for the next snapshot of the same database: the
/// hostile tests take one before and after every step, and opening a connection for each schema
/// was most of their time on a server. Idle between snapshots, it holds no lock a test could meet.
Snapshot serverSnapshot(const store::AppFolder& folder)
{
    if (!folder.server())
        throw store::Error(store::Error::CantOpen, folder.serverProblem());
    static std::unique_ptr<store::ServerConnection> server;
    static QString serverKey;
    const QString key = folder.server()->host + QLatin1Char('/') + QString::number(folder.server()->port) +
                        QLatin1Char('/') + folder.server()->database;
    if (!server || serverKey != key || !server->db().isOpen()) {
        server.reset();
        server = std::make_unique<store::ServerConnection>(*folder.server());
        serverKey = key;
    }
    QList<std::pair<store::DbFile, QString>> tables;
    {
        QSqlQuery names(server->db());
        names.prepare(
            QStringLiteral("SELECT schemaname, tablename FROM pg_tables WHERE schemaname IN (?, ?, ?, ?, ?) "
                           "ORDER BY tablename"));
        for (store::DbFile file : store::kDbFiles)
            names.addBindValue(store::schemaOf(file));
        if (!names.exec())
            throw store::serverError(names.lastError(), folder.server()->displayName());
        while (names.next()) {
            const QString schema = names.value(0).toString();
            const QString table = names.value(1).toString();
            for (store::DbFile file : store::kDbFiles) {
                if (store::schemaOf(file) == schema && table != u"CtoE")
                    tables.append({file, table});
            }
        }
    }
    Snapshot all;
    for (const auto& [file, table] : tables) {
        QSqlQuery q(server->db());
        if (!q.exec(QStringLiteral("SELECT rowid, * FROM %1.%2 ORDER BY rowid")
                        .arg(store::quoteIdent(store::schemaOf(file)), store::quoteIdent(table))))
            throw store::serverError(q.lastError(), folder.server()->displayName());
        readRows(q, store::fileName(file) + QLatin1Char('/') + table, all);
    }
    return all;
}

} // namespace

Snapshot snapshot(const QString& dir)
{
    Snapshot all;
    const store::AppFolder folder(dir);
    if (folder.onServer())
        return serverSnapshot(folder);
    for (store::DbFile file : store::kDbFiles) {
        if (!folder.exists(file))
            continue;
        store::Database db(folder, file);
        QStringList tables;
        {
            QSqlQuery q = store::Statements::run(
                db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            while (q.next())
                tables.append(q.value(0).toString());
        }
        for (const QString& table : tables) {
            if (table == u"CtoE")
                continue;
            QSqlQuery q = store::Statements::run(
                db, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(store::quoteIdent(table)));
            readRows(q, store::fileName(file) + QLatin1Char('/') + table, all);
        }
    }
    return all;
}

QStringList changedTables(const Snapshot& before, const Snapshot& after)
{
    QStringList changed;
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    for (const QString& key : keys) {
        if (before.value(key) != after.value(key))
            changed.append(key);
    }
    return changed;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace reliability
