#pragma once
// The stock's tables as rows of texts: the ledger's lines and the fridge log's days, in the columns
// the printed pages and the export's sheets share, so both say the same.

#include "clinic/ColdChain.h"
#include "clinic/Stock.h"

#include <QList>
#include <QStringList>

namespace clinic::stocktables {

/// 疫苗, 批号, 有效期, 期初, 入库, 接种, 其他出库, 期末.
QStringList ledgerHeader();
QList<QStringList> ledgerRows(const QList<stock::LedgerLine>& lines);

/// 日期, 冰箱, then the morning's and the afternoon's time, °C and who: a row a fridge and day from
/// the day it was added. A missing reading says 缺; one outside 2–8 °C is marked with *.
QStringList fridgeHeader();
QList<QStringList> fridgeRows(const QList<coldchain::Fridge>& fridges,
                              const QList<coldchain::Reading>& readings, const QDate& from, const QDate& to);

} // namespace clinic::stocktables
