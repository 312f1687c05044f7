#include "Reminders.h"

#include <algorithm>

namespace settings {

namespace {

QStringList numbered(const QString& every, int first, int last, const QString& unit)
{
    QStringList items{every};
    for (int n = first; n <= last; ++n)
        items.append(QString::number(n) + unit);
    return items;
}

} // namespace

QString reminderLine(const ReminderRow& row)
{
    return row.year + row.month + row.day + QLatin1Char(':') + row.event + QLatin1Char(',') + row.daysAhead +
           QStringLiteral("天前提醒。");
}

QStringList yearItems(int thisYear)
{
    // The list once ended in 2020; it reaches ten years past today so this year's one-off events
    // can still be chosen.
    return numbered(QStringLiteral("每年"), 2000, std::max(2020, thisYear + 10), QStringLiteral("年"));
}

QStringList monthItems()
{
    return numbered(QStringLiteral("每月"), 1, 12, QStringLiteral("月"));
}

QStringList dayItems()
{
    return numbered(QStringLiteral("每日"), 1, 31, QStringLiteral("日"));
}

QStringList daysAheadItems()
{
    QStringList items;
    for (int n = 0; n <= 31; ++n)
        items.append(QString::number(n));
    return items;
}

} // namespace settings
