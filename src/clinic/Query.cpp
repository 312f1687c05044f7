/*
 * Turns the query page's one or two typed rows into a store filter. Each row goes through
 * condition(), which picks one of three paths: a register field is answered by the caller's lookup
 * and becomes a card list, a contains comparison keeps the typed text, and the rest get a value
 * typed by conditionValue(). A row that cannot be turned into a condition throws, so no filter is
 * returned.
 */
#include "clinic/Query.h"

#include "platform/Formats.h"
#include "store/Error.h"
#include "store/Vocabulary.h"

#include <algorithm>

#include <cmath>

namespace browser {

QVariant conditionValue(const QString& text, const platform::Formats& formats)
{
    // The number test comes before the date test, so a text that reads as both is compared as a
    // number.
    if (const std::optional<double> n = platform::Formats::number(text)) {
        // Whole numbers within a double's exact range compare as integers.
        if (std::trunc(*n) == *n && std::fabs(*n) < 9007199254740992.0)
            return QVariant(qlonglong(*n));
        return QVariant(*n);
    }
    if (const std::optional<QDate> date = formats.parseDate(text))
        return QVariant(*date);
    return QVariant(text);
}

namespace {

// Prefix that marks a field as a register column; registerFieldKey() adds it and condition()
// strips it, so both have to use this constant.
const QString kRegisterKey = QStringLiteral("接种登记/");

store::Condition condition(const QList<store::Column>& columns, const QueryRow& row,
                           const platform::Formats& formats, const RegisterCards& registerCards)
{
    const std::optional<store::Op> op = store::opFromText(row.op);
    if (!op)
        throw store::Error(store::Error::Generic, QStringLiteral("请选择比较符。"));
    if (row.field.startsWith(kRegisterKey)) {
        const QString column = row.field.mid(kRegisterKey.size());
        const auto known = std::find_if(registerFields().cbegin(), registerFields().cend(),
                                        [&column](const RegisterField& f) { return f.column == column; });
        // A caller that passes no lookup gets the same error as an unknown register column.
        if (known == registerFields().cend() || !registerCards)
            throw store::Error(store::Error::NoSuchColumn,
                               QStringLiteral("接种登记中没有“%1”这一项。").arg(column));
        // The register's fields are texts: a lot or a code is compared as typed, leading zeros too.
        const QVariantList cards = registerCards(store::Condition{column, *op, row.value, {}});
        return store::Condition{store::cardColumn::kGoldCard, store::Op::In, cards, {}};
    }
    if (*op == store::Op::Contains)
        return store::Condition{row.field, *op, row.value, {}};
    QVariant value = conditionValue(row.value, formats);
    for (const store::Column& c : columns) {
        // A text column gets the typed text back instead of the parsed number: “0123” stays
        // “0123”, not 123. A text that read as a date keeps its date value.
        if (c.name == row.field && c.type == store::ColumnType::Text && value.typeId() != QMetaType::QDate)
            value = QVariant(platform::Formats::isNumber(row.value) ? row.value.trimmed() : row.value);
    }
    return store::Condition{row.field, *op, value, {}};
}

} // namespace

const QList<RegisterField>& registerFields()
{
    namespace dc = store::doseColumn;
    static const QList<RegisterField> fields{
        {QStringLiteral("接种登记·批号"), dc::kLot},
        {QStringLiteral("接种登记·追溯码"), dc::kCode},
        {QStringLiteral("接种登记·疫苗产品"), dc::kProductName},
        {QStringLiteral("接种登记·接种者"), dc::kVaccinator},
    };
    return fields;
}

QString registerFieldKey(const QString& column)
{
    return kRegisterKey + column;
}

store::Filter queryFilter(const QList<store::Column>& columns, const QueryRow& first,
                          const QString& conjunction, const QueryRow& second,
                          const platform::Formats& formats, const RegisterCards& registerCards)
{
    store::Filter filter;
    filter.add(store::Conj::And, condition(columns, first, formats, registerCards));
    // With another conjunction the second row is not even parsed, so an unfinished one raises no
    // error.
    if (conjunction == u"AND")
        filter.add(store::Conj::And, condition(columns, second, formats, registerCards));
    else if (conjunction == u"OR")
        filter.add(store::Conj::Or, condition(columns, second, formats, registerCards));
    return filter;
}

QString queryResultText(qint64 records)
{
    if (records == 0)
        return QStringLiteral("查询结果共有0个符合条件的记录。");
    return QStringLiteral("查询结果共有") + platform::Formats::blankNumber(records) +
           QStringLiteral("个符合条件的数据。");
}

} // namespace browser
