// Damaged surroundings: a database file that is missing, unreadable, corrupt (random bytes) or
// read-only, an application folder that is read-only, and a full disk. Every window of both
// programs is opened over them and its main write path tried: each says which file is affected and
// what to do, nothing crashes, and no file changes: the damaged file is left exactly as it was (or
// missing), and no other file is written or made.
//
// Root reads and writes any file whatever its rights, so a test run as root works as the user
// "nobody", keeping root only to mount the small disk that fills up.

#include "FileChecks.h"
#include "FolderContext.h"

#include "AppFixture.h"
#include "setup/CardRebuild.h"
#include "store/CardFile.h"

#include "login/frmLogin.h"
#include "mainwindow/FrmGen.h"
#include "reports/Form2.h"
#include "schedule/SchedulePage.h"
#include "settings/AddressesPanel.h"
#include "settings/DaysPanel.h"
#include "settings/SettingsPage.h"
#include "setup/FrmStart.h"
#include "setup/frmLogin1.h"
#include "stats/Form1.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using platform::Dialogs;
using Shown = testsupport::FakeDialogs::Shown;

namespace {

constexpr uid_t kNobody = 65534;

const QStringList kFiles{QStringLiteral("Start.sjk"), QStringLiteral("Adjust.mdb"), QStringLiteral("New.mdb"),
                         QStringLiteral("baobiao.mdb")};

enum class Window { Login, Main, Stats, Reports, SetupLogin, Setup };

struct WindowUse
{
    Window window;
    const char* name;
    QStringList opens;  // the files the window opens
    QStringList writes; // the files its main write path writes
};

const QList<WindowUse> kWindows{
    {Window::Login, "frmLogin", {u"Start.sjk"_s, u"Adjust.mdb"_s}, {}},
    {Window::Main,
     "FrmGen",
     {u"Start.sjk"_s, u"Adjust.mdb"_s, u"New.mdb"_s},
     {u"Start.sjk"_s, u"Adjust.mdb"_s, u"New.mdb"_s}},
    {Window::Stats, "Form1", {u"Start.sjk"_s, u"New.mdb"_s}, {}},
    {Window::Reports, "Form2", {u"Start.sjk"_s, u"New.mdb"_s, u"baobiao.mdb"_s}, {u"baobiao.mdb"_s}},
    {Window::SetupLogin, "frmLogin1", {u"Start.sjk"_s}, {}},
    {Window::Setup, "FrmStart", {u"Start.sjk"_s}, {u"Start.sjk"_s}},
};

/// Opens a window over the folder, runs `meanwhile`, tries the window's main write path, closes
/// it, and gives every box shown.
QList<Shown> run(Window window, reliability::FolderContext& c, const std::function<void()>& meanwhile = {})
{
    const auto between = [&] {
        if (meanwhile)
            meanwhile();
    };
    using Answer = Dialogs::Answer;
    switch (window) {
    case Window::Login: {
        frmLogin w(c.folder, c.dialogs, c.clock, {});
        w.show();
        between();
        w.cmdOK->click();
        break;
    }
    case Window::Main: {
        FrmGen w(c.context());
        w.Timer1->stop();
        w.Form_Activate();
        SchedulePage* p = w.schedulePage();
        between();
        p->Txtborn->setText(u"04-3-1"_s);
        p->CmdPrview->click();
        p->TxtSR[4]->setText(u"1"_s);
        p->TxtSR[0]->setText(u"1"_s);
        p->TxtSR[1]->setText(u"王"_s);
        p->CmbDiZi->setEditText(u"城关镇"_s);
        p->CmbSex->setCurrentIndex(0);
        p->TxtSR[5]->setText(u"1"_s); // the button follows the boxes
        p->CmdIn->click();
        SettingsPage* s = w.settingsPage();
        s->addressPanel()->TxtDiZi->setText(u"新村"_s);
        s->addressPanel()->CmdDiZiIn->click();
        s->days()->CmdOne->click();
        w.close();
        break;
    }
    case Window::Stats: {
        Form1 w(c.context());
        between();
        w.Command1->click();
        w.Command2->click();
        break;
    }
    case Window::Reports: {
        Form2 w(c.context());
        between();
        w.Combodanwei->setEditText(u"城关镇"_s);
        w.Command2->click();
        c.dialogs.answerNext(Answer::Yes); // leaves without the settings it could not write
        w.close();
        break;
    }
    case Window::SetupLogin: {
        frmLogin1 w(c.folder, c.dialogs, c.clock, {});
        w.show();
        between();
        w.cmdOK->click();
        break;
    }
    case Window::Setup: {
        FrmStart w(c.folder, c.dialogs, c.clock);
        w.show();
        between();
        w.TetName->setText(u"新疫苗"_s);
        c.dialogs.answerNext(Answer::Yes);
        w.CodAdd->click();
        break;
    }
    }
    return c.dialogs.shown();
}

/// Every file of the folder with its bytes, side files of SQLite and the card lock left out.
QMap<QString, QByteArray> contents(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.endsWith(u"-wal") || name.endsWith(u"-shm") || name.endsWith(u".lock"))
            continue;
        QFile f(QDir(dir).filePath(name));
        files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

/// The boxes that report something wrong with this file.
QStringList reportsOn(const QList<Shown>& shown, const QString& file)
{
    QStringList texts;
    for (const Shown& s : shown) {
        if (!s.isInput && s.text.contains(file) &&
            (s.icon == Dialogs::Icon::Warning || s.icon == Dialogs::Icon::Critical))
            texts.append(s.text);
    }
    return texts;
}

/// Runs as "nobody" with root kept as the saved user, so that rights count and root can come back.
bool becomeNobody()
{
    if (geteuid() != 0)
        return false;
    return setresgid(kNobody, kNobody, 0) == 0 && setresuid(kNobody, kNobody, 0) == 0;
}

/// Runs a step as root again; false when the test runs without root, now or kept.
template <typename Step> bool asRoot(Step step)
{
    uid_t real = 0, effective = 0, saved = 0;
    if (getresuid(&real, &effective, &saved) != 0 || (effective != 0 && saved != 0))
        return false;
    if (effective != 0 && seteuid(0) != 0)
        return false;
    const bool ok = step();
    if (effective != 0 && seteuid(effective) != 0)
        return false;
    return ok;
}

/// A disk of two megabytes of its own, mounted while the object lives, holding a copy of the
/// shipped files; fill() takes up the rest of it.
struct SmallDisk
{
    SmallDisk()
    {
        const QByteArray options = QByteArrayLiteral("size=2m,mode=0700,uid=") +
                                   QByteArray::number(geteuid()) + QByteArrayLiteral(",gid=") +
                                   QByteArray::number(getegid());
        mounted = asRoot([&] {
            return ::mount("tmpfs", target().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
        });
        if (!mounted)
            return;
        testsupport::AppFixture app;
        for (const QString& name : kFiles)
            QFile::copy(app.path(name), mount.filePath(name));
    }
    ~SmallDisk()
    {
        if (mounted)
            asRoot([&] { return ::umount2(target().constData(), MNT_DETACH) == 0; });
    }

    QByteArray target() const { return QFile::encodeName(mount.path()); }
    QString dir() const { return mount.path(); }
    QString fillerPath() const { return mount.filePath(u"filler"_s); }

    void fill() const
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    bool makeRoom() const { return QFile::remove(fillerPath()); }

    QTemporaryDir mount;
    bool mounted = false;
};

/// With room made again, every file is sound and exactly as it was.
void verifyAsBefore(const SmallDisk& disk, QMap<QString, QByteArray> before)
{
    QVERIFY(disk.makeRoom());
    before.remove(u"filler"_s);
    const QStringList problems = reliability::integrityProblems(disk.dir());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));
    const QMap<QString, QByteArray> after = contents(disk.dir());
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
}

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_nobody = becomeNobody();
        if (m_nobody)
            qInfo("running as nobody: root would read and write every file whatever its rights");
    }

    void cleanupTestCase()
    {
        // Root again, wholly: LeakSanitizer inspects the process at its end, which it may do only
        // as the same user throughout, in a process that a change of user has not made undumpable.
        if (m_nobody && setresuid(0, 0, 0) == 0 && setresgid(0, 0, 0) == 0)
            ::prctl(PR_SET_DUMPABLE, 1);
    }

    void damagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("advice");
        for (const QString& file : kFiles) {
            QTest::addRow("missing %s", qPrintable(file)) << u"missing"_s << file << u"放回"_s;
            QTest::addRow("unreadable %s", qPrintable(file)) << u"unreadable"_s << file << u"权限"_s;
            QTest::addRow("corrupt %s", qPrintable(file)) << u"corrupt"_s << file << u"备份"_s;
            QTest::addRow("read-only %s", qPrintable(file)) << u"read-only"_s << file << u"权限"_s;
        }
        QTest::newRow("read-only folder") << u"read-only folder"_s << QString() << u"权限"_s;
    }

    void damagedFile()
    {
        QFETCH(QString, damage);
        QFETCH(QString, file);
        QFETCH(QString, advice);
        for (const WindowUse& use : kWindows) {
            testsupport::AppFixture app;
            const QString path = file.isEmpty() ? app.dir() : app.path(file);
            QFile::remove(path + u"-wal"_s);
            QFile::remove(path + u"-shm"_s);
            if (damage == u"missing") {
                QVERIFY(QFile::remove(path));
            } else if (damage == u"unreadable") {
                QVERIFY(QFile::setPermissions(path, {}));
            } else if (damage == u"corrupt") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QByteArray noise(16384, Qt::Uninitialized);
                for (char& b : noise)
                    b = char(QRandomGenerator::global()->bounded(256));
                f.write(noise);
            } else if (damage == u"read-only") {
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            } else {
                QVERIFY(QFile::setPermissions(app.dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
            const bool rightsCount = m_nobody || geteuid() != 0;
            if (!rightsCount && (damage == u"unreadable" || damage.startsWith(u"read-only")))
                QSKIP("running as root without a way to give it up: rights would not count");

            const QMap<QString, QByteArray> before = contents(app.dir());
            reliability::FolderContext c(app.dir());
            const QList<Shown> shown = run(use.window, c);
            // In a read-only folder every file of the window is affected; the window may name any.
            QStringList reports;
            for (const QString& named : file.isEmpty() ? use.opens : QStringList{file})
                reports += reportsOn(shown, named);

            // A window that opens the file, or writes it where only writing fails, says what is wrong.
            const bool affected = file.isEmpty() || (damage == u"read-only" ? use.writes.contains(file)
                                                                            : use.opens.contains(file));
            if (affected) {
                QVERIFY2(!reports.isEmpty(), qPrintable(QString::fromLatin1(use.name) + u": "_s +
                                                        c.dialogs.messages().join(u" | "_s)));
                // Each says what to do, and one at least the advice for this damage.
                bool advised = false;
                for (const QString& text : reports) {
                    QVERIFY2(text.contains(u"请"_s),
                             qPrintable(QString::fromLatin1(use.name) + u": "_s + text));
                    // Only a missing file is to be put back; any other advice would mislead.
                    QVERIFY2(damage == u"missing" || !text.contains(u"放回"_s),
                             qPrintable(QString::fromLatin1(use.name) + u": "_s + text));
                    advised = advised || text.contains(advice);
                }
                QVERIFY2(advised,
                         qPrintable(QString::fromLatin1(use.name) + u": "_s + reports.join(u" | "_s)));
            } else {
                QVERIFY2(reports.isEmpty(),
                         qPrintable(QString::fromLatin1(use.name) + u": "_s + reports.join(u" | "_s)));
            }

            // Only what the write path wrote to a sound file changed; the damaged file is as it was.
            QFile::setPermissions(app.dir(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            const QMap<QString, QByteArray> after = contents(app.dir());
            QCOMPARE(after.keys(), before.keys());
            for (const QString& other : kFiles) {
                if (other == file || file.isEmpty() || !use.writes.contains(other))
                    QVERIFY2(after.value(other) == before.value(other),
                             qPrintable(QString::fromLatin1(use.name) + u" changed "_s + other));
            }
            if (!file.isEmpty())
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    void fullDisk_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("fullAtOpening");
        for (int i = 0; i < kWindows.size(); ++i) {
            QTest::addRow("%s opened on a full disk", kWindows.at(i).name) << i << true;
            if (!kWindows.at(i).writes.isEmpty())
                QTest::addRow("%s writing when the disk fills", kWindows.at(i).name) << i << false;
        }
    }

    void fullDisk()
    {
        QFETCH(int, window);
        QFETCH(bool, fullAtOpening);
        const WindowUse& use = kWindows.at(window);
        const SmallDisk disk;
        if (!disk.mounted)
            QSKIP("a full disk needs a small disk of its own, and mounting one needs root: skipped");
        if (fullAtOpening)
            disk.fill();
        const QMap<QString, QByteArray> before = contents(disk.dir());
        reliability::FolderContext c(disk.dir());
        const QList<Shown> shown = run(use.window, c, [&] {
            if (!fullAtOpening)
                disk.fill();
        });

        bool told = false;
        for (const QString& file : use.opens) {
            for (const QString& text : reportsOn(shown, file)) {
                QVERIFY2(text.contains(u"磁盘空间"_s), qPrintable(text));
                told = true;
            }
        }
        QVERIFY2(told, qPrintable(c.dialogs.messages().join(u" | "_s)));
        verifyAsBefore(disk, before);
    }

    void rebuildOnAFullDisk()
    {
        const SmallDisk disk;
        if (!disk.mounted)
            QSKIP("a full disk needs a small disk of its own, and mounting one needs root: skipped");
        reliability::FolderContext c(disk.dir());
        FrmStart w(c.folder, c.dialogs, c.clock);
        w.show();
        c.dialogs.answerNext(Dialogs::Answer::Yes);
        w.CodDel->click();
        QCOMPARE(w.changeCount(), 1);

        disk.fill();
        const QMap<QString, QByteArray> before = contents(disk.dir());
        c.dialogs.clear();
        // The copy made before a rebuild fails first, and the clerk is asked whether to go on.
        c.dialogs.answerNext(Dialogs::Answer::Yes);
        c.dialogs.answerNext(Dialogs::Answer::Yes);
        w.close();
        QVERIFY(!w.hasEnded());
        QVERIFY2(c.dialogs.messages().join(u" | "_s).contains(u"重建前的备份未能完成"_s),
                 qPrintable(c.dialogs.messages().join(u" | "_s)));
        const QString told = c.dialogs.lastMessage();
        QVERIFY2(told.contains(u"New.mdb"_s) && told.contains(u"磁盘空间"_s), qPrintable(told));
        verifyAsBefore(disk, before);
    }

    void rebuildWhenTheDiskFillsDuringAStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("copying") << int(setup::CardRebuild::Step::Copying);
        QTest::newRow("checking the copy") << int(setup::CardRebuild::Step::CheckingCopy);
        QTest::newRow("building") << int(setup::CardRebuild::Step::Building);
        QTest::newRow("carrying the cards") << int(setup::CardRebuild::Step::Carrying);
        QTest::newRow("checking the new file") << int(setup::CardRebuild::Step::CheckingNew);
    }

    // The disk fills in the middle of a rebuild: the card file stays the old one, no partial file
    // is left, the message names the full disk and the room needed, and once there is room again
    // the rebuild works with nothing deleted by hand.
    void rebuildWhenTheDiskFillsDuringAStep()
    {
        QFETCH(int, step);
        const SmallDisk disk;
        if (!disk.mounted)
            QSKIP("a full disk needs a small disk of its own, and mounting one needs root: skipped");
        const store::AppFolder folder(disk.dir());
        const QString card = folder.path(store::DbFile::New);
        const QStringList vaccines{u"卡介苗"_s, u"乙肝1"_s};
        const QDateTime now(QDate(2004, 3, 5), QTime(13, 5));

        {
            // Cards to carry over, so that carrying them writes a file that needs the room; a card
            // file of the two vaccines leaves the small disk room for them.
            QVERIFY(QFile::remove(card));
            store::createCardFile(card, vaccines);
            store::Database cards(card);
            store::Database::Transaction tx(cards);
            for (int i = 1; i <= 40; ++i)
                cards.append(store::kCardTable, {{u"金卡号"_s, i},
                                                 {u"编号"_s, 20040000 + i},
                                                 {u"姓名"_s, u"王小明"_s},
                                                 {u"出生日期"_s, QDate(2004, 3, 1)}});
            tx.commit();
        }
        const QByteArray before = reliability::fileBytes(card);
        bool reached = false;
        setup::CardRebuild rebuild(folder, [&](setup::CardRebuild::Step s) {
            if (int(s) == step) {
                reached = true;
                disk.fill();
            }
        });
        setup::CardRebuild::Carry carry;
        for (const QString& name : vaccines)
            carry.rows.append({name, u"出生时"_s, u"二个月"_s, u"无"_s});
        rebuild.setCarry(carry);
        const setup::CardRebuild::Result result = rebuild.run(vaccines, now);
        QCOMPARE(result.outcome, setup::CardRebuild::Outcome::Failed);
        QVERIFY(reached);
        QVERIFY2(result.message.contains(u"磁盘空间不足"_s) && result.message.contains(u"New.mdb"_s) &&
                     result.message.contains(u"需要大约"_s) &&
                     result.message.contains(u"原有数据库没有改动"_s),
                 qPrintable(result.message));
        QCOMPARE(reliability::fileBytes(card), before);
        const QDir dir(disk.dir());
        // The card file's own journal may stay, empty: it holds nothing the file lacks.
        QVERIFY(dir.entryList({u"New.mdb.new*"_s}, QDir::Files).isEmpty());
        QCOMPARE(QFileInfo(dir.filePath(u"New.mdb-wal"_s)).size(), 0);
        QVERIFY(dir.entryList({u"*.partial*"_s}, QDir::Files).isEmpty());

        QVERIFY(disk.makeRoom());
        const QStringList problems = reliability::integrityProblems(disk.dir());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"\n"_s)));
        const setup::CardRebuild::Result again = setup::CardRebuild(folder).run(vaccines, now.addSecs(60));
        QCOMPARE(again.outcome, setup::CardRebuild::Outcome::Rebuilt);
        QCOMPARE(store::Database(card).columnCount(store::kCardTable), 13);
        QCOMPARE(store::Database(card).count(store::kCardTable), 0); // the second rebuild carried none
    }

private:
    bool m_nobody = false;
};

QTEST_MAIN(TestDamagedFiles)
#include "tst_damaged_files.moc"
