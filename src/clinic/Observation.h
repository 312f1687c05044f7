#pragma once
// The 30 minutes a child stays at the clinic after a dose: who is watched since when, what the
// countdown shows, and when the desk must be told. Kept in the window while the program runs;
// what happens in that time is reported as a reaction (Reactions.h).

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace clinic {

inline constexpr int kObservationMinutes = 30;

struct Observed
{
    qlonglong goldCard = 0;
    QString child;
    QStringList doses;
    QDateTime start;
    bool told = false; ///< the desk was told that the time is up

    QDateTime end() const { return start.addSecs(kObservationMinutes * 60); }
    bool over(const QDateTime& now) const { return now >= end(); }
};

/// "还剩 mm:ss" while the child is watched, then "留观已满30分钟".
QString countdownText(const Observed& observed, const QDateTime& now);
/// The line that stays on the desk until acknowledged: "HH:mm 王小明（金卡号
/// 1001）留观已满30分钟，可以离开。"
QString timeUpLine(const Observed& observed);

} // namespace clinic
