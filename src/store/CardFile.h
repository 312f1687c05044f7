#pragma once
// The card file's own layout beyond its table: the unique indexes that keep card numbers apart
// and the date indexes the counts read.

#include <QSet>
#include <QString>
#include <QStringList>

namespace store {

class Database;

/// Creates a card file: the card table for this schedule and its two unique indexes.
void createCardFile(const QString& path, const QStringList& vaccineNames);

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
