#pragma once
// Lookups in the lunar conversion table CtoE of Start.sjk, one row per solar day. The table holds
// a hundred years (36,525 rows), so it is never loaded whole: every lookup reads at most one row,
// the first in stored order that matches, with its values bound. Each call reads the file afresh.

#include "clinic/LunarText.h"

#include <optional>

namespace store {
class Database;
class Filter;
} // namespace store

namespace schedule {

class LunarTable
{
public:
    /// start is Start.sjk, or null when its file is missing; every lookup then throws the
    /// store's error for the missing file. Lookups throw store::Error when the file cannot be read.
    explicit LunarTable(store::Database* start) : m_db(start) {}

    /// The first and the last row: the range of the table (nothing when it is empty).
    std::optional<CalendarDay> first();
    std::optional<CalendarDay> last();

    /// The row of a solar day.
    std::optional<CalendarDay> bySolarDate(const QDate& date);
    /// The first row whose solar date, written in the short form ("02-4-3"), is exactly the text.
    std::optional<CalendarDay> bySolarText(const QString& text);
    /// The first row whose lunar text is exactly the text ("01-闰4-3" for a leap month).
    std::optional<CalendarDay> byLunarText(const QString& text);

private:
    store::Database& db();
    std::optional<CalendarDay> firstWhere(const store::Filter& filter);

    store::Database* m_db;
};

} // namespace schedule
