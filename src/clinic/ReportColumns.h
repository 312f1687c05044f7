#pragma once
// What each of the three report forms counts: its columns in printed order, each tied to one of
// the form's vaccine mapping lists, to the due-date or the given-date column of the vaccine
// chosen there, and to the report or the cumulative period. The bimonthly and the annual form
// count the same 23 columns; the booster form counts 16.

#include "clinic/UnitCounts.h"

#include <QList>
#include <QStringList>

#include <array>

namespace reports {

enum class Kind { Bimonthly, Annual, Booster };

struct ColumnDef
{
    int mapping = 0;         ///< index of the mapping list (0 for BCG or OPV, and so on)
    bool given = false;      ///< counts the given-date column instead of the due-date column
    int period = 0;          ///< 0 the report period, 1 the cumulative period
    bool onBirthDay = false; ///< the given date must also be the day of birth
};

const QList<ColumnDef>& columnsOf(Kind kind);

/// The names of the form's mapping lists, as the messages name them: BCG, OPV1 … HepB3 for the
/// bimonthly and annual forms, OPV, DPT, MV, DT for the booster form.
const QStringList& mappingItems(Kind kind);

/// The count columns of a form for the vaccines chosen in its mapping lists (an empty text for
/// a list without a choice) and its periods, with the mapping items that count 0 because no
/// vaccine of the card table stands for them. A chosen name is taken only as a vaccine's
/// due-date column; its given-date column is the column right after it, never another's.
struct ResolvedColumns
{
    QList<CountColumn> columns;
    QStringList missing;
};
ResolvedColumns resolveColumns(Kind kind, const QStringList& choices, const QStringList& cardColumns,
                               const std::array<Period, 2>& periods);

/// "以下报表项目没有对应的疫苗，按0统计：OPV3、MV"; empty when nothing is missing.
QString missingMessage(const QStringList& missing);

} // namespace reports
