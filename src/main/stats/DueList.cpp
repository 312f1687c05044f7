/*
 * Finds the doses due in a period and writes one text line for each. dueLines builds its SQL from
 * a shared date test and takes one of two routes: one select per vaccine when all due columns are
 * indexed, otherwise a single scan whose rows are sorted out per vaccine in C++. Both routes turn
 * rows into lines through listLine and end in sortAsText, so the order of the list does not depend
 * on the route taken.
 */
#include "DueList.h"

#include "platform/Formats.h"
#include "store/Schema.h"

#include <QSqlError>

#include <algorithm>

namespace stats {

namespace {

// The columns after these come in pairs, due then given. The given column of vaccine k is at 9 +
// 2k + 1, so 10 for the first and 14 for the third; vaccines must therefore be in the table's own
// order, starting with the first pair.
constexpr int kFixedColumns = 9;

// NULL and empty text both mean that no date is entered; the SQL test in dueLines draws the same
// line.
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
        // "ab" and "AB" are equal in the first comparison; the exact one then puts "AB" first.
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList dueLines(store::Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to,
                     ListKind kind)
{
    QStringList lines;
    // Without vaccines neither route would have a select or a condition to build its statement
    // from.
    if (vaccines.isEmpty())
        return lines;

    const QString table = store::quoteIdent(store::kCardTable);
    const QStringList columns = cards.columnNames(store::kCardTable);
    // The bounds are ISO text like the stored dates, so SQL and the comparison in C++ can both
    // order them as strings.
    const QString start = platform::Formats::isoDate(from);
    const QString end = platform::Formats::isoDate(to);
    QStringList fields;
    for (const QString& name : {QStringLiteral("编号"), QStringLiteral("父名"), QStringLiteral("姓名"),
                                QStringLiteral("住址"), QStringLiteral("电话")})
        fields.append(
            store::quoteIdent(cards.column(store::kCardTable, name).name)); // throws for a missing one
    const int n = int(vaccines.size());
    // Reads the first five values of a row, so both statements must begin with fields in this
    // order.
    const auto cardOf = [](const QSqlQuery& q) {
        return CardLine{q.value(0).isNull() ? QString() : q.value(0).toString(), q.value(1).toString(),
                        q.value(2).toString(), q.value(3).toString(), q.value(4).toString()};
    };
    // Each test holds two placeholders, start before end; the callers add one such pair of binds
    // per vaccine.
    const auto dueTest = [&](int k) {
        const QString due = store::quoteIdent(vaccines.at(k));
        const QString given = store::quoteIdent(columns.value(kFixedColumns + 2 * k + 1));
        QString test = QStringLiteral("%1 >= ? AND %1 <= ?").arg(due);
        if (kind == ListKind::Missed)
            test += QStringLiteral(" AND (%1 IS NULL OR %1 = '')").arg(given);
        return test;
    };

    const QSet<QString> indexed = store::addressDateIndexed(cards);
    bool allIndexed = true;
    for (const QString& v : vaccines)
        allIndexed = allIndexed && indexed.contains(v);
    QVariantList binds;
    if (allIndexed) {
        // Address by address, each vaccine's date index yields just the cards due in the period.
        QStringList parts;
        for (int k = 0; k < n; ++k) {
            // The number k travels in the row as value 5 and the due date as value 6, so a row of
            // the joined selects still tells its vaccine. IS, unlike =, also matches a NULL
            // address with a NULL one.
            parts.append(QStringLiteral("SELECT %1, %2, %3 FROM addresses, %4 WHERE %5 IS addresses.a AND %6")
                             .arg(fields.join(QStringLiteral(", ")), QString::number(k),
                                  store::quoteIdent(vaccines.at(k)), table,
                                  store::quoteIdent(QStringLiteral("住址")), dueTest(k)));
            binds << start << end;
        }
        // UNION ALL keeps equal rows: two cards with the same data give two lines, where UNION
        // would merge them. The leading SQL has to supply addresses with its column a.
        QSqlQuery q = cards.run(store::everyAddressSql() + parts.join(QStringLiteral(" UNION ALL ")), binds);
        while (q.next()) {
            const int k = q.value(5).toInt();
            lines.append(listLine(cardOf(q), vaccines.at(k),
                                  QDate::fromString(q.value(6).toString(), Qt::ISODate), kind));
        }
        // next() returns false on an error as well as at the end; without this check a broken read
        // would pass as a complete, shorter list.
        if (q.lastError().isValid())
            throw cards.errorFrom(q.lastError(), store::kCardTable);
        sortAsText(lines);
        return lines;
    }

    // Without the indexes, one scan for every vaccine: a card is fetched once, whichever of its
    // doses fall due.
    QStringList select = fields;
    QStringList conditions;
    for (int k = 0; k < n; ++k) {
        // Behind the five card fields, vaccine k has its due date at value 5 + 2k and its given
        // date at 6 + 2k.
        select << store::quoteIdent(vaccines.at(k))
               << store::quoteIdent(columns.value(kFixedColumns + 2 * k + 1));
        conditions.append(QLatin1Char('(') + dueTest(k) + QLatin1Char(')'));
        binds << start << end;
    }
    QSqlQuery q =
        cards.run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(select.join(QStringLiteral(", ")), table, conditions.join(QStringLiteral(" OR "))),
                  binds);
    while (q.next()) {
        const CardLine card = cardOf(q);
        // The OR does not tell which vaccine brought the card in, so the test is repeated for each
        // one. A card fetched for its first dose gives no line for a second dose due after the
        // period.
        for (int k = 0; k < n; ++k) {
            const QString due = q.value(5 + 2 * k).toString();
            if (due.isEmpty() || due < start || due > end)
                continue;
            if (kind == ListKind::Missed && !isEmpty(q.value(6 + 2 * k)))
                continue;
            lines.append(listLine(card, vaccines.at(k), QDate::fromString(due, Qt::ISODate), kind));
        }
    }
    // As on the indexed route, an error that ended the loop must not leave a partial list.
    if (q.lastError().isValid())
        throw cards.errorFrom(q.lastError(), store::kCardTable);
    sortAsText(lines);
    return lines;
}

} // namespace stats
