/*
 * Turns the stored schedule and the two tables of ticked clinic days into the structures the
 * due-date engine works with, and words a row's eligibility for display. The readers take an open
 * database and only select from it. Both allow for files that hold less than expected: eligibility
 * columns may be absent and the tick tables may be short.
 */
#include "clinic/ScheduleTable.h"

#include "platform/Formats.h"
#include "store/ScheduleEligibility.h"
#include "store/Vocabulary.h"

namespace schedule {

QString forSexOf(const QVariant& stored)
{
    const QString sex = stored.toString();
    // Only the two exact texts restrict a row; a value with a blank around it also reads as open
    // to both sexes.
    return sex == u"男" || sex == u"女" ? sex : QString();
}

QList<ScheduleRow> readSchedule(store::Database& start)
{
    namespace col = store::scheduleColumn;
    const QStringList have = start.columnNames(store::table::kSchedule);
    QStringList wanted{col::kName, col::kReference, col::kInterval, col::kDayRule};
    // Both columns must be there. A file with only one is read as if it had neither, because the
    // positions 4 and 5 used below exist only when both were selected.
    const bool eligibility = have.contains(col::kForSex) && have.contains(col::kBornFrom);
    if (eligibility)
        wanted << col::kForSex << col::kBornFrom;
    const store::Rows rows = start.selectColumns(store::table::kSchedule, wanted);
    QList<ScheduleRow> schedule;
    schedule.reserve(rows.rows.size());
    for (const store::Row& r : rows.rows) {
        ScheduleRow row{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                        r.value(3).toString()};
        if (eligibility) {
            row.forSex = forSexOf(r.value(4));
            row.bornFrom = r.value(5).toDate();
        }
        schedule.append(row);
    }
    return schedule;
}

ClinicDays readClinicDays(store::Database& adjust)
{
    ClinicDays days;
    // The ticks are taken by position: the first row is index 0 of the array, the second index 1.
    const auto marks = [&adjust](const QString& table) {
        QList<bool> ticked;
        for (const store::Row& r : adjust.selectColumns(table, {QStringLiteral("TheCheck")}).rows)
            ticked.append(r.value(0).toBool());
        return ticked;
    };
    const QList<bool> weekdays = marks(store::table::kClinicWeekdays);
    const QList<bool> monthDays = marks(store::table::kClinicDays);
    // value(i) gives false past the end of the list, so a short or empty table leaves the
    // remaining days unticked, and rows beyond the seventh are ignored.
    for (int i = 0; i < 7; ++i)
        days.weekdays[i] = weekdays.value(i);
    for (int i = 0; i < 31; ++i)
        days.days[i] = monthDays.value(i);
    return days;
}

QString eligibilityText(const ScheduleRow& row)
{
    if (row.forSex.isEmpty() && !row.bornFrom.isValid())
        return QStringLiteral("全部儿童");
    QStringList parts;
    if (!row.forSex.isEmpty())
        parts.append(row.forSex);
    if (row.bornFrom.isValid())
        parts.append(QStringLiteral("%1及以后出生").arg(platform::Formats::longDate(row.bornFrom)));
    return parts.join(QStringLiteral("，"));
}

} // namespace schedule
