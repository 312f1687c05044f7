#pragma once
// The due-date engine: from a child's birth and card dates, the schedule rows, the doses already
// given and the clinic's vaccination days, the day on which every dose is due. A dose counts from
// the birth or from another dose (from its given date once it has one); a date before the card
// date moves up to the card date; the clinic's days, when any are ticked, win over a dose's own
// day rule. A dose whose references run in a circle counts as if its reference named no dose.
// A row may be for boys or girls only, or for children born on or after a date: a child it does
// not apply to gets no due date for it, nor for a dose counted from it.

#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace schedule {

/// One row of 疫苗名称表, as stored.
struct ScheduleRow
{
    QString name;      // 疫苗名称
    QString reference; // 参照时间: "出生时" or another dose's name
    QString interval;  // 间隔时间: "零个月" … "七岁"
    QString dayRule;   // 特定时间: "无", "星期一" … "星期天", "1日" … "30日"
    QString forSex{};  // 适用性别: "男" or "女"; empty for every child
    QDate bornFrom{};  // 出生不早于: only children born on or after it; invalid for every child
};

/// Whether a row is for a child of this sex and birth date by its own columns. A sex that is not
/// known yet (empty) passes a row for one sex: the card is checked again once it is typed.
bool rowAppliesTo(const ScheduleRow& row, const QString& sex, const QDate& birth);

/// The place of the row with this name, or -1.
int rowNamed(const QList<ScheduleRow>& rows, const QString& name);

/// The vaccination days ticked on the settings page; with none ticked every day counts.
struct ClinicDays
{
    std::array<bool, 7> weekdays{}; // Monday first, as the list shows them
    std::array<bool, 31> days{};    // day 1 first

    bool anyWeekday() const;
    bool anyDay() const;
};

struct Due
{
    QString name;
    QDate date;

    bool operator==(const Due&) const = default;
};

/// Doses with their due dates, earliest first; doses due on the same day stay in schedule order.
using DueList = QList<Due>;

class DueDateEngine
{
public:
    /// given holds one date per schedule row, an invalid date where the dose was not given.
    DueDateEngine(QList<ScheduleRow> rows, QDate birth, QDate card, QList<QDate> given = {},
                  ClinicDays days = {}, QString sex = {});

    /// Another child on the same schedule and clinic days, without working out the schedule's
    /// references again: the carry-over of a whole card file goes through one engine.
    void setChild(QDate birth, QDate card, QList<QDate> given, QString sex);

    /// Whether the row applies to the child: its own columns, and those of the dose it counts from.
    bool applies(int row) const { return m_applies.value(row); }
    /// The row's given date where it has one, else its due date; invalid when it does not apply.
    QDate dueDate(int row) const;

    /// The due date of a dose counted from reference after interval, moved by the day rule.
    QDate xDate(const QString& reference, const QString& interval, const QString& dayRule) const;
    /// Every row's due date (its given date where it has one), sorted by date; a row that does not
    /// apply to the child is left out.
    DueList DateOut() const;

    /// The date an interval word adds up to; any other word adds nothing.
    static QDate addInterval(const QDate& base, const QString& interval);
    /// The first day on or after the date that fits a dose's own day rule.
    static QDate applyDayRule(const QDate& date, const QString& dayRule);
    /// The day from which a dose counts when its reference names no row.
    static QDate origin() { return QDate(1899, 12, 30); }

private:
    QDate baseOf(const QString& reference) const;
    QDate baseOfRow(int row) const;
    QDate dueOfRow(int row) const;
    void findApplying();
    QDate finish(const QDate& base, const QString& interval, const QString& dayRule) const;

    QList<ScheduleRow> m_rows;
    QDate m_birth;
    QDate m_card;
    QList<QDate> m_given;
    ClinicDays m_days;
    QString m_sex;
    QList<bool> m_inCycle;
    QList<int> m_reference; // the row each row counts from; kFromBirth, or -1 for no row
    QList<bool> m_applies;
    static constexpr int kFromBirth = -2;
};

} // namespace schedule
