#include "Cards.h"

#include "CardFile.h"
#include "Statements.h"
#include "Vocabulary.h"

#include <QSet>

#include <algorithm>

namespace store {

namespace {

/// Dates are stored as ISO text, whose text order is the calendar's.
QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

/// A WITH clause that names addresses(a): every 住址 of the card table once, then NULL, which
/// stands for the cards without one. Over the date indexes it takes one step per address; a count
/// per address "住址 IS a" then reads only that address's dates of the period.
QString everyAddress(const Database& cards)
{
    const Dialect& dialect = Statements::dialect(cards);
    const QString address = quoteIdent(cardColumn::kAddress);
    const QString table = quoteIdent(kCardTable);
    const QString first = dialect.addressStep(QStringLiteral("(SELECT min(%1) FROM %2)").arg(address, table));
    const QString next =
        dialect.addressStep(QStringLiteral("(SELECT min(%1) FROM %2 WHERE %1 > a)").arg(address, table));
    return QStringLiteral(
               "WITH RECURSIVE addresses(a) AS (SELECT %1 UNION ALL SELECT %2 FROM addresses WHERE a IS NOT "
               "NULL) ")
        .arg(first, next);
}

/// The test that 住址 is the address a of everyAddress, NULL matching NULL, unless the dialect
/// counts the cards without an address apart (withoutAddress); then the NULL a matches nothing.
QString atAddress(const Database& cards)
{
    return Statements::dialect(cards).atAddress(quoteIdent(cardColumn::kAddress));
}

QString withoutAddress()
{
    return quoteIdent(cardColumn::kAddress) + QStringLiteral(" IS NULL");
}

/// A dose not given: no date.
QString notGiven(const Database& cards, const QString& column)
{
    return Statements::dialect(cards).noDate(column);
}

QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m.append(QStringLiteral("?"));
    return m.join(QStringLiteral(", "));
}

void throwIfFailed(Database& cards, const QSqlQuery& q)
{
    if (q.lastError().isValid())
        throw Statements::errorFrom(cards, q.lastError(), kCardTable);
}

} // namespace

QStringList vaccineNames(Database& cards)
{
    return dueColumnNames(cards.columnNames(kCardTable));
}

PeriodCounts countPeriod(Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to)
{
    PeriodCounts counts;
    if (vaccines.isEmpty())
        return counts;

    const QString start = isoDate(from);
    const QString end = isoDate(to);
    QStringList columns = vaccines;
    for (int k = 1; k <= vaccines.size(); ++k)
        columns.append(givenColumnName(k));

    const QSet<QString> indexed = addressDateIndexed(cards);
    bool allIndexed = true;
    QStringList sums;
    QVariantList binds;
    for (const QString& column : std::as_const(columns)) {
        // A card file out of step with its schedule gets the store's own message naming the column.
        const QString c = quoteIdent(cards.column(kCardTable, column).name);
        allIndexed = allIndexed && indexed.contains(column);
        sums.append(c);
    }
    const bool apart = allIndexed && Statements::dialect(cards).countsNoAddressApart();
    for (qsizetype i = 0; i < sums.size(); ++i)
        binds << start << end;
    QString sql;
    if (allIndexed) {
        // Address by address, each date index yields just the dates of the period.
        QStringList withoutOne;
        for (qsizetype i = 0; i < sums.size(); ++i) {
            const QString column = sums.at(i);
            sums[i] = QStringLiteral("sum((SELECT count(*) FROM %1 WHERE %2 AND %3 >= ? AND %3 <= ?))")
                          .arg(quoteIdent(kCardTable), atAddress(cards), column);
            if (apart) {
                sums[i] += QStringLiteral(" AS s%1").arg(i);
                withoutOne.append(QStringLiteral("count(*) FILTER (WHERE %1 >= ? AND %1 <= ?) AS s%2")
                                      .arg(column, QString::number(i)));
            }
        }
        if (!apart) {
            sql = everyAddress(cards) +
                  QStringLiteral("SELECT %1 FROM addresses").arg(sums.join(QStringLiteral(", ")));
        } else {
            // The cards without an address in one pass of their own: a test per column would be
            // planned once per column, which costs more than all the counts.
            QStringList totals;
            for (qsizetype i = 0; i < sums.size(); ++i) {
                totals.append(QStringLiteral("t.s%1 + n.s%1").arg(i));
                binds << start << end;
            }
            sql =
                everyAddress(cards) +
                QStringLiteral("SELECT %1 FROM (SELECT %2 FROM addresses) t, (SELECT %3 FROM %4 WHERE %5) n")
                    .arg(totals.join(QStringLiteral(", ")), sums.join(QStringLiteral(", ")),
                         withoutOne.join(QStringLiteral(", ")), quoteIdent(kCardTable), withoutAddress());
        }
    } else {
        // Without the indexes, one pass over every card counts all columns at once.
        for (QString& c : sums)
            c = QStringLiteral("count(CASE WHEN %1 >= ? AND %1 <= ? THEN 1 END)").arg(c);
        sql =
            QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), quoteIdent(kCardTable));
    }

    QSqlQuery q = Statements::run(cards, sql, binds);
    if (!q.next())
        throw Statements::errorFrom(cards, q.lastError(), kCardTable);
    const int n = int(vaccines.size());
    for (int k = 0; k < n; ++k) {
        counts.due.append(q.value(k).toLongLong());
        counts.given.append(q.value(n + k).toLongLong());
    }
    return counts;
}

CountTable countUnits(Database& cards, const QStringList& units, const QList<CountColumn>& columns)
{
    const QStringList cardColumns = cards.columnNames(kCardTable);
    const QSet<QString> indexed = addressDateIndexed(cards);

    // Only the columns that really name a card column are counted by SQL; the others stay 0.
    QList<int> counted;
    QStringList tests;
    QVariantList testBinds;
    bool allIndexed = true;
    for (int i = 0; i < columns.size(); ++i) {
        const CountColumn& c = columns.at(i);
        if (c.column.isEmpty() || !cardColumns.contains(c.column) || !c.period.start.isValid() ||
            !c.period.end.isValid())
            continue;
        // A NULL date fails the test.
        const QString col = quoteIdent(c.column);
        QString test = QStringLiteral("%1 >= ? AND %1 <= ?").arg(col);
        testBinds << isoDate(c.period.start) << isoDate(c.period.end);
        if (c.onBirthDay)
            test += QStringLiteral(" AND %1 = %2").arg(col, quoteIdent(cardColumn::kBirthDate));
        tests.append(test);
        counted.append(i);
        allIndexed = allIndexed && indexed.contains(c.column);
    }

    QStringList distinct;
    for (const QString& u : units) {
        if (!distinct.contains(u))
            distinct.append(u);
    }

    QHash<QString, QList<int>> byAddress;
    if (!counted.isEmpty() && !distinct.isEmpty()) {
        QVariantList unitBinds;
        for (const QString& u : std::as_const(distinct))
            unitBinds.append(u);
        const QString address = quoteIdent(cardColumn::kAddress);
        QString sql;
        QVariantList binds;
        if (allIndexed) {
            // Unit by unit, each date index yields just the unit's dates of the period.
            QStringList counts;
            for (const QString& test : std::as_const(tests))
                counts.append(QStringLiteral("(SELECT count(*) FROM %1 WHERE %2 = units.u AND %3)")
                                  .arg(quoteIdent(kCardTable), address, test));
            QStringList rows;
            for (qsizetype i = 0; i < distinct.size(); ++i)
                rows.append(QStringLiteral("(%1)").arg(Statements::dialect(cards).textMark()));
            sql = QStringLiteral("WITH units(u) AS (VALUES %1) SELECT u, %2 FROM units")
                      .arg(rows.join(QStringLiteral(", ")), counts.join(QStringLiteral(", ")));
            binds = unitBinds + testBinds;
        } else {
            // Without the indexes, one scan grouped by 住址 counts every unit and column at once.
            QStringList sums;
            for (const QString& test : std::as_const(tests))
                sums.append(QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(test));
            sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4) GROUP BY %1")
                      .arg(address, sums.join(QStringLiteral(", ")), quoteIdent(kCardTable),
                           marks(distinct.size()));
            binds = testBinds + unitBinds;
        }
        QSqlQuery q = Statements::run(cards, sql, binds);
        while (q.next()) {
            QList<int> counts(columns.size(), 0);
            for (int k = 0; k < counted.size(); ++k)
                counts[counted.at(k)] = q.value(k + 1).toInt();
            byAddress.insert(q.value(0).toString(), counts);
        }
        throwIfFailed(cards, q);
    }

    CountTable result;
    result.totals = QList<int>(columns.size(), 0);
    for (const QString& u : units) {
        const QList<int> counts = byAddress.value(u, QList<int>(columns.size(), 0));
        for (int i = 0; i < counts.size(); ++i)
            result.totals[i] += counts.at(i);
        result.rows.append(counts);
    }
    return result;
}

QList<DueDose> dueDoses(Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to,
                        bool notGivenOnly)
{
    QList<DueDose> doses;
    if (vaccines.isEmpty())
        return doses;

    const QString table = quoteIdent(kCardTable);
    const QStringList columns = cards.columnNames(kCardTable);
    const QString start = isoDate(from);
    const QString end = isoDate(to);
    QStringList fields;
    for (const QString& name :
         {cardColumn::kNumber, cardColumn::kFather, cardColumn::kName, cardColumn::kAddress,
          cardColumn::kPhone, cardColumn::kGoldCard, cardColumn::kMother})
        fields.append(quoteIdent(cards.column(kCardTable, name).name)); // throws for a missing one
    const int n = int(vaccines.size());
    const int f = int(fields.size()); // the vaccine's place, then its date, follow the card's fields
    const auto cardOf = [](const QSqlQuery& q) {
        return ListedCard{q.value(0).isNull() ? QString() : q.value(0).toString(),
                          q.value(1).toString(),
                          q.value(2).toString(),
                          q.value(3).toString(),
                          q.value(4).toString(),
                          q.value(5).isNull() ? QString() : q.value(5).toString(),
                          q.value(6).toString()};
    };
    // The given date of vaccine k is the column right after its due date.
    const auto givenOf = [&](int k) {
        return quoteIdent(columns.value(columns.indexOf(vaccines.at(k)) + 1));
    };
    const auto dueTest = [&](int k) {
        const QString due = quoteIdent(vaccines.at(k));
        QString test = QStringLiteral("%1 >= ? AND %1 <= ?").arg(due);
        if (notGivenOnly)
            test += QStringLiteral(" AND ") + notGiven(cards, givenOf(k));
        return test;
    };

    const QSet<QString> indexed = addressDateIndexed(cards);
    const bool allIndexed =
        std::ranges::all_of(vaccines, [&indexed](const QString& v) { return indexed.contains(v); });
    QVariantList binds;
    if (allIndexed) {
        // Address by address, each vaccine's date index yields just the cards due in the period.
        QStringList parts;
        for (int k = 0; k < n; ++k) {
            parts.append(QStringLiteral("SELECT %1, %2, %3 FROM addresses, %4 WHERE %5 AND %6")
                             .arg(fields.join(QStringLiteral(", ")), QString::number(k),
                                  quoteIdent(vaccines.at(k)), table, atAddress(cards), dueTest(k)));
            binds << start << end;
            if (Statements::dialect(cards).countsNoAddressApart()) {
                parts.append(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 AND %6")
                                 .arg(fields.join(QStringLiteral(", ")), QString::number(k),
                                      quoteIdent(vaccines.at(k)), table, withoutAddress(), dueTest(k)));
                binds << start << end;
            }
        }
        QSqlQuery q =
            Statements::run(cards, everyAddress(cards) + parts.join(QStringLiteral(" UNION ALL ")), binds);
        while (q.next())
            doses.append(DueDose{cardOf(q), q.value(f).toInt(),
                                 QDate::fromString(q.value(f + 1).toString(), Qt::ISODate)});
        throwIfFailed(cards, q);
        return doses;
    }

    // Without the indexes, one scan for every vaccine: a card is fetched once, whichever of its
    // doses fall due.
    QStringList select = fields;
    QStringList conditions;
    for (int k = 0; k < n; ++k) {
        select << quoteIdent(vaccines.at(k)) << givenOf(k);
        conditions.append(QLatin1Char('(') + dueTest(k) + QLatin1Char(')'));
        binds << start << end;
    }
    QSqlQuery q = Statements::run(
        cards,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(select.join(QStringLiteral(", ")), table, conditions.join(QStringLiteral(" OR "))),
        binds);
    while (q.next()) {
        const ListedCard card = cardOf(q);
        for (int k = 0; k < n; ++k) {
            const QString due = q.value(f + 2 * k).toString();
            if (due.isEmpty() || due < start || due > end)
                continue;
            const QVariant given = q.value(f + 1 + 2 * k);
            if (notGivenOnly && !given.isNull() && !given.toString().isEmpty())
                continue;
            doses.append(DueDose{card, k, QDate::fromString(due, Qt::ISODate)});
        }
    }
    throwIfFailed(cards, q);
    return doses;
}

std::vector<qint64> selectedCards(Database& cards, const Filter& filter, std::optional<int> first)
{
    QVariantList binds;
    const QString where = Statements::where(cards, kCardTable, filter, binds);
    // Without an ordering SQLite reads the rowids from its narrowest index instead of walking every
    // card of the table; stored order is restored here. The first few are read in stored order.
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoteIdent(kCardTable));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (first) {
        sql += QStringLiteral(" ORDER BY rowid LIMIT ?");
        binds.append(*first);
    }
    std::vector<qint64> rowids;
    Statements::runKept(cards, sql, binds, [&](QSqlQuery& q) {
        while (q.next())
            rowids.push_back(q.value(0).toLongLong());
        throwIfFailed(cards, q);
    });
    std::sort(rowids.begin(), rowids.end());
    return rowids;
}

QHash<qint64, QVariantList> cardValues(Database& cards, const QList<Column>& columns,
                                       const std::vector<qint64>& rowids)
{
    QHash<qint64, QVariantList> read;
    if (rowids.empty())
        return read;
    QStringList names;
    for (const Column& c : columns)
        names.append(quoteIdent(c.name));
    QVariantList binds;
    for (qint64 rowid : rowids)
        binds.append(rowid);
    Statements::runKept(
        cards,
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
            .arg(names.join(QStringLiteral(", ")), quoteIdent(kCardTable), marks(qsizetype(rowids.size()))),
        binds, [&](QSqlQuery& q) {
            while (q.next()) {
                QVariantList values;
                values.reserve(columns.size());
                for (int c = 0; c < columns.size(); ++c)
                    values.append(Database::fromStored(columns.at(c), q.value(c + 1)));
                read.insert(q.value(0).toLongLong(), std::move(values));
            }
            throwIfFailed(cards, q);
        });
    return read;
}

} // namespace store
