#pragma once
// New database files: made whole in one transaction, owner-only, or not at all.

#include "Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace store {

/// Creates a new database file with these tables; refuses (Error) when the file exists. The file
/// is readable and writable by its owner only: it holds children's personal data.
void createDatabaseFile(const QString& path, const QList<TableDef>& tables);

/// Creates a new database file by running these statements in one transaction; refuses (Error)
/// when the file exists, and leaves no file behind when a statement fails.
void createFileWith(const QString& path, const QStringList& statements);

} // namespace store
