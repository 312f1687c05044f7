/*
 * Generates clinics of made-up cards and keeps them on disk for reuse. cachedClinic returns a
 * folder whose marker holds the current generator version; otherwise it writes the shipped files,
 * appends the units to two databases, fills the card file through addCards and writes the marker.
 * addCards draws the cards from one seeded random stream, takes their due dates from the due-date
 * engine and collects audit rows on the way, which addTrail sorts and inserts in the same
 * transaction. The order of the draws is part of the result: one more draw shifts the values that
 * follow it.
 */
#include "Clinic.h"

#include "Shipped.h"
#include "clinic/DueDates.h"

#include "store/AppFolder.h"
#include "store/Audit.h"
#include "store/Database.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace bench {

namespace {

// Bumped whenever the generated cards change, so a cached clinic of an older kind is made anew.
constexpr int kGeneratorVersion = 4;
constexpr int kYearsOfBirths = 7;

// The length and order of these lists decide which cards a seed gives, so a change to them calls
// for a new kGeneratorVersion.
const QStringList kSurnames{u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"赵"_s, u"黄"_s,
                            u"周"_s, u"吴"_s, u"徐"_s, u"孙"_s, u"胡"_s, u"朱"_s, u"高"_s, u"林"_s};
const QStringList kGiven{u"伟"_s, u"芳"_s, u"强"_s, u"敏"_s, u"静"_s, u"磊"_s, u"洋"_s, u"艳"_s,
                         u"勇"_s, u"军"_s, u"杰"_s, u"娟"_s, u"涛"_s, u"明"_s, u"超"_s, u"霞"_s};
// unitNames joins each of the 10 stems with each of the 5 kinds, which gives 50 different names
// before a number is needed.
const QStringList kPlaceStems{u"城关"_s, u"东关"_s, u"西河"_s, u"南山"_s, u"北坡"_s,
                              u"新华"_s, u"柳树"_s, u"红旗"_s, u"石桥"_s, u"杨庄"_s};
const QStringList kPlaceKinds{u"村"_s, u"街"_s, u"屯"_s, u"镇"_s, u"社区"_s};
// A few children come from outside the clinic's units and count in no report row.
const QString kElsewhere = u"外地"_s;

// Turns the shipped schedule into the engine's row type. bornFrom is ISO text there; a text that
// is no date becomes an invalid QDate.
QList<schedule::ScheduleRow> defaultRows()
{
    QList<schedule::ScheduleRow> rows;
    for (const data::ScheduleRow& r : data::defaultSchedule())
        rows.append({r.name, r.reference, r.interval, r.dayRule, r.forSex,
                     QDate::fromString(r.bornFrom, Qt::ISODate)});
    return rows;
}

// The two databases are committed one after the other, so a failure in the second leaves the first
// written. cachedClinic copes with that: the folder has no marker yet and is made anew.
void appendUnits(const QString& dir, const QStringList& units)
{
    const store::AppFolder folder(dir);
    {
        store::Database start(folder, store::DbFile::Start);
        store::Database::Transaction tx(start);
        for (const QString& u : units)
            start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), u}});
        tx.commit();
    }
    store::Database reports(folder, store::DbFile::Baobiao);
    store::Database::Transaction tx(reports);
    for (const QString& u : units)
        reports.append(QStringLiteral("baobiao2danwei"), {{QStringLiteral("DanWei"), u}});
    tx.commit();
}

// An audit row held back until the cards are in: rows arise card by card, but the log is written
// in time order.
struct TrailRow
{
    qint64 at; // seconds since the epoch
    qlonglong card;
    int column; // the given date's column; -1 for the card made
    // Index into kWho in addTrail, 0 to 2.
    int who;
};

/// Appends the trail's rows to the card file's log, oldest first, inside the caller's transaction.
void addTrail(store::Database& db, std::vector<TrailRow>& trail, const QList<store::Column>& columns)
{
    static const QStringList kWho{u"wangli"_s, u"lisi"_s, u"zhaomin"_s};
    std::sort(trail.begin(), trail.end(), [](const TrailRow& a, const TrailRow& b) { return a.at < b.at; });
    store::ensureAuditTable(db);
    // The statement below has seven fixed marks, so auditTable() must have seven columns in the
    // order of the bindings: time, user, table, card number, field, an empty value and the new
    // value.
    QStringList names;
    for (const store::Column& c : store::auditTable().columns)
        names.append(store::quoteIdent(c.name));
    QSqlQuery insert(store::Statements::connection(db));
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)")
                            .arg(store::quoteIdent(store::kAuditTable), names.join(QStringLiteral(", ")))))
        throw store::Statements::errorFrom(db, insert.lastError(), store::kAuditTable);
    for (const TrailRow& r : trail) {
        // The seconds were made from local time in addCards and become local time again here, so
        // the date logged for a dose is the date on its card.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(r.at);
        insert.bindValue(0, at.toString(store::kStoredTimeFormat));
        insert.bindValue(1, kWho.at(r.who));
        insert.bindValue(2, store::kCardTable);
        insert.bindValue(3, QString::number(r.card));
        // A card made is logged as （新建） with a value such as 金卡号=1001; a dose is logged under its
        // column's name with the day it was given.
        insert.bindValue(4, r.column < 0 ? u"（新建）"_s : columns.at(r.column).name);
        insert.bindValue(5, QString());
        insert.bindValue(6, r.column < 0 ? QStringLiteral("金卡号=%1").arg(r.card)
                                         : at.date().toString(Qt::ISODate));
        if (!insert.exec())
            throw store::Statements::errorFrom(db, insert.lastError(), store::kAuditTable);
    }
    insert.finish();
}

} // namespace

QStringList unitNames(int units)
{
    QStringList names;
    for (int i = 0; i < units; ++i) {
        // The stem changes fastest: 0 gives 城关村, 9 gives 杨庄村, 10 gives 城关街. From 50 on the names
        // come round again with a number, so 50 gives 城关村2.
        const QString name = kPlaceStems.at(i % kPlaceStems.size()) +
                             kPlaceKinds.at((i / kPlaceStems.size()) % kPlaceKinds.size());
        const int round = i / int(kPlaceStems.size() * kPlaceKinds.size());
        names.append(round == 0 ? name : name + QString::number(round + 1));
    }
    return names;
}

// A fixed day keeps the counts of a cached clinic the same whenever it is used. The cached cards
// are dated by it, so a change here needs a new kGeneratorVersion as well.
QDate benchToday()
{
    return QDate(2024, 6, 30);
}

// Fills the card table by column position, counted from 0: columns 0 to 8 describe the child, then
// vaccine k has its due date at 9 + 2k and its given date at 10 + 2k. Vaccine 3 thus uses columns
// 15 and 16. A change in the table's column order has to be followed here.
void addCards(const QString& path, const ClinicShape& shape)
{
    store::Database db(path);
    const QList<store::Column> columns = db.columns(store::kCardTable);
    QStringList names;
    QStringList marks;
    for (const store::Column& c : columns) {
        names.append(store::quoteIdent(c.name));
        marks.append(QStringLiteral("?"));
    }
    // A vaccine of the card file that the default schedule lacks keeps its dates empty.
    const QList<schedule::ScheduleRow> rows = defaultRows();
    const int vaccines = store::vaccineCount(int(columns.size()));
    // Leads from a vaccine's name to its due-date column; the engine's dates are matched to the
    // card file by this name alone.
    QHash<QString, int> dueAt;
    for (int k = 0; k < vaccines; ++k)
        dueAt.insert(columns.at(9 + 2 * k).name, 9 + 2 * k);

    const QStringList units = unitNames(shape.units);
    std::mt19937 random(shape.seed);
    // Gives 0 to n - 1, so n must be above 0. The standard fixes the numbers mt19937 yields but
    // not those of its distributions, so the plain remainder gives the same values with any
    // standard library.
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    const auto pick = [&](const QStringList& list) { return list.at(below(int(list.size()))); };
    // For today 2024-06-30 the first birth is 2017-07-01 and birthDays is 2557, so the largest
    // draw, 2556, lands on today itself.
    const QDate firstBirth = shape.today.addYears(-kYearsOfBirths).addDays(1);
    const int birthDays = int(firstBirth.daysTo(shape.today)) + 1;

    // Covers the dropped indexes as well as the rows: SQLite undoes both together, so a failure
    // does not leave the card file without its indexes.
    store::Database::Transaction transaction(db);
    // Cards go in faster without the date indexes, which are then made again as they were.
    QStringList indexes;
    {
        // Only indexes that are not unique are taken. Those behind a primary key or a UNIQUE
        // constraint count as unique, and SQLite refuses to drop them.
        QSqlQuery q = store::Statements::run(
            db,
            QStringLiteral("SELECT m.name, m.sql FROM sqlite_master AS m, pragma_index_list(?) AS l "
                           "WHERE m.type = 'index' AND m.name = l.name AND l.\"unique\" = 0"),
            {store::kCardTable});
        // The names are collected first, so that sqlite_master is not changed while it is being
        // read.
        QStringList indexNames;
        while (q.next()) {
            indexNames.append(q.value(0).toString());
            indexes.append(q.value(1).toString());
        }
        for (const QString& name : std::as_const(indexNames))
            store::Statements::run(db, QStringLiteral("DROP INDEX %1").arg(store::quoteIdent(name)));
    }
    QSqlQuery insert(store::Statements::connection(db));
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(store::quoteIdent(store::kCardTable), names.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")))))
        throw store::Statements::errorFrom(db, insert.lastError(), store::kCardTable);
    // The audit trail of the two months before today, as the desks would have written it: a row
    // for each card made then and one for each dose given then, in time order.
    const QDate trailFrom = shape.today.addMonths(-2).addDays(1);
    std::vector<TrailRow> trail;
    // A random stream of its own, so the cards are those of a clinic generated without a trail.
    std::mt19937 trailRandom(shape.seed + 1);
    // A random second of the working day, from 08:00:00 to 16:59:59.
    const auto during = [&](const QDate& day) {
        return QDateTime(day, QTime(8, 0)).addSecs(qint64(trailRandom() % (9 * 3600))).toSecsSinceEpoch();
    };
    QVariantList values(columns.size());
    for (int i = 0; i < shape.cards; ++i) {
        const qlonglong number = shape.firstNumber + i;
        const QString surname = pick(kSurnames);
        const QDate birth = firstBirth.addDays(below(birthDays));
        // The row is reused from card to card, so the dates of the card before must be cleared.
        values.fill(QVariant());
        values[0] = number;
        values[1] = 20000000 + number;
        values[2] = surname + pick(kGiven);
        values[3] = pick(kSurnames) + pick(kGiven);
        values[4] = surname + pick(kGiven) + pick(kGiven);
        // Draws 0, 1 and 2 of 100 give an address outside the units. Without units every card gets
        // it, and pick is not called on an empty list, where the remainder would divide by zero.
        values[5] = below(100) < 3 || units.isEmpty() ? kElsewhere : pick(units);
        values[6] = below(2) ? u"男"_s : u"女"_s;
        values[7] = birth.toString(Qt::ISODate);
        // Padded to eight digits: 4711 gives 13900004711, and the number has eleven digits for
        // each draw.
        values[8] = QStringLiteral("139%1").arg(below(100000000), 8, 10, QLatin1Char('0'));
        // The card date is the birth date: the clinic registers newborns.
        for (const schedule::Due& d :
             schedule::DueDateEngine(rows, birth, birth, {}, {}, values[6].toString()).DateOut()) {
            // A due date whose vaccine has no column in this card file is dropped.
            const int at = dueAt.value(d.name, -1);
            if (at < 0)
                continue;
            values[at] = d.date.toString(Qt::ISODate);
            // Most doses due by today were given, half of them on the day, the rest within two weeks.
            if (d.date <= shape.today && below(100) < 92) {
                // Capped at today, since no dose can be given later: one due on 2024-06-25 and
                // delayed 10 days would fall on 5 July and becomes 2024-06-30.
                const QDate given = std::min(d.date.addDays(below(2) ? 0 : 1 + below(14)), shape.today);
                values[at + 1] = given.toString(Qt::ISODate);
                // With today at 2024-06-30, trailFrom is 2024-05-01, so the log covers May and
                // June.
                if (given >= trailFrom)
                    trail.push_back(TrailRow{during(given), number, at + 1, int(trailRandom() % 3)});
            }
        }
        if (birth >= trailFrom)
            trail.push_back(TrailRow{during(birth), number, -1, int(trailRandom() % 3)});
        for (int c = 0; c < values.size(); ++c)
            insert.bindValue(c, values.at(c));
        if (!insert.exec())
            throw store::Statements::errorFrom(db, insert.lastError(), store::kCardTable);
    }
    insert.finish();
    // These are the indexes' own CREATE statements, read before the drop.
    for (const QString& sql : std::as_const(indexes))
        store::Statements::run(db, sql);
    addTrail(db, trail, columns);
    transaction.commit();
}

// Today is the current date here, so the same seed gives other cards on another day.
void addCards(const QString& path, int cards, qlonglong firstNumber, unsigned seed)
{
    addCards(path, ClinicShape{cards, firstNumber, seed, QDate::currentDate(), 50});
}

QString cachedClinic(const QString& root, int cards)
{
    const QString dir = QDir(root).filePath(QStringLiteral("clinic-%1").arg(cards));
    const QString marker = QDir(dir).filePath(QStringLiteral("complete"));
    const QByteArray version = QByteArray::number(kGeneratorVersion);
    {
        // A missing marker and one of another version both lead to a rebuild. The block closes the
        // file before the folder is removed.
        QFile done(marker);
        if (done.open(QIODevice::ReadOnly) && done.readAll().trimmed() == version)
            return dir;
    }
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        throw store::Error(store::Error::CantOpen, QStringLiteral("无法建立文件夹：%1").arg(dir));
    // Has to come first: the units and cards are appended to databases that must already be in the
    // folder.
    data::writeShippedFiles(dir);
    // First number and seed are the same for each size, so the cards of a small clinic are also
    // the first cards of a larger one.
    const ClinicShape shape{cards, 1001, 1, benchToday(), 50};
    appendUnits(dir, unitNames(shape.units));
    addCards(store::AppFolder(dir).path(store::DbFile::New), shape);
    // Must stay the last step: whatever came after it could be missing from a folder that passes
    // the check above.
    QFile done(marker);
    if (!done.open(QIODevice::WriteOnly) || done.write(version + '\n') < 0)
        throw store::Error(store::Error::CantOpen, QStringLiteral("无法写入文件：%1").arg(marker));
    return dir;
}

} // namespace bench
