#pragma once
// The rows of the lunar conversion table CtoE: one per solar day, with its lunar date as text.
// The lunar dates are computed from the ephemeris in China Standard Time by the national rules: a
// month begins on the day of its new moon, and the solstice month is month 11.

#include <QDate>
#include <QList>
#include <QString>

namespace data {

struct LunarDay
{
    QDate solar;
    QString lunar; // "02-3-21", "01-闰4-3"
};

/// Every day from 1951-01-01 to 2050-12-31, in order; the two-digit years are then unique.
/// Throws store::Error if the computation does not close (it always does over this range).
QList<LunarDay> lunarTable();

} // namespace data
