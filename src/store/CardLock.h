#pragma once
// The lock that keeps the rebuild away from a card file in use. While any window of the main
// program has the card table open it holds a shared flock on "New.mdb.lock" beside the card file;
// the rebuild takes it exclusively and refuses when it cannot. The lock file is separate, because
// closing any other descriptor of the database file would drop SQLite's own locks on it.
//
// A lock file deleted or replaced under a running program would leave its lock on a file nobody
// else can find: every write to the card file first has the held locks renewed (renewFor), and the
// rebuild also looks for other programs' SQLite locks on the card file (otherConnections).
//
// For a clinic on a server the lock is the server's advisory lock on the card table, held on a
// connection of its own: every desk's program shares it, the rebuild takes it alone. A server
// restart ends that connection and its lock, so a desk looks at it every second and connects and
// takes the lock again; the rebuild, having taken the lock, waits longer than that and counts the
// desks' lock connections, so that a restart just before it cannot let it run under open desks.

#include "AppFolder.h"

#include <memory>
#include <optional>

class QTimer;

namespace store {

class CardLock
{
public:
    enum class Mode { Shared, Exclusive };

    /// Takes the lock without waiting; nullptr when another process holds it the other way, or
    /// when the lock cannot be taken for another reason (a read-only folder, no locks on this
    /// file system): then `why`, when given, says so in a message for the user, and stays empty
    /// for a lock held by another process.
    static std::unique_ptr<CardLock> tryAcquire(const AppFolder& folder, Mode mode, QString* why = nullptr);
    ~CardLock();
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    static QString lockPath(const AppFolder& folder);

    /// Makes sure every lock this process holds for the card file at this path is on the lock file
    /// that now stands at its path, taking it again on a new file when the old one was deleted or
    /// replaced. False, with `why` set, when the lock cannot be had again (a rebuild holds it).
    /// True at once for a path whose lock this process does not hold.
    static bool renewFor(const QString& cardPath, QString* why);

    /// How many programs, on any desk, have the card table of a clinic on a server open.
    static int desksUsingCards(const AppFolder& folder);

    /// For a rebuild on a server that has just taken the lock: waits longer than a desk takes to
    /// come back after a server restart, then counts the programs other than this one that have
    /// a desk's lock connection open, whether or not they could take the lock again. Throws Error.
    static int desksComingBack(const AppFolder& folder);

private:
    CardLock(int fd, QString path, Mode mode);
    CardLock(const AppFolder& folder, std::unique_ptr<ServerConnection> server, Mode mode);
    bool renew(QString* why);
    /// A desk on a server: the lock's connection still there, else made again and the lock retaken.
    void keepOnServer();

    int m_fd = -1;
    QString m_path;
    Mode m_mode;
    std::optional<AppFolder> m_folder; // of a lock on a server
    std::unique_ptr<ServerConnection> m_server;
    bool m_holdsServerLock = true;
    std::unique_ptr<QTimer> m_keeper;
};

// Whether another process has a SQLite file open, read from SQLite's own locks. Only to be asked
// while this process has no connection to the file, since looking closes a descriptor of it.

/// Another process holds the database file's shared lock, which a connection in WAL mode keeps
/// while it is open.
bool fileOpenElsewhere(const QString& databasePath);
/// Another process holds the byte of the file's shared-memory file (-shm) that marks it in use.
bool journalInUseElsewhere(const QString& databasePath);
inline bool otherConnections(const QString& databasePath)
{
    return fileOpenElsewhere(databasePath) || journalInUseElsewhere(databasePath);
}

/// Why a window cannot use the card table because the lock was refused, as the user is told it:
/// the reason tryAcquire gave, or, without one, that the setup program is rebuilding the card
/// table; then what cannot be done now and the advice.
QString cardLockTrouble(const QString& why, const QString& cannot,
                        const QString& advice = QStringLiteral("请等重建完成后再试。"));

} // namespace store
