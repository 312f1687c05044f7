#pragma once
// The checks and the arithmetic a card goes through before it is stored, wherever it is typed (the
// main page or a row added in the grid): given dates that cannot be, a child who may have a card
// already, and the due dates that follow from the birth date and the doses given. A given date
// moves every dose not yet given that counts from it, directly or through other doses.

#include "clinic/DueDates.h"

#include "store/Database.h"

#include <optional>

namespace schedule {

/// What is wrong with the given dates of a card, one per schedule row (invalid where none): a date
/// after today, before the birth (when the birth date is known), or before the given date of the
/// dose it counts from. Nothing when all can be.
std::optional<QString> givenDateProblem(const QList<ScheduleRow>& rows, const QDate& birth,
                                        const QList<QDate>& given, const QDate& today);

/// The rows whose due date counts, directly or through other rows, from one of the changed rows.
QList<int> dependentRows(const QList<ScheduleRow>& rows, const QList<int>& changed);

/// The given date of every schedule row as a card holds it (invalid where none or where the card
/// has no column for the dose).
QList<QDate> storedGivenDates(const QList<ScheduleRow>& rows, const QStringList& cardColumns,
                              const QVariantList& card);

/// The columns to write when given dates are recorded on a stored card: each recorded date in its
/// given-date column, and the due date of every dose not yet given that counts from a dose whose
/// given date changed, computed again. recorded holds one date per schedule row, invalid where
/// nothing is recorded; a dose given before keeps its given date unless a new one is recorded.
/// Throws store::Error for a date that cannot be or a dose the card table lacks.
store::Values givenDateUpdate(const QList<ScheduleRow>& rows, const QStringList& cardColumns,
                              const QVariantList& card, const QList<QDate>& recorded, const ClinicDays& days,
                              const QDate& today);

/// The due dates of a card typed into the grid, for its due-date columns left empty, counted from
/// its birth date with today as the card date and its typed given dates. A card without a birth
/// date gets none. Throws store::Error for a given date that cannot be.
store::Values completedCard(const QList<ScheduleRow>& rows, const QStringList& cardColumns,
                            const store::Values& typed, const ClinicDays& days, const QDate& today);

/// The question asked before a card is stored for a child who may have one already: a card with
/// the same 姓名 and 出生日期 (and 母名, where both have one). Nothing when there is none, or when
/// the child has no name yet to compare. Throws store::Error when the card file cannot be read.
std::optional<QString> duplicateQuestion(store::Database& cards, const QString& child, const QDate& birth,
                                         const QString& mother);
/// The same for a card about to be stored, by its values.
std::optional<QString> duplicateQuestion(store::Database& cards, const store::Values& card);

} // namespace schedule
