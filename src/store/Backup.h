#pragma once
// Daily copies of the clinic's files, made by SQLite's online backup so that each copy is complete
// and consistent even while a program has the files open, and checked before it counts. Copies
// live in dated folders under "备份" of the data folder, or of a folder chosen on the settings
// page (a USB stick); a copy is never written over, and old ones are pruned to the last 30
// copies and the first copy of each of the last 24 months.

#include "AppFolder.h"
#include "Audit.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace store {

class Database;

/// The folder chosen on the settings page for the copies (table backupdo of Adjust.mdb); empty
/// when none is chosen, or when Adjust.mdb cannot say, so that the copies still go somewhere.
QString chosenBackupFolder(const AppFolder& folder);

/// Keeps `dir` as the folder for the copies; empty goes back to the data folder. An Adjust.mdb
/// made before this setting existed gets its table here. Throws store::Error.
void setChosenBackupFolder(Database& adjust, const QString& dir, const AuditStamp& stamp = {});

/// Where the copies go: "备份" of the chosen folder, else "备份" of the data folder.
QString backupRoot(const AppFolder& folder);

struct BackupCopy
{
    QString name; ///< the folder's name: "YYYY-MM-DD", or a dated name with a note after it
    QDate date;
    QString dir;
    qlonglong cards = -1; ///< the cards in its card file; -1 when it cannot be read
    qint64 bytes = 0;
};

/// Told as a copy goes on: the file being copied and how far (0 to 100), then kChecking now and
/// then while the copy of that file is checked; no file and kWaiting while another program's
/// copy into the same folder is waited for.
using CopyProgress = std::function<void(const QString& file, int percent)>;
constexpr int kWaiting = -1;
constexpr int kChecking = -2;

class Backups
{
public:
    /// `root` empty: backupRoot(folder), the "备份" folder of the chosen or the data folder.
    explicit Backups(AppFolder folder, QString root = {});

    const QString& root() const { return m_root; }
    void setProgress(CopyProgress progress) { m_progress = std::move(progress); }

    /// Today's copy unless there is a complete one; then prunes. Returns whether a copy was made.
    /// One program at a time makes a copy into a folder; another waits for it. Throws
    /// store::Error, having left no half copy behind.
    bool makeDaily(const QDate& today);

    /// A verified copy of the clinic's files into a new folder of this name. Throws store::Error.
    BackupCopy make(const QString& name);

    /// The copies, newest first.
    QList<BackupCopy> list() const;

    /// How many copies there are and the room they take, without opening any of them.
    QPair<int, qint64> room() const;

    /// Removes the dated daily copies outside the kept set; returns the names removed. Copies
    /// with a note in their name (those set aside by a restore) are kept.
    QStringList prune(const QDate& today);

    /// Of these days with a copy, the ones kept on `today`.
    static QList<QDate> keptDays(QList<QDate> days, const QDate& today);

    /// Puts the copy `name` in place of the clinic's files, after setting the current ones aside as
    /// a copy of their own, whose name is returned. Refused (Error::Busy) while the main program
    /// holds the card lock. Throws store::Error; the current files are unchanged when the aside
    /// copy or the check of the chosen one fails.
    /// A current file that is damaged is set aside as it is (named "… .损坏" in that copy) and
    /// made again from the chosen copy; `damagedFiles` names them.
    QString restore(const QString& name, const QDateTime& now, QStringList* damagedFiles = nullptr);

    static QString busyMessage();

private:
    /// Makes the "备份" folder, owner-only, unless the folder that should hold it is missing.
    void makeRoot() const;
    /// Refuses a copy (Error::Full) that would not fit, or on the clinic's own disk would leave no
    /// room for the day's cards.
    void requireRoom() const;
    /// make() for a caller that holds the folder's copy lock. With `damaged`, a file SQLite finds
    /// damaged is copied as it is, under a name that says so, and named there.
    BackupCopy makeLocked(const QString& name, QStringList* damaged = nullptr);

    AppFolder m_folder;
    QString m_root;
    CopyProgress m_progress;
};

/// A restore cut short (the program killed, the power gone) left some files restored and some
/// not: the start of either program completes it from the same copy, before anything else reads
/// the files. Returns what to tell the user (empty when there was nothing to do). Never throws.
QString finishInterruptedRestore(const AppFolder& folder);

/// The start of a program: today's copy when there is none yet. Returns what to tell the user
/// when it could not be made (one line with the reason), else an empty text. Never throws.
QString backupAtStart(const AppFolder& folder, const QDate& today, const CopyProgress& progress = {});

} // namespace store
