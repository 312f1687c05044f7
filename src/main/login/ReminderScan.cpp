#include "ReminderScan.h"

#include "platform/Formats.h"

#include <cmath>

namespace login {

namespace {

int part(const QString& field, const QString& every, int todays)
{
    if (field == every)
        return todays;
    const double n = platform::Formats::leadingNumber(field);
    return std::isfinite(n) && std::abs(n) < 1e6 ? int(n) : 0;
}

} // namespace

QString reminderText(const QList<Reminder>& reminders, const QDate& today)
{
    QString text;
    for (const Reminder& r : reminders) {
        const int y = part(r.year, QStringLiteral("每年"), today.year());
        const int m = part(r.month, QStringLiteral("每月"), today.month());
        const int d = part(r.day, QStringLiteral("每日"), today.day());
        const QDate date(y, m, d);
        if (!date.isValid())
            continue;
        const double w = platform::Formats::leadingNumber(r.daysAhead);
        const qint64 span = today.daysTo(date);
        if (span >= 0 && w >= double(span)) {
            text += QStringLiteral("距") + platform::Formats::longDate(date) + r.event + QStringLiteral("还剩") +
                    QString::number(span) + QStringLiteral("天。\r\n");
        }
    }
    return text;
}

} // namespace login
