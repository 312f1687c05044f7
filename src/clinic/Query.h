#pragma once
// The database page's query: one condition, or two joined by AND or OR, each a column, a
// comparison and a typed value. The value's kind follows what the text reads as: a number, else
// a date (the system's date parser), else text, and it is bound, never written into SQL, so an
// apostrophe or any other character in a value just works.

#include "store/Filter.h"
#include "store/Schema.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace platform {
class Formats;
}

namespace browser {

/// A typed value as a condition compares it: a number (qlonglong when whole), a QDate, or the
/// text unchanged.
QVariant conditionValue(const QString& text, const platform::Formats& formats);

/// One condition row of the page: the column chosen, the comparison ("=", "<", "<=", ">", ">=",
/// "<>", "包含") and the value typed. "包含" compares the text as typed, whatever it reads as.
struct QueryRow
{
    QString field;
    QString op;
    QString value;
};

/// A column of the dose register that the page's query offers beside the card's own: a condition
/// on it finds the cards that have a standing register row meeting it ("which children got lot X").
struct RegisterField
{
    QString caption; ///< as the drop-down shows it: "接种登记·批号"
    QString column;
};
const QList<RegisterField>& registerFields();
/// What the drop-down keeps as the data of a register field; a card column's data is its name.
QString registerFieldKey(const QString& column);

/// The 金卡号 of the cards with a standing register row meeting a condition on the register.
using RegisterCards = std::function<QVariantList(const store::Condition&)>;

/// The condition of the page's query; the second row counts only when the conjunction is "AND" or
/// "OR". A number typed for a text column (a telephone) is compared as the text typed, so leading
/// zeros count. A row on a register field becomes 金卡号 among the cards registerCards finds.
/// Throws store::Error for an unknown column or comparison.
store::Filter queryFilter(const QList<store::Column>& columns, const QueryRow& first,
                          const QString& conjunction, const QueryRow& second,
                          const platform::Formats& formats, const RegisterCards& registerCards = {});

/// The outcome line of a query: "查询结果共有0个符合条件的记录。" for none, else "查询结果共有" + the
/// count with a leading blank + "个符合条件的数据。".
QString queryResultText(qint64 records);

} // namespace browser
