#pragma once
// Suspected adverse reactions after immunization (疑似预防接种异常反应): a report names a card and
// one or more of its register doses (product, lot, trace code), the onset, the symptoms, whether it
// is serious, the treatment, the outcome and the reporter. A report is due at the authorities 48
// hours after it was found, 2 hours for a serious case, a death or a possible cluster (reports on
// the same lot within a week). Rows are appended only: 上报 and a change are new rows that replace.

#include "clinic/DoseRegister.h"
#include "store/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace clinic {

/// 发热, 局部红肿, …: the symptoms offered as a list; others are written in the description.
const QStringList& reactionSymptoms();
/// 痊愈, 好转, 未愈, 后遗症, 死亡, 不详.
const QStringList& reactionOutcomes();
/// The outcome that makes a report due in 2 hours whatever else it says.
inline const QString kDeath = QStringLiteral("死亡");
/// Reports on one lot within this many days are shown together as a possible cluster.
inline constexpr int kClusterDays = 7;

struct ReactionDose
{
    QString dose;
    QString product;
    QString lot;
    QString code;
    QDate given;
};

/// The doses a report may name: the card's standing register rows given at this clinic.
QList<ReactionDose> reactionDoses(const QList<DoseRecord>& standing);

struct Reaction
{
    qint64 rowid = 0;
    int report = 0; ///< 报告号; 0 for a report not stored yet
    qlonglong goldCard = 0;
    QString child;
    QDate birthDate;
    QList<ReactionDose> doses;
    QDateTime onset;
    QDateTime found; ///< when the clinic learnt of it: the deadline counts from here
    QStringList symptoms;
    QString description;
    bool serious = false;
    QString treatment;
    QString outcome;
    QString reporter;
    QDateTime sentAt; ///< when it was reported to the authorities; invalid while not yet
    qint64 replaces = 0;
    QString by;
    QDateTime at;

    QStringList lots() const;
};

/// Why the report cannot be kept, in Chinese; empty when it can.
QString reactionProblem(const Reaction& reaction, const QDateTime& now);

/// Stores a new report (a new 报告号) or a change of one (replacing its standing row). Returns the
/// 报告号. Throws store::Error, with reactionProblem's text for a report that is not right.
int saveReaction(store::Database& records, Reaction reaction, const QString& who, const QDateTime& now);
/// Records that the report was sent to the authorities now: a new row replacing it.
void markSent(store::Database& records, const Reaction& reaction, const QString& who, const QDateTime& now);

/// The reports as they stand (the last row of each 报告号), in the order they were first made.
QList<Reaction> standingReactions(store::Database& records);
/// Those found in a period, both days included.
QList<Reaction> reactionsFound(const QList<Reaction>& standing, const QDate& from, const QDate& to);

/// The reports that share a lot with another report whose onset lies within kClusterDays days;
/// each group is a list of places in `reports`, in their order, groups by their first report.
QList<QList<int>> possibleClusters(const QList<Reaction>& reports);

/// For each report, whether it belongs to a possible cluster.
QList<bool> inClusters(const QList<Reaction>& reports);

/// When the report must be at the authorities: found + 2 h for a serious case, a death or a
/// member of a possible cluster, else found + 48 h.
QDateTime reportDeadline(const Reaction& reaction, bool inCluster);
/// 已上报 (on time or late), 逾期未报, or the time left: what the list says of a report's deadline.
QString deadlineText(const Reaction& reaction, bool inCluster, const QDateTime& now);
bool overdue(const Reaction& reaction, bool inCluster, const QDateTime& now);

/// The name the clinic signs its papers with: the first line of its print header, else "预防接种门诊".
/// Throws store::Error.
QString clinicSignature(const store::AppFolder& folder);

} // namespace clinic
