#include "clinic/CardRules.h"

#include "clinic/CardRecord.h"

#include "platform/Formats.h"
#include "store/Schema.h"
#include "store/Vocabulary.h"

namespace schedule {

namespace {

const QString kChild = store::cardColumn::kName;
const QString kMother = store::cardColumn::kMother;
const QString kBirthDate = store::cardColumn::kBirthDate;
const QString kSex = store::cardColumn::kSex;

QDate dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
}

store::Error impossible(const QString& text)
{
    return store::Error(store::Error::CheckFailed, text);
}

/// Due dates of the rows not given that count from a changed row, as column values.
store::Values movedDueDates(const QList<ScheduleRow>& rows, const QStringList& cardColumns,
                            const QList<int>& changed, const QList<QDate>& given, const QDate& birth,
                            const QDate& card, const ClinicDays& days, const QString& sex)
{
    store::Values values;
    const DueDateEngine engine(rows, birth, card, given, days, sex);
    for (int r : dependentRows(rows, changed)) {
        if (given.value(r).isValid())
            continue;
        const int column = dueColumnOf(cardColumns, rows.at(r).name);
        if (column < 0)
            continue;
        const ScheduleRow& row = rows.at(r);
        // A dose the child is not for keeps no due date, so no count or list expects it.
        values.append({cardColumns.at(column),
                       engine.applies(r) ? QVariant(engine.xDate(row.reference, row.interval, row.dayRule))
                                         : QVariant()});
    }
    return values;
}

} // namespace

std::optional<QString> givenDateProblem(const QList<ScheduleRow>& rows, const QDate& birth,
                                        const QList<QDate>& given, const QDate& today)
{
    for (int r = 0; r < rows.size(); ++r) {
        const QDate date = given.value(r);
        if (!date.isValid())
            continue;
        const QString& name = rows.at(r).name;
        if (date > today)
            return QStringLiteral("%1 的接种日期晚于今天。").arg(name);
        if (birth.isValid() && date < birth)
            return QStringLiteral("%1 的接种日期早于出生日期。").arg(name);
        const int from = rowNamed(rows, rows.at(r).reference);
        if (from >= 0 && from != r && given.value(from).isValid() && date < given.value(from))
            return QStringLiteral("%1 的接种日期早于 %2 的接种日期。").arg(name, rows.at(from).name);
    }
    return std::nullopt;
}

QList<int> dependentRows(const QList<ScheduleRow>& rows, const QList<int>& changed)
{
    QList<bool> moved(rows.size(), false);
    QList<int> pending = changed;
    QList<int> result;
    // Breadth first over "counts from": a circle in a hand-edited schedule ends when it comes round.
    while (!pending.isEmpty()) {
        const QString name = rows.at(pending.takeFirst()).name;
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.at(r).reference == name && !moved.at(r)) {
                moved[r] = true;
                result.append(r);
                pending.append(r);
            }
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

QList<QDate> storedGivenDates(const QList<ScheduleRow>& rows, const QStringList& cardColumns,
                              const QVariantList& card)
{
    QList<QDate> given;
    for (const ScheduleRow& row : rows) {
        const int column = dueColumnOf(cardColumns, row.name);
        given.append(column < 0 ? QDate() : dateOf(card.value(column + 1)));
    }
    return given;
}

store::Values givenDateUpdate(const QList<ScheduleRow>& rows, const QStringList& cardColumns,
                              const QVariantList& card, const QList<QDate>& recorded, const ClinicDays& days,
                              const QDate& today)
{
    const QList<QDate> before = storedGivenDates(rows, cardColumns, card);
    QList<QDate> after = before;
    QList<GivenDose> doses;
    QList<int> changed;
    for (int r = 0; r < rows.size(); ++r) {
        const QDate date = recorded.value(r);
        if (!date.isValid())
            continue;
        doses.append(GivenDose{rows.at(r).name, date});
        after[r] = date;
        if (date != before.at(r))
            changed.append(r);
    }
    const QDate birth = dateOf(card.value(cardColumns.indexOf(kBirthDate)));
    if (const std::optional<QString> problem = givenDateProblem(rows, birth, after, today))
        throw impossible(*problem + QStringLiteral("接种日期没有记入数据库。"));
    store::Values values = givenDateValues(doses, cardColumns);
    // The card's own card date is not kept; a dose that counts from a given date lies after the
    // birth in any case, so the birth stands in for it.
    const QString sex = card.value(cardColumns.indexOf(kSex)).toString();
    values.append(movedDueDates(rows, cardColumns, changed, after, birth, birth, days, sex));
    return values;
}

store::Values completedCard(const QList<ScheduleRow>& rows, const QStringList& cardColumns,
                            const store::Values& typed, const ClinicDays& days, const QDate& today)
{
    const auto typedValue = [&typed](const QString& column) {
        for (const auto& [name, value] : typed) {
            if (name == column)
                return value;
        }
        return QVariant();
    };
    const QDate birth = dateOf(typedValue(kBirthDate));
    QList<QDate> given;
    for (const ScheduleRow& row : rows) {
        const int column = dueColumnOf(cardColumns, row.name);
        given.append(column < 0 ? QDate() : dateOf(typedValue(cardColumns.at(column + 1))));
    }
    if (birth.isValid() && birth > today)
        throw impossible(QStringLiteral("出生日期晚于今天。"));
    if (const std::optional<QString> problem = givenDateProblem(rows, birth, given, today))
        throw impossible(*problem);
    store::Values values = typed;
    if (!birth.isValid())
        return values;
    const DueList due =
        DueDateEngine(rows, birth, std::max(birth, today), given, days, typedValue(kSex).toString())
            .DateOut();
    for (const Due& d : due) {
        const int column = dueColumnOf(cardColumns, d.name);
        if (column < 0 || dateOf(typedValue(cardColumns.at(column))).isValid())
            continue;
        values.append({cardColumns.at(column), d.date});
    }
    return values;
}

std::optional<QString> duplicateQuestion(store::Database& cards, const QString& child, const QDate& birth,
                                         const QString& mother)
{
    if (child.isEmpty() || child == u"No" || !birth.isValid())
        return std::nullopt;
    const store::Rows found = cards.selectColumns(
        store::kCardTable, {store::cardColumn::kGoldCard, kChild, kBirthDate, kMother},
        store::Filter::where(kChild, store::Op::Eq, child).and_(kBirthDate, store::Op::Eq, birth));
    for (const store::Row& r : found.rows) {
        const QString storedMother = r.value(3).toString();
        const bool motherKnown =
            !mother.isEmpty() && mother != u"No" && !storedMother.isEmpty() && storedMother != u"No";
        if (motherKnown && storedMother != mother)
            continue;
        return QStringLiteral("可能重复建卡：金卡号 %1（%2，%3）已有此儿童。仍然保存吗？")
            .arg(r.value(0).toString(), r.value(1).toString(), platform::Formats::longDate(birth));
    }
    return std::nullopt;
}

std::optional<QString> duplicateQuestion(store::Database& cards, const store::Values& card)
{
    QString child;
    QString mother;
    QDate birth;
    for (const auto& [column, value] : card) {
        if (column == store::cardColumn::kName)
            child = value.toString();
        else if (column == store::cardColumn::kMother)
            mother = value.toString();
        else if (column == store::cardColumn::kBirthDate)
            birth = value.toDate();
    }
    return duplicateQuestion(cards, child, birth, mother);
}

} // namespace schedule
