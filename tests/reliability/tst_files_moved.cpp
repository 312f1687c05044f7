// The card file moved, deleted, replaced or damaged, and its lock file deleted, while a main
// program has it open in a process of its own: the next save is refused with a message naming
// the cause, nothing is written into a file that is not the card file, a journal is never applied
// to a file it does not belong to, and the rebuild never runs under the main program.

#include "FileChecks.h"

#include "AppFixture.h"
#include "setup/CardRebuild.h"

#include "store/Backup.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Vocabulary.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

/// The main program with its main page open, saving a card for each number it is sent.
class MainProgram
{
public:
    explicit MainProgram(const QString& dir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(RELIABILITY_WORKER), {QStringLiteral("save-on-line"), dir});
    }
    ~MainProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    /// "saved N", or "refused" and the message.
    QString save(qlonglong number)
    {
        m_process.write(QByteArray::number(number) + '\n');
        return readLine();
    }
    void closeInput() { m_process.closeWriteChannel(); }
    bool quit()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

/// The files of the folder that hold this card: the card file and the copies.
QStringList filesHolding(const QString& dir, qlonglong card)
{
    QStringList found;
    const QDir folder(dir);
    for (const QString& name :
         folder.entryList({QStringLiteral("*.mdb"), QStringLiteral("*.old")}, QDir::Files)) {
        try {
            store::Database db(folder.filePath(name));
            if (db.count(store::kCardTable,
                         store::Filter::where(QStringLiteral("金卡号"), store::Op::Eq, card)) > 0)
                found.append(name);
        } catch (const store::Error&) {
        }
    }
    return found;
}

qint64 cardCount(const QString& path)
{
    store::Database db(path);
    return db.count(store::kCardTable);
}

} // namespace

class TestFilesMoved : public QObject
{
    Q_OBJECT

private slots:
    void cardFileGoneOrReplaced_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told");
        QTest::newRow("deleted") << QStringLiteral("deleted") << QStringLiteral("被移走或删除");
        QTest::newRow("moved") << QStringLiteral("moved") << QStringLiteral("被移走或删除");
        QTest::newRow("replaced by a backup")
            << QStringLiteral("replaced") << QStringLiteral("被另一个文件替换");
        QTest::newRow("backup put back after deleting")
            << QStringLiteral("deleted, backup back") << QStringLiteral("被移走或删除");
    }

    void cardFileGoneOrReplaced()
    {
        QFETCH(QString, change);
        QFETCH(QString, told);
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        const QString backup = app.path(QStringLiteral("backup.bak"));
        QVERIFY(QFile::copy(card, backup));
        const QByteArray backupBytes = reliability::fileBytes(backup);

        MainProgram main(app.dir());
        QCOMPARE(main.readLine(), QStringLiteral("open"));
        QCOMPARE(main.save(1001), QStringLiteral("saved 1001"));

        if (change.startsWith(u"deleted"))
            QVERIFY(QFile::remove(card));
        else if (change == u"moved")
            QVERIFY(QFile::rename(card, app.path(QStringLiteral("moved.mdb"))));
        else
            QVERIFY(QFile::copy(backup, card + QStringLiteral(".tmp")) &&
                    std::rename(QFile::encodeName(card + QStringLiteral(".tmp")).constData(),
                                QFile::encodeName(card).constData()) == 0);
        const QString refused = main.save(1002);
        QVERIFY2(refused.startsWith(u"refused") && refused.contains(told), qPrintable(refused));

        if (change == u"deleted, backup back") {
            QVERIFY(QFile::copy(backup, card));
            QVERIFY(main.save(1003).contains(QStringLiteral("被另一个文件替换")));
            // The main program's journal beside the backup belongs to the deleted file: another
            // program that opened the backup now would have it written into the backup.
            try {
                store::Database opened(card);
                QFAIL("opened beside the journal of another file");
            } catch (const store::Error& e) {
                QCOMPARE(e.number(), int(store::Error::ForeignJournal));
                QVERIFY2(e.description().contains(QStringLiteral("请退出")), qPrintable(e.description()));
            }
        }
        QVERIFY(main.quit());

        // A file that was put at the card file's path is exactly as it was put there.
        if (change != u"deleted" && change != u"moved") {
            QCOMPARE(reliability::fileBytes(card), backupBytes);
            QCOMPARE(cardCount(card), 0);
        }
        const QStringList problems = reliability::integrityProblems(app.dir());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));
        // The confirmed card is kept (in the moved file, or in a copy the program wrote when it
        // found its file gone); the refused ones are nowhere.
        QVERIFY(!filesHolding(app.dir(), 1001).isEmpty());
        QVERIFY(filesHolding(app.dir(), 1002).isEmpty());
        QVERIFY(filesHolding(app.dir(), 1003).isEmpty());

        // With a card file in its place the program works again, nothing deleted by hand.
        if (!QFileInfo::exists(card))
            QVERIFY(QFile::copy(backup, card));
        MainProgram again(app.dir());
        QCOMPARE(again.readLine(), QStringLiteral("open"));
        QCOMPARE(again.save(2001), QStringLiteral("saved 2001"));
        QVERIFY(again.quit());
        QCOMPARE(filesHolding(app.dir(), 2001), QStringList{QStringLiteral("New.mdb")});
    }

    void cardFileGoneAndTheWindowClosed_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << true;
        QTest::newRow("moved away") << false;
    }
    void cardFileGoneAndTheWindowClosed()
    {
        QFETCH(bool, deleted);
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        QTemporaryDir elsewhere;
        MainProgram main(app.dir());
        QCOMPARE(main.readLine(), QStringLiteral("open"));
        QCOMPARE(main.save(1001), QStringLiteral("saved 1001"));
        if (deleted)
            QVERIFY(QFile::remove(card));
        else
            QVERIFY(std::rename(QFile::encodeName(card).constData(),
                                QFile::encodeName(QDir(elsewhere.path()).filePath(QStringLiteral("x.mdb")))
                                    .constData()) == 0);
        // Nothing more is saved: the window is simply closed.
        main.closeInput();
        const QString told = main.readLine();
        QVERIFY2(told.startsWith(u"closed ") && told.contains(QStringLiteral("另存为")), qPrintable(told));
        QVERIFY(main.quit());
        // The confirmed card is in the data folder, in the copy the message names.
        const QStringList holding = filesHolding(app.dir(), 1001);
        QCOMPARE(holding.size(), 1);
        QVERIFY2(told.contains(holding.first()), qPrintable(told + u" / "_s + holding.first()));
    }

    void cardFileDamagedInPlace_data()
    {
        QTest::addColumn<bool>("truncate");
        QTest::newRow("overwritten with random bytes") << false;
        QTest::newRow("cut short") << true;
    }

    void cardFileDamagedInPlace()
    {
        QFETCH(bool, truncate);
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        MainProgram main(app.dir());
        QCOMPARE(main.readLine(), QStringLiteral("open"));
        QCOMPARE(main.save(1001), QStringLiteral("saved 1001"));
        {
            QFile f(card); // the same file, changed in place
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (truncate) {
                QVERIFY(f.resize(f.size() / 3 + 7));
            } else {
                QByteArray noise(int(f.size()), Qt::Uninitialized);
                for (char& b : noise)
                    b = char(QRandomGenerator::global()->bounded(256));
                f.write(noise);
            }
        }
        const QString refused = main.save(1002);
        QVERIFY2(refused.startsWith(u"refused") && refused.contains(QStringLiteral("被改坏了")) &&
                     refused.contains(QStringLiteral("备份")),
                 qPrintable(refused));
        QVERIFY(main.quit());
        QVERIFY(filesHolding(app.dir(), 1002).isEmpty());
    }

    void cardFileOverwrittenOrCutInPlace_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("savedAfter");
        QTest::newRow("overwritten by another clinic's card file") << false << true;
        QTest::newRow("cut to whole pages") << true << true;
        QTest::newRow("overwritten, then the window closed") << false << false;
        QTest::newRow("cut, then the window closed") << true << false;
    }

    // The same file (the same inode) made another database or cut short beneath a running program:
    // its last cards are only in its journal, which must never be written into what stands there now.
    void cardFileOverwrittenOrCutInPlace()
    {
        QFETCH(bool, cut);
        QFETCH(bool, savedAfter);
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        {
            MainProgram earlier(app.dir());
            QCOMPARE(earlier.readLine(), QStringLiteral("open"));
            QCOMPARE(earlier.save(999), QStringLiteral("saved 999"));
            QVERIFY(earlier.quit());
        }
        QVERIFY(store::Backups(app.folder()).makeDaily(QDate::currentDate()));

        // Another clinic's card file, grown by cards of its own.
        QByteArray foreign;
        if (!cut) {
            testsupport::AppFixture other(testsupport::AppFixture::Engine::Files);
            {
                store::Database db(other.path(QStringLiteral("New.mdb")));
                for (int i = 0; i < 300; ++i)
                    db.append(store::kCardTable, {{store::cardColumn::kGoldCard, 50000 + i},
                                                  {store::cardColumn::kName, QStringLiteral("李")}});
                QVERIFY(db.checkpoint());
            }
            foreign = reliability::fileBytes(other.path(QStringLiteral("New.mdb")));
        }

        MainProgram main(app.dir());
        QCOMPARE(main.readLine(), QStringLiteral("open"));
        QCOMPARE(main.save(1001), QStringLiteral("saved 1001"));
        QCOMPARE(main.save(1002), QStringLiteral("saved 1002"));
        const QByteArray before = reliability::fileBytes(card);
        const int pageSize = (quint8(before.at(16)) << 8) | quint8(before.at(17));
        {
            QFile f(card); // the same file, written in place
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (cut) {
                QVERIFY(f.resize(f.size() / pageSize / 2 * pageSize));
            } else {
                QVERIFY(f.resize(0));
                QCOMPARE(f.write(foreign), foreign.size());
            }
        }
        const QString refused = savedAfter ? main.save(1003) : QStringLiteral("refused (not tried)");
        main.closeInput();
        const QString told = main.readLine();
        for (const QString& said : savedAfter ? QStringList{refused, told} : QStringList{told})
            QVERIFY2(said.contains(QStringLiteral("被改坏了")) &&
                         said.contains(cut ? QStringLiteral("截短") : QStringLiteral("另一个数据库文件")) &&
                         said.contains(QStringLiteral("金卡号 1001、1002")),
                     qPrintable(said));
        QVERIFY2(refused.startsWith(u"refused") && told.startsWith(u"closed "), qPrintable(refused + told));
        QVERIFY(main.quit());

        // Nothing of the journal went into the file at the path, and no journal is left beside it.
        if (!cut)
            QCOMPARE(reliability::fileBytes(card), foreign);
        QVERIFY(!QFileInfo::exists(card + QStringLiteral("-wal")));
        QVERIFY(!QDir(app.dir()).entryList({QStringLiteral("New.mdb-wal.损坏前-*")}, QDir::Files).isEmpty());

        // The copy the clerk was told of holds the clinic's cards, the last confirmed one too.
        const QStringList rescues =
            QDir(app.dir()).entryList({QStringLiteral("New 损坏前 *.old")}, QDir::Files);
        QCOMPARE(rescues.size(), 1);
        QVERIFY2(told.contains(rescues.first()) && (!savedAfter || refused.contains(rescues.first())),
                 qPrintable(told));
        const QString rescue = app.path(rescues.first());
        QCOMPARE(store::Database(rescue).quickCheck(), QStringLiteral("ok"));
        QVERIFY(filesHolding(app.dir(), 999).contains(rescues.first()));
        QCOMPARE(filesHolding(app.dir(), 1001), QStringList{rescues.first()});
        QCOMPARE(filesHolding(app.dir(), 1002), QStringList{rescues.first()});
        QVERIFY(filesHolding(app.dir(), 1003).isEmpty());
        QVERIFY((QFileInfo(rescue).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) == 0);

        // The other clinic's file opens as what it is, its own cards and none of this one's.
        if (!cut) {
            QCOMPARE(cardCount(card), 300);
            QCOMPARE(reliability::fileBytes(card), foreign);
        }
    }

    // Another desk's writes between two of this desk's: its checkpoints wrote first pages into the
    // file that its later commits have since left behind in a journal started again. The file is the
    // same database all along, and this desk goes on writing.
    void checkpointsOfAnotherDeskAreNoDamage()
    {
        testsupport::AppFixture app(testsupport::AppFixture::Engine::Files);
        store::Database desk(app.folder(), store::DbFile::New);
        desk.append(store::kCardTable, {{store::cardColumn::kGoldCard, 1}});
        {
            store::Database other(app.folder(), store::DbFile::New);
            int gold = 10;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 150; ++i)
                    other.append(store::kCardTable, {{store::cardColumn::kGoldCard, ++gold},
                                                     {store::cardColumn::kName, u"张"_s}});
                QVERIFY(other.checkpoint());
            }
            // The file grows past the first page last copied into it: the journal, started again,
            // holds only newer ones.
            QList<QVariantList> more;
            for (int i = 0; i < 400; ++i)
                more.append({++gold, u"张"_s});
            other.appendMany(store::kCardTable, {store::cardColumn::kGoldCard, store::cardColumn::kName},
                             more);
        }
        // Checked before the write, as every write of several rows is.
        desk.appendMany(store::kCardTable, {store::cardColumn::kGoldCard}, {{2}});
        QCOMPARE(desk.count(store::kCardTable), 852);
    }

    void lockFileDeleted()
    {
        testsupport::AppFixture app;
        const QString card = app.path(QStringLiteral("New.mdb"));
        QVERIFY(store::Backups(app.folder()).makeDaily(QDate::currentDate()));
        MainProgram main(app.dir());
        QCOMPARE(main.readLine(), QStringLiteral("open"));
        QCOMPARE(main.save(1001), QStringLiteral("saved 1001"));
        QVERIFY(QFile::remove(store::CardLock::lockPath(app.folder())));

        // The rebuild sees the main program through SQLite's own locks on the card file.
        const setup::CardRebuild::Result result =
            setup::CardRebuild(app.folder()).run({QStringLiteral("卡介苗")}, QDateTime::currentDateTime());
        QCOMPARE(result.outcome, setup::CardRebuild::Outcome::Busy);
        QCOMPARE(result.message, setup::CardRebuild::busyMessage());
        QVERIFY(QDir(app.dir()).entryList({QStringLiteral("*.old")}, QDir::Files).isEmpty());
        // So does a restore, before it sets anything aside.
        try {
            store::Backups(app.folder())
                .restore(QDate::currentDate().toString(Qt::ISODate), QDateTime::currentDateTime());
            QFAIL("restored under the main program");
        } catch (const store::Error& e) {
            QCOMPARE(e.number(), int(store::Error::Busy));
        }
        QCOMPARE(QDir(QDir(app.dir()).filePath(QStringLiteral("备份")))
                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QDate::currentDate().toString(Qt::ISODate)});

        // The next save takes the lock again, on a lock file the rebuild finds.
        QCOMPARE(main.save(1002), QStringLiteral("saved 1002"));
        QVERIFY(QFileInfo::exists(store::CardLock::lockPath(app.folder())));
        QVERIFY(!store::CardLock::tryAcquire(app.folder(), store::CardLock::Mode::Exclusive));
        QVERIFY(main.quit());
        QCOMPARE(filesHolding(app.dir(), 1001), QStringList{QStringLiteral("New.mdb")});
        QCOMPARE(filesHolding(app.dir(), 1002), QStringList{QStringLiteral("New.mdb")});
    }
};

QTEST_MAIN(TestFilesMoved)
#include "tst_files_moved.moc"
