// The guard of an open file: that the file at the path is still the one opened, sound from its
// first page, and, when it is gone, a copy of what the connection still reads.

#include "Database.h"

#include "CardLock.h"
#include "DatabaseParts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <cstring>

#include <sqlite3.h>
#include <sys/stat.h>

namespace store {

namespace parts {

QHash<QString, QList<FileId>>& openFiles()
{
    static QHash<QString, QList<FileId>> files;
    return files;
}

std::optional<FileId> fileIdOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace parts

using namespace parts;

namespace {

/// The copies already written for a file found gone, so that the windows of one program make one.
QSet<QString>& rescuedFiles()
{
    static QSet<QString> rescued;
    return rescued;
}

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

} // namespace

QString Database::headerDamage()
{
    // Read through SQLite's own descriptor of the open file: opening and closing another one
    // would drop SQLite's locks on it.
    sqlite3* handle = sqliteHandle(*m_db);
    sqlite3_file* file = nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return {};
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return {};
    unsigned char header[100] = {};
    if (size < qint64(sizeof header) || file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return QStringLiteral("文件被截短了");
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        return QStringLiteral("文件的开头不再是数据库");
    // The file grows and shrinks by whole pages only; anything else was cut by hand.
    const quint32 pageSize =
        header[16] == 0 && header[17] == 1 ? 65536u : (quint32(header[16]) << 8) | header[17];
    if (pageSize < 512 || size % pageSize != 0)
        return QStringLiteral("文件被截短了");
    return {};
}

QString Database::rescueAtClose()
{
    if (onServer() || !m_db || !m_db->isOpen())
        return {};
    const std::optional<FileId> now = fileIdOf(m_path);
    if (now && *now == FileId{m_device, m_inode})
        return {};
    const QString rescued = rescueCopy();
    const QString file = displayName();
    if (rescued.isEmpty())
        return QStringLiteral("数据库文件 %1 在程序运行时被移走或删除了。请把它放回数据文件夹 %2，"
                              "或用“移走前”的副本、备份替换它，再重新打开程序。")
            .arg(file, QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()));
    return QStringLiteral(
               "数据库文件 %1 在程序运行时被移走或删除了。程序关闭前把它最后的数据（包括最后存入的卡片）"
               "另存为 %2。请把这个文件改名为 %1，放回数据文件夹 %3，再重新打开程序。")
        .arg(file, rescued, QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()));
}

QString Database::rescueCopy()
{
    const QFileInfo info(m_path);
    const QString key = info.absoluteFilePath() + QLatin1Char('@') + QString::number(m_inode);
    if (rescuedFiles().contains(key))
        return {};
    rescuedFiles().insert(key);
    const QString name = QStringLiteral("%1 移走前 %2.old")
                             .arg(info.completeBaseName(),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = info.absoluteDir().filePath(name);
    const QString partial = path + QStringLiteral(".partial");
    {
        // Owner-only before SQLite writes a byte of personal data into it.
        QFile f(partial);
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            return {};
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QSqlQuery q(*m_db);
    if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
        QFile::remove(partial);
        return {};
    }
    q.bindValue(0, partial);
    if (!q.exec() || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        return {};
    }
    return name;
}

void Database::verifyFile()
{
    if (onServer())
        return; // the server keeps its own files
    const QString file = displayName();
    const std::optional<FileId> now = fileIdOf(m_path);
    if (now && *now == FileId{m_device, m_inode}) {
        const QString damage = headerDamage();
        if (damage.isEmpty())
            return;
        const QString rescued = rescueCopy();
        throw Error(Error::Corrupt,
                    QStringLiteral("数据库文件 %1 在程序运行时被改坏了（%2），程序不再写入它。%3"
                                   "请退出程序，用备份文件替换它。")
                        .arg(file, damage,
                             rescued.isEmpty() ? QString()
                                               : QStringLiteral("还能读到的数据已另存为 %1。").arg(rescued)));
    }
    const QString rescued = rescueCopy();
    const QString kept =
        rescued.isEmpty() ? QString() : QStringLiteral("程序打开时的数据已另存为 %1。").arg(rescued);
    if (!now)
        throw Error(Error::Moved,
                    QStringLiteral("数据库文件 %1 在程序运行时被移走或删除了，程序不再读写它，"
                                   "以免数据丢失。%2请把数据库文件放回数据文件夹，再重新打开程序。")
                        .arg(file, kept));
    throw Error(Error::Moved, QStringLiteral("数据库文件 %1 在程序运行时被另一个文件替换了，程序不再读写它，"
                                             "以免数据丢失。%2请退出程序，再重新打开。")
                                  .arg(file, kept));
}

void Database::checkBeforeWrite()
{
    if (onServer())
        return;
    verifyFile();
    QString why;
    if (!CardLock::renewFor(m_path, &why))
        throw Error(Error::Busy, why);
}

} // namespace store
