/*
 * Writes the two texts of the observation period, the running countdown and the line shown when it
 * ends.
 */
#include "Observation.h"

namespace clinic {

QString countdownText(const Observed& observed, const QDateTime& now)
{
    if (observed.over(now))
        return QStringLiteral("留观已满%1分钟").arg(kObservationMinutes);
    // Whole seconds only: 754 seconds left show as 12:34, and less than one second shows as 00:00.
    const qint64 left = std::max<qint64>(0, now.secsTo(observed.end()));
    return QStringLiteral("还剩 %1:%2")
        .arg(left / 60, 2, 10, QLatin1Char('0'))
        .arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString timeUpLine(const Observed& observed)
{
    return QStringLiteral("%1 %2（金卡号 %3）留观已满%4分钟，可以离开。")
        .arg(observed.end().toString(QStringLiteral("HH:mm")), observed.child)
        .arg(observed.goldCard)
        .arg(kObservationMinutes);
}

} // namespace clinic
