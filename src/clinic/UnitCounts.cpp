/*
 * Pairs columns purely by position, so reordering the card table's columns changes the answer.
 */
#include "clinic/UnitCounts.h"

namespace reports {

QString givenColumnOf(const QStringList& cardColumns, const QString& dueColumn)
{
    const int at = int(cardColumns.indexOf(dueColumn));
    if (dueColumn.isEmpty() || at < 0 || at + 1 >= cardColumns.size())
        return {};
    return cardColumns.at(at + 1);
}

} // namespace reports
