#pragma once
// What the parts of Database (its connection, its file guard, its errors) share, and nothing
// else includes: the identity of the files this process has open.

#include "Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QFileInfo;
class QSqlError;

namespace store::parts {

/// A new connection name for Qt SQL, unique in the process.
QString nextConnectionName();

struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId&) const = default;
};

/// The files this process has open, by absolute path, so that a file put back at a path where
/// another file is still open is never given that file's journal.
QHash<QString, QList<FileId>>& openFiles();

std::optional<FileId> fileIdOf(const QString& path);

/// A number of any width, as a filter compares it with a number column.
bool isNumberVariant(const QVariant& v);

/// Why a file could not be opened or first read, and what the clerk can do about it.
Error openFailure(const QSqlError& error, const QFileInfo& info);

/// What was saved of a file overwritten or cut in place (InPlaceRescue.cpp).
struct InPlaceRescue
{
    QString keptJournal;     ///< the journal kept as it was, beside the file; empty when it held nothing
    QString copy;            ///< the copy made of a backup and the journal; empty when none fitted
    QString base;            ///< the backup folder it was made from
    qlonglong changed = -1;  ///< cards in it that are not so in the backup; -1 in a file of no cards
    QStringList cardNumbers; ///< the first of them

    /// What the clerk is told and asked to do, for the file of this name.
    QString told(const QString& file) const;
};

/// Keeps the journal beside `path` aside, marks it as belonging to no file there (journalMarker),
/// and makes a copy from the newest backup of the file that takes it. `livePages` of the damaged
/// file, read by `readLive`, are still the file's own (a file cut short).
InPlaceRescue rescueInPlace(const QString& path, quint32 pageSize, qint64 livePages,
                            const std::function<bool(qint64 offset, char* buffer, int length)>& readLive);

/// A file this program wrote through a connection of its own (a restore): its open connections
/// take its first page as it is now instead of as another file's.
void noteRewritten(const QString& path);
/// How often that happened to the file, for a connection to tell whether it did since it last looked.
int rewrites(const QString& path);

/// The marker beside a file whose journal belongs to what the file was before it was overwritten.
QString journalMarker(const QString& path);

/// Puts the journal beside `path` out of SQLite's reach (a copy kept as it is, unless the marker
/// names one with the same bytes), with its index and the marker.
void setJournalAside(const QString& path);

} // namespace store::parts
