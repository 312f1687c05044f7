// The screening records of Records.mdb: the questions and consent text kept as versions with the
// shipped ones until the clinic writes its own, the checks a screening passes before it is kept,
// and its rows carried by the backups and left alone by the rebuild.

#include "AppFixture.h"

#include "clinic/Screening.h"
#include "setup/CardRebuild.h"
#include "store/Backup.h"
#include "store/CardSource.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/RecordsVocabulary.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QTest>

using namespace store;
using clinic::Decision;
using clinic::Screening;
using namespace Qt::StringLiterals;

namespace {

// Every date and time the tests hand over is built from this fixed moment, so limits such as
// "later than today" or "within a year" give the same result on whatever day the tests run.
const QDateTime kNow(QDate(2026, 5, 12), QTime(9, 15));

// A screening with nothing wrong in it, which the tests then spoil in one place. The decision is
// not set here and stays at the default of Screening.
Screening given()
{
    Screening s;
    s.goldCard = 1001;
    s.child = u"王小明"_s;
    s.dose = u"百白破1"_s;
    s.questions = clinic::defaultScreeningQuestions();
    // One answer for each question, so both lists stay equally long if the shipped questions
    // change. An optional holding false is an answer of "no"; an empty optional is a question not
    // answered.
    for (int i = 0; i < s.questions.size(); ++i)
        s.answers << std::optional<bool>(false);
    s.guardian = u"李娜"_s;
    s.relation = u"母亲"_s;
    s.informed = true;
    s.consented = true;
    s.consentAt = kNow;
    s.by = u"nurse1"_s;
    s.at = kNow;
    return s;
}

/// Writes the screening as the main page does: through the card file's connection, in its write.
void writeScreening(const AppFolder& folder, const Screening& s)
{
    // The records are attached to the card connection first, because the callback below appends
    // its row through that same connection. The card must exist already (see addCard). By default
    // a failed QVERIFY leaves only this helper: the calling test runs on, already marked as
    // failed.
    Database cards(folder, DbFile::New);
    attachRecords(cards, folder);
    CardSource source(cards);
    source.selectCard(s.goldCard);
    QVERIFY(source.hasCurrent());
    source.updateCurrent({}, [&s](Database& through) {
        appendRecordThrough(through, table::kScreenings, clinic::screeningValues(s));
    });
}

// The card number follows from the gold card number: 1001 gives 20261001, so different cards get
// different numbers.
void addCard(const AppFolder& folder, qlonglong goldCard)
{
    Database cards(folder, DbFile::New);
    cards.append(kCardTable, {{cardColumn::kGoldCard, goldCard},
                              {cardColumn::kNumber, 20260000 + goldCard},
                              {cardColumn::kName, u"王小明"_s},
                              {cardColumn::kBirthDate, QDate(2026, 1, 5)}});
}

} // namespace

// A slot that needs a database makes its own AppFixture, so no rows pass from one test to the
// next. Qt Test runs a slot once for each row of the slot named like it with "_data" at the end.
class TestScreeningRecords : public QObject
{
    Q_OBJECT

private slots:
    void questionsAreTheShippedOnesUntilTheClinicWritesItsOwn()
    {
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        QCOMPARE(clinic::screeningSetupFor(records, 3).questions, clinic::defaultScreeningQuestions());
        // The list of every product, then a product's own; each save a new row, the last one standing.
        clinic::saveScreeningSetup(records, {0, {u"今天是否发热？"_s, u"  "_s, u"是否过敏？"_s}, u"告知%1"_s},
                                   u"admin"_s, kNow);
        // The entry of two spaces was dropped on saving, so two questions of three are left.
        // Product 3 has no list of its own yet and gets the one saved under 0.
        QCOMPARE(clinic::screeningSetupFor(records, 3).questions,
                 (QStringList{u"今天是否发热？"_s, u"是否过敏？"_s}));
        clinic::saveScreeningSetup(records, {3, {u"是否对鸡蛋过敏？"_s}, u"流感疫苗告知"_s}, u"admin"_s,
                                   kNow);
        clinic::saveScreeningSetup(records,
                                   {3, {u"是否对鸡蛋过敏？"_s, u"今天是否发热？"_s}, u"流感疫苗告知"_s},
                                   u"admin"_s, kNow.addSecs(60));
        QCOMPARE(clinic::screeningSetupFor(records, 3).questions,
                 (QStringList{u"是否对鸡蛋过敏？"_s, u"今天是否发热？"_s}));
        QCOMPARE(clinic::screeningSetupFor(records, 3).consentText, u"流感疫苗告知"_s);
        // Product 4 still gets the two questions saved under 0; the saves for product 3 do not
        // reach it.
        QCOMPARE(clinic::screeningSetupFor(records, 4).questions.size(), 2);
        // One row for product 0 and two for product 3: a save replaces nothing, and reading the
        // shipped questions stored no row.
        QCOMPARE(records.count(table::kScreeningSetup), 3);
    }

    void setupsThatAreNotRight_data()
    {
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QString>("consent");
        QTest::addColumn<QString>("message");
        QTest::newRow("no question") << QStringList{u" "_s} << u"告知"_s << u"请至少填写一个筛查问题。"_s;
        QTest::newRow("a control character")
            << QStringList{u"发\u001b热？"_s} << u"告知"_s << u"筛查问题含有不能保存的字符。"_s;
        // 101 characters is the first length over the limit of 100.
        QTest::newRow("a question too long")
            << QStringList{QString(101, u'问')} << u"告知"_s << u"筛查问题太长了，最多100个字。"_s;
        QTest::newRow("no consent text")
            << QStringList{u"发热？"_s} << u"\n "_s << u"请填写知情告知的内容。"_s;
        // 0xd800 is the first half of a surrogate pair; without its second half it is no valid
        // UTF-16 text.
        QTest::newRow("a lone surrogate") << QStringList{u"发热？"_s} << (u"告知"_s + QChar(0xd800))
                                          << u"知情告知的内容含有不能保存的字符。"_s;
    }
    void setupsThatAreNotRight()
    {
        QFETCH(QStringList, questions);
        QFETCH(QString, consent);
        QFETCH(QString, message);
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        // QFAIL returns from the slot and does not throw an Error, so a setup that was wrongly
        // kept is not taken for a refusal by the catch below.
        try {
            clinic::saveScreeningSetup(records, {0, questions, consent}, u"admin"_s, kNow);
            QFAIL("kept");
        } catch (const Error& e) {
            QCOMPARE(e.description(), message);
        }
        QCOMPARE(records.count(table::kScreeningSetup), 0);
    }

    // The number in "change" picks the case of the switch in the slot below. The last row is the
    // counterpart that passes: its message is empty.
    void screeningsThatCannotBeKept_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("message");
        // The answer cleared is at index 1, but the message counts from 1, so it speaks of
        // question 2.
        QTest::newRow("a question not answered")
            << 0 << u"请回答第2个筛查问题：%1"_s.arg(clinic::defaultScreeningQuestions().at(1));
        QTest::newRow("fewer answers than questions") << 1 << u"筛查问题和回答对不上，请重新筛查。"_s;
        QTest::newRow("given without being informed")
            << 2 << u"还没有向监护人告知百白破1的品种、作用、禁忌、不良反应和注意事项，不能接种。"_s;
        QTest::newRow("given without consent") << 3 << u"监护人没有同意接种百白破1，不能接种。"_s;
        QTest::newRow("postponed without a date") << 4 << u"请填写百白破1暂缓到哪一天。"_s;
        QTest::newRow("postponed to today") << 5 << u"百白破1暂缓到的日期应晚于今天。"_s;
        QTest::newRow("postponed past a year") << 6 << u"百白破1暂缓到的日期不能晚于一年以后。"_s;
        QTest::newRow("a relation too long") << 7 << u"监护人与儿童的关系太长了，最多10个字。"_s;
        QTest::newRow("postponed within a year") << 8 << QString();
    }
    void screeningsThatCannotBeKept()
    {
        QFETCH(int, change);
        QFETCH(QString, message);
        Screening s = given();
        const QDate today = kNow.date();
        switch (change) {
        case 0:
            s.answers[1].reset();
            break;
        case 1:
            s.answers.removeLast();
            break;
        // Both marks are missing here, and the expected message is the one about informing: that
        // check comes before the one about consent.
        case 2:
            s.informed = false;
            s.consented = false;
            break;
        case 3:
            s.consented = false;
            break;
        case 4:
            s.decision = Decision::Postpone;
            s.reason = u"发热"_s;
            break;
        case 5:
            s.decision = Decision::Postpone;
            s.reason = u"发热"_s;
            s.newDate = today;
            break;
        case 6:
            s.decision = Decision::Postpone;
            s.reason = u"发热"_s;
            // A year from 2026-05-12 is 2027-05-12, which case 8 shows to be allowed; 2027-05-13
            // is the first day refused.
            s.newDate = today.addYears(1).addDays(1);
            break;
        case 7:
            s.relation = QString(11, u'亲');
            break;
        case 8:
            s.decision = Decision::Postpone;
            s.reason = u"发热"_s;
            s.newDate = today.addYears(1);
            break;
        }
        QCOMPARE(clinic::screeningProblem(s, today), message);
    }

    void refusalsStandUntilALaterScreening()
    {
        testsupport::AppFixture app;
        addCard(app.folder(), 1001);
        Screening refuse = given();
        refuse.decision = Decision::Refuse;
        refuse.reason = u"家长不愿接种"_s;
        refuse.consented = false;
        writeScreening(app.folder(), refuse);
        {
            Database records(app.folder(), DbFile::Records);
            // The key joins card and dose, so a refusal counts for this dose of this child alone.
            QCOMPARE(clinic::refusedDoses(records), (QSet<QString>{clinic::doseKey(1001, u"百白破1"_s)}));
        }
        writeScreening(app.folder(), given());
        // Both screenings carry the same time, kNow, so it is the order of writing that makes the
        // second one the later.
        Database records(app.folder(), DbFile::Records);
        QVERIFY(clinic::refusedDoses(records).isEmpty());
        // The refusal no longer counts but stays in the history, which comes back oldest first.
        const QList<Screening> all = clinic::screeningsOf(records, 1001);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.first().decision, Decision::Refuse);
        QCOMPARE(all.first().reason, u"家长不愿接种"_s);
        QCOMPARE(all.last().answers, given().answers);
        QCOMPARE(all.last().questions, given().questions);
    }

    void aRebuildAndABackupKeepTheScreenings()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        writeScreening(folder, given());
        QStringList vaccines;
        {
            Database start(folder, DbFile::Start);
            vaccines = scheduleNames(start);
        }
        QCOMPARE(setup::CardRebuild(folder).run(vaccines, kNow.addDays(1)).outcome,
                 setup::CardRebuild::Outcome::Rebuilt);
        {
            Database records(folder, DbFile::Records);
            QCOMPARE(clinic::screeningsOf(records, 1001).size(), 1);
        }
        if (folder.onServer())
            return; // the server's own backups keep the schema
        Backups backups(folder);
        const BackupCopy copy = backups.make(u"2026-05-13"_s);
        // The folder of the copy is opened like an application folder of its own, so the screening
        // is read from the copied file and not from the live one.
        Database copied(AppFolder(copy.dir), DbFile::Records);
        QCOMPARE(clinic::screeningsOf(copied, 1001).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestScreeningRecords)
#include "tst_screening_records.moc"
