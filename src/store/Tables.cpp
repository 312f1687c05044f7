#include "Tables.h"

namespace store {

QStringList scheduleNames(Database& start)
{
    QStringList names;
    const Rows rows = start.selectColumns(QStringLiteral("疫苗名称表"), {QStringLiteral("疫苗名称")});
    for (const Row& r : rows.rows)
        names.append(r.value(0).toString());
    return names;
}

void ensureDbviewRows(Database& adjust, const QStringList& cardColumns)
{
    const QString table = QStringLiteral("DBview");
    const qint64 have = adjust.count(table);
    if (have >= cardColumns.size())
        return;
    Database::Transaction tx(adjust);
    for (qint64 i = have; i < cardColumns.size(); ++i)
        adjust.append(table, {{QStringLiteral("TheItem"), cardColumns.at(int(i))}, {QStringLiteral("TheCheck"), true}});
    tx.commit();
}

} // namespace store
