// A main program killed while it saves cards: the main page saves card after card in a process of
// its own, which is killed with SIGKILL at a random moment, again and again. After every kill the
// card file passes SQLite's integrity check and holds every card whose save had returned, each
// whole, and at most the one card whose save was under way besides.

#include "FileChecks.h"

#include "AppFixture.h"

#include "clinic/ScheduleTable.h"
#include "store/Database.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

constexpr int kKills = 30;

/// The card numbers in the file; a card without its name or a due date of a dose it is for counts
/// as half-written.
QSet<qlonglong> storedCards(const store::AppFolder& folder, QStringList* halfWritten)
{
    QList<schedule::ScheduleRow> schedule;
    {
        store::Database start(folder, store::DbFile::Start);
        schedule = schedule::readSchedule(start);
    }
    store::Database cards(folder, store::DbFile::New);
    QSet<qlonglong> numbers;
    for (const store::Row& r : cards.select(store::kCardTable).rows) {
        numbers.insert(r.value(0).toLongLong());
        bool whole = r.value(2).toString() == u"王" && r.value(7).toDate().isValid();
        // Every dose the child is for has its due date; a dose for others has none.
        for (int k = 1; k <= schedule.size(); ++k) {
            if (schedule::rowAppliesTo(schedule.at(k - 1), r.value(6).toString(), r.value(7).toDate()))
                whole = whole && r.value(store::dueColumn(k)).toDate().isValid();
        }
        if (!whole)
            halfWritten->append(r.value(0).toString());
    }
    return numbers;
}

} // namespace

class TestCrashDurability : public QObject
{
    Q_OBJECT

private slots:
    void killedSavesLoseNoReturnedCard()
    {
        testsupport::AppFixture app;
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        QSet<qlonglong> returned; // every card whose save returned, over all runs
        QSet<qlonglong> known;    // every card in the file after the last run

        for (int kill = 0; kill < kKills; ++kill) {
            QProcess worker;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            worker.setProcessEnvironment(env);
            worker.start(QStringLiteral(RELIABILITY_WORKER), {QStringLiteral("save-cards"), app.dir()});
            QVERIFY(worker.waitForStarted());
            // Killed once it saves, at any moment of a save: between statements, inside a commit.
            QVERIFY2(worker.waitForReadyRead(60000), worker.readAllStandardError().constData());
            QThread::usleep(random.bounded(200000u));
            worker.kill();
            QVERIFY(worker.waitForFinished());
            QVERIFY2(worker.exitStatus() == QProcess::CrashExit, worker.readAllStandardError().constData());

            const QList<QByteArray> lines = worker.readAllStandardOutput().split('\n');
            QSet<qlonglong> thisRun;
            // The last piece has no line end: a number cut off while it was printed.
            for (int i = 0; i + 1 < lines.size(); ++i)
                thisRun.insert(lines.at(i).toLongLong());
            returned.unite(thisRun);

            const QStringList problems = reliability::integrityProblems(app.dir());
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
            QStringList halfWritten;
            const QSet<qlonglong> stored = storedCards(app.folder(), &halfWritten);
            QVERIFY2(halfWritten.isEmpty(), qPrintable(halfWritten.join(QLatin1Char(' '))));
            for (qlonglong number : std::as_const(returned))
                QVERIFY2(stored.contains(number), qPrintable(QStringLiteral("card %1 lost").arg(number)));
            // Besides them, only the card whose save was cut off may have reached the file.
            const QSet<qlonglong> added = QSet<qlonglong>(stored).subtract(known).subtract(thisRun);
            QVERIFY2(added.size() <= 1, "cards in the file that no save of this run accounts for");
            known = stored;
        }
        qInfo("%d kills, %lld cards saved", kKills, qlonglong(known.size()));
        QVERIFY(returned.size() > kKills);
    }
};

QTEST_GUILESS_MAIN(TestCrashDurability)
#include "tst_crash_durability.moc"
