#pragma once
// The two columns of 疫苗名称表 that say who a dose is for, added after the first files were
// shipped: a file without them, and a row with them empty, is a schedule for every child.

#include <QString>

namespace store {

namespace scheduleColumn {
/// Who a dose is for: "男", "女", or "全部" (as is an empty value, and a file without the column).
inline const QString kForSex = QStringLiteral("适用性别");
/// Only children born on or after this date; empty for every child.
inline const QString kBornFrom = QStringLiteral("出生不早于");
} // namespace scheduleColumn

/// The value of 适用性别 for a dose every child gets.
inline const QString kEveryChild = QStringLiteral("全部");

} // namespace store
