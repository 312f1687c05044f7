#pragma once
// The counts of the statistics window: for a period, how many cards are due for each vaccine and
// how many were given it, as the store counts them, and the lines that show them.

#include "store/Cards.h"

#include <QString>

namespace stats {

using store::countPeriod;
using store::PeriodCounts;
using store::vaccineNames;

/// A line of the count lists: the name, five blanks and "0", or the name, six blanks and the count.
QString countLine(const QString& vaccine, qint64 count);

} // namespace stats
