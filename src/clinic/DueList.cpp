/*
 * Builds the text lines of the appointment and missed lists, their totals and the same doses as
 * table rows. Both dueLines and dueListing get their doses from store::dueDoses and write each
 * with listLine; dueListing also keeps the doses, so that listRows and listTotal need no second
 * query. Its lines and found are sorted by different rules, so one index does not point to the
 * same dose in both.
 */
#include "clinic/DueList.h"

#include "clinic/Screening.h"
#include "platform/Formats.h"

#include <QSet>

#include <algorithm>

namespace stats {

QString listLine(const CardLine& card, const QString& vaccine, const QDate& due, ListKind kind)
{
    QString line = card.number + QStringLiteral(" 父名:") + card.father + QStringLiteral(" 儿童:") +
                   card.child + QStringLiteral(" 地址:") + card.address + QStringLiteral("(电话:") +
                   card.phone + QStringLiteral(")--") + vaccine + QLatin1Char(':') +
                   platform::Formats::shortDate(due);
    // dueListing overwrites exactly these three characters for a refused dose, so the mark's
    // length must change in both places.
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
    for (const store::DueDose& dose : store::dueDoses(cards, vaccines, from, to, kind == ListKind::Missed))
        lines.append(listLine(dose.card, vaccines.at(dose.vaccine), dose.due, kind));
    sortAsText(lines);
    return lines;
}

DueListing dueListing(store::Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to,
                      ListKind kind, const QDate& today, const QSet<QString>& refused)
{
    DueListing listing;
    // With a period of 1 to 31 May and today 10 May, the missed list ends on 9 May. A period that
    // starts today or later is then empty and returns before the store is asked.
    const QDate end = kind == ListKind::Missed && today.isValid() ? std::min(to, today.addDays(-1)) : to;
    if (end < from)
        return listing;
    // 编号 is unique in the card file; a card without one is told apart by the rest of its line.
    QSet<QString> children;
    for (const store::DueDose& dose : store::dueDoses(cards, vaccines, from, end, kind == ListKind::Missed)) {
        QString line = listLine(dose.card, vaccines.at(dose.vaccine), dose.due, kind);
        // Replacing by position touches only the mark at the end, not the same text in a name or
        // address.
        if (kind == ListKind::Missed && !refused.isEmpty() &&
            refused.contains(clinic::doseKey(dose.card.goldCard.toLongLong(), vaccines.at(dose.vaccine))))
            line.replace(line.size() - 3, 3, QStringLiteral(" 拒种"));
        listing.lines.append(line);
        listing.found.append(dose);
        const store::ListedCard& c = dose.card;
        // The set counts a child with three doses once. The empty first part makes a key without
        // 编号 begin with the separator, which sets it apart from an ordinary number, and the
        // separator keeps neighbouring fields from running together.
        children.insert(
            !c.number.isEmpty()
                ? c.number
                : QStringList{QString(), c.father, c.child, c.address, c.phone}.join(QChar(0x1f)));
    }
    listing.children = int(children.size());
    sortAsText(listing.lines);
    listing.vaccines = vaccines;
    // Compared as numbers, card 9 comes before card 10; a 金卡号 that does not convert counts as 0.
    std::sort(listing.found.begin(), listing.found.end(),
              [](const store::DueDose& a, const store::DueDose& b) {
                  const qlonglong x = a.card.goldCard.toLongLong();
                  const qlonglong y = b.card.goldCard.toLongLong();
                  return x != y ? x < y : a.due != b.due ? a.due < b.due : a.vaccine < b.vaccine;
              });
    return listing;
}

QStringList listColumns()
{
    return {QStringLiteral("金卡号"), QStringLiteral("姓名"),    QStringLiteral("父名"),
            QStringLiteral("母名"),   QStringLiteral("住址"),    QStringLiteral("电话"),
            QStringLiteral("疫苗"),   QStringLiteral("应种日期")};
}

QList<QVariantList> listRows(const DueListing& listing)
{
    QList<QVariantList> rows;
    for (const store::DueDose& d : listing.found) {
        bool number = false;
        const qlonglong gold = d.card.goldCard.toLongLong(&number);
        // A 金卡号 that is no number is handed on unchanged instead of becoming 0.
        rows << QVariantList{number ? QVariant(gold) : QVariant(d.card.goldCard),
                             d.card.child,
                             d.card.father,
                             d.card.mother,
                             d.card.address,
                             d.card.phone,
                             listing.vaccines.value(d.vaccine),
                             d.due};
    }
    return rows;
}

QString listTotal(const DueListing& listing)
{
    return QStringLiteral("总计：%1人，%2剂次。").arg(listing.children).arg(listing.doses());
}

} // namespace stats
