// Carrying the cards over when the schedule changes: a clinic on the 2021 schedule rebuilt to the
// 2025 one keeps every card and every given date of a kept dose, its doses not given get the
// engine's due dates on the new schedule, and the counts, reports and lists agree with the cards;
// a dose for girls only (HPV) gives a boy and an older girl no due date anywhere.

#include "AppFixture.h"

#include "clinic/CardRules.h"
#include "clinic/DoseRegister.h"
#include "clinic/DueList.h"
#include "clinic/ScheduleTable.h"
#include "setup/CardRebuild.h"

#include "store/Cards.h"
#include "store/Database.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

using schedule::ScheduleRow;
using setup::CardRebuild;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kMoment(QDate(2025, 3, 3), QTime(18, 30));

/// The national programme before 2025: DTaP at 3, 4, 5 and 18 months, DT (白破) at 6 years.
QList<ScheduleRow> schedule2021()
{
    const QStringList lines{
        u"乙肝1 出生时 零个月"_s,     u"卡介苗 出生时 零个月"_s,     u"乙肝2 乙肝1 一个月"_s,
        u"脊灰1 出生时 二个月"_s,     u"脊灰2 脊灰1 一个月"_s,       u"百白破1 出生时 三个月"_s,
        u"脊灰3 脊灰2 一个月"_s,      u"百白破2 百白破1 一个月"_s,   u"百白破3 百白破2 一个月"_s,
        u"乙肝3 乙肝1 六个月"_s,      u"A群流脑1 出生时 六个月"_s,   u"麻腮风1 出生时 八个月"_s,
        u"乙脑1 出生时 八个月"_s,     u"A群流脑2 A群流脑1 三个月"_s, u"百白破4 出生时 一岁半"_s,
        u"麻腮风2 出生时 一岁半"_s,   u"甲肝 出生时 一岁半"_s,       u"乙脑2 出生时 二岁"_s,
        u"A群C群流脑1 出生时 三岁"_s, u"脊灰4 出生时 四岁"_s,        u"白破 出生时 六岁"_s,
        u"A群C群流脑2 出生时 六岁"_s};
    QList<ScheduleRow> rows;
    for (const QString& line : lines) {
        const QStringList f = line.split(u' ');
        rows.append(ScheduleRow{f.at(0), f.at(1), f.at(2), u"无"_s});
    }
    return rows;
}

QStringList namesOf(const QList<ScheduleRow>& rows)
{
    QStringList names;
    for (const ScheduleRow& r : rows)
        names.append(r.name);
    return names;
}

schedule::ClinicDays tuesdaysAndThursdays()
{
    schedule::ClinicDays days;
    days.weekdays[1] = true;
    days.weekdays[3] = true;
    return days;
}

const QStringList kAddresses{u"东村"_s, u"西村"_s, u"南街"_s};

struct Child
{
    qlonglong gold;
    QString sex;
    QDate birth;
};

/// A card of the 2021 schedule: the doses due before today given a few days late, in order, each
/// child stopping somewhere; the rest keep the due dates the old engine gave them.
QVariantList oldCard(const QList<ScheduleRow>& rows, const Child& child, int stopAt)
{
    QVariantList card{child.gold, 20150000 + child.gold,
                      u"父"_s,    u"母"_s,
                      u"儿"_s,    kAddresses.at(int(child.gold % kAddresses.size())),
                      child.sex,  child.birth,
                      u"无"_s};
    QList<QDate> given(rows.size());
    for (int r = 0; r < rows.size() && r < stopAt; ++r) {
        const QDate due = schedule::DueDateEngine(rows, child.birth, child.birth, given).dueDate(r);
        const QDate on = due.addDays(int(child.gold % 9));
        if (on < kMoment.date())
            given[r] = on;
    }
    const schedule::DueDateEngine engine(rows, child.birth, child.birth, given);
    for (int r = 0; r < rows.size(); ++r) {
        card.append(engine.dueDate(r));
        card.append(given.at(r).isValid() ? QVariant(given.at(r)) : QVariant());
    }
    return card;
}

/// Replaces the fixture's card file by one of the 2021 schedule holding these children's cards.
void writeOldCards(const testsupport::AppFixture& app, const QList<Child>& children)
{
    const QList<ScheduleRow> rows = schedule2021();
    app.replaceCardFile(namesOf(rows));
    store::Database cards(app.folder(), store::DbFile::New);
    const QStringList columns = cards.columnNames(store::kCardTable);
    QList<QVariantList> all;
    for (const Child& c : children)
        all.append(oldCard(rows, c, int(c.gold % (rows.size() + 1))));
    cards.appendMany(store::kCardTable, columns, all);
}

QList<ScheduleRow> shippedSchedule(const testsupport::AppFixture& app)
{
    store::Database start(app.folder(), store::DbFile::Start);
    return schedule::readSchedule(start);
}

CardRebuild::Result carryOver(const testsupport::AppFixture& app, const QHash<QString, QString>& renamed = {})
{
    const QList<ScheduleRow> rows = shippedSchedule(app);
    CardRebuild rebuild(app.folder());
    rebuild.setCarry({rows, renamed, tuesdaysAndThursdays()});
    return rebuild.run(namesOf(rows), kMoment);
}

/// Every card of a file by its 金卡号.
QHash<qlonglong, QVariantList> cardsOf(store::Database& db)
{
    QHash<qlonglong, QVariantList> cards;
    for (const store::Row& r : db.select(store::kCardTable).rows)
        cards.insert(r.value(0).toLongLong(), r.values);
    return cards;
}

QDate dateOf(const QVariant& v)
{
    return v.toDate();
}

} // namespace

class TestCarryOver : public QObject
{
    Q_OBJECT

private slots:
    void scheduleOf2021RebuiltTo2025KeepsEveryChild()
    {
        constexpr int kChildren = 1500; // the million is the benchmark's
        testsupport::AppFixture app;
        QList<Child> children;
        auto* random = QRandomGenerator::global();
        for (int i = 1; i <= kChildren; ++i)
            children.append(
                {i, i % 2 ? u"男"_s : u"女"_s, QDate(2015, 1, 1).addDays(random->bounded(10 * 365))});
        writeOldCards(app, children);
        const QList<ScheduleRow> oldRows = schedule2021();
        const QList<ScheduleRow> newRows = shippedSchedule(app);
        const QDate tomorrow = kMoment.date().addDays(1);
        const QStringList kept{u"乙肝1"_s, u"百白破1"_s, u"百白破3"_s, u"百白破4"_s, u"脊灰4"_s};

        qint64 dtGiven = 0;
        store::PeriodCounts before;
        stats::DueListing missedBefore;
        QHash<qlonglong, QVariantList> oldCards;
        QList<store::CountColumn> oldGiven;
        QList<store::CountColumn> newGiven;
        const store::Period all{QDate(2000, 1, 1), kMoment.date()};
        for (const QString& dose : kept) {
            oldGiven.append({store::givenColumnName(int(namesOf(oldRows).indexOf(dose)) + 1), all});
            newGiven.append({store::givenColumnName(int(namesOf(newRows).indexOf(dose)) + 1), all});
        }
        store::CountTable unitsBefore;
        {
            store::Database old(app.folder(), store::DbFile::New);
            oldCards = cardsOf(old);
            unitsBefore = store::countUnits(old, kAddresses, oldGiven);
            before = store::countPeriod(old, namesOf(oldRows), QDate(2000, 1, 1), kMoment.date());
            missedBefore = stats::dueListing(old, namesOf(oldRows), QDate(2000, 1, 1), tomorrow,
                                             stats::ListKind::Missed, tomorrow);
            dtGiven = old.count(store::kCardTable, store::Filter::where(store::givenColumnName(21),
                                                                        store::Op::Ge, QDate(2000, 1, 1)));
        }
        QVERIFY(dtGiven > 0);
        QVERIFY(!missedBefore.lines.isEmpty());

        const CardRebuild::Result result = carryOver(app);
        QVERIFY2(result.outcome == CardRebuild::Outcome::Rebuilt, qPrintable(result.message));
        QCOMPARE(result.message, CardRebuild::carriedMessage());
        QCOMPARE(result.carried, kChildren);
        QVERIFY2(result.notCarried.contains(u"白破：%1个接种日期保留在"_s.arg(dtGiven)) &&
                     result.notCarried.contains(QFileInfo(result.copyPath).fileName()) &&
                     result.notCarried.contains(u"接种登记"_s),
                 qPrintable(result.notCarried));
        // Each of them is a row of the dose register, with the card and date it had.
        {
            store::Database records(app.folder(), store::DbFile::Records);
            const store::Rows registerRows = records.select(store::table::kDoseRegister);
            for (int i = 0; i < registerRows.rows.size(); ++i) {
                const QList<clinic::DoseRecord> history = clinic::doseHistory(
                    records, registerRows.value(i, store::doseColumn::kGoldCard).toLongLong());
                QCOMPARE(history.size(), 1);
                const clinic::DoseRecord& d = history.first();
                QCOMPARE(d.dose, u"白破"_s);
                QCOMPARE(d.source, clinic::kNotScanned);
                const QVariantList& was = oldCards.value(d.goldCard);
                QCOMPARE(d.givenDate, dateOf(was.at(store::givenColumn(21))));
                QCOMPARE(d.child, was.at(4).toString());
                QCOMPARE(d.birthDate, dateOf(was.at(7)));
            }
            QCOMPARE(registerRows.rows.size(), dtGiven);
        }

        store::Database now(app.folder(), store::DbFile::New);
        const QStringList newColumns = now.columnNames(store::kCardTable);
        QCOMPARE(store::dueColumnNames(newColumns), namesOf(newRows));
        const QHash<qlonglong, QVariantList> newCards = cardsOf(now);
        QCOMPARE(newCards.size(), kChildren);
        for (auto it = oldCards.cbegin(); it != oldCards.cend(); ++it) {
            const QVariantList& was = it.value();
            QVERIFY(newCards.contains(it.key()));
            const QVariantList& card = newCards.value(it.key());
            for (int c = 0; c < 9; ++c)
                QCOMPARE(card.at(c), was.at(c));
            QList<QDate> given(newRows.size());
            for (int r = 0; r < newRows.size(); ++r) {
                given[r] = dateOf(card.at(store::givenColumn(r + 1)));
                const int o = int(namesOf(oldRows).indexOf(newRows.at(r).name));
                const QDate wasGiven = o < 0 ? QDate() : dateOf(was.at(store::givenColumn(o + 1)));
                QCOMPARE(given.at(r), wasGiven);
            }
            const QDate birth = dateOf(card.at(7));
            const schedule::DueDateEngine engine(newRows, birth, birth, given, tuesdaysAndThursdays(),
                                                 card.at(6).toString());
            for (int r = 0; r < newRows.size(); ++r) {
                if (!given.at(r).isValid())
                    QCOMPARE(dateOf(card.at(store::dueColumn(r + 1))), engine.dueDate(r));
            }
        }

        // The given counts of the kept doses, over all and per unit, are what they were.
        const store::PeriodCounts after =
            store::countPeriod(now, namesOf(newRows), QDate(2000, 1, 1), kMoment.date());
        for (const QString& dose : kept)
            QCOMPARE(after.given.at(namesOf(newRows).indexOf(dose)),
                     before.given.at(namesOf(oldRows).indexOf(dose)));
        QCOMPARE(store::countUnits(now, kAddresses, newGiven).rows, unitsBefore.rows);
        // The front desk finds its children the next morning.
        const stats::DueListing missed = stats::dueListing(now, namesOf(newRows), QDate(2000, 1, 1), tomorrow,
                                                           stats::ListKind::Missed, tomorrow);
        QVERIFY(!missed.lines.isEmpty());
        QVERIFY(missed.children >= missedBefore.children / 2);
    }

    // A dose renamed in the editor takes its dates along; one left out stays in the copy, and the
    // empty rebuild stays what it was.
    void renamedDoseKeepsItsDatesAndEmptyRebuildStaysEmpty()
    {
        testsupport::AppFixture app;
        writeOldCards(app, {{21, u"女"_s, QDate(2016, 5, 1)}, {22, u"男"_s, QDate(2017, 6, 2)}});
        QHash<qlonglong, QVariantList> was;
        {
            store::Database old(app.folder(), store::DbFile::New);
            was = cardsOf(old);
        }
        const QList<ScheduleRow> oldRows = schedule2021();
        QList<ScheduleRow> rows = oldRows;
        rows[1].name = u"BCG"_s; // 卡介苗, renamed
        rows.removeAt(20);       // 白破
        CardRebuild rebuild(app.folder());
        rebuild.setCarry({rows, {{u"卡介苗"_s, u"BCG"_s}}, {}});
        const CardRebuild::Result result = rebuild.run(namesOf(rows), kMoment);
        QVERIFY2(result.outcome == CardRebuild::Outcome::Rebuilt, qPrintable(result.message));
        QHash<qlonglong, QVariantList> cards;
        {
            store::Database now(app.folder(), store::DbFile::New);
            cards = cardsOf(now);
        }
        QCOMPARE(cards.size(), 2);
        for (qlonglong gold : {21, 22}) {
            QVERIFY(dateOf(was.value(gold).at(store::givenColumn(2))).isValid());
            QCOMPARE(cards.value(gold).at(store::givenColumn(2)), was.value(gold).at(store::givenColumn(2)));
        }
        QVERIFY(result.notCarried.contains(u"白破：2个接种日期"_s));

        const CardRebuild::Result empty = CardRebuild(app.folder()).run(namesOf(rows), kMoment.addSecs(60));
        QCOMPARE(empty.outcome, CardRebuild::Outcome::Rebuilt);
        QCOMPARE(empty.message, CardRebuild::doneMessage());
        QCOMPARE(store::Database(app.folder(), store::DbFile::New).count(store::kCardTable), 0);
    }

    // The girl born 20 December 2012 is due HPV1 at 13, on the clinic's next vaccination day, and
    // HPV2 six months after HPV1 is given; the boy born the same day and the girl born before 10
    // November 2011 get neither, in the statistics, the reports and the missed list alike.
    void hpvOnlyForGirlsBornFromNovember2011()
    {
        testsupport::AppFixture app;
        const Child girl{31, u"女"_s, QDate(2012, 12, 20)};
        const Child boy{32, u"男"_s, QDate(2012, 12, 20)};
        const Child older{33, u"女"_s, QDate(2011, 6, 1)};
        writeOldCards(app, {girl, boy, older});
        const CardRebuild::Result result = carryOver(app);
        QVERIFY2(result.outcome == CardRebuild::Outcome::Rebuilt, qPrintable(result.message));

        const QList<ScheduleRow> rows = shippedSchedule(app);
        const QStringList names = namesOf(rows);
        const int hpv1 = int(names.indexOf(u"HPV1"_s)) + 1;
        const int hpv2 = int(names.indexOf(u"HPV2"_s)) + 1;
        QVERIFY(hpv1 > 0 && hpv2 == hpv1 + 1);
        store::Database cards(app.folder(), store::DbFile::New);
        QHash<qlonglong, QVariantList> byGold = cardsOf(cards);
        // 20 December 2025 is a Saturday; the clinic vaccinates on Tuesdays and Thursdays.
        QCOMPARE(dateOf(byGold.value(31).at(store::dueColumn(hpv1))), QDate(2025, 12, 23));
        QCOMPARE(dateOf(byGold.value(31).at(store::dueColumn(hpv2))), QDate(2026, 6, 23));
        for (qlonglong other : {32, 33}) {
            QVERIFY(byGold.value(other).at(store::dueColumn(hpv1)).isNull());
            QVERIFY(byGold.value(other).at(store::dueColumn(hpv2)).isNull());
        }
        const store::Period winter{QDate(2025, 12, 1), QDate(2026, 12, 31)};
        // The counts of the statistics window, over the whole schedule as it asks them.
        const auto hpvCounts = [&](bool given) {
            const store::PeriodCounts counts = store::countPeriod(cards, names, winter.start, winter.end);
            const QList<qint64>& list = given ? counts.given : counts.due;
            return QList<qint64>{list.at(hpv1 - 1), list.at(hpv2 - 1)};
        };
        QCOMPARE(hpvCounts(false), (QList<qint64>{1, 1}));
        const store::CountTable units =
            store::countUnits(cards, kAddresses, {{u"HPV1"_s, winter}, {u"HPV2"_s, winter}});
        QCOMPARE(units.totals, (QList<int>{1, 1}));
        const QDate later(2026, 1, 10);
        stats::DueListing missed =
            stats::dueListing(cards, names, QDate(2025, 12, 1), later, stats::ListKind::Missed, later);
        QCOMPARE(missed.lines.size(), 1);
        QVERIFY(missed.lines.first().contains(u"HPV1"_s));
        QCOMPARE(missed.found.first().card.goldCard, u"31"_s);

        // HPV1 given on Thursday 8 January 2026: HPV2 follows six months after it.
        const store::Row row = cards.firstWhere(
            store::kCardTable, store::Filter::where(store::cardColumn::kGoldCard, store::Op::Eq, 31));
        QList<QDate> recorded(rows.size());
        recorded[hpv1 - 1] = QDate(2026, 1, 8);
        cards.update(store::kCardTable, row.rowid,
                     schedule::givenDateUpdate(rows, cards.columnNames(store::kCardTable), row.values,
                                               recorded, tuesdaysAndThursdays(), later));
        byGold = cardsOf(cards);
        QCOMPARE(dateOf(byGold.value(31).at(store::dueColumn(hpv2))), QDate(2026, 7, 9));
        missed = stats::dueListing(cards, names, QDate(2025, 12, 1), later, stats::ListKind::Missed, later);
        QVERIFY(missed.lines.isEmpty());
        QCOMPARE(hpvCounts(true), (QList<qint64>{1, 0}));
        QCOMPARE(hpvCounts(false), (QList<qint64>{1, 1}));
    }
};

QTEST_GUILESS_MAIN(TestCarryOver)
#include "tst_carry_over.moc"
