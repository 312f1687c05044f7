#pragma once
// The questions the windows ask of the card table, in the clinic's terms: which cards a condition
// selects and their values by block, how many doses fall due and were given in a period (over all
// cards or per reporting unit), and which cards are due or missed. Every statement of the card
// table is written here, with bound values only; the windows never see the engine.
//
// Counts and lists of a period are one statement each and equal counting every column on its own
// with both ends of the period included (an empty date never counts). Over the card file's date
// indexes they read only the dates of the period; a file made before the indexes is read in one
// scan.

#include "Database.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace store {

/// The vaccines of the card table: the names of its due-date columns, in schedule order.
QStringList vaccineNames(Database& cards);

// The statistics window's counts over all cards.
struct PeriodCounts
{
    QList<qint64> due;   ///< per vaccine, in schedule order: cards whose due date lies in the period
    QList<qint64> given; ///< per vaccine: cards whose given date ("接种(k)") lies in the period
};

/// The counts of every due and given column in one statement; a start after the end counts
/// nothing. Throws Error when the store refuses the query (a column the table lacks, for one).
PeriodCounts countPeriod(Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to);

// The report forms' counts per reporting unit.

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

/// For every unit and column, the cards whose 住址 equals the unit and whose date in the column
/// lies within the column's period. A unit that occurs twice gets its counts twice, in both rows
/// and in the totals. A column not in the card table counts 0. Throws Error when the card table
/// cannot be read.
CountTable countUnits(Database& cards, const QStringList& units, const QList<CountColumn>& columns);

// The appointment and missed lists.

/// The fields of a card that a list line shows.
struct ListedCard
{
    QString number; ///< 编号, as plain digits; empty when not set
    QString father;
    QString child;
    QString address;
    QString phone;
    QString goldCard; ///< 金卡号, as plain digits
    QString mother;
};

/// A dose due in a period: the card, the vaccine (its place in the list asked for) and the day.
struct DueDose
{
    ListedCard card;
    int vaccine = 0;
    QDate due;
};

/// The doses whose stored due date lies in the period, in no particular order; with notGivenOnly
/// only those without a given date. Throws Error when the store refuses the query.
QList<DueDose> dueDoses(Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to,
                        bool notGivenOnly);

// The card grid's reads.

/// The row ids of the cards the filter selects, in stored order; with `first`, only the first so
/// many of them. Throws Error for a column the table lacks or a value the column cannot compare.
std::vector<qint64> selectedCards(Database& cards, const Filter& filter, std::optional<int> first = {});

/// The values of these cards in the columns' order, by row id; a card deleted meanwhile is absent.
QHash<qint64, QVariantList> cardValues(Database& cards, const QList<Column>& columns,
                                       const std::vector<qint64>& rowids);

} // namespace store
