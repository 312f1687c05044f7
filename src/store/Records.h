#pragma once
// Records.mdb, the fifth file: the dose register, the vaccine products and the cards deleted
// while they had doses registered. The law makes the clinic keep these rows years after the
// card is gone, so the rebuild never replaces the file, every backup and restore carries it, and
// its rows are appended only: a change or a correction is a new row naming the one it replaces.
// On a server the same tables are the schema `records`.

#include "AppFolder.h"
#include "Database.h"

#include <QDate>
#include <QPair>
#include <QString>

#include <optional>

namespace store {

/// Adds what the open Records.mdb lacks: its tables and the indexes that the scan's checks and
/// a recall by lot read through. Throws Error.
void ensureRecordsLayout(Database& records);

/// Makes Records.mdb when the folder has none (a clinic made before it), owner-only like the
/// other files; on a server adds its tables when the schema is there. Returns what to tell the
/// clerk when it cannot, empty when the file is ready. Never throws.
QString ensureRecordsFile(const AppFolder& folder);

/// Lets the card file's connection write the register's tables, so that a dose's register row and
/// the card's given date are one transaction: a SQLite card file attaches Records.mdb as
/// `records`; on a server the schema `records` is in the same database already. Call it outside
/// any transaction (SQLite attaches none inside one); calling it again does nothing.
///
/// A SQLite file in WAL mode commits each attached file on its own: a power cut in the instant
/// between them may keep one write without the other. A transaction over one server is whole.
void attachRecords(Database& cards, const AppFolder& folder);

/// Appends a row to a table of Records.mdb through the card file's connection, inside the
/// caller's Transaction on it; values are checked against the table's columns and bound.
/// Returns the new row's rowid. Throws Error.
qint64 appendRecordThrough(Database& cards, const QString& table, const Values& values);

/// The register's rows that stand (no later row replaces them and they take no dose back) among
/// those the filter selects, every column, in stored order: one statement, for a recall by lot
/// over millions of rows. Throws Error.
Rows standingDoseRows(Database& records, const Filter& filter);

/// A lot's standing scanned doses in a ledger: those given before its first day and those given
/// within it.
struct LotDoses
{
    int product = 0;
    QString lot;
    qint64 before = 0;
    qint64 within = 0;
};

/// The register's standing scanned doses by 产品号 and 批号, given before `from` and from `from` to
/// `to`; only those of one lot when `lot` is given. One grouped statement. Throws Error.
QList<LotDoses> standingDosesByLot(Database& records, const QDate& from, const QDate& to,
                                   const std::optional<QPair<int, QString>>& lot = std::nullopt);

/// The statements that make a new Records.mdb: its tables and its indexes.
QStringList newRecordsStatements();
/// The indexes alone, for a file or schema whose tables are there (CREATE INDEX IF NOT EXISTS).
QStringList recordsIndexSql();

} // namespace store
