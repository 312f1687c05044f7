// Rebuilding the card file: the dated copy and its checks, the new card table, the refusals that
// leave every file as it was, and the name rules that keep the schedule usable as columns.

#include "AppFixture.h"

#include "setup/CardRebuild.h"
#include "setup/Schedule.h"

#include "store/CardLock.h"
#include "store/Cards.h"

#include "store/Audit.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>

using setup::CardRebuild;

namespace {

// Rebuilds the card file in a scratch folder and compares files, columns and counts before and
// after. A rebuild takes the card lock, copies the old cards under a name made from the given
// moment, checks the copy, builds the new table beside the old one, checks that and only then puts
// it in place. A refusal or failure on the way therefore has to leave the old cards as they were.
// On a server the copy is a renamed table and not a file, so those tests are kept apart. This
// fixed moment makes every copy name predictable.
const QDateTime kMoment(QDate(2004, 3, 5), QTime(13, 5, 20));

// Each name becomes two columns, the vaccine and its given date, after nine fixed ones. A schedule
// of n names thus gives 9 + 2n columns: 13 for 2, 15 for 3, 17 for 4 and 33 for 12. The tests
// below count on these numbers.
QStringList vaccines(int n)
{
    QStringList names;
    for (int k = 1; k <= n; ++k)
        names.append(QStringLiteral("疫苗%1").arg(k));
    return names;
}

// The whole content, for comparing a file before and after. One that cannot be opened reads as
// empty.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives bare names in alphabetical order, without the folder; app.path makes a full path of them
// again.
QStringList filesLike(const QString& dir, const QString& pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files, QDir::Name);
}

// The connection closes on return, so nothing here holds the file when a rebuild starts. Both
// numbers are unique in the table, so callers pass new ones each time.
void addCard(const QString& path, qlonglong gold, qlonglong number)
{
    store::Database db(path);
    db.append(store::kCardTable, {{QStringLiteral("金卡号"), gold},
                                  {QStringLiteral("编号"), number},
                                  {QStringLiteral("姓名"), QStringLiteral("王小明")}});
}

qint64 cards(const QString& path)
{
    store::Database db(path);
    return db.count(store::kCardTable);
}

// Looks only at the rights of the group and of others; what the owner may do is left open.
bool ownerOnly(const QString& path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFileInfo(path).permissions() & others) == 0;
}

/// Cards enough that each step of a rebuild takes a moment to kill it in.
void addManyCards(const QString& path, int count)
{
    store::Database db(path);
    store::Database::Transaction tx(db);
    // One statement makes all the rows, with i running from 1 to the bound count. For 2000 cards
    // the numbers go from 20040001 to 20042000, so both unique columns stay free of duplicates.
    // Table and column names cannot be bound as values, so they are quoted and put into the text.
    store::Statements::run(
        db,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO %1 (%2, %3, %4, %5) SELECT i, 20040000 + i, '王小明', '2004-03-01' FROM n")
            .arg(store::quoteIdent(store::kCardTable), store::quoteIdent(QStringLiteral("金卡号")),
                 store::quoteIdent(QStringLiteral("编号")), store::quoteIdent(QStringLiteral("姓名")),
                 store::quoteIdent(QStringLiteral("出生日期"))),
        {count});
    tx.commit();
}

/// Why a file is not a sound card file of this many cards and columns; empty when it is.
QString problemOf(const QString& path, qint64 count, int columns)
{
    // Opening a damaged file can already throw, so that is inside the try as well. The error comes
    // back as text, which lets a caller hold one file against two descriptions and fail only when
    // neither fits.
    try {
        store::Database db(path);
        // SQLite answers with the single row "ok" when it finds no damage, and with a description
        // otherwise.
        QSqlQuery q = store::Statements::run(db, QStringLiteral("PRAGMA quick_check"));
        if (!q.next() || q.value(0).toString() != u"ok")
            return QStringLiteral("quick_check");
        // The card count alone cannot tell an old table from a new one that the cards were carried
        // into; the column count can.
        if (db.count(store::kCardTable) != count || db.columnCount(store::kCardTable) != columns)
            return QStringLiteral("%1 cards, %2 columns")
                .arg(db.count(store::kCardTable))
                .arg(db.columnCount(store::kCardTable));
    } catch (const store::Error& e) {
        return e.description();
    }
    return {};
}

} // namespace

class TestSetupRebuild : public QObject
{
    Q_OBJECT

private slots:
    void copyName_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("name");
        // The year has two digits, month, day, hour and minute have no leading zeros, and the 20
        // seconds are left out.
        QTest::newRow("5 March 2004 13:05") << kMoment << QStringLiteral("04-3-5 13 5.old");
        QTest::newRow("midnight") << QDateTime(QDate(2010, 12, 31), QTime(0, 0))
                                  << QStringLiteral("10-12-31 0 0.old");
        QTest::newRow("year 2000") << QDateTime(QDate(2000, 1, 9), QTime(9, 30))
                                   << QStringLiteral("00-1-9 9 30.old");
    }

    void copyName()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, name);
        QCOMPARE(CardRebuild::copyName(at), name);
    }

    void rebuildKeepsTheOldCardsAndMakesTheNewTable()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        addCard(card, 1001, 20040001);
        addCard(card, 1002, 20040002);
        // Taken before the rebuild, since afterwards only the copy still has these columns.
        const QStringList oldColumns = store::Database(card).columnNames(store::kCardTable);

        const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(12), kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Rebuilt);
        QCOMPARE(result.message, QStringLiteral("原有数据库已清空，\r\n新数据库已经建立。"));
        QCOMPARE(result.copyPath, app.path(QStringLiteral("04-3-5 13 5.old")));

        {
            store::Database copy(result.copyPath);
            QCOMPARE(copy.columnNames(store::kCardTable), oldColumns);
            QCOMPARE(copy.count(store::kCardTable), 2);
        }
        store::Database fresh(card);
        const QStringList columns = fresh.columnNames(store::kCardTable);
        QCOMPARE(columns.size(), 33);
        // The first vaccine follows the nine fixed columns, at index 9. Vaccine k stands at 9 +
        // 2(k - 1) with its given date next to it, so the twelfth is at 31 and 32.
        QCOMPARE(columns.at(9), QStringLiteral("疫苗1"));
        QCOMPARE(columns.at(10), QStringLiteral("接种(1)"));
        QCOMPARE(columns.at(31), QStringLiteral("疫苗12"));
        QCOMPARE(columns.last(), QStringLiteral("接种(12)"));
        QCOMPARE(fresh.count(store::kCardTable), 0);

        // Both numbers are unique again in the new table.
        const auto append = [&](qlonglong gold, qlonglong number) {
            fresh.append(store::kCardTable,
                         {{QStringLiteral("金卡号"), gold}, {QStringLiteral("编号"), number}});
        };
        // The second call repeats the first number and the third repeats the second one. That 2, 2
        // goes in at the end shows that the refused rows left nothing behind.
        append(1, 1);
        QVERIFY_THROWS_EXCEPTION(store::Error, append(1, 2));
        QVERIFY_THROWS_EXCEPTION(store::Error, append(2, 1));
        append(2, 2);

        QVERIFY(ownerOnly(card));
        QVERIFY(ownerOnly(result.copyPath));
        // Only the lock file may stay beside the card file; a half-built new file would show up
        // here.
        QCOMPARE(filesLike(app.dir(), QStringLiteral("New.mdb.*")),
                 QStringList{QStringLiteral("New.mdb.lock")});
    }

    void secondRebuildInTheSameMinuteKeepsBothCopies()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        addCard(card, 1001, 20040001);
        CardRebuild rebuild(app.folder());
        const CardRebuild::Result first = rebuild.run(vaccines(3), kMoment);
        QCOMPARE(first.outcome, CardRebuild::Outcome::Rebuilt);
        // Two cards in the new table against one in the old, so the counts tell the two copies
        // apart.
        addCard(card, 2001, 20040002);
        addCard(card, 2002, 20040003);

        // 13:05:20 plus 30 seconds is 13:05:50, the same minute and so the same copy name. The
        // second copy gets a (2) and leaves the first alone.
        const CardRebuild::Result second = rebuild.run(vaccines(4), kMoment.addSecs(30));
        QCOMPARE(second.outcome, CardRebuild::Outcome::Rebuilt);
        QCOMPARE(second.copyPath, app.path(QStringLiteral("04-3-5 13 5 (2).old")));
        QCOMPARE(filesLike(app.dir(), QStringLiteral("*.old")).size(), 2);
        QCOMPARE(cards(first.copyPath), 1);
        QCOMPARE(cards(second.copyPath), 2);
        QCOMPARE(store::Database(card).columnNames(store::kCardTable).size(), 17);
    }

    void missingCardFileIsCreated()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        QVERIFY(QFile::remove(app.path(QStringLiteral("New.mdb"))));
        const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(2), kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Rebuilt);
        // With no old file there is nothing to copy: the path stays empty, yet the outcome is a
        // full rebuild.
        QVERIFY(result.copyPath.isEmpty());
        QVERIFY(filesLike(app.dir(), QStringLiteral("*.old")).isEmpty());
        QCOMPARE(store::Database(app.path(QStringLiteral("New.mdb"))).columnNames(store::kCardTable).size(),
                 13);
    }

    void refusedScheduleTouchesNothing_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty schedule") << QStringList{};
        // Column names in SQL ignore the case of these letters, so the two would be one column.
        QTest::newRow("same name in another case")
            << QStringList{QStringLiteral("BCG"), QStringLiteral("bcg")};
        QTest::newRow("birth") << QStringList{QStringLiteral("卡介苗"), store::kBirth};
        // The first vaccine's given-date column already has this name.
        QTest::newRow("given-date column")
            << QStringList{QStringLiteral("卡介苗"), QStringLiteral("接种(1)")};
        QTest::newRow("empty name") << QStringList{QStringLiteral("卡介苗"), QString()};
    }

    // On a server the old card table is kept under a dated name beside the new one, all in one
    // transaction.
    // The trail outlives the cards, and the rebuild is its last row: who rebuilt, when, where the
    // old cards are and the new schedule, on a file and on a server alike.
    void theRebuildIsLoggedBesideTheTrailItKeeps()
    {
        testsupport::AppFixture app;
        {
            store::Database cards(app.folder(), store::DbFile::New);
            store::Database::Transaction tx(cards);
            store::appendAudit(cards, {QStringLiteral("wangli"), kMoment.addDays(-1)},
                               {store::Change{store::kCardTable,
                                              QStringLiteral("1001"),
                                              QStringLiteral("姓名"),
                                              {},
                                              QStringLiteral("张三")}});
            store::commitWrite(cards, tx);
        }
        CardRebuild rebuild(app.folder());
        // Set before the run, because the row that the rebuild writes to the trail takes its name
        // from here.
        rebuild.setWho(QStringLiteral("admin"));
        const CardRebuild::Result result = rebuild.run(vaccines(12), kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Rebuilt);
        store::Database fresh(app.folder(), store::DbFile::New);
        const QList<store::AuditEntry> log = store::readAudit(fresh, {});
        QCOMPARE(log.size(), 2);
        // Entries come oldest first, so the row written the day before has survived the rebuild
        // and stands ahead of it.
        QCOMPARE(log.first().who, QStringLiteral("wangli"));
        QCOMPARE(log.first().change.newValue, QStringLiteral("张三"));
        const store::AuditEntry& rebuilt = log.last();
        QCOMPARE(rebuilt.who, QStringLiteral("admin"));
        QCOMPARE(rebuilt.when, kMoment);
        QCOMPARE(rebuilt.change.column, QStringLiteral("（重建）"));
        // The trail keeps the name without its folder. On a server the copy path is a plain table
        // name, which fileName gives back unchanged.
        QCOMPARE(rebuilt.change.oldValue, QFileInfo(result.copyPath).fileName());
        QVERIFY(rebuilt.change.newValue.startsWith(QStringLiteral("疫苗1、疫苗2、")));
    }

    void serverRebuildKeepsTheOldTable()
    {
        if (!testsupport::AppFixture::onServer())
            QSKIP("a clinic on a server");
        testsupport::AppFixture app;
        {
            store::Database cards(app.folder(), store::DbFile::New);
            for (qlonglong n : {1001, 1002})
                cards.append(store::kCardTable, {{QStringLiteral("金卡号"), n}, {QStringLiteral("编号"), n}});
        }
        // Both rounds use the same moment, so the second finds its copy name taken and adds _2. It
        // starts with the single card appended at the end of the first, hence two cards in one old
        // table and one in the other.
        for (int round = 1; round <= 2; ++round) {
            const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(12), kMoment);
            QCOMPARE(result.outcome, CardRebuild::Outcome::Rebuilt);
            QCOMPARE(result.message, QStringLiteral("原有数据库已清空，\r\n新数据库已经建立。"));
            // A second rebuild within the minute keeps both old tables.
            QCOMPARE(result.copyPath, round == 1 ? QStringLiteral("儿童建卡数据库_old_200403051305")
                                                 : QStringLiteral("儿童建卡数据库_old_200403051305_2"));
            store::Database cards(app.folder(), store::DbFile::New);
            QCOMPARE(cards.count(result.copyPath), round == 1 ? 2 : 1);
            QCOMPARE(cards.columnCount(store::kCardTable), 33);
            QCOMPARE(cards.count(store::kCardTable), 0);
            cards.append(store::kCardTable, {{QStringLiteral("金卡号"), 1}, {QStringLiteral("编号"), 1}});
            // The number 1 is taken by the row above: the new table has to be unique on it even
            // though the old table still exists beside it.
            QVERIFY_THROWS_EXCEPTION(
                store::Error, cards.append(store::kCardTable,
                                           {{QStringLiteral("金卡号"), 1}, {QStringLiteral("编号"), 2}}));
            QCOMPARE(store::addressDateIndexed(cards).size(), 24);
        }
    }

    void serverRebuildFailingLeavesTheOldTableInUse()
    {
        if (!testsupport::AppFixture::onServer())
            QSKIP("a clinic on a server");
        testsupport::AppFixture app;
        {
            store::Database cards(app.folder(), store::DbFile::New);
            cards.append(store::kCardTable, {{QStringLiteral("金卡号"), 7}, {QStringLiteral("编号"), 7}});
            // A name the new table's index needs is taken: the last steps fail.
            store::Statements::run(cards, QStringLiteral("CREATE TABLE other (x integer)"));
            // The schedule of five below includes 疫苗3, so its index meets this one after the new
            // table has been started.
            store::Statements::run(cards, QStringLiteral("CREATE INDEX %1 ON other (x)")
                                              .arg(store::quoteIdent(QStringLiteral("住址+疫苗3"))));
        }
        const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(5), kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Failed);
        QVERIFY2(result.message.contains(QStringLiteral("原有数据库没有改动")), qPrintable(result.message));
        store::Database cards(app.folder(), store::DbFile::New);
        QCOMPARE(cards.count(store::kCardTable), 1);
        // Still the 24 vaccines of the old table, 57 columns; the new schedule of five would give
        // 19.
        QCOMPARE(cards.columnCount(store::kCardTable), 9 + 2 * 24);
        // The renaming has to be undone too, or the cards would be left under the dated name.
        QVERIFY(!cards.hasTable(QStringLiteral("儿童建卡数据库_old_200403051305")));
    }

    void serverRebuildRefusedWhileDesksHaveTheCards()
    {
        if (!testsupport::AppFixture::onServer())
            QSKIP("a clinic on a server");
        testsupport::AppFixture app;
        {
            // Any number of shared locks can be held together, one for each desk. Both live until
            // the end of this scope, which is what frees the cards for the exclusive lock further
            // down.
            const auto desk1 = store::CardLock::tryAcquire(app.folder(), store::CardLock::Mode::Shared);
            const auto desk2 = store::CardLock::tryAcquire(app.folder(), store::CardLock::Mode::Shared);
            QVERIFY(desk1 && desk2);
            const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(3), kMoment);
            QCOMPARE(result.outcome, CardRebuild::Outcome::Busy);
            // The message counts the two desks and leaves out the rebuild's own connection.
            QCOMPARE(result.message, CardRebuild::busyMessage() +
                                         QStringLiteral("\r\n现在有 2 个程序连着服务器上的儿童建卡数据库。"));
            store::Database cards(app.folder(), store::DbFile::New);
            QCOMPARE(cards.columnCount(store::kCardTable), 9 + 2 * 24);
        }
        // The desks gone, the rebuild goes ahead; while it holds the lock no desk opens the cards.
        const auto rebuild = store::CardLock::tryAcquire(app.folder(), store::CardLock::Mode::Exclusive);
        QVERIFY(rebuild);
        // The exclusive lock is still held by the variable above, so a shared one is not granted.
        QVERIFY(!store::CardLock::tryAcquire(app.folder(), store::CardLock::Mode::Shared));
    }

    void refusedScheduleTouchesNothing()
    {
        QFETCH(QStringList, names);
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        const QByteArray before = bytes(card);
        const CardRebuild::Result result = CardRebuild(app.folder()).run(names, kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Refused);
        QVERIFY(!result.message.isEmpty());
        // Compared byte by byte, so any write shows, even one that leaves the cards and columns
        // the same.
        QCOMPARE(bytes(card), before);
        QVERIFY(filesLike(app.dir(), QStringLiteral("*.old")).isEmpty());
    }

    void cardFileInUseByTheMainProgramIsLeftAlone()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        addCard(card, 1001, 20040001);
        const QByteArray before = bytes(card);

        QProcess holder;
        holder.start(QStringLiteral(HOLD_CARD_LOCK), {app.dir()});
        QVERIFY(holder.waitForStarted());
        // The rebuild must not start before the helper has the lock, or it could get there first;
        // the word "locked" is the sign.
        QVERIFY(holder.waitForReadyRead());
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));

        CardRebuild rebuild(app.folder());
        const CardRebuild::Result refused = rebuild.run(vaccines(3), kMoment);
        QCOMPARE(refused.outcome, CardRebuild::Outcome::Busy);
        QCOMPARE(refused.message, QStringLiteral("主程序正在使用儿童建卡数据库，请先退出主程序。"));
        QCOMPARE(bytes(card), before);
        QVERIFY(filesLike(app.dir(), QStringLiteral("*.old")).isEmpty());

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());
        // The same object runs again once the helper is gone: a refusal leaves nothing behind in
        // it that stops a later rebuild.
        QCOMPARE(rebuild.run(vaccines(3), kMoment).outcome, CardRebuild::Outcome::Rebuilt);
    }

    void failingCopyDeletesNothing()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        QFile::remove(card);
        {
            QFile damaged(card);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // Plain letters and no SQLite header: the file exists and opens, but cannot be read as
            // a database.
            damaged.write(QByteArray(8192, 'x'));
        }
        const QByteArray before = bytes(card);
        const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(3), kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Failed);
        QVERIFY(result.message.contains(QStringLiteral("New.mdb")));
        QVERIFY(result.message.contains(QStringLiteral("原有数据库没有改动")));
        QCOMPARE(bytes(card), before);
        QVERIFY(filesLike(app.dir(), QStringLiteral("*.old")).isEmpty());
        // Neither a cut-off copy nor a half-built file stays behind, only the damaged original and
        // the lock file.
        QCOMPARE(filesLike(app.dir(), QStringLiteral("New.mdb*")),
                 (QStringList{QStringLiteral("New.mdb"), QStringLiteral("New.mdb.lock")}));
    }

    void failureAfterTheCopyKeepsTheOldCardFile()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        addCard(card, 1001, 20040001);
        const QByteArray before = bytes(card);
        // Something in the way of the new file: it cannot be built beside the card file.
        QVERIFY(QDir(app.dir()).mkdir(QStringLiteral("New.mdb.new")));

        const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(3), kMoment);
        // The copy is finished before the building starts, so this failure comes with a complete
        // copy on disk. It is kept, and the message names it.
        QCOMPARE(result.outcome, CardRebuild::Outcome::Failed);
        QVERIFY(result.message.contains(QStringLiteral("原有数据库没有改动")));
        QVERIFY(result.message.contains(QStringLiteral("04-3-5 13 5.old")));
        QCOMPARE(bytes(card), before);
        // The copy path is filled in although the outcome is a failure.
        QCOMPARE(cards(result.copyPath), 1);
    }

    void killedAtAnyStep_data()
    {
        QTest::addColumn<bool>("carry");
        QTest::newRow("empty new file") << false;
        QTest::newRow("cards carried over") << true;
    }

    // Killed at a random moment of every step, 50 times: the card file is always the whole old
    // file or the whole new one, every ".old" file is a whole copy, and the next rebuild works
    // with nothing deleted by hand.
    void killedAtAnyStep()
    {
        PELV_SKIP_ON_SERVER();
        QFETCH(bool, carry);
        constexpr int kCards = 2000;
        // The rounds take the steps in turn: twelve for each of five steps, or ten for each of six
        // when cards are carried over.
        constexpr int kKills = 60;
        // copy, check, build, carry (only when carrying), check, rename
        const QList<int> steps = carry ? QList<int>{0, 1, 2, 3, 4, 5} : QList<int>{0, 1, 2, 4, 5};
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        addManyCards(card, kCards);
        const int oldColumns = int(store::Database(card).columnCount(store::kCardTable));
        // The name fits none of the patterns searched for below, so neither the checks nor the
        // clearing of copies touches it.
        QVERIFY(QFile::copy(card, app.path(QStringLiteral("template.bak"))));
        // Indexed by step number, so there are six places even when step 3 is not among the steps;
        // its count then stays 0.
        QList<int> killedIn(6, 0);

        for (int i = 0; i < kKills; ++i) {
            const int step = steps.at(i % steps.size());
            QProcess worker;
            // A process of its own, because SIGKILL ends it without running any destructor or
            // clean-up.
            worker.start(QStringLiteral(REBUILD_WORKER),
                         carry ? QStringList{app.dir(), QStringLiteral("carry")} : QStringList{app.dir()});
            QVERIFY(worker.waitForStarted());
            bool reached = false;
            while (!reached && worker.state() == QProcess::Running) {
                // Lines already buffered are looked at first: waiting would only report new output
                // and could hang on for its full 30 seconds.
                if (!worker.canReadLine() && !worker.waitForReadyRead(30000))
                    break;
                // Every line is read: a worker that ran ahead has printed the next step already.
                while (worker.canReadLine()) {
                    const bool atStep = worker.readLine().trimmed().toInt() == step;
                    reached = reached || atStep;
                }
            }
            QVERIFY2(reached, worker.readAllStandardError().constData());
            // In microseconds: up to 60 ms after the start of the copying, up to 15 ms after that
            // of any other step. The kill can therefore also land in a later step.
            QThread::usleep(QRandomGenerator::global()->bounded(step == 0 ? 60000 : 15000));
            // The worker may have finished during the pause. Then nothing is killed or counted,
            // and the checks below look at its finished work.
            if (worker.state() == QProcess::Running) {
                ::kill(pid_t(worker.processId()), SIGKILL);
                ++killedIn[step];
            }
            // The process must be gone before its files are opened here and the next worker
            // starts.
            worker.waitForFinished();

            const QString asOld = problemOf(card, kCards, oldColumns);
            // 15 columns are a schedule of three vaccines. The new table holds all the cards when
            // they are carried over and none otherwise.
            const QString asNew = problemOf(card, carry ? kCards : 0, 15);
            QVERIFY2(
                asOld.isEmpty() || asNew.isEmpty(),
                qPrintable(QStringLiteral("kill %1 in step %2: %3 / %4").arg(i).arg(step).arg(asOld, asNew)));
            // An unfinished copy has a further suffix after .old and does not match, so whatever
            // is found here has to be complete. It is then removed, and the next round only sees
            // its own copies.
            for (const QString& name : filesLike(app.dir(), QStringLiteral("*.old"))) {
                const QString problem = problemOf(app.path(name), kCards, oldColumns);
                QVERIFY2(problem.isEmpty(), qPrintable(name + QStringLiteral(": ") + problem));
                QFile::remove(app.path(name));
            }
            // The old file back for the next kill; leftovers of this one stay for it to clear.
            if (!asNew.isEmpty())
                continue;
            // Reached only when the new file has taken the old one's place; otherwise the old file
            // is still there and serves the next round as it is.
            QFile::remove(card);
            QVERIFY(QFile::copy(app.path(QStringLiteral("template.bak")), card));
        }
        qInfo("kills that landed in each step: %d %d %d %d %d %d", killedIn[0], killedIn[1], killedIn[2],
              killedIn[3], killedIn[4], killedIn[5]);

        // The next rebuild clears what the kills left and succeeds.
        const CardRebuild::Result result = CardRebuild(app.folder()).run(vaccines(3), kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Rebuilt);
        // Whichever way the last round ended, the old file was in place again, so the copy holds
        // all 2000 cards.
        QCOMPARE(cards(result.copyPath), kCards);
        QCOMPARE(filesLike(app.dir(), QStringLiteral("New.mdb*")),
                 (QStringList{QStringLiteral("New.mdb"), QStringLiteral("New.mdb.lock")}));
        // Cut-off copies from the kills are cleared as well, under whatever copy name they were
        // started.
        QVERIFY(filesLike(app.dir(), QStringLiteral("*.partial*")).isEmpty());
    }

    void progressShowsEveryStepInOrder()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        addCard(app.path(QStringLiteral("New.mdb")), 1001, 20040001);
        // A copy cut short by an earlier rebuild, named as no copy is: it goes.
        QFile partial(app.path(QStringLiteral("04-3-5 13 4.old") + CardRebuild::partialSuffix()));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(QByteArray(4096, 'x'));
        // Closed before the rebuild, so the whole partial file is on disk. Its name says 13 4 and
        // the new copy is 13 5, so it can only go by being cleared, not by being overwritten.
        partial.close();
        QList<CardRebuild::Step> steps;
        const CardRebuild::Result result = CardRebuild(app.folder(), [&](CardRebuild::Step s) {
                                               steps.append(s);
                                           }).run(vaccines(3), kMoment);
        QCOMPARE(result.outcome, CardRebuild::Outcome::Rebuilt);
        // No step for carrying cards over: this rebuild was not asked to carry any.
        QCOMPARE(steps, (QList<CardRebuild::Step>{CardRebuild::Step::Copying, CardRebuild::Step::CheckingCopy,
                                                  CardRebuild::Step::Building, CardRebuild::Step::CheckingNew,
                                                  CardRebuild::Step::Replacing}));
        // The pattern ends in a star, so a partial copy would be listed too.
        QCOMPARE(filesLike(app.dir(), QStringLiteral("*.old*")),
                 QStringList{QStringLiteral("04-3-5 13 5.old")});
    }

    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("accepted");
        const QStringList schedule{QStringLiteral("卡介苗"), QStringLiteral("BCG")};
        QTest::newRow("new name") << QStringLiteral("乙肝1") << schedule << true;
        QTest::newRow("empty") << QString() << schedule << false;
        // Blanks count as no name at all.
        QTest::newRow("blanks only") << QStringLiteral("  ") << schedule << false;
        QTest::newRow("birth") << QStringLiteral("出生时") << schedule << false;
        QTest::newRow("same name") << QStringLiteral("卡介苗") << schedule << false;
        QTest::newRow("same letters, other case") << QStringLiteral("bcg") << schedule << false;
        // Only the case is ignored: full-width letters are other characters and make another
        // column.
        QTest::newRow("full-width letters differ") << QStringLiteral("ＢＣＧ") << schedule << true;
        QTest::newRow("fixed column") << QStringLiteral("出生日期") << schedule << false;
        QTest::newRow("given-date column") << QStringLiteral("接种(3)") << schedule << false;
        // The number need not belong to a vaccine in the schedule; two names are far from forty.
        QTest::newRow("given-date column far ahead") << QStringLiteral("接种(40)") << schedule << false;
        // Given-date columns are numbered from 1, so this name can never meet one.
        QTest::newRow("not a given-date column") << QStringLiteral("接种(0)") << schedule << true;
        // SQLite has a built-in rowid in its tables, in any case of letters, and a column of that
        // name would hide it.
        QTest::newRow("row id") << QStringLiteral("RowID") << schedule << false;
        QTest::newRow("line break") << QStringLiteral("乙肝\r\n1") << schedule << false;
        // Joined from pieces, so that the zero character really stands inside the name.
        QTest::newRow("NUL") << (QStringLiteral("乙肝") + QChar(0) + QStringLiteral("1")) << schedule
                             << false;
        QTest::newRow("emoji") << QStringLiteral("乙肝💉") << schedule << true;
        // 0xD83D is the first half of a UTF-16 pair. Without its second half it is no character
        // and cannot be stored as proper text, while the complete pair above is accepted.
        QTest::newRow("half an emoji") << (QStringLiteral("乙肝") + QChar(0xD83D)) << schedule << false;
        QTest::newRow("sixteen characters")
            << QStringLiteral("一二三四五六七八九十一二三四五六") << schedule << false;
    }

    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, others);
        QFETCH(bool, accepted);
        // No value means that the name is accepted; otherwise the value is the reason to show,
        // which is why it must not be empty.
        const std::optional<QString> problem = setup::nameProblem(name, others);
        QCOMPARE(!problem.has_value(), accepted);
        if (problem)
            QVERIFY(!problem->isEmpty());
    }
};

QTEST_MAIN(TestSetupRebuild)
#include "tst_setup_rebuild.moc"
