#pragma once
// The schedule as 疫苗名称表 holds it, read into the engine's rows. The two eligibility columns
// came later: a file without them, and a row with them empty, is a schedule for every child.

#include "clinic/DueDates.h"

#include "store/Database.h"

namespace schedule {

/// The rows of 疫苗名称表 in stored order. Throws store::Error.
QList<ScheduleRow> readSchedule(store::Database& start);

/// The clinic's vaccination days as Adjust.mdb keeps them (OnlyDate, TwoDate), as the settings
/// page ticks them. Throws store::Error.
ClinicDays readClinicDays(store::Database& adjust);

/// 适用性别 as read: "男" or "女", empty for every child ("全部", empty or anything else).
QString forSexOf(const QVariant& stored);

/// Who a row is for, in words for a list: "女，2011年11月10日及以后出生" or "全部儿童".
QString eligibilityText(const ScheduleRow& row);

} // namespace schedule
