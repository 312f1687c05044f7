/*
 * Turns ledger lines and fridge readings into rows of display text, each row function paired with
 * a header function whose column order it must follow. It opens no database and keeps no state;
 * callers hand in what they have read. Ledger lines map one to one to rows, while fridge readings
 * are first grouped by fridge and date so that days without a reading still get a row.
 */
#include "StockTables.h"

#include <QHash>

namespace clinic::stocktables {

namespace {

// An invalid date becomes an empty cell.
QString day(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// One decimal, so 5.25 and 5.3 may look alike in the log. The range mark is decided on the
// unrounded reading.
QString celsius(double c)
{
    return QString::number(c, 'f', 1);
}

} // namespace

QStringList ledgerHeader()
{
    return {QStringLiteral("疫苗"),     QStringLiteral("批号"), QStringLiteral("有效期"),
            QStringLiteral("期初"),     QStringLiteral("入库"), QStringLiteral("接种"),
            QStringLiteral("其他出库"), QStringLiteral("期末")};
}

QList<QStringList> ledgerRows(const QList<stock::LedgerLine>& lines)
{
    QList<QStringList> rows;
    for (const stock::LedgerLine& l : lines)
        rows << QStringList{l.productName,
                            l.lot,
                            day(l.expiry),
                            QString::number(l.opening),
                            QString::number(l.received),
                            QString::number(l.used),
                            QString::number(l.moved),
                            QString::number(l.closing)};
    return rows;
}

QStringList fridgeHeader()
{
    return {QStringLiteral("日期"),  QStringLiteral("冰箱"),   QStringLiteral("上午时间"),
            QStringLiteral("上午℃"), QStringLiteral("记录人"), QStringLiteral("下午时间"),
            QStringLiteral("下午℃"), QStringLiteral("记录人")};
}

QList<QStringList> fridgeRows(const QList<coldchain::Fridge>& fridges,
                              const QList<coldchain::Reading>& readings, const QDate& from, const QDate& to)
{
    // Morning and afternoon reading for a fridge and day. The pointers refer into the caller's
    // list, which must stay unchanged while they are used.
    QHash<QPair<int, QDate>, QPair<const coldchain::Reading*, const coldchain::Reading*>> byDay;
    for (const coldchain::Reading& r : readings) {
        // A new key starts with two null pointers, meaning no reading yet.
        auto& slot = byDay[{r.fridge, r.time.date()}];
        // The first reading of each half-day is the one the log keeps in its column.
        auto& half = r.time.time().hour() < 12 ? slot.first : slot.second;
        if (!half)
            half = &r;
    }
    const auto cells = [](const coldchain::Reading* r) {
        if (!r)
            return QStringList{QString(), QStringLiteral("缺"), QString()};
        QString c = celsius(r->celsius);
        if (coldchain::outOfRange(r->celsius))
            c += QStringLiteral("*");
        return QStringList{r->time.toString(QStringLiteral("HH:mm")), c, r->by};
    };
    QList<QStringList> rows;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        for (const coldchain::Fridge& f : fridges) {
            // A fridge without a valid added date gets a row for each day of the period.
            if (f.added.isValid() && d < f.added)
                continue;
            // A day with no entry yields two nulls, so both halves show 缺.
            const auto slot = byDay.value({f.id, d});
            rows << (QStringList{day(d), f.name} + cells(slot.first) + cells(slot.second));
        }
    }
    return rows;
}

} // namespace clinic::stocktables
