#include "CardRecord.h"

#include "platform/Formats.h"

#include <cmath>

namespace schedule {

namespace {

store::Error missingColumn(const QString& dose)
{
    return store::Error(store::Error::NoSuchColumn,
                        QStringLiteral("儿童建卡数据库中没有疫苗“%1”这一项。疫苗名称表改过以后，"
                                       "请先用初始设定程序重建儿童建卡数据库。")
                            .arg(dose));
}

int requireDueColumn(const QStringList& cardColumns, const QString& dose)
{
    const int i = dueColumnOf(cardColumns, dose);
    if (i < 0)
        throw missingColumn(dose);
    return i;
}

} // namespace

QVariant cardNumberValue(const QString& text)
{
    const std::optional<double> n = platform::Formats::number(text);
    if (!n)
        return text;
    if (std::trunc(*n) == *n && std::abs(*n) < 1e15)
        return QVariant(qlonglong(*n));
    return QVariant(*n);
}

int dueColumnOf(const QStringList& cardColumns, const QString& dose)
{
    // Only due-date places are searched, so a dose named like a fixed column cannot hit one.
    const int vaccines = store::vaccineCount(int(cardColumns.size()));
    for (int k = 0; k < vaccines; ++k) {
        const int i = 9 + 2 * k;
        if (cardColumns.at(i) == dose)
            return i;
    }
    return -1;
}

store::Values givenDateValues(const QList<GivenDose>& given, const QStringList& cardColumns)
{
    store::Values values;
    for (const GivenDose& g : given)
        values.append({cardColumns.at(requireDueColumn(cardColumns, g.name) + 1), g.date});
    return values;
}

store::Values cardRecord(const CardFields& f, const QDate& birth, const DueList& due,
                         const QList<GivenDose>& given, const QStringList& cardColumns)
{
    store::Values values{
        {QStringLiteral("金卡号"), cardNumberValue(f.goldCard)},
        {QStringLiteral("编号"), cardNumberValue(f.number)},
        {QStringLiteral("父名"), f.father},
        {QStringLiteral("母名"), f.mother.isEmpty() ? QStringLiteral("No") : f.mother},
        {QStringLiteral("姓名"), f.child.isEmpty() ? QStringLiteral("No") : f.child},
        {QStringLiteral("住址"), f.address},
        {QStringLiteral("性别"), f.sex},
        {QStringLiteral("出生日期"), birth},
        {QStringLiteral("电话"), f.phone.isEmpty() ? QStringLiteral("无") : f.phone},
    };
    for (const Due& d : due)
        values.append({cardColumns.at(requireDueColumn(cardColumns, d.name)), d.date});
    values.append(givenDateValues(given, cardColumns));
    return values;
}

} // namespace schedule
