#pragma once
// Cards for the report tests: a card is an address, a birth date and dates by vaccine, written
// into the card table of a test's application folder. Dates are given per vaccine of the shipped
// schedule as its due date and its given date; the given-date column is found by position.

#include "store/Database.h"
#include "store/Schema.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace reporttest {

struct Dose
{
    QString vaccine;
    QDate due;
    QDate given;
};

struct Card
{
    QString address;
    QDate birth;
    QList<Dose> doses;
};

/// The vaccine mapping of the shipped settings, list by list.
inline QStringList primaryMapping()
{
    return {QStringLiteral("卡介苗"),  QStringLiteral("脊灰1"),   QStringLiteral("脊灰2"),
            QStringLiteral("脊灰3"),   QStringLiteral("百白破1"), QStringLiteral("百白破2"),
            QStringLiteral("百白破3"), QStringLiteral("麻腮风1"), QStringLiteral("乙肝1"),
            QStringLiteral("乙肝2"),   QStringLiteral("乙肝3")};
}

inline QStringList boosterMapping()
{
    return {QStringLiteral("脊灰4"), QStringLiteral("百白破4"), QStringLiteral("麻腮风2"),
            QStringLiteral("百白破5")};
}

/// Appends the cards, numbering them on from the cards already there.
inline void addCards(store::Database& db, const QList<Card>& cards)
{
    const QStringList columns = db.columnNames(store::kCardTable);
    qint64 next = db.count(store::kCardTable) + 1;
    store::Database::Transaction tx(db);
    for (const Card& card : cards) {
        store::Values values{{QStringLiteral("金卡号"), next},
                             {QStringLiteral("编号"), next},
                             {QStringLiteral("住址"), card.address},
                             {QStringLiteral("出生日期"), card.birth}};
        for (const Dose& d : card.doses) {
            const int at = int(columns.indexOf(d.vaccine));
            Q_ASSERT(at >= 9);
            if (d.due.isValid())
                values.append({d.vaccine, d.due});
            if (d.given.isValid())
                values.append({columns.at(at + 1), d.given});
        }
        db.append(store::kCardTable, values);
        ++next;
    }
    tx.commit();
}

} // namespace reporttest

Q_DECLARE_METATYPE(reporttest::Card)
