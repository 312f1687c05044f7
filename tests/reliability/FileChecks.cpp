#include "FileChecks.h"

#include "store/Database.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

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

Snapshot snapshot(const QString& dir)
{
    Snapshot all;
    const store::AppFolder folder(dir);
    for (store::DbFile file :
         {store::DbFile::Start, store::DbFile::Adjust, store::DbFile::New, store::DbFile::Baobiao}) {
        if (!folder.exists(file))
            continue;
        store::Database db(folder, file);
        QStringList tables;
        {
            QSqlQuery q = store::Statements::run(
                db, db.onServer() ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                   "table_schema = current_schema() ORDER BY table_name")
                                  : QStringLiteral(
                                        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
            while (q.next())
                tables.append(q.value(0).toString());
        }
        for (const QString& table : tables) {
            if (table == u"CtoE")
                continue;
            QList<QVariantList> rows;
            QSqlQuery q = store::Statements::run(
                db, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(store::quoteIdent(table)));
            const int columns = q.record().count();
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < columns; ++i)
                    row.append(q.value(i));
                rows.append(row);
            }
            all.insert(store::fileName(file) + QLatin1Char('/') + table, rows);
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
