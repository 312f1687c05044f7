/*
 * Keeps the log of the clinic's fridges and their temperatures and turns its gaps into reminders.
 * Two tables that are only appended to hold it: a fridge's last row is its current state, while
 * the readings table mixes readings with decisions that point back at a reading by rowid. Code
 * that looks at readings therefore goes through allReadings, which separates the two. Writing
 * needs the session's right to record stock, and a decision for damage also books stock moves.
 * loginWarnings gathers the stock's warnings, the undecided readings and the missing half-days.
 */
#include "ColdChain.h"

#include "clinic/Stock.h"
#include "store/Error.h"
#include "store/Vocabulary.h"

#include <QHash>
#include <QSet>

namespace clinic::coldchain {

namespace {

namespace fc = store::fridgeColumn;
namespace rc = store::readingColumn;

// An invalid time becomes a null text, which timeFrom reads back as an invalid time. Both use the
// same stored format and have to change together.
QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(store::kStoredTimeFormat) : QString();
}

QDateTime timeFrom(const QVariant& v)
{
    return QDateTime::fromString(v.toString(), store::kStoredTimeFormat);
}

// Called first in saveFridge, recordReading and decide, so a session without the right is refused
// before anything is read or written.
void refuseWithout(const Session& session)
{
    if (!session.may(Action::RecordStock))
        throw store::Error(store::Error::Generic, session.refusal(Action::RecordStock));
}

// The login stands in for an account without a name; either is cut to 20 characters.
QString who(const Session& session)
{
    return (session.name.isEmpty() ? session.login : session.name).left(20);
}

// Both kinds of row from one pass: the readings in stored order, and the rowids of the readings
// that some decision row names.
struct ReadingRows
{
    QList<Reading> readings;
    QSet<qint64> decided;
};

ReadingRows allReadings(store::Database& records)
{
    const store::Rows rows = records.select(store::table::kFridgeReadings);
    ReadingRows out;
    for (int i = 0; i < rows.rows.size(); ++i) {
        // A null or zero here marks an ordinary reading; a positive number is the rowid of the
        // reading this row decides on. Without the continue, the temperature copied into a
        // decision would count as a second reading.
        if (const qint64 decides = rows.value(i, rc::kDecides).toLongLong(); decides > 0) {
            out.decided.insert(decides);
            continue;
        }
        Reading r;
        r.rowid = rows.rows.at(i).rowid;
        r.fridge = rows.value(i, rc::kFridge).toInt();
        r.time = timeFrom(rows.value(i, rc::kTime));
        r.celsius = rows.value(i, rc::kTemperature).toString().toDouble();
        r.action = rows.value(i, rc::kAction).toString();
        r.by = rows.value(i, rc::kBy).toString();
        r.at = timeFrom(rows.value(i, rc::kAt));
        out.readings.append(r);
    }
    return out;
}

} // namespace

QList<Fridge> fridges(store::Database& records)
{
    const store::Rows rows = records.select(store::table::kFridges);
    QList<int> order;
    QHash<int, Fridge> last;
    for (int i = 0; i < rows.rows.size(); ++i) {
        Fridge f;
        f.id = rows.value(i, fc::kFridge).toInt();
        f.name = rows.value(i, fc::kName).toString();
        f.place = rows.value(i, fc::kPlace).toString();
        f.retired = rows.value(i, fc::kRetired).toBool();
        f.added = timeFrom(rows.value(i, fc::kAt)).date();
        // Only the first version tells when the fridge was added. One added on 1 March and renamed
        // on 5 May keeps 1 March; otherwise missingReadings would stop counting the days between.
        if (!last.contains(f.id))
            order.append(f.id);
        else
            f.added = last.value(f.id).added;
        last.insert(f.id, f);
    }
    QList<Fridge> out;
    for (int id : std::as_const(order)) {
        if (!last.value(id).retired)
            out.append(last.value(id));
    }
    return out;
}

int saveFridge(store::Database& records, Fridge f, const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    f.name = f.name.trimmed();
    if (f.name.isEmpty() || f.name.size() > 20)
        throw store::Error(store::Error::Generic, QStringLiteral("请填写冰箱的名称（最长 20 个字符）。"));
    if (f.place.size() > 40)
        throw store::Error(store::Error::Generic, QStringLiteral("冰箱的位置最长 40 个字符。"));
    store::Database::Transaction tx(records);
    // fridges() leaves retired ones out, so their names are free again. The fridge's own id is
    // passed over, or it could not be stored anew under an unchanged name.
    for (const Fridge& o : fridges(records)) {
        if (o.id != f.id && o.name == f.name)
            throw store::Error(store::Error::Generic, QStringLiteral("已有名为“%1”的冰箱。").arg(f.name));
    }
    if (f.id == 0) {
        int top = 0;
        // Counts over all stored rows, retired fridges included, so that old readings do not pass
        // to a new fridge: ids 1, 2, 2, 3 give 4, and an empty table gives 1.
        for (const store::Row& r : records.selectColumns(store::table::kFridges, {fc::kFridge}).rows)
            top = std::max(top, r.value(0).toInt());
        f.id = top + 1;
    }
    records.append(store::table::kFridges, {{fc::kFridge, f.id},
                                            {fc::kName, f.name},
                                            {fc::kPlace, f.place.isEmpty() ? QVariant() : QVariant(f.place)},
                                            {fc::kRetired, f.retired},
                                            {fc::kBy, who(session)},
                                            {fc::kAt, timeText(now)}});
    tx.commit();
    return f.id;
}

bool outOfRange(double celsius)
{
    // Both limits belong to the range: 2.0 and 8.0 are inside, 1.9 and 8.1 outside.
    return celsius < 2.0 || celsius > 8.0;
}

std::optional<double> parseCelsius(const QString& text)
{
    // Full-width digits come from a Chinese input method.
    QString t = text.trimmed().normalized(QString::NormalizationForm_KC);
    t.replace(QStringLiteral("℃"), QString()).replace(QStringLiteral("°C"), QString());
    bool ok = false;
    // Taking the unit out of "4.5 °C" leaves a space behind, hence the second trim. An empty text
    // fails the conversion and gives nothing rather than 0.
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || v < -40 || v > 60)
        return std::nullopt;
    return v;
}

QString readingProblem(const Reading& r, const QDateTime& now)
{
    if (r.fridge <= 0)
        return QStringLiteral("请选择冰箱。");
    if (!r.time.isValid() || r.time > now)
        return QStringLiteral("读数时间不对：不能晚于现在。");
    if (r.celsius < -40 || r.celsius > 60)
        return QStringLiteral("温度应在 -40 到 60 ℃ 之间。");
    // An action of blanks counts as none, as it does in recordReading, which stores it as null.
    if (outOfRange(r.celsius) && r.action.trimmed().isEmpty())
        return QStringLiteral("温度 %1 ℃ 超出 2–8 ℃，请写明采取了什么措施。").arg(r.celsius, 0, 'f', 1);
    if (r.action.size() > 100)
        return QStringLiteral("处理措施最长 100 个字符。");
    return {};
}

qint64 recordReading(store::Database& records, Reading r, const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    if (const QString problem = readingProblem(r, now); !problem.isEmpty())
        throw store::Error(store::Error::Generic, problem);
    // The temperature is stored as text with one decimal, 4.26 as "4.3". Who and when come from
    // the session and now, whatever the caller left in r.by and r.at.
    return records.append(
        store::table::kFridgeReadings,
        {{rc::kFridge, r.fridge},
         {rc::kTime, timeText(r.time)},
         {rc::kTemperature, QString::number(r.celsius, 'f', 1)},
         {rc::kAction, r.action.trimmed().isEmpty() ? QVariant() : QVariant(r.action.trimmed())},
         {rc::kBy, who(session)},
         {rc::kAt, timeText(now)}});
}

QList<Reading> readings(store::Database& records, const QDate& from, const QDate& to)
{
    QList<Reading> out;
    for (const Reading& r : allReadings(records).readings) {
        if (r.time.date() >= from && r.time.date() <= to)
            out.append(r);
    }
    return out;
}

// Searches the whole log without a limit in time, so an old reading stays listed until a decision
// names its rowid.
QList<Reading> undecided(store::Database& records)
{
    const ReadingRows all = allReadings(records);
    QList<Reading> out;
    for (const Reading& r : all.readings) {
        if (outOfRange(r.celsius) && !all.decided.contains(r.rowid))
            out.append(r);
    }
    return out;
}

// The reading must carry the rowid it was stored under, as readings() and undecided() give it: a
// decision written with rowid 0 would be read back by allReadings as one more reading.
void decide(store::Database& records, const Reading& reading, const QString& decision, const QString& reason,
            const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    if (decision != kKeep && decision != kDamaged)
        throw store::Error(store::Error::Generic, QStringLiteral("处置应为“保留”或“报损”。"));
    store::Database::Transaction tx(records);
    // Looked up afresh, since the caller's list may be older than a decision made elsewhere; a
    // second one would book the damage again.
    if (allReadings(records).decided.contains(reading.rowid))
        throw store::Error(store::Error::Generic, QStringLiteral("这次超温已经处置过。"));
    records.append(store::table::kFridgeReadings,
                   {{rc::kFridge, reading.fridge},
                    {rc::kTime, timeText(reading.time)},
                    {rc::kTemperature, QString::number(reading.celsius, 'f', 1)},
                    {rc::kDecides, reading.rowid},
                    {rc::kDecision, decision},
                    {rc::kBy, who(session)},
                    {rc::kAt, timeText(now)}});
    if (decision == kDamaged) {
        for (const stock::LedgerLine& l : stock::stockOn(records, now.date())) {
            // Lots in other fridges and lots with nothing left are passed over; each of the others
            // is moved with its full closing quantity.
            if (l.fridge != reading.fridge || l.closing <= 0)
                continue;
            stock::Move m;
            m.date = now.date();
            m.product = l.product;
            m.lot = l.lot;
            m.kind = stock::kColdChainDamage;
            m.quantity = int(l.closing);
            // Without a typed reason the move names the reading itself, such as "2024-05-03 08:10
            // 冰箱温度 9.5 ℃". Either text is cut to 100 characters.
            m.reason = (reason.trimmed().isEmpty()
                            ? QStringLiteral("%1 冰箱温度 %2 ℃")
                                  .arg(reading.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                                  .arg(reading.celsius, 0, 'f', 1)
                            : reason.trimmed())
                           .left(100);
            stock::recordMove(records, m, session, now);
        }
    }
    tx.commit();
}

QStringList missingReadings(store::Database& records, const QDate& from, const QDate& to)
{
    const QList<Fridge> all = fridges(records);
    if (all.isEmpty() || to < from)
        return {};
    QHash<QPair<int, QDate>, int> halves; // bit 1 morning, bit 2 afternoon
    // Readings at 08:30 and 11:00 both set bit 1, so that day still lacks its afternoon; 12:00
    // already counts as afternoon.
    for (const Reading& r : readings(records, from, to))
        halves[{r.fridge, r.time.date()}] |= r.time.time().hour() < 12 ? 1 : 2;
    QStringList out;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        for (const Fridge& f : all) {
            // The day of adding itself is counted. A fridge whose first stored time is unreadable
            // is expected to have readings on all days of the period.
            if (f.added.isValid() && d < f.added)
                continue;
            const int have = halves.value({f.id, d});
            if (have == 3)
                continue;
            const QString missing = have == 0   ? QStringLiteral("上午和下午")
                                    : have == 1 ? QStringLiteral("下午")
                                                : QStringLiteral("上午");
            out << QStringLiteral("%1 冰箱“%2”缺少%3的温度记录。")
                       .arg(d.toString(Qt::ISODate), f.name, missing);
        }
    }
    return out;
}

QStringList loginWarnings(const store::AppFolder& folder, const QDate& today)
{
    try {
        if (!folder.onServer() && !folder.exists(store::DbFile::Records))
            return {};
        store::Database records(folder, store::DbFile::Records);
        if (!records.hasTable(store::table::kReceipts) || !records.hasTable(store::table::kFridgeReadings))
            return {};
        QStringList out = stock::warnings(records, today);
        QHash<int, QString> names;
        for (const Fridge& f : fridges(records))
            names.insert(f.id, f.name);
        for (const Reading& r : undecided(records))
            out << QStringLiteral("%1 冰箱“%2”温度 %3 ℃，其中的疫苗尚待处置（保留或报损）。")
                       .arg(r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), names.value(r.fridge))
                       .arg(r.celsius, 0, 'f', 1);
        // Today is left out because its half-days may still lie ahead: on 10 March the period runs
        // from 3 to 9 March.
        out << missingReadings(records, today.addDays(-7), today.addDays(-1));
        return out;
    } catch (const store::Error&) {
        return {}; // the warnings are a courtesy: a file that cannot be read keeps no one out
    }
}

} // namespace clinic::coldchain
