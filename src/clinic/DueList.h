#pragma once
// The appointment and missed lists of the statistics window: one line per card and vaccine whose
// stored due date lies in the period, both ends included; the missed list keeps only the doses
// not given yet and marks them " 漏种". The store finds the doses; the lines are handed back in
// ascending text order, as the list shows them.

#include "store/Cards.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <QVariantList>

namespace stats {

enum class ListKind { Appointment, Missed };

using CardLine = store::ListedCard;

/// 编号 " 父名:" 父名 " 儿童:" 姓名 " 地址:" 住址 "(电话:" 电话 ")--" V ":" D, with " 漏种" at
/// the end of a missed line; D in the short date form.
QString listLine(const CardLine& card, const QString& vaccine, const QDate& due, ListKind kind);

/// Ascending text order, letter case aside (only digits and Chinese occur in practice).
void sortAsText(QStringList& lines);

/// The sorted lines for the period. Throws store::Error when the store refuses the query.
QStringList dueLines(store::Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to,
                     ListKind kind);

/// A list with its totals: a child with several doses is one person and several doses.
struct DueListing
{
    QStringList lines;
    int children = 0;
    QList<store::DueDose> found; ///< the doses of the lines, by 金卡号 and then due date
    QStringList vaccines;        ///< the names the doses' vaccine numbers stand for
    int doses() const { return int(lines.size()); }
};

/// The header of a list as a table: one row a dose, so that it can be sorted and filtered.
QStringList listColumns();
/// The rows of a list as a table: 金卡号 (a number), 姓名, 父名, 母名, 住址, 电话, the vaccine
/// and the due date (a date).
QList<QVariantList> listRows(const DueListing& listing);

/// As dueLines; a missed list ends the day before today, since a dose due today is not missed yet.
/// A missed dose the guardian refused (its key in `refused`, clinic::doseKey) ends " 拒种" instead.
DueListing dueListing(store::Database& cards, const QStringList& vaccines, const QDate& from, const QDate& to,
                      ListKind kind, const QDate& today, const QSet<QString>& refused = {});

/// "总计：N人，M剂次。" under a list.
QString listTotal(const DueListing& listing);

} // namespace stats
