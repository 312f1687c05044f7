/*
 * Works out the day on which each schedule row falls due for one child. The constructor resolves
 * every row's reference once and marks the rows that lie in a circle; findApplying then marks the
 * rows that concern the child, and setChild repeats only that last step. Dates are found on demand
 * by recursion: dueOfRow asks baseOfRow for the starting day, which is the birth, the earlier
 * dose's given date or that dose's own dueOfRow, and finish adds the interval, the card date and
 * the day rules. The recursion relies on m_inCycle to end.
 */
#include "clinic/DueDates.h"

#include "store/Schema.h"

#include <algorithm>

namespace schedule {

namespace {

QDate forwardToDay(QDate date, int day)
{
    // A month without the day is passed over: day 31 from 2 April gives 31 May.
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

bool rowAppliesTo(const ScheduleRow& row, const QString& sex, const QDate& birth)
{
    if (!row.forSex.isEmpty() && !sex.isEmpty() && row.forSex != sex)
        return false;
    return !row.bornFrom.isValid() || !birth.isValid() || birth >= row.bornFrom;
}

DueDateEngine::DueDateEngine(QList<ScheduleRow> rows, QDate birth, QDate card, QList<QDate> given,
                             ClinicDays days, QString sex)
    : m_rows(std::move(rows)), m_birth(birth), m_card(card), m_given(std::move(given)), m_days(days),
      m_sex(std::move(sex))
{
    // A row lies in a cycle when following the references from it leads back to it. The setup
    // program's editor cannot make one, but a hand-edited schedule could.
    const int n = int(m_rows.size());
    m_inCycle.fill(false, n);
    for (int r = 0; r < n; ++r) {
        int current = r;
        // n steps reach every row there is. A row that only leads into a circle never meets itself
        // again, so the step limit ends its walk unmarked: with A from B, B from C and C from B,
        // only B and C are marked.
        for (int step = 0; step < n; ++step) {
            const QString& reference = m_rows.at(current).reference;
            if (reference == store::kBirth)
                break;
            current = rowNamed(m_rows, reference);
            if (current < 0)
                break;
            if (current == r) {
                m_inCycle[r] = true;
                break;
            }
        }
    }
    m_reference.fill(-1, n);
    for (int r = 0; r < n; ++r) {
        const QString& reference = m_rows.at(r).reference;
        m_reference[r] = reference == store::kBirth ? kFromBirth : rowNamed(m_rows, reference);
    }
    findApplying();
}

void DueDateEngine::setChild(QDate birth, QDate card, QList<QDate> given, QString sex)
{
    m_birth = birth;
    m_card = card;
    m_given = std::move(given);
    m_sex = std::move(sex);
    // Due dates are not cached, so the new card and given dates count from the next call; only
    // m_applies has to be worked out again.
    findApplying();
}

void DueDateEngine::findApplying()
{
    // A dose counted from one the child never gets has nothing to count from.
    const int n = int(m_rows.size());
    m_applies.fill(true, n);
    for (int r = 0; r < n; ++r) {
        int current = r;
        // Both kFromBirth and -1 are negative and end the walk. A row in a circle is still judged
        // by its own columns before the walk stops there.
        for (int step = 0; step <= n && current >= 0; ++step) {
            if (!rowAppliesTo(m_rows.at(current), m_sex, m_birth)) {
                m_applies[r] = false;
                break;
            }
            if (m_inCycle.at(current))
                break;
            current = m_reference.at(current);
        }
    }
}

int rowNamed(const QList<ScheduleRow>& rows, const QString& name)
{
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).name == name)
            return r;
    }
    return -1;
}

QDate DueDateEngine::addInterval(const QDate& base, const QString& interval)
{
    for (const store::IntervalWord& step : store::intervalWords()) {
        // A month too short for the day gives its last day: 31 January and one month make 28
        // February, or 29 in a leap year.
        if (interval == step.word)
            return base.addYears(step.years).addMonths(step.months);
    }
    return base;
}

QDate DueDateEngine::applyDayRule(const QDate& date, const QString& dayRule)
{
    if (const int weekday = store::ruleWeekday(dayRule); weekday != 0) {
        QDate d = date;
        while (d.dayOfWeek() != weekday)
            d = d.addDays(1);
        return d;
    }
    const int day = store::ruleMonthDay(dayRule);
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
    const int r = rowNamed(m_rows, reference);
    if (r < 0)
        return origin();
    // value() gives an invalid date past the end of the list, so an empty m_given means that no
    // dose was given.
    const QDate given = m_given.value(r);
    return given.isValid() ? given : dueOfRow(r);
}

QDate DueDateEngine::baseOfRow(int row) const
{
    // Without this test two rows counting from each other would send dueOfRow and baseOfRow round
    // endlessly. It comes before the given dates, so inside a circle these are not used as a base.
    if (m_inCycle.at(row))
        return origin();
    const int from = m_reference.at(row);
    if (from == kFromBirth)
        return m_birth;
    if (from < 0)
        return origin();
    const QDate given = m_given.value(from);
    return given.isValid() ? given : dueOfRow(from);
}

QDate DueDateEngine::dueOfRow(int row) const
{
    const ScheduleRow& r = m_rows.at(row);
    return finish(baseOfRow(row), r.interval, r.dayRule);
}

QDate DueDateEngine::dueDate(int row) const
{
    if (!applies(row))
        return {};
    const QDate given = m_given.value(row);
    return given.isValid() ? given : dueOfRow(row);
}

QDate DueDateEngine::finish(const QDate& base, const QString& interval, const QString& dayRule) const
{
    QDate date = addInterval(base, interval);
    // This comes before the day rules, so that they search onward from the card date; raising the
    // date afterwards could land on a day that fits no rule.
    if (date < m_card)
        date = m_card;
    // Each search runs only with a box ticked, as it would otherwise find no day to stop at.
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
        if (applies(r))
            list.append(Due{m_rows.at(r).name, dueDate(r)});
    }
    std::ranges::stable_sort(list, {}, &Due::date);
    return list;
}

} // namespace schedule
