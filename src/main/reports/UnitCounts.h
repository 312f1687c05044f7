#pragma once
// The counts behind the three report forms: for every reporting unit and every report column,
// the number of cards whose 住址 equals the unit and whose date in the column lies within the
// column's period, both ends included (an empty date never counts). The whole table comes from
// one statement and gives exactly the numbers of counting each unit and column on its own: over
// the card file's date indexes it reads only each unit's dates of the period, a file without
// them is read in one scan grouped by 住址. Unit texts and dates are bound values, never SQL.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Database;
}

namespace reports {

/// A period of whole days, first and last day included.
struct Period
{
    QDate start;
    QDate end;
};

/// One column of a count table.
struct CountColumn
{
    QString column; ///< the card column counted; empty for a column that counts 0
    Period period;
    bool onBirthDay = false; ///< the date must also equal 出生日期 (HepB 1 within 24 hours of birth)
};

/// Counts per unit (rows in the order of the units) and column, and the sums of all rows.
struct CountTable
{
    QList<QList<int>> rows;
    QList<int> totals;
};

/// The given-date column of a due-date column: the column right after the one so named, among
/// the card table's columns in order. Empty when no column has that name or none follows it.
QString givenColumnOf(const QStringList& cardColumns, const QString& dueColumn);

/// The count table of these units and columns. A unit that occurs twice gets its counts twice,
/// in both rows and in the totals. A column not in the card table counts 0. Throws store::Error
/// when the card table cannot be read.
CountTable countUnits(store::Database& cards, const QStringList& units, const QList<CountColumn>& columns);

} // namespace reports
