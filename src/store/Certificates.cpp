/*
 * Reads and writes two tables of the adjust database: the placement settings of the booklet print
 * and the marks of doses already printed. Readers answer with defaults or an empty list while a
 * table is missing, so they never create one. Both writers return or throw on input they do not
 * take before a transaction is opened, then make the table if needed, write, and end in
 * commitWrite.
 */
#include "Certificates.h"

#include "Filter.h"
#include "Schema.h"
#include "Vocabulary.h"

namespace store {

namespace {

const QString kRight = QStringLiteral("TheRight");
const QString kDown = QStringLiteral("TheDown");
const QString kScale = QStringLiteral("TheScale");
const QString kGold = QStringLiteral("金卡号");
const QString kDose = QStringLiteral("疫苗");
const QString kGiven = QStringLiteral("接种日期");

// The two writers call this inside their own transaction; ensureCertificateTables calls it without
// opening one.
void ensureTable(Database& adjust, const QString& table)
{
    if (!adjust.hasTable(table))
        adjust.createTable(tableDef(DbFile::Adjust, table));
}

} // namespace

void ensureCertificateTables(Database& adjust)
{
    ensureTable(adjust, table::kBookletPlace);
    ensureTable(adjust, table::kPrintedDoses);
}

BookletSettings bookletSettings(Database& adjust)
{
    BookletSettings s;
    if (!adjust.hasTable(table::kBookletPlace))
        return s;
    const Rows rows = adjust.selectColumns(table::kBookletPlace, {kRight, kDown, kScale});
    if (rows.rows.isEmpty())
        return s;
    // Each value is judged alone, so a bad one falls back to its default while the others are
    // kept: "12", "abc" and "300" give 12 mm right, 0 mm down and 100 %.
    bool ok1 = false, ok2 = false, ok3 = false;
    const double right = rows.value(0, kRight).toString().toDouble(&ok1);
    const double down = rows.value(0, kDown).toString().toDouble(&ok2);
    const int scale = rows.value(0, kScale).toString().toInt(&ok3);
    if (ok1 && qAbs(right) <= 50)
        s.rightMm = right;
    if (ok2 && qAbs(down) <= 50)
        s.downMm = down;
    if (ok3 && scale >= 50 && scale <= 200)
        s.scalePercent = scale;
    return s;
}

void setBookletSettings(Database& adjust, const BookletSettings& s, const AuditStamp& stamp)
{
    // The comparisons are negated so that NaN is refused too: NaN <= 50 is false, while a plain ">
    // 50" would let it through.
    if (!(qAbs(s.rightMm) <= 50) || !(qAbs(s.downMm) <= 50))
        throw Error(Error::Generic, QStringLiteral("接种证的偏移只能在 -50 到 50 毫米之间。"));
    if (s.scalePercent < 50 || s.scalePercent > 200)
        throw Error(Error::Generic, QStringLiteral("接种证的缩放只能在 50% 到 200% 之间。"));
    Database::Transaction tx(adjust);
    ensureTable(adjust, table::kBookletPlace);
    // QString::number keeps six significant digits of an offset, so 12.34567 is stored as 12.3457.
    writeSettingsRow(adjust, stamp, table::kBookletPlace,
                     {{kRight, QString::number(s.rightMm)},
                      {kDown, QString::number(s.downMm)},
                      {kScale, QString::number(s.scalePercent)}});
    commitWrite(adjust, tx);
}

QList<PrintedMark> printedDoses(Database& adjust, const QString& goldCard)
{
    QList<PrintedMark> marks;
    if (!adjust.hasTable(table::kPrintedDoses))
        return marks;
    const Rows rows =
        adjust.selectColumns(table::kPrintedDoses, {kDose, kGiven}, Filter::where(kGold, Op::Eq, goldCard));
    for (const Row& r : rows.rows)
        marks.append({r.value(0).toString(), r.value(1).toDate()});
    return marks;
}

void markPrinted(Database& adjust, const QString& goldCard, const QList<PrintedMark>& doses,
                 const AuditStamp& stamp)
{
    if (doses.isEmpty())
        return;
    Database::Transaction tx(adjust);
    ensureTable(adjust, table::kPrintedDoses);
    // Read after ensureTable and inside the transaction; the list then grows with each added mark,
    // so a dose given twice in one call is stored once. The same dose with another date counts as
    // a new mark.
    QList<PrintedMark> kept = printedDoses(adjust, goldCard);
    QList<Change> changes;
    const QStringList columns{kGold, kDose, kGiven};
    for (const PrintedMark& d : doses) {
        bool already = false;
        for (const PrintedMark& k : kept)
            already = already || (k.dose == d.dose && k.given == d.given);
        if (already)
            continue;
        const qint64 rowid =
            adjust.append(table::kPrintedDoses, {{kGold, goldCard}, {kDose, d.dose}, {kGiven, d.given}});
        // Without a name in the stamp the mark is still stored, but no change is collected for the
        // audit.
        if (!stamp.who.isEmpty())
            changes.append(Change{table::kPrintedDoses, QStringLiteral("第%1行").arg(rowid), QString(),
                                  QString(), rowText(columns, {goldCard, d.dose, auditText(d.given)})});
        kept.append(d);
    }
    appendAudit(adjust, stamp, changes);
    commitWrite(adjust, tx);
}

} // namespace store
