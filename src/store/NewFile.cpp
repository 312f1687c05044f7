/*
 * Creates an SQLite file, runs a list of statements on it in one transaction and moves the result
 * out of the write-ahead log into the main file. createDatabaseFile only turns table definitions
 * into statements; createFileWith does the rest. Once the empty file exists, failures are
 * collected in ok, failure and full rather than thrown at once, so that the connection is closed
 * before the file is deleted and the Error raised.
 */
#include "NewFile.h"

#include "DatabaseParts.h"
#include "Error.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

namespace store {

using parts::nextConnectionName;

namespace {

/// The cause of a failure to make a file, in words: SQLite often has none for a full disk.
QString causeOf(const QSqlError& error, const QString& dir)
{
    // The low byte of an extended SQLite code is its primary code: 778 & 0xff gives 10, a plain
    // I/O error, while 13 is SQLITE_FULL.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    QStorageInfo disk(dir);
    // With less than 64 KiB free, a failure with another code is also reported as a full disk.
    if (code == 13 || (disk.isValid() && disk.bytesAvailable() < 64 * 1024))
        return QStringLiteral("磁盘已满");
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed().isEmpty() ? QStringLiteral("错误代码 %1").arg(error.nativeErrorCode()) : text;
}

} // namespace

void createFileWith(const QString& path, const QStringList& statements)
{
    QFileInfo info(path);
    if (info.exists())
        throw Error(Error::Generic, QStringLiteral("文件已经存在，不能覆盖：%1").arg(info.fileName()));
    {
        // Made empty with owner-only rights before SQLite writes a byte of personal data into it.
        QFile f(path);
        // NewOnly makes the open fail if a file has appeared since the check above, so that file
        // is not overwritten.
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw Error(f.error() == QFileDevice::ResourceError ? int(Error::Full) : int(Error::CantOpen),
                        QStringLiteral("无法建立数据库文件：%1（%2）").arg(info.fileName(), f.errorString()));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString name = nextConnectionName();
    bool ok = true;
    QString failure;
    bool full = false;
    const auto failed = [&](const QSqlError& error) {
        ok = false;
        failure = causeOf(error, info.absolutePath());
        // Compares with the exact text causeOf returns, so both literals must change together.
        full = full || failure == QStringLiteral("磁盘已满");
    };
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            failed(db.lastError());
        } else {
            QSqlQuery q(db);
            // WAL lets one program read while the other writes; FULL makes a returned commit durable.
            if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
                !q.exec(QStringLiteral("PRAGMA synchronous = FULL")) || !db.transaction())
                failed(q.lastError().isValid() ? q.lastError() : db.lastError());
            for (const QString& sql : statements) {
                if (!ok)
                    break;
                if (!q.exec(sql))
                    failed(q.lastError());
            }
            if (ok && !db.commit())
                failed(db.lastError());
            else if (!ok)
                db.rollback();
            // Everything into the file itself, so that it is whole without its journal.
            if (ok && (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next() ||
                       q.value(0).toInt() != 0))
                failed(q.lastError());
            q.finish();
            db.close();
        }
    }
    // db and q went out of scope with the block above; Qt requires that before a connection is
    // removed.
    QSqlDatabase::removeDatabase(name);
    // A missing log has size 0 and passes; leftover bytes count as failure.
    if (ok && QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        ok = false;
        failure = QStringLiteral("数据没能全部写入文件");
    }
    if (!ok) {
        // Reached only after this call made the file itself, so a file that was there before is
        // not deleted.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw Error(full ? int(Error::Full) : int(Error::Generic),
                    QStringLiteral("无法建立数据库文件：%1（%2）").arg(info.fileName(), failure));
    }
}

void createDatabaseFile(const QString& path, const QList<TableDef>& tables)
{
    QStringList statements;
    for (const TableDef& t : tables)
        statements.append(createTableSql(t));
    createFileWith(path, statements);
}

} // namespace store
