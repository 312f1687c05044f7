/*
 * Counts the cards of many addresses over many date columns with a single SQL statement.
 * countUnits first turns the usable columns into SQL tests with their bound dates, then drops
 * repeated units, and picks one of two statement shapes by whether the tested columns are all
 * indexed. The result rows go into a hash keyed by address, and a last walk over the units as they
 * were passed in restores their order and their repeats and adds up the totals. givenColumnOf is a
 * separate look-up by column position.
 */
#include "UnitCounts.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <QHash>
#include <QSet>

namespace reports {

namespace {

const QString kAddress = QStringLiteral("住址");
const QString kBirthDate = QStringLiteral("出生日期");

} // namespace

QString givenColumnOf(const QStringList& cardColumns, const QString& dueColumn)
{
    // With the columns A, B, C, the name B gives C, while C and an unknown name give an empty
    // string.
    const int at = int(cardColumns.indexOf(dueColumn));
    if (dueColumn.isEmpty() || at < 0 || at + 1 >= cardColumns.size())
        return {};
    return cardColumns.at(at + 1);
}

CountTable countUnits(store::Database& cards, const QStringList& units, const QList<CountColumn>& columns)
{
    const QString& table = store::kCardTable;
    const QStringList cardColumns = cards.columnNames(table);
    const QSet<QString> indexed = store::addressDateIndexed(cards);

    // Only the columns that really name a card column are counted by SQL; the others stay 0.
    QList<int> counted;
    // tests, testBinds and counted grow in step: test k has two binds and belongs to
    // columns[counted[k]]. If columns 0 and 2 of three are usable, counted is {0, 2}.
    QStringList tests;
    QVariantList testBinds;
    bool allIndexed = true;
    for (int i = 0; i < columns.size(); ++i) {
        const CountColumn& c = columns.at(i);
        if (c.column.isEmpty() || !cardColumns.contains(c.column) || !c.period.start.isValid() ||
            !c.period.end.isValid())
            continue;
        // Dates are stored as ISO text, whose order is the calendar's; a NULL date fails the test.
        const QString col = store::quoteIdent(c.column);
        QString test = QStringLiteral("%1 >= ? AND %1 <= ?").arg(col);
        testBinds << c.period.start.toString(Qt::ISODate) << c.period.end.toString(Qt::ISODate);
        // This compares two columns of the same card and adds no placeholder, so a test keeps
        // exactly two binds.
        if (c.onBirthDay)
            test += QStringLiteral(" AND %1 = %2").arg(col, store::quoteIdent(kBirthDate));
        tests.append(test);
        counted.append(i);
        allIndexed = allIndexed && indexed.contains(c.column);
    }

    // A unit listed twice is asked for once; the closing loop over units gives it its row again.
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& u : units) {
        if (!seen.contains(u)) {
            seen.insert(u);
            distinct.append(u);
        }
    }

    QHash<QString, QList<int>> byAddress;
    // With no test the select list would end in a bare comma, so the statement is skipped and all
    // counts stay 0.
    if (!counted.isEmpty() && !distinct.isEmpty()) {
        QStringList marks;
        QVariantList unitBinds;
        for (const QString& u : distinct) {
            marks.append(QStringLiteral("?"));
            unitBinds.append(u);
        }
        const QString address = store::quoteIdent(kAddress);
        QString sql;
        QVariantList binds;
        if (allIndexed) {
            // Unit by unit, each date index yields just the unit's dates of the period.
            QStringList counts;
            for (const QString& test : std::as_const(tests))
                counts.append(QStringLiteral("(SELECT count(*) FROM %1 WHERE %2 = units.u AND %3)")
                                  .arg(store::quoteIdent(table), address, test));
            // Three units make VALUES (?), (?), (?). A unit without cards still comes back here,
            // with zeros.
            sql = QStringLiteral("WITH units(u) AS (VALUES (%1)) SELECT u, %2 FROM units")
                      .arg(marks.join(QStringLiteral("), (")), counts.join(QStringLiteral(", ")));
            // Placeholders are filled in the order they stand in the text: here the units come
            // first, then the dates.
            binds = unitBinds + testBinds;
        } else {
            // Without the indexes, one scan grouped by 住址 counts every unit and column at once.
            QStringList sums;
            for (const QString& test : std::as_const(tests))
                sums.append(QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(test));
            sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4) GROUP BY %1")
                      .arg(address, sums.join(QStringLiteral(", ")), store::quoteIdent(table),
                           marks.join(QStringLiteral(", ")));
            // The dates come first here, because the sums stand before the IN list.
            binds = testBinds + unitBinds;
        }
        QSqlQuery q = cards.run(sql, binds);
        while (q.next()) {
            QList<int> counts(columns.size(), 0);
            // Value 0 is the address, so test k is value k + 1. With counted {0, 2}, value 2 lands
            // in counts[2] and counts[1] keeps its 0.
            for (int k = 0; k < counted.size(); ++k)
                counts[counted.at(k)] = q.value(k + 1).toInt();
            byAddress.insert(q.value(0).toString(), counts);
        }
    }

    CountTable result;
    result.totals = QList<int>(columns.size(), 0);
    for (const QString& u : units) {
        // The grouped scan returns no row for a unit without cards; the default gives it a full
        // row of zeros.
        const QList<int> counts = byAddress.value(u, QList<int>(columns.size(), 0));
        for (int i = 0; i < counts.size(); ++i)
            result.totals[i] += counts.at(i);
        result.rows.append(counts);
    }
    return result;
}

} // namespace reports
