#pragma once
// What the main page writes into the card table: a new card with its due and given dates, and
// the given dates recorded later on an existing card. A dose's due-date column bears its name and
// its given-date column is the one right after it; a dose the card table has no column for (the
// schedule was edited without rebuilding the card file) is refused with a message saying so.

#include "clinic/DueDates.h"

#include "store/Database.h"

namespace schedule {

/// The texts of the card boxes, as typed.
struct CardFields
{
    QString goldCard; // 金卡号
    QString number;   // 编号
    QString father;
    QString mother;
    QString child;
    QString address;
    QString sex;
    QString phone;
};

struct GivenDose
{
    QString name;
    QDate date;
};

/// A typed card or running number as the integer column takes it; a fraction is passed on as it
/// is, so the store refuses it with a message naming the column.
QVariant cardNumberValue(const QString& text);

/// The due-date column of a dose: its position among the card columns, or -1.
int dueColumnOf(const QStringList& cardColumns, const QString& dose);

/// The given-date columns of the doses with their dates. Throws store::Error for a dose without a column.
store::Values givenDateValues(const QList<GivenDose>& given, const QStringList& cardColumns);

/// The whole record of a new card: empty mother's and child's names become "No", an empty
/// telephone "无". Throws store::Error for a dose without a column.
store::Values cardRecord(const CardFields& fields, const QDate& birth, const DueList& due,
                         const QList<GivenDose>& given, const QStringList& cardColumns);

} // namespace schedule
