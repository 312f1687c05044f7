#pragma once
// The counts behind the three report forms: for every reporting unit and every report column,
// the number of cards whose 住址 equals the unit and whose date in the column lies within the
// column's period, both ends included, as the store counts them in one statement.

#include "store/Cards.h"

namespace reports {

using store::CountColumn;
using store::CountTable;
using store::countUnits;
using store::Period;

/// The given-date column of a due-date column: the column right after the one so named, among
/// the card table's columns in order. Empty when no column has that name or none follows it.
QString givenColumnOf(const QStringList& cardColumns, const QString& dueColumn);

} // namespace reports
