/*
 * Lays a report form's counts out as a sheet: columnsOf gives the columns, groupOf and itemOf name
 * each one, and the same two names are joined for the CSV header. Header cells, unit rows and
 * totals must all keep the order of columnsOf, since they are matched by position alone.
 */
#include "export/ReportSheet.h"

namespace reports {

namespace {

QString groupOf(Kind kind, const ColumnDef& def)
{
    QString group = def.given ? QStringLiteral("实种人数") : QStringLiteral("应种人数");
    if (kind == Kind::Booster)
        group.prepend(def.period == 1 ? QStringLiteral("累计") : QStringLiteral("本期"));
    return group;
}

QString itemOf(Kind kind, const ColumnDef& def)
{
    const QString item = mappingItems(kind).at(def.mapping);
    return def.onBirthDay ? item + QStringLiteral("其中及时接种") : item;
}

} // namespace

exporting::Sheet reportSheet(const QStringList& units, Kind kind, const CountTable& counts)
{
    exporting::Sheet sheet;
    sheet.name = kind == Kind::Bimonthly ? QStringLiteral("表3--1")
                 : kind == Kind::Annual  ? QStringLiteral("表3--2")
                                         : QStringLiteral("表3--3");
    const QList<ColumnDef>& defs = columnsOf(kind);
    QStringList groups{QStringLiteral("单位")};
    QStringList items{QString()};
    sheet.csvHeader << QStringLiteral("单位");
    for (const ColumnDef& def : defs) {
        groups << groupOf(kind, def);
        items << itemOf(kind, def);
        sheet.csvHeader << groupOf(kind, def) + QLatin1Char(' ') + itemOf(kind, def);
    }
    sheet.merges.append({0, 0, 1, 0});
    // Merges each run of neighbouring columns with equal group text, as {top row, left column,
    // bottom row, right column}. With 单位, A, A, B the run from 1 ends at 2 and gives {0, 1, 0, 2};
    // B stands alone and needs no merge.
    for (int c = 1; c < groups.size();) {
        int end = c;
        while (end + 1 < groups.size() && groups.at(end + 1) == groups.at(c))
            ++end;
        if (end > c)
            sheet.merges.append({0, c, 0, end});
        c = end + 1;
    }
    sheet.headers = {groups, items};
    for (int u = 0; u < units.size(); ++u) {
        QVariantList row{units.at(u)};
        for (int n : counts.rows.value(u))
            row << qlonglong(n);
        sheet.rows << row;
    }
    QVariantList totals{QStringLiteral("合计")};
    for (int n : counts.totals)
        totals << qlonglong(n);
    sheet.rows << totals;
    return sheet;
}

} // namespace reports
