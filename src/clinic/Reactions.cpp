/*
 * Keeps reaction reports as a log of appended rows and works out groups and deadlines from it.
 * saveReaction() fills in the time found, checks the report with reactionProblem(), then numbers
 * it or links it to its standing row and appends it; markSent() takes the same path.
 * standingReactions() reads the log back and keeps the last row of each report. The cluster
 * functions work on such a list by position, and the deadline functions take cluster membership as
 * a flag.
 */
#include "Reactions.h"

#include "store/Error.h"
#include "store/RecordsVocabulary.h"
#include "store/Vocabulary.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace clinic {

namespace {

namespace rc = store::reactionColumn;
// Separates the entries of the dose columns, one line per dose; a line break inside an entry would
// shift the entries after it.
const QChar kLine = QLatin1Char('\n');
const QString kJoin = QStringLiteral("、");

QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(store::kStoredTimeFormat) : QString();
}

QDateTime storedTime(const QVariant& value)
{
    return QDateTime::fromString(value.toString(), store::kStoredTimeFormat);
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Returns the message for the first problem or an empty string. Line breaks are allowed but tabs
// and other control characters are not. The width counts UTF-16 units, so a character outside the
// basic plane counts as two.
QString fieldProblem(const QString& what, const QString& text, int width)
{
    bool bad = !text.isValidUtf16();
    for (const QChar c : text)
        bad = bad || (c.category() == QChar::Other_Control && c != kLine) || c == QChar(0xfeff) ||
              c.isNonCharacter();
    if (bad)
        return QStringLiteral("%1含有不能保存的字符。").arg(what);
    if (text.size() > width)
        return QStringLiteral("%1太长了，最多%2个字。").arg(what).arg(width);
    return {};
}

// Line k of the five dose columns belongs to dose k, so empty entries are joined too: lots “A1”
// and “” give “A1” and a line break. The rowid is left out because a save adds a new row.
store::Values reactionValues(const Reaction& r)
{
    QStringList doses, products, lots, codes, dates;
    for (const ReactionDose& d : r.doses) {
        doses << d.dose;
        products << d.product;
        lots << d.lot;
        codes << d.code;
        dates << d.given.toString(Qt::ISODate);
    }
    return {{rc::kReport, r.report},
            {rc::kGoldCard, r.goldCard},
            {rc::kChild, textOrNull(r.child)},
            {rc::kBirthDate, r.birthDate.isValid() ? QVariant(r.birthDate) : QVariant()},
            {rc::kDoses, doses.join(kLine)},
            {rc::kProducts, products.join(kLine)},
            {rc::kLots, lots.join(kLine)},
            {rc::kCodes, codes.join(kLine)},
            {rc::kGivenDates, dates.join(kLine)},
            {rc::kOnset, timeText(r.onset)},
            {rc::kFound, timeText(r.found)},
            {rc::kSymptoms, textOrNull(r.symptoms.join(kJoin))},
            {rc::kDescription, textOrNull(r.description.trimmed())},
            {rc::kSerious, r.serious},
            {rc::kTreatment, textOrNull(r.treatment.trimmed())},
            {rc::kOutcome, r.outcome},
            {rc::kReporter, r.reporter.trimmed()},
            {rc::kSentAt, textOrNull(timeText(r.sentAt))},
            {rc::kReplaces, r.replaces == 0 ? QVariant() : QVariant(r.replaces)},
            {rc::kBy, r.by.left(20)},
            {rc::kAt, timeText(r.at)}};
}

Reaction reactionFrom(const store::Rows& rows, int i)
{
    const auto v = [&](const QString& c) { return rows.value(i, c); };
    Reaction r;
    r.rowid = rows.rows.at(i).rowid;
    r.report = v(rc::kReport).toInt();
    r.goldCard = v(rc::kGoldCard).toLongLong();
    r.child = v(rc::kChild).toString();
    r.birthDate = v(rc::kBirthDate).toDate();
    // Empty parts are kept here, since a dose without a lot must still hold its line for the doses
    // after it.
    const QStringList doses = v(rc::kDoses).toString().split(kLine);
    const QStringList products = v(rc::kProducts).toString().split(kLine);
    const QStringList lots = v(rc::kLots).toString().split(kLine);
    const QStringList codes = v(rc::kCodes).toString().split(kLine);
    const QStringList dates = v(rc::kGivenDates).toString().split(kLine);
    for (int k = 0; k < doses.size(); ++k) {
        // An empty column splits into one empty string, which is skipped; value() below gives an
        // empty text where a parallel column has fewer lines.
        if (doses.at(k).isEmpty())
            continue;
        r.doses << ReactionDose{doses.at(k), products.value(k), lots.value(k), codes.value(k),
                                QDate::fromString(dates.value(k), Qt::ISODate)};
    }
    r.onset = storedTime(v(rc::kOnset));
    r.found = storedTime(v(rc::kFound));
    r.symptoms = v(rc::kSymptoms).toString().split(kJoin, Qt::SkipEmptyParts);
    r.description = v(rc::kDescription).toString();
    r.serious = v(rc::kSerious).toBool();
    r.treatment = v(rc::kTreatment).toString();
    r.outcome = v(rc::kOutcome).toString();
    r.reporter = v(rc::kReporter).toString();
    r.sentAt = storedTime(v(rc::kSentAt));
    r.replaces = v(rc::kReplaces).toLongLong();
    r.by = v(rc::kBy).toString();
    r.at = storedTime(v(rc::kAt));
    return r;
}

} // namespace

const QStringList& reactionSymptoms()
{
    static const QStringList s{
        QStringLiteral("发热"),     QStringLiteral("局部红肿"), QStringLiteral("局部硬结"),
        QStringLiteral("皮疹"),     QStringLiteral("荨麻疹"),   QStringLiteral("过敏性休克"),
        QStringLiteral("喉头水肿"), QStringLiteral("惊厥"),     QStringLiteral("晕厥"),
        QStringLiteral("呕吐"),     QStringLiteral("腹泻"),     QStringLiteral("哭闹不止")};
    return s;
}

const QStringList& reactionOutcomes()
{
    static const QStringList o{QStringLiteral("痊愈"),
                               QStringLiteral("好转"),
                               QStringLiteral("未愈"),
                               QStringLiteral("后遗症"),
                               kDeath,
                               QStringLiteral("不详")};
    return o;
}

QList<ReactionDose> reactionDoses(const QList<DoseRecord>& standing)
{
    QList<ReactionDose> out;
    for (const DoseRecord& d : standing) {
        if (d.source == kElsewhere)
            continue;
        out << ReactionDose{d.dose, d.productName, d.lot, d.code, d.givenDate};
    }
    return out;
}

// Lots are listed once and empty ones dropped, so two reports without a lot number never count as
// sharing one.
QStringList Reaction::lots() const
{
    QStringList out;
    for (const ReactionDose& d : doses) {
        if (!d.lot.isEmpty() && !out.contains(d.lot))
            out << d.lot;
    }
    return out;
}

QString reactionProblem(const Reaction& r, const QDateTime& now)
{
    if (r.goldCard <= 0)
        return QStringLiteral("请先选择儿童（金卡号）。");
    if (r.doses.isEmpty())
        return QStringLiteral("请选择与反应有关的接种剂次。");
    if (!r.onset.isValid())
        return QStringLiteral("请填写反应发生的时间。");
    if (r.onset > now)
        return QStringLiteral("反应发生的时间晚于现在。");
    // The dose has only a date, so days are compared: an onset on the day of the dose passes, and
    // a dose without a valid date is not checked.
    for (const ReactionDose& d : r.doses) {
        if (d.given.isValid() && r.onset.date() < d.given)
            return QStringLiteral("反应发生的时间早于%1的接种日期。").arg(d.dose);
    }
    if (r.symptoms.isEmpty() && r.description.trimmed().isEmpty())
        return QStringLiteral("请选择症状或写明症状描述。");
    for (const QString& s : r.symptoms) {
        if (!reactionSymptoms().contains(s))
            return QStringLiteral("症状“%1”不在症状表中，请写在症状描述里。").arg(s);
    }
    if (const QString p = fieldProblem(QStringLiteral("症状描述"), r.description.trimmed(), 1000);
        !p.isEmpty())
        return p;
    if (const QString p = fieldProblem(QStringLiteral("处理情况"), r.treatment.trimmed(), 500); !p.isEmpty())
        return p;
    if (!reactionOutcomes().contains(r.outcome))
        return QStringLiteral("转归应为%1之一。").arg(reactionOutcomes().join(kJoin));
    if (r.reporter.trimmed().isEmpty())
        return QStringLiteral("请填写报告人。");
    if (const QString p = fieldProblem(QStringLiteral("报告人"), r.reporter.trimmed(), 20); !p.isEmpty())
        return p;
    return {};
}

// Depends on select() returning rows in the order they were appended, because a later row
// overwrites an earlier one of the same report. Rows for reports 1, 2, 1 give report 1 from the
// third row, then report 2.
QList<Reaction> standingReactions(store::Database& records)
{
    QList<Reaction> out;
    if (!records.hasTable(store::table::kReactions))
        return out;
    const store::Rows rows = records.select(store::table::kReactions);
    QList<int> order;
    QHash<int, Reaction> last;
    for (int i = 0; i < rows.rows.size(); ++i) {
        const Reaction r = reactionFrom(rows, i);
        if (!last.contains(r.report))
            order << r.report;
        last.insert(r.report, r);
    }
    for (int id : std::as_const(order))
        out << last.value(id);
    return out;
}

// sentAt is stored as the caller passes it, so a change to a report already sent has to carry that
// time along. by, at and replaces are set here whatever the caller put in them.
int saveReaction(store::Database& records, Reaction r, const QString& who, const QDateTime& now)
{
    if (!r.found.isValid())
        r.found = now;
    if (const QString problem = reactionProblem(r, now); !problem.isEmpty())
        throw store::Error(store::Error::CheckFailed, problem);
    // The standing rows are read inside the transaction that appends, so the number or the
    // replaced row is chosen and stored as one step; leaving by an exception skips the commit.
    store::Database::Transaction tx(records);
    const QList<Reaction> standing = standingReactions(records);
    if (r.report == 0) {
        // Highest number in use plus one: reports 1 and 3 give 4, and an empty table gives 1.
        int top = 0;
        for (const Reaction& s : standing)
            top = std::max(top, s.report);
        r.report = top + 1;
        r.replaces = 0;
    } else {
        const auto it = std::find_if(standing.cbegin(), standing.cend(),
                                     [&r](const Reaction& s) { return s.report == r.report; });
        if (it == standing.cend())
            throw store::Error(store::Error::CheckFailed, QStringLiteral("没有第%1号报告。").arg(r.report));
        r.replaces = it->rowid;
    }
    r.by = who;
    r.at = now;
    records.append(store::table::kReactions, reactionValues(r));
    tx.commit();
    return r.report;
}

// Sending is saved like any change, so the report is checked again and has to pass before the sent
// time is stored.
void markSent(store::Database& records, const Reaction& reaction, const QString& who, const QDateTime& now)
{
    if (reaction.sentAt.isValid())
        throw store::Error(store::Error::CheckFailed,
                           QStringLiteral("第%1号报告已于%2上报。")
                               .arg(reaction.report)
                               .arg(reaction.sentAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    Reaction sent = reaction;
    sent.sentAt = now;
    saveReaction(records, sent, who, now);
}

QList<Reaction> reactionsFound(const QList<Reaction>& standing, const QDate& from, const QDate& to)
{
    QList<Reaction> out;
    for (const Reaction& r : standing) {
        if (r.found.date() >= from && r.found.date() <= to)
            out << r;
    }
    return out;
}

QList<QList<int>> possibleClusters(const QList<Reaction>& reports)
{
    // Reports are linked when they share a lot and their onsets lie within the window; a group is
    // every report reached through such links.
    const int n = int(reports.size());
    QList<int> group(n, -1);
    QList<QList<int>> groups;
    for (int i = 0; i < n; ++i) {
        if (group.at(i) >= 0)
            continue;
        QList<int> members{i};
        group[i] = int(groups.size());
        // members grows while this loop walks it, so each report found is in turn compared with
        // those still ungrouped. With one shared lot and onsets on the 1st, 6th and 11th, all
        // three form one group although the first and last are ten days apart.
        for (int k = 0; k < members.size(); ++k) {
            const Reaction& a = reports.at(members.at(k));
            for (int j = 0; j < n; ++j) {
                if (group.at(j) >= 0)
                    continue;
                const Reaction& b = reports.at(j);
                bool shared = false;
                for (const QString& lot : a.lots())
                    shared = shared || b.lots().contains(lot);
                if (shared && std::abs(a.onset.secsTo(b.onset)) <= qint64(kClusterDays) * 24 * 3600) {
                    group[j] = group.at(i);
                    members << j;
                }
            }
        }
        // Reports are found in link order, so sorting is needed to return the places in the order
        // of the input list.
        std::sort(members.begin(), members.end());
        groups << members;
    }
    QList<QList<int>> clusters;
    for (const QList<int>& g : std::as_const(groups)) {
        if (g.size() >= 2)
            clusters << g;
    }
    return clusters;
}

QList<bool> inClusters(const QList<Reaction>& reports)
{
    QList<bool> out(reports.size(), false);
    for (const QList<int>& cluster : possibleClusters(reports)) {
        for (int i : cluster)
            out[i] = true;
    }
    return out;
}

// Found on the 1st at 09:00, an urgent report is due at 11:00 that day and another at 09:00 on the
// 3rd.
QDateTime reportDeadline(const Reaction& r, bool inCluster)
{
    const bool urgent = r.serious || r.outcome == kDeath || inCluster;
    return r.found.addSecs(urgent ? 2 * 3600 : 48 * 3600);
}

// The deadline itself is still on time, and a report that was sent is not overdue even when it
// went late; deadlineText() shows that case.
bool overdue(const Reaction& r, bool inCluster, const QDateTime& now)
{
    return !r.sentAt.isValid() && now > reportDeadline(r, inCluster);
}

QString deadlineText(const Reaction& r, bool inCluster, const QDateTime& now)
{
    const QDateTime deadline = reportDeadline(r, inCluster);
    if (r.sentAt.isValid())
        return r.sentAt > deadline ? QStringLiteral("已上报（逾期）") : QStringLiteral("已上报");
    if (now > deadline)
        return QStringLiteral("逾期未报");
    // Seconds are dropped: 7530 seconds left are 125 minutes, shown as 2 hours 5 minutes.
    const qint64 left = now.secsTo(deadline) / 60;
    return QStringLiteral("未报，剩%1小时%2分").arg(left / 60).arg(left % 60);
}

QString clinicSignature(const store::AppFolder& folder)
{
    store::Database start(folder, store::DbFile::Start);
    const QString head = start.first(store::table::kScheduleText).value(0).toString();
    // A run of CR and LF acts as one separator; blank leading lines are passed over, and a header
    // with no text falls through to the fixed name.
    for (const QString& line : head.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return QStringLiteral("预防接种门诊");
}

} // namespace clinic
