#include "CardLock.h"

#include "Error.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

/// The locks this process holds, so that a write can renew them.
QList<CardLock*>& heldLocks()
{
    static QList<CardLock*> held;
    return held;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int openLockFile(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

/// flock without waiting, tried again when a signal cut it short. 0, or the errno of the failure.
int lockWithoutWaiting(int fd, CardLock::Mode mode)
{
    const int how = (mode == CardLock::Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    for (;;) {
        if (::flock(fd, how) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

QString cannotLock(const QString& path, int error)
{
    return QStringLiteral(
               "无法锁定锁文件 %1（%2）。请检查数据文件夹所在的磁盘，或把数据文件夹放到本机的磁盘上。")
        .arg(QFileInfo(path).fileName(), systemError(error));
}

} // namespace

QString CardLock::lockPath(const AppFolder& folder)
{
    return folder.path(DbFile::New) + QStringLiteral(".lock");
}

CardLock::CardLock(int fd, QString path, Mode mode) : m_fd(fd), m_path(std::move(path)), m_mode(mode)
{
    heldLocks().append(this);
}

namespace {

constexpr int kKeepIntervalMs = 1000;
constexpr int kDeskReturnMs = 2500; // a desk looks every second; reconnecting takes a moment more

/// A connection for the card lock; a desk's is named, so a rebuild can count desks that lost their lock.
std::unique_ptr<ServerConnection> lockConnection(const AppFolder& folder, CardLock::Mode mode)
{
    if (!folder.server())
        throw Error(Error::CantOpen, folder.serverProblem());
    return std::make_unique<ServerConnection>(*folder.server(), mode == CardLock::Mode::Shared
                                                                    ? kDeskLockApplication
                                                                    : QStringLiteral("Pelvarinostrum"));
}

/// Takes the lock on the connection without waiting; held until the connection closes, also
/// when the program ends without closing it. Throws Error.
bool takeLock(ServerConnection& server, const AppFolder& folder, CardLock::Mode mode)
{
    QSqlQuery q(server.db());
    const QString take = mode == CardLock::Mode::Shared ? QStringLiteral("pg_try_advisory_lock_shared")
                                                        : QStringLiteral("pg_try_advisory_lock");
    if (!q.exec(QStringLiteral("SELECT %1(%2, %3)").arg(take).arg(kLockClass).arg(kCardLockKey)) || !q.next())
        throw serverError(q.lastError(), folder.server()->displayName());
    return q.value(0).toBool();
}

std::unique_ptr<ServerConnection> serverLock(const AppFolder& folder, CardLock::Mode mode, QString* why)
{
    if (why)
        why->clear();
    try {
        auto server = lockConnection(folder, mode);
        if (!takeLock(*server, folder, mode))
            return nullptr;
        return server;
    } catch (const Error& e) {
        if (why)
            *why = e.description();
        return nullptr;
    }
}

} // namespace

CardLock::CardLock(const AppFolder& folder, std::unique_ptr<ServerConnection> server, Mode mode)
    : m_mode(mode), m_folder(folder), m_server(std::move(server))
{
    if (mode != Mode::Shared)
        return;
    m_keeper = std::make_unique<QTimer>();
    m_keeper->setInterval(kKeepIntervalMs);
    QObject::connect(m_keeper.get(), &QTimer::timeout, [this] { keepOnServer(); });
    m_keeper->start();
}

void CardLock::keepOnServer()
{
    if (m_server) {
        QSqlQuery q(m_server->db());
        if (m_holdsServerLock && q.exec(QStringLiteral("SELECT 1")))
            return;
        if (!m_holdsServerLock && q.exec(QStringLiteral("SELECT 1"))) {
            // Connected, but a rebuild held the lock at the last look: the connection stays, so
            // that the rebuild sees this desk, and the lock is asked for again.
            try {
                m_holdsServerLock = takeLock(*m_server, *m_folder, m_mode);
            } catch (const Error&) {
                m_server.reset();
            }
            return;
        }
    }
    // The connection is gone (a server restart): its lock with it. Taken again, or tried again
    // at the next look while the server is still starting.
    m_server.reset();
    m_holdsServerLock = false;
    try {
        m_server = lockConnection(*m_folder, m_mode);
        m_holdsServerLock = takeLock(*m_server, *m_folder, m_mode);
    } catch (const Error&) {
        m_server.reset();
    }
}

int CardLock::desksComingBack(const AppFolder& folder)
{
    if (!folder.server())
        throw Error(Error::CantOpen, folder.serverProblem());
    QThread::msleep(kDeskReturnMs);
    ServerConnection server(*folder.server());
    QSqlQuery q(server.db());
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                             "AND application_name = ? AND pid <> pg_backend_pid()"));
    q.addBindValue(kDeskLockApplication);
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toInt();
}

int CardLock::desksUsingCards(const AppFolder& folder)
{
    if (!folder.server())
        return 0;
    try {
        ServerConnection server(*folder.server());
        QSqlQuery q(server.db());
        // pg_locks shows the two keys of an advisory lock as classid and objid.
        if (!q.exec(QStringLiteral("SELECT count(DISTINCT pid) FROM pg_locks WHERE locktype = 'advisory' "
                                   "AND granted AND database = (SELECT oid FROM pg_database WHERE datname = "
                                   "current_database()) AND classid = %1 AND objid = %2")
                        .arg(kLockClass)
                        .arg(kCardLockKey)) ||
            !q.next())
            return 0;
        return q.value(0).toInt();
    } catch (const Error&) {
        return 0;
    }
}

std::unique_ptr<CardLock> CardLock::tryAcquire(const AppFolder& folder, Mode mode, QString* why)
{
    if (folder.onServer()) {
        auto server = serverLock(folder, mode, why);
        if (!server)
            return nullptr;
        return std::unique_ptr<CardLock>(new CardLock(folder, std::move(server), mode));
    }
    const QString lock = lockPath(folder);
    const int fd = openLockFile(lock);
    if (fd < 0) {
        if (why)
            *why = QStringLiteral("无法建立锁文件 %1（%2）。请检查数据文件夹的权限。")
                       .arg(QFileInfo(lock).fileName(), systemError(errno));
        return nullptr;
    }
    if (why)
        why->clear();
    if (const int error = lockWithoutWaiting(fd, mode)) {
        ::close(fd);
        // Only EWOULDBLOCK means another program holds it; anything else is no answer at all.
        if (error != EWOULDBLOCK && why)
            *why = cannotLock(lock, error);
        return nullptr;
    }
    return std::unique_ptr<CardLock>(new CardLock(fd, lock, mode));
}

CardLock::~CardLock()
{
    if (m_fd < 0)
        return; // on a server the lock goes with its connection
    heldLocks().removeAll(this);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

bool CardLock::renew(QString* why)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (::fstat(m_fd, &held) == 0 && ::stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return true;
    // The lock file was deleted or replaced: the lock held is on a file the rebuild cannot see.
    const int fd = openLockFile(m_path);
    if (fd < 0) {
        *why = QStringLiteral("锁文件 %1 被删除了，也无法重新建立（%2）。请检查数据文件夹的权限。")
                   .arg(QFileInfo(m_path).fileName(), systemError(errno));
        return false;
    }
    if (const int error = lockWithoutWaiting(fd, m_mode)) {
        ::close(fd);
        *why = error == EWOULDBLOCK ? QStringLiteral("初始设定程序正在重建儿童建卡数据库，不能写入。"
                                                     "请等重建完成后，重新打开主程序。")
                                    : cannotLock(m_path, error);
        return false;
    }
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = fd;
    return true;
}

bool CardLock::renewFor(const QString& cardPath, QString* why)
{
    const QString lock = cardPath + QStringLiteral(".lock");
    for (CardLock* held : heldLocks()) {
        if (held->m_path == lock && !held->renew(why))
            return false;
    }
    return true;
}

namespace {

/// Whether another process holds a lock on these bytes of the file (F_GETLK never reports this
/// process's own locks).
bool lockedByOthers(const QString& path, off_t start, off_t length)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace

// SQLite's unix locking: the shared range of the database file, and the byte of the shared-memory
// file that every connection holds while it uses it.
bool fileOpenElsewhere(const QString& databasePath)
{
    return lockedByOthers(databasePath, 0x40000000 + 2, 510);
}

bool journalInUseElsewhere(const QString& databasePath)
{
    return lockedByOthers(databasePath + QStringLiteral("-shm"), 120 + 8, 1);
}

QString cardLockTrouble(const QString& why, const QString& cannot, const QString& advice)
{
    if (!why.isEmpty())
        return why + QStringLiteral("\r\n") + cannot;
    return QStringLiteral("初始设定程序正在重建儿童建卡数据库，") + cannot + QStringLiteral("\r\n") + advice;
}

} // namespace store
