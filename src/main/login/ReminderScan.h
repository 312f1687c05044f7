#pragma once
// Which reminders fall due today: a reminder shows from its warning period before its date until
// the date itself. "每年", "每月", "每日" stand for today's year, month and day; an event of every
// year (or month) that has passed is not carried into the next one. A date that does not exist
// (30 February) is skipped, and an empty or non-numeric warning period counts as 0 days.

#include <QDate>
#include <QList>
#include <QString>

namespace login {

struct Reminder
{
    QString event;
    QString year;
    QString month;
    QString day;
    QString daysAhead;
};

/// The reminder text: one line per due reminder, each ended by CR LF; empty when none is due.
QString reminderText(const QList<Reminder>& reminders, const QDate& today);

} // namespace login
