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

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

} // namespace

namespace {

/// SQLite's own descriptor of the open file: opening and closing another one would drop SQLite's
/// locks on it.
sqlite3_file* ownFile(QSqlDatabase& db)
{
    sqlite3* handle = sqliteHandle(db);
    sqlite3_file* file = nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return nullptr;
    return file;
}

quint32 at32(const QByteArray& bytes, int offset)
{
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint32 pageSizeOf(const QByteArray& header)
{
    const auto* u = reinterpret_cast<const unsigned char*>(header.constData());
    return u[16] == 0 && u[17] == 1 ? 65536u : (quint32(u[16]) << 8) | u[17];
}

constexpr int kHeaderSize = 100;

/// Whether two first pages are of one database as far as its header tells: page size, formats,
/// encoding, versions and ids, which no write changes (the counters, page and free-list counts and
/// the schema cookie at 24..43 and 92..99 do).
bool sameDatabase(const QByteArray& a, const QByteArray& b)
{
    return a.mid(16, 8) == b.mid(16, 8) && a.mid(44, 48) == b.mid(44, 48);
}

/// The files found overwritten or cut in place, by path and inode, with what the clerk is told.
QHash<QString, QString>& damagedInPlace()
{
    static QHash<QString, QString> damaged;
    return damaged;
}

QHash<QString, int>& rewrittenFiles()
{
    static QHash<QString, int> rewritten;
    return rewritten;
}

} // namespace

namespace parts {

void noteRewritten(const QString& path)
{
    ++rewrittenFiles()[QFileInfo(path).absoluteFilePath()];
}

int rewrites(const QString& path)
{
    return rewrittenFiles().value(QFileInfo(path).absoluteFilePath());
}

} // namespace parts

bool Database::isDamagedInPlace() const
{
    return damagedInPlace().contains(damageInPlaceKey());
}

QString Database::headerDamage()
{
    sqlite3_file* file = ownFile(*m_db);
    sqlite3_int64 size = 0;
    if (!file || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return {};
    QByteArray header(kHeaderSize, 0);
    if (size < kHeaderSize || file->pMethods->xRead(file, header.data(), kHeaderSize, 0) != SQLITE_OK)
        return QStringLiteral("文件被截短了");
    if (std::memcmp(header.constData(), "SQLite format 3", 16) != 0)
        return QStringLiteral("文件的开头不再是数据库");
    // The file grows and shrinks by whole pages only; anything else was cut by hand.
    const quint32 pageSize = pageSizeOf(header);
    if (pageSize < 512 || size % pageSize != 0)
        return QStringLiteral("文件被截短了");
    if (m_seenHeader.isEmpty() || m_seenRewrites != rewrites(m_path) || m_withoutJournal) {
        m_seenRewrites = rewrites(m_path);
        m_seenHeader = header;
        m_seenSize = size;
        if (QFile wal(m_path + QStringLiteral("-wal")); wal.open(QIODevice::ReadOnly))
            m_seenJournal = wal.read(32);
        return {};
    }
    // Cut to whole pages: shorter than when last seen and than its own first page says. (A
    // checkpoint that grows the file writes its first page first, but never makes it shorter.)
    const bool pagesValid = at32(header, 24) == at32(header, 92);
    if (size < m_seenSize && pagesValid && size < qint64(at32(header, 28)) * pageSize)
        return QStringLiteral("文件被截短了");
    QByteArray journalHeader;
    if (QFile wal(m_path + QStringLiteral("-wal")); wal.open(QIODevice::ReadOnly)) // SQLite locks no journal
        journalHeader = wal.read(32);
    if (header != m_seenHeader) {
        if (!checkpointedHeader(header, journalHeader != m_seenJournal))
            return QStringLiteral("被另一个数据库文件覆盖了");
        m_seenHeader = header;
    }
    m_seenJournal = journalHeader;
    m_seenSize = size;
    return {};
}

bool Database::checkpointedHeader(const QByteArray& header, bool journalRestarted)
{
    if (pageSizeOf(header) != pageSizeOf(m_seenHeader))
        return false;
    // A checkpoint copies the first page from the journal as it stands there.
    QFile wal(m_path + QStringLiteral("-wal")); // SQLite keeps no lock on the journal itself
    if (wal.open(QIODevice::ReadOnly)) {
        const QByteArray walHeader = wal.read(32);
        const qint64 frame = 24 + qint64(pageSizeOf(header));
        if (walHeader.size() == 32 && at32(walHeader, 8) == pageSizeOf(header)) {
            for (qint64 offset = 32; offset + frame <= wal.size(); offset += frame) {
                if (!wal.seek(offset))
                    break;
                const QByteArray page = wal.read(24 + kHeaderSize);
                if (page.size() == 24 + kHeaderSize && at32(page, 0) == 1 && page.mid(24) == header)
                    return true;
            }
        }
    }
    // A journal started again (or emptied) since the last look: checkpoints meanwhile, by this
    // program or another, wrote the first page of a state that the commits after them have left
    // behind, and the journal no longer holds it. The file is still this database where what never
    // changes in its first page did not, and its change counter never goes back.
    return journalRestarted && at32(header, 24) >= at32(m_seenHeader, 24) &&
           sameDatabase(header, m_seenHeader);
}

void Database::keepJournalOut()
{
    if (sqlite3* handle = sqliteHandle(*m_db)) {
        sqlite3_wal_autocheckpoint(handle, 0);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    }
}

QString Database::damageInPlaceKey() const
{
    return QFileInfo(m_path).absoluteFilePath() + QLatin1Char('@') + QString::number(m_inode);
}

QString Database::rescueDamagedInPlace()
{
    // Whatever happens next, the journal of the file as it was is never written into this one.
    keepJournalOut();
    const QString key = damageInPlaceKey();
    if (const auto known = damagedInPlace().constFind(key); known != damagedInPlace().constEnd())
        return *known;
    damagedInPlace().insert(key, QStringLiteral("请退出程序，用备份文件替换它。"));
    // A file cut short whose first page is still the one last seen keeps its own first pages.
    sqlite3_file* file = ownFile(*m_db);
    sqlite3_int64 size = 0;
    QByteArray header(kHeaderSize, 0);
    const quint32 pageSize = pageSizeOf(m_seenHeader);
    qint64 livePages = 0;
    if (file && pageSize >= 512 && file->pMethods->xFileSize(file, &size) == SQLITE_OK &&
        size >= kHeaderSize && file->pMethods->xRead(file, header.data(), kHeaderSize, 0) == SQLITE_OK &&
        header == m_seenHeader)
        livePages = size / pageSize;
    const InPlaceRescue rescued =
        rescueInPlace(m_path, pageSize, livePages, [file](qint64 offset, char* buffer, int length) {
            return file && file->pMethods->xRead(file, buffer, length, offset) == SQLITE_OK;
        });
    const QString told = rescued.told(displayName());
    damagedInPlace().insert(key, told);
    return told;
}

QString Database::rescueAtClose()
{
    if (onServer() || !m_db || !m_db->isOpen())
        return {};
    const std::optional<FileId> now = fileIdOf(m_path);
    if (now && *now == FileId{m_device, m_inode}) {
        const QString damage = headerDamage();
        if (damage.isEmpty() && !isDamagedInPlace())
            return {};
        const QString told = rescueDamagedInPlace();
        return (damage.isEmpty() ? QStringLiteral("数据库文件 %1 在程序运行时被改坏了。").arg(displayName())
                                 : QStringLiteral("数据库文件 %1 在程序运行时被改坏了（%2）。")
                                       .arg(displayName(), damage)) +
               told;
    }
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
        // What the connection reads now is the other file with this one's journal over it: the
        // copy is made of a backup and the journal instead.
        throw Error(
            Error::Corrupt,
            QStringLiteral("数据库文件 %1 在程序运行时被改坏了（%2），程序不再读写它。").arg(file, damage) +
                rescueDamagedInPlace());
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
