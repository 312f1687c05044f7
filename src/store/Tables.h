#pragma once
// Small reads and repairs that several windows share: the schedule's names, the card table's
// columns, and keeping DBview in step with the card table.

#include "Database.h"

namespace store {

/// The vaccine names of the schedule (疫苗名称表), in schedule order.
QStringList scheduleNames(Database& start);

/// Adds the missing rows of DBview, one per card column beyond its rows, ticked, so the browser
/// shows a column that a rebuilt schedule added. Existing rows are left as they are.
void ensureDbviewRows(Database& adjust, const QStringList& cardColumns);

} // namespace store
