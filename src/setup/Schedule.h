#pragma once
// The rules that keep the vaccine schedule usable as the card table's layout. Every vaccine name
// becomes a date column of the card table, and SQLite compares column names without regard to
// ASCII case, so a name is refused when it is empty, holds a control character or half of a
// surrogate pair, is "出生时", a fixed or given-date column of the card table, a name SQLite
// reserves for the row id, or the name of another row in any ASCII case.

#include <QString>
#include <QStringList>

#include <optional>

namespace store {
class Database;
}

namespace setup {

inline constexpr int kNameWidth = 15;

/// Whether SQLite takes the two as the same column name (ASCII letters match in either case).
bool sameColumnName(const QString& a, const QString& b);

/// Why this name cannot be a vaccine beside the other rows' names, as a message for the user;
/// nothing when it can.
std::optional<QString> nameProblem(const QString& name, const QStringList& otherNames);

/// Why a card table cannot be built for this schedule, naming the row; nothing when it can.
std::optional<QString> scheduleProblem(const QStringList& names);

/// Turns every reference to a name that is no longer in the schedule into "出生时", in one
/// transaction. Returns the schedule's names in stored order. Throws store::Error.
QStringList repairReferences(store::Database& start);

} // namespace setup
