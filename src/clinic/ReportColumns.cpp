/*
 * Lays out the columns of the two report kinds and ties each to a card column. The layouts hold
 * indexes into mappingItems(); resolveColumns() takes the choice at the same index and looks up
 * the due or given column and the period to count. An item without a usable choice is listed as
 * missing and its columns stay without a name. missingMessage() turns that list into a notice.
 */
#include "clinic/ReportColumns.h"

#include "store/Schema.h"

namespace reports {

namespace {

// Doses of the primary immunisations: BCG, OPV 1 to 3, DPT 1 to 3, MV, HepB 1 to 3.
constexpr int kPrimaryDoses = 11;
// Counted from 0 in that order: BCG is 0, MV 7 and HepB1 8, the same places as in mappingItems().
constexpr int kHepB1 = 8;

// Gives 23 columns: 11 due, 11 given, and the birth-day one right after the given HepB1.
QList<ColumnDef> primaryColumns()
{
    QList<ColumnDef> columns;
    for (int m = 0; m < kPrimaryDoses; ++m)
        columns.append({m, false, 0, false});
    for (int m = 0; m < kPrimaryDoses; ++m) {
        columns.append({m, true, 0, false});
        if (m == kHepB1)
            columns.append({m, true, 0, true}); // "其中及时接种"
    }
    return columns;
}

// Gives 16 columns, eight for each period: four due, then four given.
QList<ColumnDef> boosterColumns()
{
    QList<ColumnDef> columns;
    for (int period = 0; period < 2; ++period) {
        for (bool given : {false, true}) {
            for (int m = 0; m < 4; ++m)
                columns.append({m, given, period, false});
        }
    }
    return columns;
}

} // namespace

const QList<ColumnDef>& columnsOf(Kind kind)
{
    static const QList<ColumnDef> primary = primaryColumns();
    static const QList<ColumnDef> booster = boosterColumns();
    return kind == Kind::Booster ? booster : primary;
}

const QStringList& mappingItems(Kind kind)
{
    static const QStringList primary{QStringLiteral("BCG"),   QStringLiteral("OPV1"), QStringLiteral("OPV2"),
                                     QStringLiteral("OPV3"),  QStringLiteral("DPT1"), QStringLiteral("DPT2"),
                                     QStringLiteral("DPT3"),  QStringLiteral("MV"),   QStringLiteral("HepB1"),
                                     QStringLiteral("HepB2"), QStringLiteral("HepB3")};
    static const QStringList booster{QStringLiteral("OPV"), QStringLiteral("DPT"), QStringLiteral("MV"),
                                     QStringLiteral("DT")};
    return kind == Kind::Booster ? booster : primary;
}

ResolvedColumns resolveColumns(Kind kind, const QStringList& choices, const QStringList& cardColumns,
                               const std::array<Period, 2>& periods)
{
    const QStringList due = store::dueColumnNames(cardColumns);
    const QStringList& items = mappingItems(kind);
    ResolvedColumns result;
    QList<bool> missing(items.size(), false);
    for (int m = 0; m < items.size(); ++m) {
        // A list shorter than the items reads as empty choices, which count as missing, so the
        // later at() runs only where a choice exists.
        const QString choice = choices.value(m);
        missing[m] = choice.isEmpty() || !due.contains(choice);
    }
    for (const ColumnDef& def : columnsOf(kind)) {
        CountColumn c;
        c.period = periods.at(def.period);
        c.onBirthDay = def.onBirthDay;
        if (!missing.at(def.mapping)) {
            const QString choice = choices.at(def.mapping);
            c.column = def.given ? givenColumnOf(cardColumns, choice) : choice;
        }
        result.columns.append(c);
    }
    for (int m = 0; m < items.size(); ++m) {
        if (missing.at(m))
            result.missing.append(items.at(m));
    }
    return result;
}

QString missingMessage(const QStringList& missing)
{
    if (missing.isEmpty())
        return {};
    return QStringLiteral("以下报表项目没有对应的疫苗，按0统计：") + missing.join(QStringLiteral("、"));
}

} // namespace reports
