#pragma once
// Small reads and repairs that several windows share: the schedule's names, the card table's
// columns, and keeping DBview in step with the card table.

#include "Audit.h"
#include "Database.h"

namespace store {

/// The vaccine names of the schedule (疫苗名称表), in schedule order.
QStringList scheduleNames(Database& start);

/// Adds the eligibility columns (适用性别, 出生不早于) that the schedule of an older Start.sjk
/// lacks; its rows then read as for every child. Throws Error (a desk's server role may not add
/// them). A Database of the file opened before keeps its former layout: open it afterwards.
void ensureEligibilityColumns(const AppFolder& folder);

/// Adds the missing rows of DBview, one per card column beyond its rows, ticked, so the browser
/// shows a column that a rebuilt schedule added. Existing rows are left as they are.
void ensureDbviewRows(Database& adjust, const QStringList& cardColumns);

/// The sizes the main, statistics and report windows may be drawn at (界面大小), in percent.
const QList<int>& interfaceSizes();
/// The size kept in JieMian of Adjust.mdb; 100 when the file has no such table or row (a file
/// made before it) or holds a value that is not one of interfaceSizes(). Throws Error when the
/// file cannot be read.
int interfaceSize(Database& adjust);
/// The same for the application folder's Adjust.mdb, 100 when it cannot be read: a window is then
/// drawn at its plain size.
int interfaceSize(const AppFolder& folder);
/// Keeps a size of interfaceSizes() (any other is refused with Error), adding the table or its
/// row to a file made before it. Throws Error.
void setInterfaceSize(Database& adjust, int percent, const AuditStamp& stamp = {});

} // namespace store
