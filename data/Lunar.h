#pragma once
// The rows of the lunar conversion table CtoE: one per solar day, with its lunar date as text.

#include <QDate>
#include <QList>
#include <QString>

namespace data {

struct LunarDay
{
    QDate solar;
    QString lunar; // "02-3-21", "01-闰4-3"
};

/// Every day of the table's range, in order.
QList<LunarDay> lunarTable();

} // namespace data
