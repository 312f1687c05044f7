#pragma once
// What the parts of Database (its connection, its file guard, its errors) share, and nothing
// else includes: the identity of the files this process has open.

#include "Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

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

} // namespace store::parts
