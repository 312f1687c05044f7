#pragma once
// A report form's counts as an exported sheet: two header rows, the groups (应种人数, 实种人数;
// 本期 and 累计 for the booster form) merged over their columns and the items under them, with
// "单位" over both; then a row per unit in the given order and "合计". The CSV has one header row
// joining group and item. Columns in the printed form's order.

#include "clinic/ReportColumns.h"
#include "sheet/Sheet.h"

namespace reports {

exporting::Sheet reportSheet(const QStringList& units, Kind kind, const CountTable& counts);

} // namespace reports
