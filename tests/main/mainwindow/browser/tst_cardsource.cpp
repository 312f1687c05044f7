// The card source under the grid: a result read as rowids with its cards fetched in blocks, what a
// failed selection leaves, deleting, and the new card typed into the grid.

#include "AppFixture.h"
#include "FakeClock.h"
#include "clinic/NewCard.h"

#include "platform/Formats.h"
#include "store/CardSource.h"
#include "store/Database.h"
#include "store/Statements.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(store::Filter)

namespace {

struct Cards
{
    testsupport::AppFixture app;
    testsupport::FakeClock clock;
    platform::Formats formats{clock};
    std::unique_ptr<store::Database> db;
    std::unique_ptr<store::CardSource> sjk;

    explicit Cards(int n)
    {
        db = std::make_unique<store::Database>(app.folder(), store::DbFile::New);
        store::Database::Transaction t(*db);
        for (int i = 1; i <= n; ++i)
            db->append(store::kCardTable, {{u"金卡号"_s, qlonglong(i)},
                                           {u"编号"_s, qlonglong(20040000 + i)},
                                           {u"父名"_s, QStringLiteral("父%1").arg(i)}});
        t.commit();
        sjk = std::make_unique<store::CardSource>(*db);
    }

    qlonglong card(int row) { return sjk->values(row).value(0).toLongLong(); }
};

} // namespace

class TestCardSource : public QObject
{
    Q_OBJECT

private slots:
    void readsBlocksOnDemand()
    {
        const int n = 50 * store::CardSource::kBlockRows + 7;
        Cards c(n);
        c.sjk->select({});
        QCOMPARE(c.sjk->recordCount(), n);
        QCOMPARE(c.sjk->position(), 0);
        QCOMPARE(c.sjk->cachedBlocks(), 0); // nothing read until asked for

        // Read out of order, back and forth, past the cache's bound.
        for (int row : {n - 1, 0, 3000, 129, 128, 127, n - 8, 4000, 1})
            QCOMPARE(c.card(row), qlonglong(row + 1));
        for (int row = 0; row < n; row += 61)
            QCOMPARE(c.card(row), qlonglong(row + 1));
        QCOMPARE(c.sjk->cachedBlocks(), store::CardSource::kCachedBlocks);
        QCOMPARE(c.sjk->values(n - 1).value(2).toString(), QStringLiteral("父%1").arg(n));

        // A condition narrows the rowids; the cards still come in stored order.
        c.sjk->select(store::Filter::where(u"金卡号"_s, store::Op::Gt, qlonglong(n - 200)));
        QCOMPARE(c.sjk->recordCount(), 200);
        QCOMPARE(c.card(0), qlonglong(n - 199));
        QCOMPARE(c.card(199), qlonglong(n));
        QVERIFY(c.sjk->values(200).isEmpty());
    }

    // The rowids come from whichever index SQLite finds cheapest; the result is in stored order all
    // the same, here with numbers and addresses that every index orders against it.
    void storedOrderWhateverTheIndex_data()
    {
        QTest::addColumn<store::Filter>("filter");
        QTest::addColumn<int>("count");
        QTest::newRow("whole table") << store::Filter() << 300;
        QTest::newRow("by address") << store::Filter::where(u"住址"_s, store::Op::Eq, u"东村"_s) << 100;
        QTest::newRow("by card number")
            << store::Filter::where(u"金卡号"_s, store::Op::Le, qlonglong(150)) << 150;
    }

    void storedOrderWhateverTheIndex()
    {
        QFETCH(store::Filter, filter);
        QFETCH(int, count);
        testsupport::AppFixture app;
        store::Database db(app.folder(), store::DbFile::New);
        {
            store::Database::Transaction t(db);
            const QStringList places{u"西村"_s, u"东村"_s, u"北村"_s};
            for (int i = 1; i <= 300; ++i)
                db.append(store::kCardTable, {{u"金卡号"_s, qlonglong(301 - i)},
                                              {u"编号"_s, qlonglong(20040301 - i)},
                                              {u"住址"_s, places.at(i % 3)},
                                              {u"出生日期"_s, QDate(2004, 12, 31).addDays(-i)}});
            t.commit();
        }
        store::CardSource sjk(db);
        sjk.select(filter);
        QCOMPARE(sjk.recordCount(), count);
        qlonglong previous = 301;
        for (int row = 0; row < count; ++row) {
            const qlonglong number = sjk.values(row).value(0).toLongLong();
            QVERIFY2(number < previous,
                     qPrintable(QStringLiteral("row %1 holds card %2").arg(row).arg(number)));
            previous = number;
        }
    }

    // A result read in two steps: the first rows, then the rest as they stand when it is read.
    void selectedInSteps()
    {
        Cards c(300);
        const store::Filter over10 = store::Filter::where(u"金卡号"_s, store::Op::Gt, qlonglong(10));
        c.sjk->selectFirst(over10, 128);
        QVERIFY(!c.sjk->isComplete());
        QCOMPARE(c.sjk->recordCount(), 128);
        QCOMPARE(c.card(0), qlonglong(11));
        QCOMPARE(c.card(127), qlonglong(138));

        // Meanwhile another desk deletes a card of each step and stores a new one. The first step
        // keeps its row of the deleted card, as any result does.
        store::Database other(c.app.folder(), store::DbFile::New);
        other.remove(store::kCardTable, c.sjk->rowid(89));
        other.remove(
            store::kCardTable,
            other.select(store::kCardTable, store::Filter::where(u"金卡号"_s, store::Op::Eq, qlonglong(250)))
                .rows.value(0)
                .rowid);
        other.append(store::kCardTable, {{u"金卡号"_s, qlonglong(301)}, {u"编号"_s, qlonglong(20040301)}});
        // A desk's save may end after another's later one: its card, with a rowid below the last
        // one read, is in the rest too.
        other.remove(store::kCardTable, 5);
        store::Statements::run(other, QStringLiteral("INSERT INTO \"儿童建卡数据库\" (rowid, \"金卡号\", "
                                                     "\"编号\") VALUES (5, 305, 20040305)"));

        QSignalSpy appended(c.sjk.get(), &store::CardSource::aboutToAppendRows);
        c.sjk->readRest();
        QVERIFY(c.sjk->isComplete());
        QCOMPARE(appended.count(), 1);
        QCOMPARE(appended.at(0).at(0).toInt(), 128);
        QCOMPARE(appended.at(0).at(1).toInt(), 290);
        QCOMPARE(c.sjk->recordCount(), 291);
        QCOMPARE(c.card(127), qlonglong(138));
        QCOMPARE(c.card(128), qlonglong(305));
        QCOMPARE(c.card(129), qlonglong(139));
        QCOMPARE(c.card(290), qlonglong(301));
        c.sjk->readRest();
        QCOMPARE(appended.count(), 1);

        // A result within the first step is whole at once.
        c.sjk->selectFirst(store::Filter::where(u"金卡号"_s, store::Op::Gt, qlonglong(290)), 128);
        QVERIFY(c.sjk->isComplete());
        QCOMPARE(c.sjk->recordCount(), 12);
    }

    // A card typed or stored into a result read in steps comes after all of its rows.
    void newCardAfterTheRest()
    {
        Cards c(300);
        c.sjk->selectFirst({}, 128);
        c.sjk->addNew();
        QVERIFY(c.sjk->isComplete());
        QCOMPARE(c.sjk->newRow(), 300);
        c.sjk->setNewText(0, u"301"_s);
        c.sjk->setNewText(1, u"301"_s);
        c.sjk->storeNew(browser::newCardValues(c.sjk->columns(), c.sjk->newTexts(), c.formats));
        QCOMPARE(c.sjk->recordCount(), 301);
        QCOMPARE(c.card(299), qlonglong(300));
        QCOMPARE(c.card(300), qlonglong(301));
    }

    void failedSelectionChangesNothing()
    {
        Cards c(5);
        c.sjk->select(store::Filter::where(u"金卡号"_s, store::Op::Ge, qlonglong(3)));
        c.sjk->setPosition(2);
        QSignalSpy resets(c.sjk.get(), &store::CardSource::reset);
        QVERIFY_THROWS_EXCEPTION(store::Error,
                                 c.sjk->select(store::Filter::where(u"金卡号"_s, store::Op::Eq, u"abc"_s)));
        QVERIFY_THROWS_EXCEPTION(store::Error,
                                 c.sjk->select(store::Filter::where(u"没有"_s, store::Op::Eq, qlonglong(1))));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(c.sjk->recordCount(), 3);
        QCOMPARE(c.sjk->position(), 2);
        QCOMPARE(c.card(2), qlonglong(5));
    }

    void changedOutside()
    {
        Cards c(300);
        c.sjk->select({});
        QCOMPARE(c.card(10), qlonglong(11));
        // Another window deletes a card and changes another: the result keeps its rows, the deleted
        // one reads empty, the changed one reads anew after a write through the source.
        store::Database other(c.app.folder(), store::DbFile::New);
        other.remove(store::kCardTable, c.sjk->rowid(200));
        c.sjk->setPosition(5);
        c.sjk->updateCurrent({{u"父名"_s, u"张伟"_s}});
        QCOMPARE(c.sjk->currentValues().value(2), QVariant(u"张伟"_s));
        QVERIFY(c.sjk->values(200).value(0).isNull());
        QCOMPARE(c.card(201), qlonglong(202));
    }

    void removeRow()
    {
        Cards c(300);
        c.sjk->select({});
        c.sjk->setPosition(130);
        c.sjk->removeRow(130);
        QCOMPARE(c.sjk->recordCount(), 299);
        QCOMPARE(c.sjk->position(), 130);
        QCOMPARE(c.sjk->currentValues().value(0), QVariant(qlonglong(132)));
        QCOMPARE(c.card(129), qlonglong(130));
        QCOMPARE(c.db->count(store::kCardTable), 299);

        c.sjk->setPosition(298);
        c.sjk->removeRow(298);
        QCOMPARE(c.sjk->position(), 297);
        QCOMPARE(c.sjk->currentValues().value(0), QVariant(qlonglong(299)));
    }

    void newCard_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no 金卡号") << QStringList{u" "_s, u"7"_s}
                                   << u"没有填写金卡号：每张卡片都要有金卡号。"_s;
        QTest::newRow("no 编号") << QStringList{u"7"_s} << u"没有填写编号：每张卡片都要有编号。"_s;
        QTest::newRow("duplicate 金卡号") << QStringList{u"2"_s, u"7"_s} << u"金卡号重复"_s;
        QTest::newRow("duplicate 编号") << QStringList{u"7"_s, u"20040001"_s} << u"编号重复"_s;
        QTest::newRow("not a whole number") << QStringList{u"7.5"_s, u"7"_s} << u"金卡号必须是整数。"_s;
        QTest::newRow("too long") << QStringList{u"7"_s, u"7"_s, u"一二三四五六七八九"_s}
                                  << u"父名太长：最多 8 个字。"_s;
        QTest::newRow("not a date") << QStringList{u"7"_s, u"7"_s, {}, {}, {}, {}, {}, u"04-2-30"_s}
                                    << u"出生日期不是有效的日期：04-2-30"_s;
        QTest::newRow("stored") << QStringList{u" 7 "_s, u"7"_s, u"赵六"_s, {},
                                               {},       {},     u"女"_s,   u"2004-2-29"_s}
                                << QString();
    }

    void newCard()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, refusal);
        Cards c(2);
        c.sjk->select({});
        QSignalSpy inserted(c.sjk.get(), &store::CardSource::rowInserted);
        c.sjk->addNew();
        c.sjk->addNew(); // one new card at a time
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(c.sjk->newRow(), 2);
        c.sjk->setPosition(2);
        QVERIFY(!c.sjk->hasCurrent());
        for (int i = 0; i < typed.size(); ++i)
            c.sjk->setNewText(i, typed.at(i));

        if (!refusal.isEmpty()) {
            try {
                c.sjk->storeNew(browser::newCardValues(c.sjk->columns(), c.sjk->newTexts(), c.formats));
                QFAIL("stored");
            } catch (const store::Error& e) {
                QVERIFY2(e.description().startsWith(refusal), qPrintable(e.description()));
            }
            // Nothing written; the card waits as typed.
            QCOMPARE(c.db->count(store::kCardTable), 2);
            QVERIFY(c.sjk->hasNewRow());
            QCOMPARE(c.sjk->newText(0), typed.at(0));
            return;
        }
        c.sjk->storeNew(browser::newCardValues(c.sjk->columns(), c.sjk->newTexts(), c.formats));
        QVERIFY(!c.sjk->hasNewRow());
        QCOMPARE(c.sjk->recordCount(), 3);
        QVERIFY(c.sjk->hasCurrent());
        const QVariantList stored = c.sjk->currentValues();
        QCOMPARE(stored.value(0), QVariant(qlonglong(7)));
        QCOMPARE(stored.value(2), QVariant(u"赵六"_s));
        QVERIFY(stored.value(3).isNull());
        QCOMPARE(stored.value(7), QVariant(QDate(2004, 2, 29)));
        QCOMPARE(c.db->last(store::kCardTable).value(0), QVariant(qlonglong(7)));
    }

    void cancelNewCard()
    {
        Cards c(2);
        c.sjk->select({});
        c.sjk->addNew();
        c.sjk->setPosition(2);
        c.sjk->setNewText(0, u"9"_s);
        c.sjk->cancelNew();
        QVERIFY(!c.sjk->hasNewRow());
        QCOMPARE(c.sjk->position(), 1);
        QCOMPARE(c.db->count(store::kCardTable), 2);
    }

    void withoutTheCardFile()
    {
        store::CardSource sjk(store::Error(store::Error::MissingFile, u"找不到数据库文件：New.mdb"_s));
        QCOMPARE(sjk.recordCount(), 0);
        QVERIFY(!sjk.hasCurrent());
        QVERIFY_THROWS_EXCEPTION(store::Error, sjk.select({}));
        QVERIFY_THROWS_EXCEPTION(store::Error, sjk.columnNames());
    }
};

QTEST_MAIN(TestCardSource)
#include "tst_cardsource.moc"
