/*
 * Moves stored cards, one at a time, from the columns of an old schedule to those of a new one.
 * The constructor settles once which old dose feeds each new dose. carry() applies that mapping to
 * a card, asks the due-date engine about the doses not yet given, and adds to the counts, the
 * checksum and the list of dates without a place. These totals cover just the cards carried so
 * far, so the report and the register entries belong after the last card.
 */
#include "clinic/CarryOver.h"

#include "clinic/DoseRegister.h"
#include "store/Vocabulary.h"

namespace schedule {

namespace {

// Takes a value as a date only when it already holds one; text or null becomes an invalid date,
// which the callers treat as none.
QDate dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : QDate();
}

// The order matters: the constructor picks name, sex and birth date by their place in this list,
// and carry() reads the gold card from place 0.
const QStringList& fixedColumns()
{
    namespace c = store::cardColumn;
    static const QStringList names{c::kGoldCard, c::kNumber, c::kFather,    c::kMother, c::kName,
                                   c::kAddress,  c::kSex,    c::kBirthDate, c::kPhone};
    return names;
}

} // namespace

// m_engine is built from m_rows, not from the moved parameter, so m_rows has to stay declared
// before it.
CarryOver::CarryOver(QList<ScheduleRow> rows, QStringList oldColumns, QHash<QString, QString> renamedTo,
                     ClinicDays days)
    : m_rows(std::move(rows)), m_engine(m_rows, {}, {}, {}, days)
{
    m_newColumns = fixedColumns();
    // Two columns a dose, due then given: the order in which carry() appends its values.
    for (int k = 1; k <= m_rows.size(); ++k)
        m_newColumns << m_rows.at(k - 1).name << store::givenColumnName(k);
    for (const QString& name : fixedColumns())
        m_fixed.append(int(oldColumns.indexOf(name)));
    m_birth = m_fixed.at(7);
    m_name = m_fixed.at(4);
    m_sex = m_fixed.at(6);

    m_oldNames = store::dueColumnNames(oldColumns);
    for (int k = 1; k <= m_oldNames.size(); ++k)
        m_oldDue.append(store::dueColumn(k));
    m_oldGiven.fill(0, m_oldNames.size());
    m_oldUsed.fill(false, m_oldNames.size());
    for (const ScheduleRow& row : std::as_const(m_rows)) {
        // A dose renamed in the editor takes the old dose's dates; a name given up by a rename
        // is no longer the old dose's, even if a new dose takes it.
        int from = -1;
        // With A renamed to B and a new dose called A, B takes the dates of the old A, while the
        // new A, being a key of renamedTo, finds no source.
        for (auto it = renamedTo.cbegin(); it != renamedTo.cend() && from < 0; ++it) {
            if (it.value() == row.name)
                from = int(m_oldNames.indexOf(it.key()));
        }
        if (from < 0 && !renamedTo.contains(row.name))
            from = int(m_oldNames.indexOf(row.name));
        // An old dose feeds one new dose at most; a second claim gets -1 and starts without dates.
        if (from >= 0 && m_oldUsed.at(from))
            from = -1;
        if (from >= 0)
            m_oldUsed[from] = true;
        m_source.append(from);
    }
}

quint64 CarryOver::givenMark(const QVariant& goldCard, int k, const QDate& date)
{
    // A mix of the three, so that a date moved to another dose or card changes the sum.
    quint64 x = quint64(goldCard.toLongLong()) * 0x9E3779B97F4A7C15ull;
    // Unsigned arithmetic wraps, and the marks are simply added up, so the sum does not depend on
    // the order of the cards.
    x ^= quint64(k) * 0xC2B2AE3D27D4EB4Full + quint64(date.toJulianDay());
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 29);
}

QVariantList CarryOver::carry(const QVariantList& oldCard)
{
    const int n = int(m_rows.size());
    QVariantList card;
    card.reserve(m_newColumns.size());
    for (int place : std::as_const(m_fixed))
        card.append(place < 0 ? QVariant() : oldCard.value(place));

    QList<QDate> given(n);
    // m_source counts old doses from 0 and dueColumn() from 1; the given date sits in the column
    // right after the due date.
    for (int r = 0; r < n; ++r) {
        if (m_source.at(r) >= 0)
            given[r] = dateOf(oldCard.value(store::dueColumn(m_source.at(r) + 1) + 1));
    }
    const QDate birth = m_birth < 0 ? QDate() : dateOf(oldCard.value(m_birth));
    for (int o = 0; o < m_oldNames.size(); ++o) {
        if (m_oldUsed.at(o))
            continue;
        if (const QDate on = dateOf(oldCard.value(store::dueColumn(o + 1) + 1)); on.isValid()) {
            ++m_oldGiven[o];
            m_droppedDates.append({card.at(0).toLongLong(),
                                   m_name < 0 ? QString() : oldCard.value(m_name).toString(), birth,
                                   m_oldNames.at(o), on});
        }
    }
    // The card date is not kept on a card: the birth stands in for it, as for any stored card.
    m_engine.setChild(birth, birth, given, m_sex < 0 ? QString() : oldCard.value(m_sex).toString());
    const QVariant goldCard = card.at(0);
    for (int r = 0; r < n; ++r) {
        if (given.at(r).isValid()) {
            // A dose given keeps the day it was due then: the counts of past periods stay as they were.
            const QDate due = dateOf(oldCard.value(store::dueColumn(m_source.at(r) + 1)));
            card.append(due.isValid() ? due : given.at(r));
            card.append(given.at(r));
            m_givenSum += givenMark(goldCard, r + 1, given.at(r));
            ++m_givenCount;
            continue;
        }
        // Without a birth date there is nothing to count from, so the due date stays null.
        const QDate due = birth.isValid() ? m_engine.dueDate(r) : QDate();
        card.append(due.isValid() ? QVariant(due) : QVariant());
        card.append(QVariant());
    }
    ++m_cards;
    return card;
}

QList<CarryOver::Dropped> CarryOver::dropped() const
{
    QList<Dropped> list;
    for (int o = 0; o < m_oldNames.size(); ++o) {
        if (!m_oldUsed.at(o) && m_oldGiven.at(o) > 0)
            list.append(Dropped{m_oldNames.at(o), m_oldGiven.at(o)});
    }
    return list;
}

QString CarryOver::notCarriedText(const QList<Dropped>& dropped, const QString& keptIn)
{
    if (dropped.isEmpty())
        return {};
    QStringList lines{QStringLiteral("以下疫苗已不在新的免疫程序中，其接种日期没有转入新数据库：")};
    for (const Dropped& d : dropped)
        lines.append(QStringLiteral("%1：%2个接种日期保留在%3中。").arg(d.vaccine).arg(d.given).arg(keptIn));
    return lines.join(QStringLiteral("\r\n"));
}

QString CarryOver::keptInRegister(const QString& copy)
{
    return QStringLiteral("接种登记和%1").arg(copy);
}

void CarryOver::keepInRegister(store::Database& records, const QList<DroppedDate>& dates, const QString& who,
                               const QDateTime& when)
{
    if (dates.isEmpty())
        return;
    // One transaction spans the whole list and is committed after the last row, so a failed append
    // does not leave half of the dates in the register.
    store::Database::Transaction tx(records);
    for (const DroppedDate& d : dates) {
        clinic::DoseRecord row;
        row.goldCard = d.goldCard;
        row.child = d.child;
        row.birthDate = d.birthDate;
        row.dose = d.vaccine;
        row.givenDate = d.given;
        row.source = clinic::kNotScanned;
        row.reason = QStringLiteral("免疫程序变更：新的免疫程序中已没有这一剂，接种日期从卡片转入接种登记");
        row.by = who;
        row.at = when;
        records.append(store::table::kDoseRegister, clinic::doseValues(row));
    }
    tx.commit();
}

} // namespace schedule
