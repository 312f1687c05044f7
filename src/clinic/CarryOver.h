#pragma once
// Carrying the cards of a card table into the card table of a changed schedule. A card keeps its
// nine fixed columns; each dose of the new schedule takes the given date (and the due date it had
// then) of the old dose of the same name, or of the old name it was renamed from; a dose not yet
// given gets the due date the engine gives it on the new schedule, counted from the birth and the
// doses already given, within the clinic's vaccination days. A given date of a dose the new
// schedule no longer has cannot be carried: it is counted, so the clinic is told where it stays.

#include "clinic/DueDates.h"
#include "store/Database.h"

#include <QDateTime>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace schedule {

class CarryOver
{
public:
    /// Old doses that have no place in the new schedule, with the number of their given dates.
    struct Dropped
    {
        QString vaccine;
        qint64 given = 0;
    };
    /// One given date of an old dose that has no place in the new schedule, with whose it is.
    struct DroppedDate
    {
        qlonglong goldCard = 0;
        QString child;
        QDate birthDate;
        QString vaccine;
        QDate given;
    };

    /// oldColumns: the old card table's columns in order; renamedTo: old name → new name, for the
    /// doses renamed in the schedule editor since the last rebuild.
    CarryOver(QList<ScheduleRow> rows, QStringList oldColumns, QHash<QString, QString> renamedTo = {},
              ClinicDays days = {});

    /// The new card table's columns, in order: what carry() returns values for.
    const QStringList& newColumns() const { return m_newColumns; }
    /// The card of the old table (values in the old columns' order) as a card of the new one.
    QVariantList carry(const QVariantList& oldCard);

    /// Cards carried so far.
    qint64 cards() const { return m_cards; }
    /// A sum over every carried given date (card, dose, date), which the same sum over the new
    /// table must equal: a date lost or changed on the way shows.
    quint64 givenSum() const { return m_givenSum; }
    qint64 givenCount() const { return m_givenCount; }
    /// What one given date adds to givenSum().
    static quint64 givenMark(const QVariant& goldCard, int k, const QDate& date);

    /// The old doses whose given dates stay behind, in old schedule order, only those with any.
    QList<Dropped> dropped() const;
    /// Every given date counted in dropped(), in the order the cards were carried.
    const QList<DroppedDate>& droppedDates() const { return m_droppedDates; }
    /// The report of what was not carried, one line a dose, as "白破：312个接种日期保留在备份文件
    /// 25-1-1 9 0.old中。" (keptIn says where: "备份文件 25-1-1 9 0.old"); empty when every given
    /// date was carried.
    static QString notCarriedText(const QList<Dropped>& dropped, const QString& keptIn);
    /// What the report says the dates are kept in, once keepInRegister has written them.
    static QString keptInRegister(const QString& copy);

    /// Writes the dropped given dates into the dose register of the open Records.mdb, in one
    /// transaction: a row a date, as typed (未扫码), saying why it has no place on the card.
    /// Throws store::Error; nothing is written then.
    static void keepInRegister(store::Database& records, const QList<DroppedDate>& dates, const QString& who,
                               const QDateTime& when);

private:
    QList<ScheduleRow> m_rows;
    QStringList m_newColumns;
    QList<int> m_fixed;  // old place of each fixed column, -1 where the old table lacks it
    QList<int> m_source; // per new dose, the old dose's due-date column, or -1
    QList<int> m_oldDue; // every old dose's due-date column, in old order
    QStringList m_oldNames;
    QList<qint64> m_oldGiven; // per old dose, its given dates that found no place
    QList<bool> m_oldUsed;
    QList<DroppedDate> m_droppedDates;
    int m_birth = -1;
    int m_name = -1;
    int m_sex = -1;
    DueDateEngine m_engine;
    qint64 m_cards = 0;
    quint64 m_givenSum = 0;
    qint64 m_givenCount = 0;
};

} // namespace schedule
