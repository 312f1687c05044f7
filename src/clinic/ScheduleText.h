#pragma once
// The texts of the main page that do not depend on a widget: the schedule handed to the parents,
// the warning for a card date outside the child's first year, and the size rule of its print.
// Lines are joined with CR LF, as every stored and printed text of the programs.

#include "clinic/DueDates.h"

#include <QString>

#include <optional>

namespace schedule {

/// Whether the card date lies 0 to 365 days, both included, after the birth date.
bool cardDateInRange(const QDate& birth, const QDate& card);

/// The five lines shown when the card date is outside the child's first year.
QString outOfRangeWarning();

/// The header, the two dates, one line per dose in due order, an empty line and the footer.
QString previewText(const QString& header, const QString& footer, const QDate& birth, const QDate& card,
                    const DueList& due);

/// The point size of the printed schedule: a number from 8 to 12 rounded half to even, else 9.
int noticeFontSize(const QString& sizeText);

/// The running number proposed for the next card: one more than the last card's, or this year's
/// first ("20040001") when there is no card yet; written with one leading blank.
QString nextRunningNumber(std::optional<qlonglong> lastNumber, int year);

} // namespace schedule
