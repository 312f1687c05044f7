#pragma once
// The counts of the statistics window: for a period, how many cards are due for each vaccine and
// how many were given it. All counts of one press come from one statement, and equal counting
// each column on its own with both ends of the period included. Over the card file's date
// indexes it reads only the dates of the period; a file without them is read in one scan.

#include "store/Database.h"

#include <QDate>
#include <QList>
#include <QStringList>

namespace stats {

/// The vaccines of the card table: the names of its due-date columns, in schedule order.
QStringList vaccineNames(store::Database& cards);

struct PeriodCounts
{
    QList<qint64> due;   ///< per vaccine, in schedule order: cards whose due date lies in the period
    QList<qint64> given; ///< per vaccine: cards whose given date ("接种(k)") lies in the period
};

/// One SELECT of the counts of every due and given column; a start after the end counts nothing.
/// Throws store::Error when the store refuses the query.
PeriodCounts countPeriod(store::Database& cards, const QStringList& vaccines, const QDate& from,
                         const QDate& to);

/// A line of the count lists: the name, five blanks and "0", or the name, six blanks and the count.
QString countLine(const QString& vaccine, qint64 count);

} // namespace stats
