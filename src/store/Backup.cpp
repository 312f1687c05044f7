#include "Backup.h"

#include "CardLock.h"
#include "Database.h"
#include "DatabaseParts.h"
#include "Error.h"
#include "Schema.h"
#include "Vocabulary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStorageInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

const QString kSettingTable = table::kBackupFolder;
const QString kSettingColumn = QStringLiteral("TheFolder");
const QString kBackupFolder = QStringLiteral("备份");
constexpr int kDailyKept = 30;
constexpr int kMonthsKept = 24;
constexpr int kLongestGap = 62; // days without a start before the clock is doubted

QString dayName(const QDate& day)
{
    return day.toString(Qt::ISODate);
}

// One SQLite connection, closed on every path.
class Connection
{
public:
    Connection(const QString& path, int flags)
    {
        const QByteArray name = QFile::encodeName(path);
        m_rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3* db() const { return m_db; }
    int rc() const { return m_rc; }

    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    /// The first column of the first row as text; empty on failure.
    QString text(const QByteArray& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        QString value;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return value;
    }

    qlonglong cards()
    {
        const QByteArray sql = "SELECT count(*) FROM " + quoteIdent(kCardTable).toUtf8();
        bool ok = false;
        const qlonglong n = text(sql).toLongLong(&ok);
        return ok ? n : -1;
    }

    QString message() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
};

QString reason(int rc, const QString& detail)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("没有写入权限");
    case SQLITE_IOERR:
        return QStringLiteral("读写出错（%1）").arg(detail);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("文件已损坏");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被占用");
    default:
        return detail;
    }
}

// Runs an online backup to its end, step by step so that a large file shows how far it has come,
// and finishes it; the destination's transaction still commits only with the last page. Returns
// the last step's result (SQLITE_DONE when whole).
int stepThrough(sqlite3_backup* backup, const std::function<void(int percent)>& progress)
{
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, 4096);
        const int total = sqlite3_backup_pagecount(backup);
        if (progress && total > 0)
            progress(int(100 * qint64(total - sqlite3_backup_remaining(backup)) / total));
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    return rc;
}

// Copies one database through SQLite's online backup into `to`, which must not exist yet; the
// new file is owner-only. Returns the card count of the copy when `countCards`.
qlonglong copyDatabase(const QString& from, const QString& to, bool countCards,
                       const std::function<void(int percent)>& progress = {})
{
    const QString shown = QFileInfo(from).fileName();
    Connection src(from, SQLITE_OPEN_READONLY);
    if (!src.ok())
        throw Error(Error::CantOpen,
                    QStringLiteral("无法备份 %1：%2").arg(shown, reason(src.rc(), src.message())));
    // SQLite makes new files with 0644 less the umask; the copy is made first, owner-only.
    const QByteArray target = QFile::encodeName(to);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        throw Error(error == ENOSPC ? Error::Full : Error::CantOpen,
                    QStringLiteral("无法备份 %1：%2")
                        .arg(shown, error == ENOSPC ? QStringLiteral("磁盘已满")
                                                    : QString::fromLocal8Bit(std::strerror(error))));
    }
    ::close(fd);
    qlonglong copied = -1;
    {
        Connection dst(to, SQLITE_OPEN_READWRITE);
        if (!dst.ok())
            throw Error(Error::CantOpen,
                        QStringLiteral("无法备份 %1：%2").arg(shown, reason(dst.rc(), dst.message())));
        // The copy is synced once, when it is complete, instead of at every step of making it.
        dst.exec("PRAGMA synchronous=OFF");

        // One read transaction on the source covers both the count and the copy: the same snapshot.
        src.exec("BEGIN");
        const qlonglong sourceCards = countCards ? src.cards() : -1;
        sqlite3_backup* backup = sqlite3_backup_init(dst.db(), "main", src.db(), "main");
        if (!backup)
            throw Error(Error::Generic, QStringLiteral("无法备份 %1：%2").arg(shown, dst.message()));
        const int rc = stepThrough(backup, progress);
        src.exec("COMMIT");
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_extended_errcode(dst.db());
            const int base = (code ? code : rc) & 0xff;
            throw Error(
                base == SQLITE_FULL                               ? Error::Full
                : base == SQLITE_CORRUPT || base == SQLITE_NOTADB ? Error::Corrupt
                                                                  : Error::Generic,
                QStringLiteral("无法备份 %1：%2").arg(shown, reason(code ? code : rc, dst.message())));
        }
        // A copy is one file of its own, whatever journal its source keeps.
        if (!dst.exec("PRAGMA journal_mode=DELETE")) {
            const int code = sqlite3_extended_errcode(dst.db());
            throw Error(Error::Generic,
                        QStringLiteral("无法备份 %1：%2").arg(shown, reason(code, dst.message())));
        }
        // The check reads every page and index again and takes longer than the copy: whoever waits
        // is told now and then that it goes on.
        QElapsedTimer told;
        told.start();
        struct Checking
        {
            const std::function<void(int)>* progress;
            QElapsedTimer* told;
        } checking{&progress, &told};
        if (progress) {
            progress(kChecking);
            sqlite3_progress_handler(
                dst.db(), 100000,
                [](void* p) {
                    auto* c = static_cast<Checking*>(p);
                    if (c->told->elapsed() >= 100) {
                        (*c->progress)(kChecking);
                        c->told->restart();
                    }
                    return 0;
                },
                &checking);
        }
        const QString checked = dst.text("PRAGMA integrity_check");
        sqlite3_progress_handler(dst.db(), 0, nullptr, nullptr);
        if (checked != QStringLiteral("ok"))
            throw Error(Error::Corrupt, QStringLiteral("%1 的备份未通过完整性检查").arg(shown));
        if (countCards) {
            copied = dst.cards();
            if (copied != sourceCards)
                throw Error(Error::Corrupt, QStringLiteral("%1 的备份卡片数 %2 与原文件 %3 不同")
                                                .arg(shown)
                                                .arg(copied)
                                                .arg(sourceCards));
        }
    }
    // SQLite has closed the copy, so this descriptor cannot drop any of its locks.
    const int sync = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = sync >= 0 && ::fsync(sync) == 0;
    const int error = errno;
    if (sync >= 0)
        ::close(sync);
    if (!synced)
        throw Error(error == ENOSPC ? Error::Full : Error::Generic,
                    QStringLiteral("无法备份 %1：%2")
                        .arg(shown, error == ENOSPC ? QStringLiteral("磁盘已满")
                                                    : QString::fromLocal8Bit(std::strerror(error))));
    return copied;
}

// Puts the copy `from` into the live file `to` through the online backup, so that a program
// with the file open sees the change and the file's own journal keeps it whole on failure.
void restoreDatabase(const QString& from, const QString& to,
                     const std::function<void(int percent)>& progress = {})
{
    const QString shown = QFileInfo(to).fileName();
    Connection src(from, SQLITE_OPEN_READONLY);
    if (!src.ok())
        throw Error(Error::CantOpen,
                    QStringLiteral("无法读取备份的 %1：%2").arg(shown, reason(src.rc(), src.message())));
    if (!QFileInfo::exists(to)) {
        const QByteArray target = QFile::encodeName(to);
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    Connection dst(to, SQLITE_OPEN_READWRITE);
    if (!dst.ok())
        throw Error(Error::CantOpen,
                    QStringLiteral("无法恢复 %1：%2").arg(shown, reason(dst.rc(), dst.message())));
    sqlite3_backup* backup = sqlite3_backup_init(dst.db(), "main", src.db(), "main");
    if (!backup)
        throw Error(Error::Generic, QStringLiteral("无法恢复 %1：%2").arg(shown, dst.message()));
    const int rc = stepThrough(backup, progress);
    // Written whole or in part, the file is another one now for this program's open connections.
    parts::noteRewritten(to);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(dst.db());
        throw Error(Error::Generic,
                    QStringLiteral("无法恢复 %1：%2").arg(shown, reason(code ? code : rc, dst.message())));
    }
}

QString restoreMarkerPath(const AppFolder& folder)
{
    return QDir(folder.dir()).filePath(QStringLiteral(".恢复中"));
}

void syncFolder(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void writeRestoreMarker(const AppFolder& folder, const QString& from, const QString& aside)
{
    const QString path = restoreMarkerPath(folder);
    const QByteArray text = (from + QLatin1Char('\n') + aside + QLatin1Char('\n')).toUtf8();
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size() || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        throw Error(Error::CantOpen,
                    QStringLiteral("无法开始恢复：%1").arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    ::close(fd);
    syncFolder(folder.dir());
}

void removeRestoreMarker(const AppFolder& folder)
{
    ::unlink(QFile::encodeName(restoreMarkerPath(folder)).constData());
    syncFolder(folder.dir());
}

qint64 folderBytes(const QString& dir)
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

} // namespace

QString chosenBackupFolder(const AppFolder& folder)
{
    if (!folder.exists(DbFile::Adjust))
        return {};
    Connection db(folder.path(DbFile::Adjust), SQLITE_OPEN_READONLY);
    if (!db.ok())
        return {};
    // A file without the table (made before the setting existed) gives nothing: the default.
    const QByteArray sql = "SELECT " + quoteIdent(kSettingColumn).toUtf8() + " FROM " +
                           quoteIdent(kSettingTable).toUtf8() + " ORDER BY rowid LIMIT 1";
    return db.text(sql).trimmed();
}

void setChosenBackupFolder(Database& adjust, const QString& dir, const AuditStamp& stamp)
{
    Database::Transaction transaction(adjust);
    if (!adjust.hasTable(kSettingTable))
        adjust.createTable(tableDef(DbFile::Adjust, kSettingTable));
    writeSettingsRow(adjust, stamp, kSettingTable, {{kSettingColumn, dir}});
    commitWrite(adjust, transaction);
}

QString backupRoot(const AppFolder& folder)
{
    const QString chosen = chosenBackupFolder(folder);
    return QDir(chosen.isEmpty() ? folder.dir() : chosen).filePath(kBackupFolder);
}

Backups::Backups(AppFolder folder, QString root) : m_folder(std::move(folder)), m_root(std::move(root))
{
    if (m_root.isEmpty())
        m_root = backupRoot(m_folder);
}

QString Backups::busyMessage()
{
    return QStringLiteral("主程序正在使用卡片数据库，不能恢复。请先关闭主程序，再恢复备份。");
}

namespace {

/// A clinic on a server is backed up by the server's own tools, not by copies of files.
void refuseOnServer(const AppFolder& folder)
{
    if (folder.onServer())
        throw Error(Error::Generic,
                    QStringLiteral("这个诊所的数据在数据库服务器上，由服务器备份和恢复"
                                   "（pg_dump / pg_restore），程序不另做备份。请找服务器的管理员。"));
}

} // namespace

namespace {

/// One copy at a time into a backup folder: two programs started together would otherwise build
/// the same day's copy in the same hidden folder and each spoil the other's files. Held on a
/// file of the folder, so a killed program's lock goes with it.
class CopyLock
{
public:
    /// `waiting` is called while another program holds the lock, about five times a second.
    explicit CopyLock(const QString& root, const std::function<void()>& waiting = {})
    {
        const QByteArray path = QFile::encodeName(QDir(root).filePath(QStringLiteral(".备份.lock")));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw Error(Error::CantOpen, QStringLiteral("无法锁定备份文件夹 %1：%2")
                                             .arg(QDir::toNativeSeparators(root),
                                                  QString::fromLocal8Bit(std::strerror(errno))));
        if (waiting) {
            // The other program's copy may take minutes: whoever waits is shown that it waits.
            while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
                waiting();
                ::usleep(200000);
            }
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~CopyLock() { ::close(m_fd); }
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

private:
    int m_fd = -1;
};

/// Whether a copy's folder holds every file: a folder without one of them is no copy.
bool complete(const QString& dir)
{
    const AppFolder copy(dir);
    return std::all_of(std::begin(kDbFiles), std::end(kDbFiles),
                       [&copy](DbFile file) { return addedLater(file) || copy.exists(file); });
}

} // namespace

void Backups::makeRoot() const
{
    const QDir root(m_root);
    // The folder that holds "备份" is never made here: a chosen USB stick that is not plugged in
    // must not turn into a folder of the same name on this disk.
    const QFileInfo place(QFileInfo(m_root).absolutePath());
    if (!QFileInfo(m_root).isDir()) {
        if (!place.isDir())
            throw Error(Error::CantOpen, QStringLiteral("备份位置 %1 找不到（U盘没有插上？）")
                                             .arg(QDir::toNativeSeparators(place.filePath())));
        if (!place.isWritable())
            throw Error(
                Error::CantOpen,
                QStringLiteral("备份位置 %1 没有写入权限").arg(QDir::toNativeSeparators(place.filePath())));
    }
    if (QFileInfo(m_root).isDir() && ::access(QFile::encodeName(m_root).constData(), W_OK) != 0)
        throw Error(Error::CantOpen, QStringLiteral("备份文件夹 %1 是只读的（%2），不能写入备份")
                                         .arg(QDir::toNativeSeparators(m_root),
                                              errno == EROFS ? QStringLiteral("所在的磁盘只能读")
                                                             : QStringLiteral("没有写入权限")));
    // The folder is owner-only whatever the umask: the copies are the clinic's records.
    if (!QFileInfo(m_root).isDir() &&
        !QDir().mkdir(m_root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw Error(Error::CantOpen, QStringLiteral("无法创建备份文件夹 %1").arg(m_root));
}

BackupCopy Backups::make(const QString& name)
{
    refuseOnServer(m_folder);
    makeRoot();
    const CopyLock lock(m_root);
    return makeLocked(name);
}

BackupCopy Backups::makeLocked(const QString& name, QStringList* damaged)
{
    const CopyProgress& progress = m_progress;
    const QDir root(m_root);
    // Under the lock no other program is making a copy: a hidden folder left here is a killed one's.
    for (const QString& left : root.entryList({QStringLiteral(".*.part")}, QDir::Dirs | QDir::Hidden))
        QDir(root.filePath(left)).removeRecursively();
    const QString final = root.filePath(name);
    if (QFileInfo::exists(final))
        throw Error(Error::Generic, QStringLiteral("备份 %1 已经存在").arg(name));
    // Built under a hidden name and renamed when complete: a listed copy is always a whole one.
    const QString temp = root.filePath(QStringLiteral(".") + name + QStringLiteral(".part"));
    QDir(temp).removeRecursively();
    if (!QDir().mkdir(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw Error(Error::CantOpen, QStringLiteral("无法创建备份文件夹 %1").arg(temp));
    BackupCopy copy;
    try {
        for (DbFile file : kDbFiles) {
            if (!m_folder.exists(file) && addedLater(file))
                continue;
            if (!m_folder.exists(file))
                throw Error(Error::MissingFile, QStringLiteral("找不到 %1，无法备份").arg(fileName(file)));
            try {
                const qlonglong cards = copyDatabase(m_folder.path(file), QDir(temp).filePath(fileName(file)),
                                                     file == DbFile::New, [&progress, file](int percent) {
                                                         if (progress)
                                                             progress(fileName(file), percent);
                                                     });
                if (file == DbFile::New)
                    copy.cards = cards;
            } catch (const Error& e) {
                if (!damaged || e.number() != Error::Corrupt)
                    throw;
                // A damaged file is kept as it is, bytes and journal, under a name that says so:
                // what SQLite cannot read may still be rescued from it by hand.
                QFile::remove(QDir(temp).filePath(fileName(file)));
                for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
                    const QString from = m_folder.path(file) + suffix;
                    const QString to = QDir(temp).filePath(fileName(file) + QStringLiteral(".损坏") + suffix);
                    if (QFileInfo::exists(from) && !QFile::copy(from, to))
                        throw Error(Error::CantOpen,
                                    QStringLiteral("无法把损坏的 %1 另存起来").arg(fileName(file)));
                }
                damaged->append(fileName(file));
            }
        }
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(final).constData()) != 0)
            throw Error(Error::CantOpen, QStringLiteral("无法完成备份 %1：%2")
                                             .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        const int rootFd = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd >= 0) {
            ::fsync(rootFd);
            ::close(rootFd);
        }
    } catch (...) {
        QDir(temp).removeRecursively();
        throw;
    }
    copy.name = name;
    copy.date = QDate::fromString(name.left(10), Qt::ISODate);
    copy.dir = final;
    copy.bytes = folderBytes(final);
    return copy;
}

void Backups::requireRoom() const
{
    qint64 needed = 0;
    for (DbFile file : kDbFiles) {
        for (const QString& suffix : {QString(), QStringLiteral("-wal")})
            needed += QFileInfo(m_folder.path(file) + suffix).size();
    }
    // On the clinic's own disk the copy must leave room for the day's cards: a card file as large
    // again, and a margin for its journal.
    qint64 reserve = 0;
    struct stat data
    {
    };
    struct stat copies
    {
    };
    if (::stat(QFile::encodeName(m_folder.dir()).constData(), &data) == 0 &&
        ::stat(QFile::encodeName(m_root).constData(), &copies) == 0 && data.st_dev == copies.st_dev)
        reserve = QFileInfo(m_folder.path(DbFile::New)).size() + 16 * 1024 * 1024;
    const QStorageInfo disk(m_root);
    if (!disk.isValid() || disk.bytesAvailable() < 0)
        return;
    if (disk.bytesAvailable() < needed + reserve) {
        const QLocale locale(QLocale::Chinese, QLocale::China);
        const auto size = [&locale](qint64 bytes) {
            return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
        };
        throw Error(Error::Full,
                    reserve > 0 ? QStringLiteral(
                                      "磁盘空间不够（还剩 %1，备份要 %2，另要为新卡片留出 %3），今天不备份。"
                                      "请腾出磁盘空间，或在设置项的“备份位置”选一个U盘")
                                      .arg(size(disk.bytesAvailable()), size(needed), size(reserve))
                                : QStringLiteral("备份位置的磁盘空间不够（还剩 %1，备份要 %2），今天不备份")
                                      .arg(size(disk.bytesAvailable()), size(needed)));
    }
}

bool Backups::makeDaily(const QDate& today)
{
    if (m_folder.onServer())
        return false;
    makeRoot();
    // A second program started meanwhile waits here, then finds the copy the first one made.
    const CopyLock lock(m_root, [this] {
        if (m_progress)
            m_progress(QString(), kWaiting);
    });
    const QString name = dayName(today);
    const QString day = QDir(m_root).filePath(name);
    if (QFileInfo::exists(day)) {
        if (complete(day))
            return false;
        // Left by an older program that two starts spoiled: it is no copy, and is made again.
        if (!QDir(day).removeRecursively())
            throw Error(Error::CantOpen, QStringLiteral("无法清除不完整的备份 %1").arg(name));
    }
    requireRoom();
    makeLocked(name);
    prune(today);
    return true;
}

QPair<int, qint64> Backups::room() const
{
    const QDir root(m_root);
    int copies = 0;
    qint64 bytes = 0;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QDate::fromString(name.left(10), Qt::ISODate).isValid())
            continue;
        ++copies;
        bytes += folderBytes(root.filePath(name));
    }
    return {copies, bytes};
}

QList<BackupCopy> Backups::list() const
{
    QList<BackupCopy> copies;
    const QDir root(m_root);
    for (const QString& name :
         root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed)) {
        const QDate date = QDate::fromString(name.left(10), Qt::ISODate);
        if (!date.isValid())
            continue;
        BackupCopy copy;
        copy.name = name;
        copy.date = date;
        copy.dir = root.filePath(name);
        copy.bytes = folderBytes(copy.dir);
        const AppFolder folder(copy.dir);
        if (folder.exists(DbFile::New)) {
            Connection db(folder.path(DbFile::New), SQLITE_OPEN_READONLY);
            if (db.ok())
                copy.cards = db.cards();
        }
        copies << copy;
    }
    return copies;
}

QList<QDate> Backups::keptDays(QList<QDate> days, const QDate& today)
{
    std::sort(days.begin(), days.end(), std::greater<>());
    QSet<QDate> kept;
    // A copy dated after today (the clock was put back) is kept but not counted among the 30.
    int counted = 0;
    for (qsizetype i = 0; i < days.size() && counted < kDailyKept; ++i) {
        kept.insert(days.at(i));
        if (days.at(i) <= today)
            ++counted;
    }
    // The first copy of each of the last 24 months, this month included.
    const QDate firstMonth = QDate(today.year(), today.month(), 1).addMonths(-(kMonthsKept - 1));
    for (auto it = days.crbegin(); it != days.crend(); ++it) {
        if (*it < firstMonth)
            continue;
        const bool firstOfMonth = std::none_of(days.cbegin(), days.cend(), [&](const QDate& d) {
            return d < *it && d.year() == it->year() && d.month() == it->month();
        });
        if (firstOfMonth)
            kept.insert(*it);
    }
    // A copy dated after today (the clock was put back) is never pruned.
    for (const QDate& d : days) {
        if (d > today)
            kept.insert(d);
    }
    QList<QDate> result(kept.cbegin(), kept.cend());
    std::sort(result.begin(), result.end(), std::greater<>());
    return result;
}

QStringList Backups::prune(const QDate& today)
{
    const QDir root(m_root);
    QList<QDate> days;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDate date = QDate::fromString(name, Qt::ISODate);
        if (date.isValid() && name == dayName(date))
            days << date;
    }
    // Today far past every earlier copy: the clock may be wrong (years ahead), and a wrong clock
    // must not prune the monthly copies. Pruning waits for a day that follows the copies.
    QDate newestBefore;
    for (const QDate& d : days) {
        if (d < today && d > newestBefore)
            newestBefore = d;
    }
    if (newestBefore.isValid() && newestBefore < today.addDays(-kLongestGap))
        return {};
    const QList<QDate> kept = keptDays(days, today);
    QStringList removed;
    for (const QDate& day : days) {
        if (kept.contains(day))
            continue;
        if (QDir(root.filePath(dayName(day))).removeRecursively())
            removed << dayName(day);
    }
    return removed;
}

QString Backups::restore(const QString& name, const QDateTime& now, QStringList* damagedFiles)
{
    refuseOnServer(m_folder);
    const QString from = QDir(m_root).filePath(name);
    const AppFolder chosen(from);
    for (DbFile file : kDbFiles) {
        // A copy made before Records.mdb restores the other files and leaves the register as it is.
        if (!chosen.exists(file) && addedLater(file))
            continue;
        if (!chosen.exists(file))
            throw Error(Error::MissingFile,
                        QStringLiteral("备份 %1 中缺少 %2，不能恢复").arg(name, fileName(file)));
        Connection db(chosen.path(file), SQLITE_OPEN_READONLY);
        if (!db.ok() || db.text("PRAGMA integrity_check") != QStringLiteral("ok"))
            throw Error(Error::Corrupt,
                        QStringLiteral("备份 %1 中的 %2 已损坏，不能恢复").arg(name, fileName(file)));
    }
    QString why;
    const std::unique_ptr<CardLock> lock = CardLock::tryAcquire(m_folder, CardLock::Mode::Exclusive, &why);
    if (!lock)
        throw Error(Error::Busy, why.isEmpty() ? busyMessage() : why);
    // The lock file may have been deleted under an open main window: SQLite's own locks still tell.
    if (otherConnections(m_folder.path(DbFile::New)))
        throw Error(Error::Busy, busyMessage());

    QString aside = now.toString(QStringLiteral("yyyy-MM-dd 恢复前 HHmmss"));
    for (int n = 2; QFileInfo::exists(QDir(m_root).filePath(aside)); ++n)
        aside = now.toString(QStringLiteral("yyyy-MM-dd 恢复前 HHmmss")) + QStringLiteral(" (%1)").arg(n);
    QStringList damaged;
    {
        makeRoot();
        const CopyLock copying(m_root);
        makeLocked(aside, &damaged);
    }
    if (damagedFiles)
        *damagedFiles = damaged;
    // All the files or none: the marker names the copy being restored, so that a restore cut
    // short (the program killed, the power gone) is completed by the next start of either program.
    writeRestoreMarker(m_folder, from, QDir(m_root).filePath(aside));
    // A damaged live file is not written into: it is set aside above and made again from the copy.
    for (const QString& damagedName : std::as_const(damaged)) {
        for (const QString& suffix :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(QDir(m_folder.dir()).filePath(damagedName + suffix));
    }
    for (DbFile file : kDbFiles)
        if (chosen.exists(file))
            restoreDatabase(chosen.path(file), m_folder.path(file), [this, file](int percent) {
                if (m_progress)
                    m_progress(fileName(file), percent);
            });
    removeRestoreMarker(m_folder);
    return aside;
}

QString finishInterruptedRestore(const AppFolder& folder)
{
    if (folder.onServer())
        return {};
    const QString marker = restoreMarkerPath(folder);
    QFile file(marker);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("上次恢复备份没有做完，标记文件 %1 "
                              "无法读取，数据文件可能新旧混杂。请在初始设定的“备份与恢复”中再恢复一次。")
            .arg(QDir::toNativeSeparators(marker));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    const QString from = lines.value(0).trimmed();
    const QString aside = lines.value(1).trimmed();
    const AppFolder chosen(from);
    try {
        QString why;
        const std::unique_ptr<CardLock> lock = CardLock::tryAcquire(folder, CardLock::Mode::Exclusive, &why);
        if (!lock)
            throw Error(Error::Busy, why.isEmpty() ? Backups::busyMessage() : why);
        for (DbFile f : kDbFiles) {
            if (!chosen.exists(f) && !addedLater(f))
                throw Error(Error::MissingFile, QStringLiteral("备份 %1 中缺少 %2").arg(from, fileName(f)));
        }
        for (DbFile f : kDbFiles) {
            if (chosen.exists(f))
                restoreDatabase(chosen.path(f), folder.path(f));
        }
        removeRestoreMarker(folder);
    } catch (const Error& e) {
        return QStringLiteral("上次恢复备份没有做完，这次也没能做完：%1。数据文件可能新旧混杂，请在初始设定的"
                              "“备份与恢复”中再恢复一次；恢复前的文件在 %2。")
            .arg(e.description(), QDir::toNativeSeparators(aside));
    }
    return QStringLiteral(
               "上次恢复备份时程序被中断了，现在已经做完：数据文件都是备份 %1 的。恢复前的文件在 %2。")
        .arg(QFileInfo(from).fileName(), QDir::toNativeSeparators(aside));
}

QString backupAtStart(const AppFolder& folder, const QDate& today, const CopyProgress& progress)
{
    try {
        Backups backups(folder);
        backups.setProgress(progress);
        backups.makeDaily(today);
    } catch (const Error& e) {
        return QStringLiteral("今天的备份未能完成：%1。程序照常运行。").arg(e.description());
    } catch (const std::exception& e) {
        return QStringLiteral("今天的备份未能完成：%1。程序照常运行。").arg(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

} // namespace store
