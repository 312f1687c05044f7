#include "DueList.h"

#include "platform/Formats.h"
#include "store/Schema.h"

#include <QSqlError>

#include <algorithm>

namespace stats {

namespace {

constexpr int kFixedColumns = 9;

bool isEmpty(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty();
}

} // namespace

QString listLine(const CardLine& card, const QString& vaccine, const QDate& due, ListKind kind)
{
    QString line = card.number + QStringLiteral(" 父名:") + card.father + QStringLiteral(" 儿童:") +
                   card.child + QStringLiteral(" 地址:") + card.address + QStringLiteral("(电话:") +
                   card.phone + QStringLiteral(")--") + vaccine + QLatin1Char(':') +
                   platform::Formats::shortDate(due);
    if (kind == ListKind::Missed)
        line += QStringLiteral(" 漏种");
    return line;
}

void sortAsText(QStringList& lines)
{
    // Case first, then exact text, so equal-looking lines still come out in one fixed order.
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList dueLines(store::Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to,
                     ListKind kind)
{
    QStringList lines;
    if (vaccines.isEmpty())
        return lines;

    const QStringList columns = cards.columnNames(store::kCardTable);
    const QString start = platform::Formats::isoDate(from);
    const QString end = platform::Formats::isoDate(to);
    QStringList select;
    for (const QString& name : {QStringLiteral("编号"), QStringLiteral("父名"), QStringLiteral("姓名"),
                                QStringLiteral("住址"), QStringLiteral("电话")})
        select.append(
            store::quoteIdent(cards.column(store::kCardTable, name).name)); // throws for a missing one
    QStringList conditions;
    QVariantList binds;
    const int n = int(vaccines.size());
    for (int k = 0; k < n; ++k) {
        const int dueAt = kFixedColumns + 2 * k;
        const QString due = store::quoteIdent(vaccines.at(k));
        const QString given = store::quoteIdent(columns.value(dueAt + 1));
        select << due << given;
        QString condition = QStringLiteral("(%1 >= ? AND %1 <= ?").arg(due);
        if (kind == ListKind::Missed)
            condition += QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(given);
        conditions.append(condition + QLatin1Char(')'));
        binds << start << end;
    }

    // One scan for every vaccine: a card is fetched once, whichever of its doses fall due.
    QSqlQuery q = cards.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid")
                                .arg(select.join(QStringLiteral(", ")), store::quoteIdent(store::kCardTable),
                                     conditions.join(QStringLiteral(" OR "))),
                            binds);
    while (q.next()) {
        const CardLine card{q.value(0).isNull() ? QString() : q.value(0).toString(), q.value(1).toString(),
                            q.value(2).toString(), q.value(3).toString(), q.value(4).toString()};
        for (int k = 0; k < n; ++k) {
            const QString due = q.value(5 + 2 * k).toString();
            if (due.isEmpty() || due < start || due > end)
                continue;
            if (kind == ListKind::Missed && !isEmpty(q.value(6 + 2 * k)))
                continue;
            lines.append(listLine(card, vaccines.at(k), QDate::fromString(due, Qt::ISODate), kind));
        }
    }
    if (q.lastError().isValid())
        throw cards.errorFrom(q.lastError(), store::kCardTable);
    sortAsText(lines);
    return lines;
}

} // namespace stats
