#include "DueDates.h"

#include "store/Schema.h"

#include <algorithm>

namespace schedule {

namespace {

struct IntervalStep
{
    const char16_t* word;
    int years;
    int months;
};

// 一岁半 adds a year and then six months: from 29 February that is 28 August, not 29 August.
constexpr IntervalStep kIntervals[] = {
    {u"零个月", 0, 0},  {u"一个月", 0, 1},    {u"二个月", 0, 2},   {u"三个月", 0, 3}, {u"四个月", 0, 4},
    {u"五个月", 0, 5},  {u"六个月", 0, 6},    {u"七个月", 0, 7},   {u"八个月", 0, 8}, {u"九个月", 0, 9},
    {u"十个月", 0, 10}, {u"十一个月", 0, 11}, {u"十二个月", 1, 0}, {u"一岁半", 1, 6}, {u"二岁", 2, 0},
    {u"三岁", 3, 0},    {u"四岁", 4, 0},      {u"五岁", 5, 0},     {u"六岁", 6, 0},   {u"七岁", 7, 0},
};

constexpr const char16_t* kWeekdays[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                         u"星期五", u"星期六", u"星期天"};

/// The day of the month a rule "1日" … "30日" names; 0 for any other text.
int ruleDay(const QString& rule)
{
    if (!rule.endsWith(u'日'))
        return 0;
    bool ok = false;
    const int day = rule.chopped(1).toInt(&ok);
    if (!ok || day < 1 || day > 30 || rule.chopped(1) != QString::number(day))
        return 0;
    return day;
}

QDate forwardToDay(QDate date, int day)
{
    while (date.day() != day)
        date = date.addDays(1);
    return date;
}

} // namespace

bool ClinicDays::anyWeekday() const
{
    return std::ranges::any_of(weekdays, [](bool b) { return b; });
}

bool ClinicDays::anyDay() const
{
    return std::ranges::any_of(days, [](bool b) { return b; });
}

DueDateEngine::DueDateEngine(QList<ScheduleRow> rows, QDate birth, QDate card, QList<QDate> given,
                             ClinicDays days)
    : m_rows(std::move(rows)), m_birth(birth), m_card(card), m_given(std::move(given)), m_days(days)
{
    // A row lies in a cycle when following the references from it leads back to it. The setup
    // program's editor cannot make one, but a hand-edited schedule could.
    const int n = int(m_rows.size());
    m_inCycle.fill(false, n);
    for (int r = 0; r < n; ++r) {
        int current = r;
        for (int step = 0; step < n; ++step) {
            const QString& reference = m_rows.at(current).reference;
            if (reference == store::kBirth)
                break;
            current = rowNamed(reference);
            if (current < 0)
                break;
            if (current == r) {
                m_inCycle[r] = true;
                break;
            }
        }
    }
}

int DueDateEngine::rowNamed(const QString& name) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).name == name)
            return r;
    }
    return -1;
}

QDate DueDateEngine::addInterval(const QDate& base, const QString& interval)
{
    for (const IntervalStep& step : kIntervals) {
        if (interval == QStringView(step.word))
            return base.addYears(step.years).addMonths(step.months);
    }
    return base;
}

QDate DueDateEngine::applyDayRule(const QDate& date, const QString& dayRule)
{
    for (int i = 0; i < 7; ++i) {
        if (dayRule == QStringView(kWeekdays[i])) {
            QDate d = date;
            while (d.dayOfWeek() != i + 1)
                d = d.addDays(1);
            return d;
        }
    }
    const int day = ruleDay(dayRule);
    if (day == 0)
        return date;
    // February has no 29th or 30th to wait for in most years: the rule then takes the 28th.
    if (day >= 29 && date.month() == 2)
        return forwardToDay(date, 28);
    return forwardToDay(date, day);
}

QDate DueDateEngine::baseOf(const QString& reference) const
{
    if (reference == store::kBirth)
        return m_birth;
    const int r = rowNamed(reference);
    if (r < 0)
        return origin();
    const QDate given = m_given.value(r);
    return given.isValid() ? given : dueOfRow(r);
}

QDate DueDateEngine::dueOfRow(int row) const
{
    const ScheduleRow& r = m_rows.at(row);
    const QDate base = m_inCycle.at(row) ? origin() : baseOf(r.reference);
    return finish(base, r.interval, r.dayRule);
}

QDate DueDateEngine::finish(const QDate& base, const QString& interval, const QString& dayRule) const
{
    QDate date = addInterval(base, interval);
    if (date < m_card)
        date = m_card;
    const bool weekdays = m_days.anyWeekday();
    const bool days = m_days.anyDay();
    if (weekdays) {
        while (!m_days.weekdays.at(date.dayOfWeek() - 1))
            date = date.addDays(1);
    }
    if (days) {
        while (!m_days.days.at(date.day() - 1))
            date = date.addDays(1);
    }
    if (weekdays || days)
        return date;
    return applyDayRule(date, dayRule);
}

QDate DueDateEngine::xDate(const QString& reference, const QString& interval, const QString& dayRule) const
{
    return finish(baseOf(reference), interval, dayRule);
}

DueList DueDateEngine::DateOut() const
{
    DueList list;
    list.reserve(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        const QDate given = m_given.value(r);
        list.append(Due{m_rows.at(r).name, given.isValid() ? given : dueOfRow(r)});
    }
    std::ranges::stable_sort(list, {}, &Due::date);
    return list;
}

} // namespace schedule
