#pragma once
// What the reliability tests check on the files of an application folder after every hostile
// step: SQLite's own integrity check on each database file, and every stored row, so that a
// refused write can be shown to have changed nothing at all.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace reliability {

/// The database files of a folder: the four files in any case, and the ".old" copies.
QStringList databaseFiles(const QString& dir);

/// What PRAGMA integrity_check says of every database file of the folder, one line per file that
/// is not "ok" (or cannot be opened); empty when all are sound.
QStringList integrityProblems(const QString& dir);

/// Every row of every table of the folder's four files, by "file/table". The lunar table is left
/// out: nothing writes it and it is large.
using Snapshot = QMap<QString, QList<QVariantList>>;
Snapshot snapshot(const QString& dir);

/// The "file/table" keys whose rows differ between two snapshots.
QStringList changedTables(const Snapshot& before, const Snapshot& after);

/// The bytes of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

} // namespace reliability
