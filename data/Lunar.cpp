#include "Lunar.h"

#include "LunarEphemeris.h"

#include "store/Error.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace data {

namespace {

const QDate kFirstDay(1951, 1, 1);
const QDate kLastDay(2050, 12, 31);

// Months are numbered from one winter-solstice month to the next, so the computation starts at the
// solstice before the range's first lunar year and ends at the one after its last day.
constexpr int kFirstSolsticeYear = 1949;
constexpr int kLastSolsticeYear = 2051;

struct Month
{
    QDate start; // the China Standard Time day of its new moon
    int number = 0;
    bool leap = false;
    int year = 0; // the Gregorian year in which its lunar year began
};

store::Error computationError(const QString& what)
{
    return store::Error(store::Error::Generic, QStringLiteral("农历表计算出错：") + what);
}

/// Once SQLite has been opened through Qt, the upper halves of the AVX registers are left dirty on
/// this stack, and every SSE instruction after that pays a transition penalty: the ephemeris runs
/// five times slower. Clearing them before the computation restores its speed.
void clearAvxUpperHalves()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper");
#endif
}

double chinaMidnight(const QDate& day)
{
    return julianEphemerisDay(QDateTime(day, QTime(0, 0), QTimeZone(8 * 3600)));
}

/// The China Standard Time days of the principal solar terms (the sun at a multiple of 30°), from
/// the winter solstice of the first year to that of the last, in order.
QList<QDate> principalTermDays()
{
    QList<QDate> days;
    // Start near the first solstice and step a twelfth of a tropical year; each search starts from
    // the previous term, so the guess never drifts.
    double t = chinaMidnight(QDate(kFirstSolsticeYear, 12, 22));
    const int count = (kLastSolsticeYear - kFirstSolsticeYear) * 12 + 1;
    for (int i = 0; i < count; ++i) {
        const double degrees = std::fmod(270.0 + 30.0 * i, 360.0);
        t = solarLongitudeReached(degrees, t);
        days.append(chinaTime(t).date());
        t += 365.2422 / 12.0;
    }
    return days;
}

/// The China Standard Time days of the new moons from a month before one day to a month after another.
QList<QDate> newMoonDays(const QDate& from, const QDate& to)
{
    const double end = chinaMidnight(to) + 31.0;
    QList<QDate> days;
    double t = newMoonNear(chinaMidnight(from) - 31.0);
    for (; t < end; t = newMoonNear(t + 29.53))
        days.append(chinaTime(t).date());
    return days;
}

/// Numbers the months: the month holding a winter solstice is 11; when thirteen months run from
/// one such month to the next, the first of them without a principal term is the leap month and
/// repeats the number of the month before it; a lunar year begins on the first day of month 1.
QList<Month> numberedMonths()
{
    const QList<QDate> terms = principalTermDays();
    const QList<QDate> starts = newMoonDays(terms.first(), terms.last());

    // The month holding each day: the last one starting on or before it.
    const auto monthOf = [&starts](const QDate& day) {
        const auto it = std::upper_bound(starts.begin(), starts.end(), day);
        if (it == starts.begin() || it == starts.end())
            throw computationError(QStringLiteral("中气不在算出的月份之内"));
        return int(it - starts.begin()) - 1;
    };
    QList<bool> hasPrincipalTerm(starts.size(), false);
    for (const QDate& day : terms)
        hasPrincipalTerm[monthOf(day)] = true;

    QList<Month> months;
    int year = kFirstSolsticeYear;
    for (int i = 0; i + 12 < terms.size(); i += 12) {
        const int first = monthOf(terms.at(i)); // month 11, holding the solstice
        const int next = monthOf(terms.at(i + 12));
        const int length = next - first;
        if (length != 12 && length != 13)
            throw computationError(QStringLiteral("两个冬至月之间既非十二个月也非十三个月"));
        int leap = -1;
        if (length == 13) {
            for (int m = first + 1; m < next && leap < 0; ++m) {
                if (!hasPrincipalTerm.at(m))
                    leap = m;
            }
        }
        int number = 11;
        for (int m = first; m < next; ++m) {
            Month month;
            month.start = starts.at(m);
            month.leap = m == leap;
            if (m > first && !month.leap)
                number = number % 12 + 1;
            month.number = number;
            if (number == 1 && !month.leap)
                year = month.start.year();
            month.year = year;
            months.append(month);
        }
        if (i + 24 >= terms.size()) // the last solstice month closes the final span
            months.append(Month{starts.at(next), 11, false, year});
    }
    return months;
}

} // namespace

QList<LunarDay> lunarTable()
{
    clearAvxUpperHalves();
    const QList<Month> months = numberedMonths();
    QList<LunarDay> table;
    table.reserve(int(kFirstDay.daysTo(kLastDay)) + 1);
    for (int i = 0; i + 1 < months.size(); ++i) {
        const Month& m = months.at(i);
        const QDate end = months.at(i + 1).start;
        const QString prefix = QStringLiteral("%1-%2%3-")
                                   .arg(m.year % 100, 2, 10, QLatin1Char('0'))
                                   .arg(m.leap ? QStringLiteral("闰") : QString())
                                   .arg(m.number);
        int day = 1;
        for (QDate d = m.start; d < end; d = d.addDays(1), ++day) {
            if (d >= kFirstDay && d <= kLastDay)
                table.append(LunarDay{d, prefix + QString::number(day)});
        }
    }
    if (table.isEmpty() || table.first().solar != kFirstDay || table.last().solar != kLastDay)
        throw computationError(QStringLiteral("算出的月份没有覆盖全部日期"));
    return table;
}

} // namespace data
