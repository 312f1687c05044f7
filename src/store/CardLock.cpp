#include "CardLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace store {

QString CardLock::lockPath(const AppFolder& folder)
{
    return folder.path(DbFile::New) + QStringLiteral(".lock");
}

std::unique_ptr<CardLock> CardLock::tryAcquire(const AppFolder& folder, Mode mode, QString* why)
{
    const QString lock = lockPath(folder);
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why)
            *why = QStringLiteral("无法建立锁文件 %1（%2）。请检查程序文件夹的权限。")
                       .arg(QFileInfo(lock).fileName(), QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    if (why)
        why->clear();
    const int how = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (::flock(fd, how) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<CardLock>(new CardLock(fd));
}

CardLock::~CardLock()
{
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

} // namespace store
