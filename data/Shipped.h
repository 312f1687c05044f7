#pragma once
// Writes the four database files that ship with the programs, from the store's schema and the
// default schedule and texts kept as text beside this file. An existing file is never touched:
// it holds a clinic's data.

#include <QList>
#include <QString>
#include <QStringList>

namespace data {

struct ScheduleRow
{
    QString name;
    QString reference;
    QString interval;
    QString dayRule;
    QString forSex{};   // "男" or "女"; empty for every child
    QString bornFrom{}; // "YYYY-MM-DD"; empty for every child
};

QList<ScheduleRow> defaultSchedule();
QStringList defaultScheduleNames();

/// Writes the files missing from the folder; returns the names written. Throws store::Error.
QStringList writeShippedFiles(const QString& dir);

} // namespace data
