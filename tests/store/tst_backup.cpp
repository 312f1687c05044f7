// Daily copies of the four files: once a day, complete while the main program works, pruned to
// the kept set, said and survived when they cannot be made, and restored exactly.

#include "AppFixture.h"
#include "FakeClock.h"

#include "store/Backup.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Statements.h"
#include "store/Tables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace store;
using namespace Qt::StringLiterals;

namespace {

// The tests walk this list to check presence, permissions and digests, so a file left out of it
// goes unchecked there.
const QStringList kNames{QStringLiteral("Start.sjk"), QStringLiteral("Adjust.mdb"), QStringLiteral("New.mdb"),
                         QStringLiteral("baobiao.mdb"), QStringLiteral("Records.mdb")};

// The number follows from the gold card number (gold 3 gives 20040003), so cards with different
// gold numbers differ in both columns.
Values card(qlonglong gold, const QString& father = QStringLiteral("张三"))
{
    return {{QStringLiteral("金卡号"), gold},
            {QStringLiteral("编号"), 20040000 + gold},
            {QStringLiteral("父名"), father}};
}

// Reads through Database rather than from the raw file, so rows still in a live file's journal are
// included. A card comes out as gold number, slash, father name, for example "1/张三". The rows keep
// the order of the select, so comparing two lists compares order as well.
QStringList cardsIn(const QString& path)
{
    Database db(path);
    QStringList out;
    const Rows rows = db.select(kCardTable);
    for (int i = 0; i < rows.rows.size(); ++i)
        out << rows.value(i, QStringLiteral("金卡号")).toString() + QLatin1Char('/') +
                   rows.value(i, QStringLiteral("父名")).toString();
    return out;
}

// Compares files byte by byte, which is stricter than cardsIn: a file rewritten with the same rows
// can still change its digest. A file that cannot be opened gives an empty array instead of
// failing.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Hidden folders are listed too, so a leftover work folder whose name starts with a dot would
// break the comparisons. Plain files such as the lock file do not appear. Sorting by name puts ISO
// dates in calendar order, and a root that does not exist gives an empty list.
QStringList dayNames(const QString& root)
{
    return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test runs the private slots one by one, with a slot ending in _data supplying the rows for
// its namesake. The tests build their own AppFixture and pass dates in explicitly, so none depends
// on the real date or on what another test left behind.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    // The shared card lock and the open card connection last for the whole test, so all three
    // calls of backupAtStart run beside a working main program.
    void onceADayCompleteWhileTheCardsAreOpen()
    {
        testsupport::AppFixture app;
        testsupport::FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
        // The main program at work: card lock held, cards saved and still in the open file's journal.
        const auto lock = CardLock::tryAcquire(app.folder(), CardLock::Mode::Shared);
        QVERIFY(lock);
        Database cards(app.folder(), DbFile::New);
        // The father name holds an apostrophe, a comma and double quotes, characters that SQL and
        // comma-separated text treat specially; they must reach the copy unchanged.
        for (int i = 1; i <= 5; ++i)
            cards.append(kCardTable, card(i, QStringLiteral("O'N,\"甲\"")));

        // The copy tells how far it has come, file by file, each to its end, then that it is checked.
        QMap<QString, QList<int>> told;
        // An empty string means nothing went wrong, whether a copy was made or the day already had
        // one; a failure comes back as text and is not thrown.
        QCOMPARE(backupAtStart(app.folder(), clock.today(),
                               [&told](const QString& file, int percent) { told[file].append(percent); }),
                 QString());
        QCOMPARE(told.keys().size(), 5);
        for (const QList<int>& steps : std::as_const(told)) {
            QVERIFY(steps.contains(100) && steps.last() == kChecking);
            // Nothing but kChecking may follow the first 100. With steps 40, 100, kChecking,
            // kChecking the 100 is at index 1, so the tail from index 2 is compared with a list of
            // 4 - 1 - 1 = 2 kChecking values.
            QCOMPARE(steps.mid(steps.indexOf(100) + 1),
                     QList<int>(steps.size() - steps.indexOf(100) - 1, kChecking));
        }
        const Backups backups(app.folder());
        const QString day = QDir(backups.root()).filePath(QStringLiteral("2026-03-09"));
        for (const QString& name : kNames) {
            const QString path = QDir(day).filePath(name);
            QVERIFY2(QFileInfo::exists(path), qPrintable(name));
            // Qt's permission flags are hexadecimal digits: 0x0070 is the group and 0x0007
            // everybody else. The mask must leave nothing, because the copies hold the same clinic
            // data as the live files.
            QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions{});
            // A -wal file beside the copy would mean that part of its data lives outside it; the
            // copy has to be complete as a single file.
            QVERIFY2(!QFileInfo::exists(path + QStringLiteral("-wal")), qPrintable(name));
        }
        QCOMPARE(QFile::permissions(day) & 0x0077, QFileDevice::Permissions{});
        QCOMPARE(QFile::permissions(backups.root()) & 0x0077, QFileDevice::Permissions{});
        // The five cards were still in the journal when the copy ran, so this fails if just the
        // main database file was copied.
        QCOMPARE(cardsIn(QDir(day).filePath(QStringLiteral("New.mdb"))),
                 cardsIn(app.path(QStringLiteral("New.mdb"))));

        // A second start the same day copies nothing; the next day gets its own copy.
        cards.append(kCardTable, card(6));
        // Taken after card 6 was added to the live file, so a second copy made today would contain
        // that card and change the digest.
        const QByteArray before = digest(QDir(day).filePath(QStringLiteral("New.mdb")));
        QCOMPARE(backupAtStart(app.folder(), clock.today()), QString());
        QCOMPARE(digest(QDir(day).filePath(QStringLiteral("New.mdb"))), before);
        clock.setToday(clock.today().addDays(1));
        QCOMPARE(backupAtStart(app.folder(), clock.today()), QString());
        QCOMPARE(dayNames(backups.root()),
                 (QStringList{QStringLiteral("2026-03-09"), QStringLiteral("2026-03-10")}));
        const QList<BackupCopy> list = Backups(app.folder()).list();
        QCOMPARE(list.size(), 2);
        // The list runs from newest to oldest: the copy of the 10th has six cards and that of the
        // 9th has five, since card 6 came after the first copy.
        QCOMPARE(list.at(0).date, QDate(2026, 3, 10));
        QCOMPARE(list.at(0).cards, 6);
        QCOMPARE(list.at(1).cards, 5);
        QVERIFY(list.at(1).bytes > 0);
    }

    void prunedToTheKeptSetOver400Days()
    {
        testsupport::AppFixture app;
        const QDate first(2025, 1, 15);
        testsupport::FakeClock clock(QDateTime(first, QTime(8, 0)));
        const Backups backups(app.folder());
        // One start a day from 2025-01-15 to 2026-02-18, with pruning acting along the way. The
        // kept set therefore has to come out right from many small prunings, not from a single one
        // at the end.
        for (int day = 0; day < 400; ++day) {
            QCOMPARE(backupAtStart(app.folder(), clock.today()), QString());
            clock.setToday(clock.today().addDays(1));
        }
        // The clock has already moved on to the day after the last copy, so the last day is worked
        // out from the first: 399 days later, not 400.
        const QDate last = first.addDays(399);
        QStringList expected;
        for (QDate d = first; d <= last; d = d.addDays(1)) {
            // With the last day 2026-02-18 the daily copies are 01-20 to 02-18, 30 of them. The
            // firsts of February 2025 to January 2026 add 12, and 2025-01-15 stays as the earliest
            // copy of its month, which makes 43 folders.
            if (d > last.addDays(-30) || d.day() == 1 || d == first)
                expected << d.toString(Qt::ISODate);
        }
        QCOMPARE(dayNames(backups.root()), expected);

        // Past two years only the monthly copies of the last 24 months remain besides the dailies.
        QList<QDate> days;
        for (int i = 0; i < 1000; ++i)
            days << first.addDays(i);
        // This is 2027-10-11. The daily window is 09-12 to 10-11, and the 24 months reach back to
        // 2025-11-01. Of those 24 firsts, 2027-10-01 already lies in the daily window, which
        // leaves 23 more.
        const QDate today = first.addDays(999);
        // keptDays works on dates alone, so three years can be checked without making a thousand
        // copies.
        const QList<QDate> kept = Backups::keptDays(days, today);
        QCOMPARE(kept.size(), 30 + 23); // this month's first copy is among the last 30 days
        for (const QDate& d : kept)
            QVERIFY(d > today.addDays(-30) ||
                    (d.day() == 1 && d >= QDate(today.year(), today.month(), 1).addMonths(-23)));
    }

    // A start that finds another program's copy under way says so at once, then finds that copy.
    void aStartWaitingForAnotherCopySaysSo()
    {
        testsupport::AppFixture app;
        const QDir root(QDir(app.dir()).filePath(QStringLiteral("备份")));
        QVERIFY(QDir().mkpath(root.path()));
        // The test plays the other program by holding the lock file itself. flock belongs to the
        // open file description, so a second open of the same file conflicts even inside one
        // process.
        int other = ::open(QFile::encodeName(root.filePath(QStringLiteral(".备份.lock"))).constData(),
                           O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(other >= 0 && ::flock(other, LOCK_EX) == 0);
        QStringList told;
        const QString problem =
            backupAtStart(app.folder(), QDate(2026, 3, 9), [&told, &other](const QString& file, int percent) {
                told << QStringLiteral("%1 %2").arg(file).arg(percent);
                // Closing the descriptor releases the flock, and this happens inside the progress
                // call: the waiting copy has to report before it can go on, or the lock would stay
                // held.
                if (percent == kWaiting && other >= 0) {
                    ::close(other); // the other program's copy ends
                    // A repeated waiting report must not close the same number again, because by
                    // then it may belong to another open file.
                    other = -1;
                }
            });
        QCOMPARE(problem, QString());
        // Waiting concerns no particular file, so the file name is empty and the recorded text
        // starts with the space.
        QVERIFY2(!told.isEmpty() && told.first() == u" -1"_s, qPrintable(told.join(u", "_s)));
        // Each file's copy, then its check, which takes longer.
        const auto at = [&told](const QString& said) { return told.indexOf(said); };
        // indexOf gives the first occurrence, or -1 when there is none. Index 0 is the waiting
        // report, so the finished copy must come later than that, and the first check report later
        // still.
        QVERIFY2(at(u"New.mdb 100"_s) > 0 && at(u"New.mdb -2"_s) > at(u"New.mdb 100"_s),
                 qPrintable(told.join(u", "_s)));
        QCOMPARE(dayNames(root.path()), QStringList{QStringLiteral("2026-03-09")});
    }

    // The wrong date is passed for a single call while the fake clock stays where it was, so the
    // next call is the clock set right again.
    void aClockFarAheadOrBackPrunesNothingItShouldKeep()
    {
        testsupport::AppFixture app;
        const QDate first(2025, 1, 15);
        testsupport::FakeClock clock(QDateTime(first, QTime(8, 0)));
        const Backups backups(app.folder());
        // Copies run from 2025-01-15 to 2025-04-24, and the clock is left on 2025-04-25, a day
        // without a copy yet.
        for (int day = 0; day < 100; ++day) {
            QCOMPARE(backupAtStart(app.folder(), clock.today()), QString());
            clock.setToday(clock.today().addDays(1));
        }
        const QStringList before = dayNames(backups.root());
        // One start ten years ahead: its copy is made, nothing older is pruned.
        QCOMPARE(backupAtStart(app.folder(), QDate(2035, 4, 25)), QString());
        // The new name can simply be appended because 2035 sorts after all the earlier dates.
        QCOMPARE(dayNames(backups.root()), before + QStringList{QStringLiteral("2035-04-25")});
        // The clock set right again: that copy is kept and not counted, the next day prunes as before.
        QCOMPARE(backupAtStart(app.folder(), clock.today()), QString());
        const QStringList after = dayNames(backups.root());
        QVERIFY(after.contains(QStringLiteral("2035-04-25")));
        int daily = 0;
        // Counts the folders dated 2025-03-27 to 2025-04-25. The upper bound keeps the 2035 copy
        // out; if pruning had counted that copy as a daily one, a real day would have lost its
        // place.
        for (const QString& name : after)
            daily += QDate::fromString(name, Qt::ISODate) > clock.today().addDays(-30) &&
                     QDate::fromString(name, Qt::ISODate) <= clock.today();
        QCOMPARE(daily, 30);
    }

    // A restore replaces several files, so a kill can fall between two of them. The worker is
    // killed at different moments, the recovery is run, and the three marked files must then
    // agree.
    void aRestoreCutShortEndsAsTheOldSetOrTheRestoredOne()
    {
        // Each file tells which set it belongs to: the backup's (A) or the later one (B).
        const auto setOf = [](const AppFolder& folder) {
            // One letter per file: a card count of exactly 3000 is A, the start file stores its
            // letter as text, and an empty baobiao2danwei is A. A half-restored folder gives a
            // mixture such as "AAB".
            QStringList marks;
            Database cards(folder, DbFile::New);
            marks << (cards.count(kCardTable) == 3000 ? u"A"_s : u"B"_s);
            Database start(folder, DbFile::Start);
            marks << start.first(QStringLiteral("添加文本表")).value(0).toString();
            Database baobiao(folder, DbFile::Baobiao);
            marks << (baobiao.count(QStringLiteral("baobiao2danwei")) == 0 ? u"A"_s : u"B"_s);
            return marks.join(QString());
        };
        // Builds set A, copies it, then changes all three marked files to B. The order matters:
        // the copy has to be made before the changes, or restoring it would not bring A back.
        const auto clinic = [](testsupport::AppFixture& app) {
            {
                Database cards(app.folder(), DbFile::New);
                Database::Transaction tx(cards);
                for (int i = 1; i <= 3000; ++i)
                    cards.append(kCardTable, card(i));
                tx.commit();
                Database(app.folder(), DbFile::Start)
                    .updateFirst(QStringLiteral("添加文本表"), {{QStringLiteral("文本前加"), u"A"_s}});
            }
            QCOMPARE(Backups(app.folder()).make(QStringLiteral("2026-03-09")).cards, 3000);
            Database(app.folder(), DbFile::New).append(kCardTable, card(9999));
            Database(app.folder(), DbFile::Start)
                .updateFirst(QStringLiteral("添加文本表"), {{QStringLiteral("文本前加"), u"B"_s}});
            Database(app.folder(), DbFile::Baobiao)
                .append(QStringLiteral("baobiao2danwei"), {{QStringLiteral("DanWei"), u"东村"_s}});
        };
        int completed = 0;
        // Runs do not share a folder, and the delay before the kill grows from 0 to 15 ms in steps
        // of 3, so the kills land at different points of the restore.
        for (int run = 0; run < 6; ++run) {
            testsupport::AppFixture app;
            clinic(app);
            QCOMPARE(setOf(app.folder()), u"BBB"_s);
            // While this name exists a restore has begun and is not finished. The test uses it to
            // time the kill, and it must be gone after the recovery.
            const QString marker = QDir(app.dir()).filePath(QStringLiteral(".恢复中"));
            QProcess restore;
            // The restore needs a process of its own, since SIGKILL would otherwise end the test
            // too. RESTORE_WORKER is a string literal from the build; the worker takes the data
            // folder and the name of the copy.
            restore.start(QStringLiteral(RESTORE_WORKER), {app.dir(), QStringLiteral("2026-03-09")});
            QVERIFY(restore.waitForStarted());
            // Killed as the files begin to be written, or a little later, while they are.
            QElapsedTimer waited;
            waited.start();
            // The wait also ends when the worker has already exited or after 30 seconds, so a
            // restore that never shows the marker cannot hang the test.
            while (!QFileInfo::exists(marker) && restore.state() == QProcess::Running &&
                   waited.elapsed() < 30000)
                QThread::usleep(100);
            QThread::msleep(quint64(run) * 3);
            ::kill(pid_t(restore.processId()), SIGKILL);
            // The killed process must be gone before the recovery starts, so that the system has
            // released its locks and open files.
            restore.waitForFinished();

            // The next start of either program finishes what was begun.
            const QString told = finishInterruptedRestore(app.folder());
            // When nothing was told, both results are possible: BBB if the kill came before the
            // files were touched, AAA if the worker had finished. A text says that a begun restore
            // was completed, and then only AAA will do.
            const QString set = setOf(app.folder());
            QVERIFY2(set == u"AAA" || set == u"BBB",
                     qPrintable(QStringLiteral("run %1: %2 (%3)").arg(run).arg(set, told)));
            QVERIFY(!QFileInfo::exists(marker));
            if (!told.isEmpty()) {
                QCOMPARE(set, u"AAA"_s);
                QVERIFY2(told.contains(QStringLiteral("现在已经做完")), qPrintable(told));
                ++completed;
            }
        }
        // Without this the test could pass with all the kills too early or too late, never having
        // exercised the recovery.
        QVERIFY2(completed > 0, "no kill fell while the files were being restored");
    }

    // The damaged file cannot be copied as a database before it is replaced, yet the restore must
    // neither stop at it nor throw it away.
    void aDamagedCardFileIsSetAsideAndRestored()
    {
        testsupport::AppFixture app;
        {
            Database cards(app.folder(), DbFile::New);
            for (int i = 1; i <= 5; ++i)
                cards.append(kCardTable, card(i));
        }
        QCOMPARE(Backups(app.folder()).make(QStringLiteral("2026-03-09")).cards, 5);
        // The card file ruined where it matters: its first pages.
        const QString live = app.path(QStringLiteral("New.mdb"));
        // ReadWrite does not truncate, so the write replaces the first 8192 bytes and leaves the
        // rest of the file. The connection above is closed by its scope before this.
        QFile f(live);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray damage(8192, '\x5a');
        QVERIFY(f.write(damage) == damage.size());
        f.close();
        const QByteArray ruined = digest(live);

        QStringList damaged;
        Backups backups(app.folder());
        // A restore tells how far it has come, file by file: the copy of the current ones, then the restore.
        QMap<QString, int> finished;
        // Counts how often a file reaches 100. An intact file does so twice, once when the current
        // one is copied aside and once when the old one is put back.
        backups.setProgress([&finished](const QString& file, int percent) {
            if (percent == 100)
                ++finished[file];
        });
        // The result is the name of the folder, below the backup root, that holds the replaced
        // files; the names of those found damaged go into the last argument.
        const QString aside = backups.restore(QStringLiteral("2026-03-09"),
                                              QDateTime(QDate(2026, 3, 10), QTime(9, 0)), &damaged);
        QCOMPARE(finished.value(QStringLiteral("Start.sjk")), 2);
        QCOMPARE(finished.value(QStringLiteral("New.mdb")),
                 1); // the damaged one is kept as it is, then restored
        QCOMPARE(damaged, QStringList{QStringLiteral("New.mdb")});
        QCOMPARE(cardsIn(live).size(), 5);
        const QDir kept(QDir(Backups(app.folder()).root()).filePath(aside));
        // The ruined file is kept byte for byte under its own name with .损坏 added, while the
        // intact Start.sjk beside it keeps its plain name.
        QCOMPARE(digest(kept.filePath(QStringLiteral("New.mdb.损坏"))), ruined);
        QVERIFY(kept.exists(QStringLiteral("Start.sjk")));
    }

    void aReadOnlyBackupFolderIsSaidToBeReadOnly()
    {
        if (geteuid() != 0)
            QSKIP("a read-only disk of its own needs root to mount: skipped");
        testsupport::AppFixture app;
        QTemporaryDir stick;
        const QByteArray where = QFile::encodeName(stick.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") != 0)
            QSKIP("the disk could not be mounted: skipped");
        // The folder is made while the disk is still writable. After the remount it exists, and
        // what fails is the writing, not the search for it.
        QVERIFY(QDir(stick.path()).mkdir(QStringLiteral("备份")));
        QVERIFY(::mount("tmpfs", where.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        // The lambda turns the exception into text, so the unmount below runs whether make failed
        // or not. An empty text means that no error came.
        const QString onStick = [&] {
            try {
                Backups(app.folder(), QDir(stick.path()).filePath(QStringLiteral("备份")))
                    .make(QStringLiteral("2026-03-10"));
            } catch (const Error& e) {
                return e.description();
            }
            return QString();
        }();
        ::umount2(where.constData(), MNT_DETACH);
        // The two causes call for different action from the user, so a stick that is present but
        // read-only must not be reported as not plugged in.
        QVERIFY2(onStick.contains(QStringLiteral("只读")), qPrintable(onStick));
        QVERIFY(!onStick.contains(QStringLiteral("U盘没有插上")));
    }

    void aFailedBackupIsSaidAndChangesNothing_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("backup folder gone") << false;
        QTest::newRow("full disk") << true;
    }
    // Both rows go through the same checks: a one-line message that names the cause, and the
    // clinic's files unchanged to the byte.
    void aFailedBackupIsSaidAndChangesNothing()
    {
        QFETCH(bool, fullDisk);
        testsupport::AppFixture app;
        QTemporaryDir disk;
        QString dir = app.dir();
        bool mounted = false;
        if (fullDisk) {
            if (geteuid() != 0)
                QSKIP("a full disk needs a small disk of its own, and mounting one needs root: skipped");
            // Room for the clinic's files and not for a second copy of them.
            qint64 size = 0;
            for (const QString& name : kNames)
                size += QFileInfo(app.path(name)).size();
            // The disk holds the files once plus 256 KiB. With files of 2 MiB in total that is
            // 2.25 MiB, too little for a second set.
            const QByteArray options = "size=" + QByteArray::number(size + 256 * 1024) + ",mode=0700";
            mounted = ::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs",
                              MS_NOSUID | MS_NODEV, options.constData()) == 0;
            if (!mounted)
                QSKIP("the small disk could not be mounted: skipped");
            for (const QString& name : kNames)
                QVERIFY(QFile::copy(app.path(name), QDir(disk.path()).filePath(name)));
            dir = disk.path();
        } else {
            // A plain file with the folder's name makes creating the folder fail for root as well,
            // which taking away permissions would not.
            QFile blocker(QDir(dir).filePath(QStringLiteral("备份")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QMap<QString, QByteArray> before;
        for (const QString& name : kNames)
            before[name] = digest(QDir(dir).filePath(name));

        const QString said = backupAtStart(AppFolder(dir), QDate(2026, 3, 9));
        QVERIFY(said.startsWith(QStringLiteral("今天的备份未能完成：")));
        // A copy that would take the room the day's cards need is not begun.
        QVERIFY2(
            said.contains(fullDisk ? QStringLiteral("磁盘空间不够") : QStringLiteral("无法创建备份文件夹")),
            qPrintable(said));
        QVERIFY(!said.contains(QLatin1Char('\n')));
        for (const QString& name : kNames)
            QCOMPARE(digest(QDir(dir).filePath(name)), before[name]);
        if (fullDisk) {
            // Hidden folders count here too, so a half-made copy under a temporary name would also
            // be noticed.
            QCOMPARE(dayNames(QDir(dir).filePath(QStringLiteral("备份"))), QStringList{});
            ::umount2(QFile::encodeName(disk.path()).constData(), MNT_DETACH);
        }
    }

    // The restore is tried twice with the same arguments, first under the main program's lock and
    // then without it, so the lock alone makes the difference.
    void restoreGivesBackThatDayAndKeepsTheReplacedFiles()
    {
        testsupport::AppFixture app;
        Backups backups(app.folder());
        {
            Database cards(app.folder(), DbFile::New);
            cards.append(kCardTable, card(1, QStringLiteral("李,四")));
            cards.append(kCardTable, card(2));
        }
        QCOMPARE(backupAtStart(app.folder(), QDate(2026, 3, 9)), QString());
        const QStringList thatDay = cardsIn(app.path(QStringLiteral("New.mdb")));
        Database cards(app.folder(), DbFile::New); // left open, as the setup program keeps its files
        cards.append(kCardTable, card(3));
        cards.remove(kCardTable, 1);
        // The state just before the restore. It serves twice: the refused restore must leave it in
        // place, and the successful one must keep it in the folder set aside.
        const QStringList later = cardsIn(app.path(QStringLiteral("New.mdb")));

        {
            // The shared lock lasts to the end of this block; the restore after the block can
            // succeed because it has been released.
            const auto mainProgram = CardLock::tryAcquire(app.folder(), CardLock::Mode::Shared);
            QVERIFY(mainProgram);
            try {
                backups.restore(QStringLiteral("2026-03-09"), QDateTime(QDate(2026, 3, 10), QTime(14, 5, 6)));
                QFAIL("restored under the main program");
            } catch (const Error& e) {
                QCOMPARE(e.description(), Backups::busyMessage());
            }
            QCOMPARE(cardsIn(app.path(QStringLiteral("New.mdb"))), later);
            // The refusal has to come before anything is set aside, so no second folder may have
            // appeared.
            QCOMPARE(dayNames(backups.root()), QStringList{QStringLiteral("2026-03-09")});
        }

        const QString aside =
            backups.restore(QStringLiteral("2026-03-09"), QDateTime(QDate(2026, 3, 10), QTime(14, 5, 6)));
        // The name is the day, 恢复前 and the time as six digits: 14:05:06 becomes 140506.
        QCOMPARE(aside, QStringLiteral("2026-03-10 恢复前 140506"));
        QCOMPARE(cardsIn(app.path(QStringLiteral("New.mdb"))), thatDay);
        QCOMPARE(cards.count(kCardTable), thatDay.size()); // an open connection sees the restored file
        QCOMPARE(cardsIn(QDir(backups.root()).filePath(aside + QStringLiteral("/New.mdb"))), later);
        // The list holds the daily copy and the folder set aside, so a restore can itself be
        // undone from the same list.
        QCOMPARE(backups.list().size(), 2);
        // The aside copies are not daily copies: pruning leaves them.
        QVERIFY(backups.prune(QDate(2030, 1, 1)).isEmpty() ||
                QFileInfo::exists(QDir(backups.root()).filePath(aside)));
        QVERIFY(QFileInfo::exists(QDir(backups.root()).filePath(aside)));
    }
    void theChosenFolderIsKeptAndTakesTheCopies()
    {
        testsupport::AppFixture app;
        QTemporaryDir stick;
        {
            // A file from before the setting existed: no table, so the data folder's 备份.
            Database adjust(app.folder(), DbFile::Adjust);
            store::Statements::run(adjust, QStringLiteral("DROP TABLE \"backupdo\""));
        }
        // An empty string means that no folder was chosen. backupRoot turns it into the default,
        // so a missing table is not an error.
        QCOMPARE(chosenBackupFolder(app.folder()), QString());
        QCOMPARE(backupRoot(app.folder()), QDir(app.dir()).filePath(QStringLiteral("备份")));
        {
            Database adjust(app.folder(), DbFile::Adjust);
            setChosenBackupFolder(adjust, stick.path());
        }
        QCOMPARE(chosenBackupFolder(app.folder()), stick.path());
        const QString root = QDir(stick.path()).filePath(QStringLiteral("备份"));
        // The chosen folder is not the root itself: the copies go into a 备份 folder inside it.
        // Backups built from the data folder alone looks the setting up.
        QCOMPARE(Backups(app.folder()).root(), root);

        QCOMPARE(backupAtStart(app.folder(), QDate(2026, 3, 9)), QString());
        for (const QString& name : kNames)
            QVERIFY2(QFileInfo::exists(QDir(root).filePath(QStringLiteral("2026-03-09/") + name)),
                     qPrintable(name));
        // Choosing another place moves the copies instead of doubling them, so the default folder
        // is not even created.
        QVERIFY(!QFileInfo::exists(QDir(app.dir()).filePath(QStringLiteral("备份"))));
        QCOMPARE(Backups(app.folder()).list().size(), 1);

        // 默认 goes back to the data folder, with the table kept.
        {
            Database adjust(app.folder(), DbFile::Adjust);
            setChosenBackupFolder(adjust, QString());
            // Going back to the default leaves one row in the table; the empty choice does not
            // remove the setting.
            QCOMPARE(adjust.count(QStringLiteral("backupdo")), 1);
        }
        QCOMPARE(backupRoot(app.folder()), QDir(app.dir()).filePath(QStringLiteral("备份")));
    }

    void aChosenFolderThatIsNotThereIsSaid_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("stick not plugged in") << false;
        QTest::newRow("read-only stick") << true;
    }
    void aChosenFolderThatIsNotThereIsSaid()
    {
        QFETCH(bool, readOnly);
        // Permission bits do not hold root back, so this row needs an ordinary user, unlike the
        // rows that mount disks.
        if (readOnly && geteuid() == 0)
            QSKIP("root writes into any folder: skipped");
        testsupport::AppFixture app;
        QTemporaryDir media;
        // The stick is a folder inside the temporary one, so it can be removed while its parent
        // stays. It exists when it is chosen and changes afterwards.
        const QString stick = QDir(media.path()).filePath(QStringLiteral("U盘"));
        QVERIFY(QDir().mkdir(stick));
        {
            Database adjust(app.folder(), DbFile::Adjust);
            setChosenBackupFolder(adjust, stick);
        }
        // Read and execute without write lets the folder be entered and listed, so the failure is
        // about writing and not about a missing path.
        if (readOnly)
            QVERIFY(QFile::setPermissions(stick, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        else
            QVERIFY(QDir(stick).removeRecursively());
        QMap<QString, QByteArray> before;
        for (const QString& name : kNames)
            before[name] = digest(app.path(name));

        const QString said = backupAtStart(app.folder(), QDate(2026, 3, 9));
        QVERIFY2(said.startsWith(QStringLiteral("今天的备份未能完成：备份位置 ") + stick), qPrintable(said));
        QVERIFY2(said.contains(readOnly ? QStringLiteral("没有写入权限") : QStringLiteral("U盘没有插上")),
                 qPrintable(said));
        QVERIFY(said.endsWith(QStringLiteral("程序照常运行。")));
        // Nothing stands in for the stick on this disk, and the clinic's files are as they were.
        QCOMPARE(QFileInfo::exists(stick), readOnly);
        QVERIFY(!QFileInfo::exists(QDir(stick).filePath(QStringLiteral("备份"))));
        for (const QString& name : kNames)
            QCOMPARE(digest(app.path(name)), before[name]);
        // Gives the owner write permission back before the temporary folder is cleaned up at the
        // end of the test.
        if (readOnly)
            QFile::setPermissions(stick,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
