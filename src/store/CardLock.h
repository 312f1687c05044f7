#pragma once
// The lock that keeps the rebuild away from a card file in use. While any window of the main
// program has the card table open it holds a shared flock on "New.mdb.lock" beside the card file;
// the rebuild takes it exclusively and refuses when it cannot. The lock file is separate, because
// closing any other descriptor of the database file would drop SQLite's own locks on it.

#include "AppFolder.h"

#include <memory>

namespace store {

class CardLock
{
public:
    enum class Mode { Shared, Exclusive };

    /// Takes the lock without waiting; nullptr when another process holds it the other way, or
    /// when the lock file cannot be opened at all (a read-only folder): then `why`, when given,
    /// says so in a message for the user, and stays empty for a lock held by another process.
    static std::unique_ptr<CardLock> tryAcquire(const AppFolder& folder, Mode mode, QString* why = nullptr);
    ~CardLock();
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    static QString lockPath(const AppFolder& folder);

private:
    explicit CardLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace store
