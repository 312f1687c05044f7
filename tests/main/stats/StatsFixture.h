#pragma once
// Cards for the statistics tests: a card file made for a small schedule, and cards written into
// it with their due and given dates by vaccine number (k from 1).

#include "AppFixture.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <QDate>
#include <QFile>
#include <QMap>

namespace statstest {

struct Card
{
    qint64 number = 0;
    QString father;
    QString child;
    QString address;
    QString phone;
    QMap<int, QDate> due;
    QMap<int, QDate> given;
};

/// Replaces the shipped card file by an empty one for these vaccines.
inline void useSchedule(const testsupport::AppFixture& app, const QStringList& vaccines)
{
    app.replaceCardFile(vaccines);
}

inline void addCard(store::Database& cards, const Card& card)
{
    const QStringList columns = cards.columnNames(store::kCardTable);
    store::Values values{{QStringLiteral("金卡号"), card.number + 100000},
                         {QStringLiteral("编号"), card.number}};
    if (!card.father.isNull())
        values.append({QStringLiteral("父名"), card.father});
    if (!card.child.isNull())
        values.append({QStringLiteral("姓名"), card.child});
    if (!card.address.isNull())
        values.append({QStringLiteral("住址"), card.address});
    if (!card.phone.isNull())
        values.append({QStringLiteral("电话"), card.phone});
    for (auto it = card.due.begin(); it != card.due.end(); ++it)
        values.append({columns.at(9 + 2 * (it.key() - 1)), it.value()});
    for (auto it = card.given.begin(); it != card.given.end(); ++it)
        values.append({store::givenColumnName(it.key()), it.value()});
    cards.append(store::kCardTable, values);
}

} // namespace statstest
