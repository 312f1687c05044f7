#include "PeriodCounts.h"

#include "platform/Formats.h"
#include "store/Schema.h"

#include <QSqlError>

namespace stats {

namespace {

constexpr int kFixedColumns = 9;

} // namespace

QStringList vaccineNames(store::Database& cards)
{
    const QStringList columns = cards.columnNames(store::kCardTable);
    QStringList names;
    const int n = store::vaccineCount(int(columns.size()));
    for (int k = 0; k < n; ++k)
        names.append(columns.at(kFixedColumns + 2 * k));
    return names;
}

PeriodCounts countPeriod(store::Database& cards, const QStringList& vaccines, const QDate& from,
                         const QDate& to)
{
    PeriodCounts counts;
    if (vaccines.isEmpty())
        return counts;

    // Dates are stored as ISO text, whose text order is the date order.
    const QString start = platform::Formats::isoDate(from);
    const QString end = platform::Formats::isoDate(to);
    QStringList columns;
    for (const QString& v : vaccines)
        columns.append(v);
    for (int k = 1; k <= vaccines.size(); ++k)
        columns.append(store::givenColumnName(k));

    const QSet<QString> indexed = store::addressDateIndexed(cards);
    bool allIndexed = true;
    QStringList sums;
    QVariantList binds;
    for (const QString& column : std::as_const(columns)) {
        // A card file out of step with its schedule gets the store's own message naming the column.
        const QString c = store::quoteIdent(cards.column(store::kCardTable, column).name);
        allIndexed = allIndexed && indexed.contains(column);
        sums.append(c);
        binds << start << end;
    }
    QString sql;
    if (allIndexed) {
        // Address by address, each date index yields just the dates of the period.
        for (QString& c : sums)
            c = QStringLiteral(
                    "sum((SELECT count(*) FROM %1 WHERE %2 IS addresses.a AND %3 >= ? AND %3 <= ?))")
                    .arg(store::quoteIdent(store::kCardTable), store::quoteIdent(QStringLiteral("住址")), c);
        sql = store::everyAddressSql() +
              QStringLiteral("SELECT %1 FROM addresses").arg(sums.join(QStringLiteral(", ")));
    } else {
        // Without the indexes, one pass over every card counts all columns at once.
        for (QString& c : sums)
            c = QStringLiteral("count(CASE WHEN %1 >= ? AND %1 <= ? THEN 1 END)").arg(c);
        sql = QStringLiteral("SELECT %1 FROM %2")
                  .arg(sums.join(QStringLiteral(", ")), store::quoteIdent(store::kCardTable));
    }

    QSqlQuery q = cards.run(sql, binds);
    if (!q.next())
        throw cards.errorFrom(q.lastError(), store::kCardTable);
    const int n = int(vaccines.size());
    for (int k = 0; k < n; ++k) {
        counts.due.append(q.value(k).toLongLong());
        counts.given.append(q.value(n + k).toLongLong());
    }
    return counts;
}

QString countLine(const QString& vaccine, qint64 count)
{
    const QString blanks(5, QLatin1Char(' '));
    return vaccine + blanks + (count == 0 ? QStringLiteral("0") : platform::Formats::blankNumber(count));
}

} // namespace stats
