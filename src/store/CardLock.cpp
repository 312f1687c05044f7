#include "CardLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace store {

QString CardLock::lockPath(const AppFolder& folder)
{
    return folder.path(DbFile::New) + QStringLiteral(".lock");
}

std::unique_ptr<CardLock> CardLock::tryAcquire(const AppFolder& folder, Mode mode)
{
    const QByteArray path = QFile::encodeName(lockPath(folder));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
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
