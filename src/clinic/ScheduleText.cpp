/*
 * Builds the texts and small values the main page needs around a card: the check of its date, the
 * warning, the printed schedule, the font size and the next running number. Each function works
 * from its arguments alone, so they can be called in any order.
 */
#include "clinic/ScheduleText.h"

#include "platform/Formats.h"

#include <cmath>

namespace schedule {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

bool cardDateInRange(const QDate& birth, const QDate& card)
{
    if (!birth.isValid() || !card.isValid())
        return false;
    // Days are counted, not calendar years. Born 1 March, the first birthday is day 365 and
    // passes, but day 366 and refused when a 29 February lies between.
    const qint64 days = birth.daysTo(card);
    return days >= 0 && days <= 365;
}

QString outOfRangeWarning()
{
    return QStringList{QStringLiteral("输入错误！可能有以下原因："), QStringLiteral("1.小孩还未出生；"),
                       QStringLiteral("2.小孩已经超过了一周岁。"), QString(),
                       QStringLiteral("——请重新输入日期！！！——")}
        .join(kCrLf);
}

QString previewText(const QString& header, const QString& footer, const QDate& birth, const QDate& card,
                    const DueList& due)
{
    using platform::Formats;
    QString text = header + kCrLf;
    text += QStringLiteral("出生日期：") + Formats::longDate(birth) + kCrLf;
    text += QStringLiteral("建卡日期：") + Formats::longDate(card) + kCrLf;
    text += kCrLf;
    for (const Due& d : due)
        text += Formats::longDate(d.date) + QStringLiteral("：") + d.name + kCrLf;
    text += kCrLf + footer;
    return text;
}

int noticeFontSize(const QString& sizeText)
{
    const std::optional<double> size = platform::Formats::number(sizeText);
    // A size outside the range is not moved to the nearest limit: 13 gives 9, not 12.
    if (!size || *size < 8 || *size > 12)
        return 9;
    // Halves go to the even neighbour: 8.5 prints at 8, 9.5 at 10.
    const double whole = std::floor(*size);
    const double rest = *size - whole;
    // For 11.5 the whole part 11 is odd, so 12 results; 10.5 stays at 10. The result cannot pass
    // 12, since 12 itself has no rest.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2) != 0))
        return int(whole) + 1;
    return int(whole);
}

QString nextRunningNumber(std::optional<qlonglong> lastNumber, int year)
{
    // The year counts only while there is no card. Afterwards the number simply runs on: 20040057
    // is followed by 20040058 even in a later year.
    if (!lastNumber)
        return QLatin1Char(' ') + QString::number(year) + QStringLiteral("0001");
    return platform::Formats::blankNumber(*lastNumber + 1);
}

} // namespace schedule
