// The main program, started twice, and the setup program at work on the same files from three
// processes, each reading and writing, as the clinic may run them: none ever fails with a lock
// error, and the files stay sound. While the main window has the card table open, leaving the setup program
// after a schedule change does not rebuild the card file.

#include "FileChecks.h"

#include "FakeClock.h"
#include "FakeDialogs.h"

#include "AppFixture.h"
#include "setup/CardRebuild.h"
#include "setup/FrmStart.h"

#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Server.h"
#include "store/Tables.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using platform::Dialogs;

namespace {

// Rounds for each writing process. The checks derive from it: two main programs leave 2 * 80 = 160
// cards, and the setup program's last text is number 79, as its rounds count from 0.
constexpr int kRounds = 80;

// Returns without waiting, so several workers can be started before the first wait and really
// overlap. The first argument selects what the worker does, the second is the folder. The
// offscreen platform lets its windows run without a display.
void startWorker(QProcess& worker, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    worker.setProcessEnvironment(env);
    worker.start(QStringLiteral(RELIABILITY_WORKER), arguments);
}

} // namespace

// The programs run as real processes, since locks between processes cannot be tried out inside
// one. Each test has its own fixture, declared before its processes: they are destroyed first, and
// a worker still running after a failed check is killed before the fixture goes.
class TestTwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void bothProgramsWriteTheSameFiles()
    {
        testsupport::AppFixture app;
        QProcess main;
        QProcess second;
        QProcess setup;
        const QString rounds = QString::number(kRounds);
        startWorker(main, {QStringLiteral("main"), app.dir(), rounds, QStringLiteral("1000")});
        startWorker(second, {QStringLiteral("main"), app.dir(), rounds, QStringLiteral("5000")});
        startWorker(setup, {QStringLiteral("start"), app.dir(), rounds});
        // All three are already running when the first wait begins. Waiting in turn only collects
        // the results.
        for (QProcess* p : {&main, &second, &setup}) {
            QVERIFY(p->waitForStarted());
            QVERIFY(p->waitForFinished(120000));
            // The exit code means something only after a normal exit, so the status is asked
            // first. The worker's error output becomes the failure message.
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }

        const QStringList problems = reliability::integrityProblems(app.dir());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        store::Database cards(app.folder(), store::DbFile::New);
        // A lower count would mean that one program's cards were lost to the other's writes.
        QCOMPARE(cards.count(store::kCardTable), 2 * kRounds);
        store::Database start(app.folder(), store::DbFile::Start);
        QCOMPARE(start.first(QStringLiteral("添加文本表")).value(0).toString(),
                 QStringLiteral("第%1次").arg(kRounds - 1));
    }

    void startsTogetherMakeOneWholeCopy()
    {
        testsupport::AppFixture app;
        if (testsupport::AppFixture::onServer())
            QSKIP("a clinic on a server is backed up by the server");
        {
            // Enough cards that the copy of the card file takes a while.
            store::Database cards(app.folder(), store::DbFile::New);
            // One transaction for all the cards saves a commit for each of the 20000 rows.
            store::Database::Transaction transaction(cards);
            for (int i = 1; i <= 20000; ++i)
                cards.append(store::kCardTable, {{QStringLiteral("金卡号"), i},
                                                 {QStringLiteral("编号"), i},
                                                 {QStringLiteral("父名"), QStringLiteral("张三")}});
            transaction.commit();
        }
        // A copy of an older program spoiled by two starts, and a killed one's hidden folder.
        const QDir root(QDir(app.dir()).filePath(QStringLiteral("备份")));
        // The folder has the very date the workers are given, but holds only one of the four
        // files. A start that took the folder's existence for a finished copy would leave it that
        // way, and the file check below would fail.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("2026-03-09"))));
        QVERIFY(QFile::copy(app.path(QStringLiteral("Start.sjk")),
                            root.filePath(QStringLiteral("2026-03-09/Start.sjk"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral(".2026-03-01.part"))));

        QProcess starts[3];
        for (QProcess& p : starts)
            startWorker(p, {QStringLiteral("backup"), app.dir(), QStringLiteral("2026-03-09")});
        for (QProcess& p : starts) {
            QVERIFY(p.waitForStarted());
            QVERIFY(p.waitForFinished(120000));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                     p.readAllStandardError().constData());
            QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QString()); // nothing to tell
        }
        // Hidden folders have to be listed too, or a leftover whose name starts with a dot would
        // go unnoticed.
        QCOMPARE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("2026-03-09")});
        const QDir day(root.filePath(QStringLiteral("2026-03-09")));
        for (const QString& name : {QStringLiteral("Start.sjk"), QStringLiteral("Adjust.mdb"),
                                    QStringLiteral("New.mdb"), QStringLiteral("baobiao.mdb")})
            QVERIFY2(day.exists(name), qPrintable(name));
        store::Database copy(day.filePath(QStringLiteral("New.mdb")));
        // The count shows that the copy has every card, not just that a file of that name exists.
        QCOMPARE(copy.count(store::kCardTable), 20000);
    }

    void aServerRestartDoesNotLetARebuildUnderAnOpenDesk()
    {
        if (!testsupport::AppFixture::onServer())
            QSKIP("the card lock of a clinic on a server");
        testsupport::AppFixture app;
        QProcess desk;
        startWorker(desk, {QStringLiteral("hold-main"), app.dir()});
        QVERIFY(desk.waitForStarted());
        // The desk's first output is the sign that it has the cards open; looking at the lock
        // earlier would be a race.
        QVERIFY2(desk.waitForReadyRead(60000), desk.readAllStandardError().constData());
        QCOMPARE(store::CardLock::desksUsingCards(app.folder()), 1);

        // What a server restart does to the desk's lock: its connection ends, and the lock with it.
        {
            store::ServerConnection server(*app.folder().server());
            QSqlQuery q(server.db());
            // The activity view covers the whole server, so the query is narrowed to the desk
            // lock's connections in this database. Other connections, and clinics in other
            // databases, stay up.
            q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE application_name = ? AND datname = current_database()"));
            q.addBindValue(store::kDeskLockApplication);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // The server ends a connection some time after the call returns, so the count is polled
        // until it drops.
        QTRY_COMPARE(store::CardLock::desksUsingCards(app.folder()), 0);
        store::Database start(app.folder(), store::DbFile::Start);
        const QStringList names = store::scheduleNames(start);
        // No lock is held at this moment, so a rebuild that trusted a single look at the count
        // would go ahead. It has to find the desk again, and the message has to count it.
        const setup::CardRebuild::Result refused =
            setup::CardRebuild(app.folder()).run(names, QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
        QCOMPARE(refused.outcome, setup::CardRebuild::Outcome::Busy);
        QVERIFY2(refused.message.contains(QStringLiteral("现在有 1 个程序")), qPrintable(refused.message));
        // The desk holds its lock again, and keeps its cards.
        QTRY_COMPARE(store::CardLock::desksUsingCards(app.folder()), 1);

        // Closing its input is how the test tells the worker to end. With the desk gone, the same
        // rebuild succeeds.
        desk.closeWriteChannel();
        QVERIFY(desk.waitForFinished());
        QCOMPARE(desk.exitCode(), 0);
        QCOMPARE(
            setup::CardRebuild(app.folder()).run(names, QDateTime(QDate(2026, 3, 9), QTime(8, 1))).outcome,
            setup::CardRebuild::Outcome::Rebuilt);
    }

    void noRebuildWhileTheMainWindowHasTheCards()
    {
        testsupport::AppFixture app;
        QProcess main;
        startWorker(main, {QStringLiteral("hold-main"), app.dir()});
        QVERIFY(main.waitForStarted());
        // Nothing is compared until the worker reports "open", so the bytes taken below are those
        // of a card file already in use.
        QVERIFY2(main.waitForReadyRead(60000), main.readAllStandardError().constData());
        QCOMPARE(main.readAllStandardOutput().trimmed(), QByteArray("open"));
        const QString card = app.path(QStringLiteral("New.mdb"));
        const QByteArray before = reliability::fileBytes(card);

        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock;
        {
            FrmStart w(app.folder(), dialogs, clock);
            w.show();
            // Confirms the deletion. The deletion is what makes leaving attempt a rebuild at all.
            dialogs.answerNext(Dialogs::Answer::Yes);
            w.CodDel->click();
            QCOMPARE(w.changeCount(), 1);
            dialogs.clear();
            dialogs.answerNext(Dialogs::Answer::Yes);
            w.close();
            QVERIFY(!w.hasEnded());
            // On a server the message also says how many programs have the cards open.
            QVERIFY(dialogs.lastMessage().startsWith(
                QStringLiteral("主程序正在使用儿童建卡数据库，请先退出主程序。")));
            if (testsupport::AppFixture::onServer())
                QVERIFY(dialogs.lastMessage().endsWith(
                    QStringLiteral("现在有 1 个程序连着服务器上的儿童建卡数据库。")));
            QCOMPARE(reliability::fileBytes(card), before);
            // The refusal has to come before anything is set aside, so there is no ".old" copy
            // either.
            QVERIFY(QDir(app.dir()).entryList({QStringLiteral("*.old")}, QDir::Files).isEmpty());

            // Once the main program has ended, leaving rebuilds.
            main.closeWriteChannel();
            QVERIFY(main.waitForFinished());
            QCOMPARE(main.exitCode(), 0);
            // The refused close kept both the window and its pending change, so the same window
            // can simply be closed again, with a new answer to its question.
            dialogs.answerNext(Dialogs::Answer::Yes);
            w.close();
            QVERIFY(w.hasEnded());
        }
        store::Database start(app.folder(), store::DbFile::Start);
        store::Database cards(app.folder(), store::DbFile::New);
        // The rebuilt table has one vaccine column for each name left after the deletion.
        QCOMPARE(store::vaccineCount(cards.columnCount(store::kCardTable)),
                 int(store::scheduleNames(start).size()));
        // With files, the old cards are kept as a single ".old" file. On a server they become a
        // table named after the fake clock's time, 2004-05-03 09:30, which is empty because no
        // card was saved in this test.
        if (!testsupport::AppFixture::onServer())
            QCOMPARE(QDir(app.dir()).entryList({QStringLiteral("*.old")}, QDir::Files).size(), 1);
        else
            QCOMPARE(cards.count(QStringLiteral("儿童建卡数据库_old_200405030930")), 0); // the clock's minute
    }
};

QTEST_MAIN(TestTwoPrograms)
#include "tst_two_programs.moc"
