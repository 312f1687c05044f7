/*
 * Turns the texts typed into a new grid row into typed values, column by column, and stops with an
 * error at the first field that cannot be stored.
 */
#include "clinic/NewCard.h"

#include "platform/Formats.h"

namespace browser {

store::Values newCardValues(const QList<store::Column>& columns, const QStringList& texts,
                            const platform::Formats& formats)
{
    store::Values values;
    for (int i = 0; i < columns.size(); ++i) {
        const store::Column& c = columns.at(i);
        // Texts and columns are matched by position; a list shorter than the columns reads as
        // empty fields.
        const QString text = texts.value(i);
        if (text.trimmed().isEmpty()) {
            if (c.name == u"金卡号" || c.name == u"编号")
                throw store::Error(store::Error::NotNull,
                                   QStringLiteral("没有填写%1：每张卡片都要有%1。").arg(c.name));
            continue;
        }
        switch (c.type) {
        case store::ColumnType::Date: {
            const std::optional<QDate> date = formats.parseDate(text);
            if (!date)
                throw store::Error(store::Error::CheckFailed,
                                   QStringLiteral("%1不是有效的日期：%2").arg(c.name, text.trimmed()));
            values.append({c.name, *date});
            break;
        }
        case store::ColumnType::Integer:
        // Integer and yes/no texts are only trimmed here; no conversion or check is made at this
        // point.
        case store::ColumnType::YesNo:
            values.append({c.name, text.trimmed()});
            break;
        case store::ColumnType::Text:
            values.append({c.name, text});
            break;
        }
    }
    return values;
}

} // namespace browser
