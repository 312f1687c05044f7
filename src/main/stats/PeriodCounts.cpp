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
    QStringList sums;
    QVariantList binds;
    auto addSum = [&](const QString& column) {
        // A card file out of step with its schedule gets the store's own message naming the column.
        const QString c = store::quoteIdent(cards.column(store::kCardTable, column).name);
        sums.append(QStringLiteral("count(CASE WHEN %1 >= ? AND %1 <= ? THEN 1 END)").arg(c));
        binds << start << end;
    };
    for (const QString& v : vaccines)
        addSum(v);
    for (int k = 1; k <= vaccines.size(); ++k)
        addSum(store::givenColumnName(k));

    QSqlQuery q = cards.run(QStringLiteral("SELECT %1 FROM %2")
                                .arg(sums.join(QStringLiteral(", ")), store::quoteIdent(store::kCardTable)),
                            binds);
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
