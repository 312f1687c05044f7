#include "clinic/CardRecord.h"

#include "platform/Formats.h"
#include "store/Vocabulary.h"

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
    for (int k = 1; k <= vaccines; ++k) {
        const int i = store::dueColumn(k);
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
        {store::cardColumn::kGoldCard, cardNumberValue(f.goldCard)},
        {store::cardColumn::kNumber, cardNumberValue(f.number)},
        {store::cardColumn::kFather, f.father},
        {store::cardColumn::kMother, f.mother.isEmpty() ? QStringLiteral("No") : f.mother},
        {store::cardColumn::kName, f.child.isEmpty() ? QStringLiteral("No") : f.child},
        {store::cardColumn::kAddress, f.address},
        {store::cardColumn::kSex, f.sex},
        {store::cardColumn::kBirthDate, birth},
        {store::cardColumn::kPhone, f.phone.isEmpty() ? QStringLiteral("无") : f.phone},
    };
    for (const Due& d : due)
        values.append({cardColumns.at(requireDueColumn(cardColumns, d.name)), d.date});
    values.append(givenDateValues(given, cardColumns));
    return values;
}

} // namespace schedule
