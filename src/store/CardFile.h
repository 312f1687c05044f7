#pragma once
// The card file's own layout beyond its table: the unique indexes that keep card numbers apart
// and the date indexes the counts read.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace store {

class Database;
struct ServerConfig;

/// Creates a card file: the card table for this schedule and its two unique indexes, and with
/// dateIndexes its date indexes (a file about to be filled with many cards gets them after).
void createCardFile(const QString& path, const QStringList& vaccineNames, bool dateIndexes = true);

/// Makes the date indexes of a card file made without them, in one transaction. Throws Error.
void addCardDateIndexes(Database& cards, const QStringList& vaccineNames);

/// Fills a card file made without its date indexes that no program has open and that is thrown
/// away unless it is finished and checked (a rebuild's new file): `fill` writes in one transaction
/// without a journal, then the date indexes are made and the file gets its journal back. Throws
/// Error, and whatever `fill` throws; the file is then no card file to keep.
void fillNewCardFile(Database& cards, const QStringList& vaccineNames, const std::function<void()>& fill);

/// What a rebuild on the server carries from the old card table into the new one, in the same
/// transaction: every old card goes through `carry` in stored order, and every card of the new
/// table is handed to `readBack` before the commit; `finish`, told how many cards the old table
/// holds, throws Error when the new table is not what was carried, and nothing is committed.
struct CardCarrier
{
    std::function<void(const QStringList& oldColumns)> begin;
    /// The old card (values in the old columns' order) as a card of the new table (its columns' order).
    std::function<QVariantList(const QVariantList& oldCard)> carry;
    std::function<void(const QVariantList& newCard)> readBack;
    std::function<void(qint64 oldCards)> finish;
};

/// rebuildCardTableOnServer (Server.h), carrying the cards over.
struct AuditStamp;
QString rebuildCardTableOnServer(const ServerConfig& server, const QStringList& vaccineNames,
                                 const QDateTime& now, const CardCarrier& carrier, const AuditStamp& stamp);

/// The SQL of the two unique indexes of the card table and of the index that finds a child by name and birth
/// date.
QStringList cardIndexSql();

/// The SQL of the card table's date indexes: one per due-date and given-date column, on 住址 and
/// that date, so the counts and lists of a period, per unit or over all units, read only the
/// dates in the period instead of every card. A due date's index also holds the dose's given
/// date, a given date's index the birth date, so that most counts never read a card itself.
QStringList cardDateIndexSql(const QStringList& vaccineNames);

/// The date columns of the card file's card table that have their date index, as cardDateIndexSql
/// names them. A file made before the indexes existed has none; its counts read every card instead.
QSet<QString> addressDateIndexed(Database& cards);

} // namespace store
