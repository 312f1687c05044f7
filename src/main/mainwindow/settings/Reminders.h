#pragma once
// The texts of the reminder editor: the choices of its date lists and the line that lists a
// stored reminder. The lists offer exactly what the login can read back ("每年" or "2004年" and so on).

#include <QString>
#include <QStringList>

namespace settings {

/// One stored reminder, its five texts as they stand in TellMeThings.
struct ReminderRow
{
    QString event;
    QString year;
    QString month;
    QString day;
    QString daysAhead;

    bool operator==(const ReminderRow&) const = default;
};

/// Year + month + day + ":" + event + "," + days ahead + "天前提醒。", the texts as stored.
QString reminderLine(const ReminderRow& row);

QStringList yearItems(int thisYear); ///< "每年", "2000年" … "2020年", or ten years past this year
QStringList monthItems();            ///< "每月", "1月" … "12月"
QStringList dayItems();              ///< "每日", "1日" … "31日"
QStringList daysAheadItems();        ///< "0" … "31"

} // namespace settings
