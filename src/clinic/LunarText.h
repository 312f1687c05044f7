#pragma once
// The texts of the lunar–solar panel on the main page: the help shown when it opens, a converted
// date, the error line and today's lunar caption. Every text the panel prints starts with four
// empty lines, which carry it below the panel's two clickable labels; lines are joined with CR LF.

#include <QDate>
#include <QString>

#include <optional>

namespace schedule {

/// One row of the lunar conversion table: a solar day and its lunar date as stored
/// ("02-3-21", or "01-闰4-3" in a leap month).
struct CalendarDay
{
    QDate solar;
    QString lunar;
};

/// The lunar date as the clinic reads it: "02-3-21" is "02年3月21号", "01-闰4-3" is "01年闰4月3号".
QString lunarDisplay(const QString& lunar);

/// "星期天" for Sunday, "星期一" … "星期六" for Monday to Saturday.
QString weekdayName(const QDate& date);

/// The help shown when the panel opens: how to type the dates and, when the table has rows, the
/// solar and lunar range it covers.
QString lunarHelpText(const std::optional<CalendarDay>& first, const std::optional<CalendarDay>& last);

/// A converted date: the solar date in the long form, the lunar display and the weekday.
QString outDateText(const CalendarDay& day);

/// Shown when a typed date is not in the table, or the input box was cancelled.
QString lunarErrorText();

/// Shown when the table cannot be read: the store's own description.
QString lunarFailureText(const QString& description);

/// The caption of today's lunar date at the foot of the panel.
QString todayLunarCaption(const QString& lunar);

} // namespace schedule
