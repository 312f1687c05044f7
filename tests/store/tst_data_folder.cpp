// Which folder holds the clinic's files, and how a new one is filled from the shipped files.

#include "AppFixture.h"

#include "store/DataFolder.h"
#include "store/Error.h"
#include "store/Server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace store;

namespace {

// The five files a clinic's folder is made of, in the spelling they ship with; the first-start
// test compares each one with its original.
const QStringList kNames{QStringLiteral("Start.sjk"), QStringLiteral("Adjust.mdb"), QStringLiteral("New.mdb"),
                         QStringLiteral("baobiao.mdb"), QStringLiteral("Records.mdb")};

// SHA-256 of a file's content. A file that cannot be opened gives an empty array, which differs
// from the 32 bytes a readable file gives, so a missing copy does not match a shipped original
// that is there.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A program folder laid out as installed: bin/ beside share/pelvarinostrum/ with the shipped files.
struct Install
{
    // Declared first because the three paths below are built from root.path() as the members are
    // initialised in order.
    QTemporaryDir root;
    QString bin = QDir(root.path()).filePath(QStringLiteral("bin"));
    QString shipped = QDir(root.path()).filePath(QStringLiteral("share/pelvarinostrum"));
    // Only a path: the constructor does not make this folder, so a test that finds it there knows
    // chooseDataFolder made it.
    QString user = QDir(root.path()).filePath(QStringLiteral("home/Pelvarinostrum"));
    // Makes bin and the parent of the shipped folder, then moves the fixture's own folder into
    // place under its installed name. The parent has to exist before the rename, while the last
    // path part is supplied by the rename itself.
    Install()
    {
        QDir().mkpath(bin);
        QDir().mkpath(QFileInfo(shipped).path());
        testsupport::AppFixture app;
        QDir().rename(app.dir(), shipped);
    }
};

} // namespace

// Each test builds its own Install, a throwaway program folder, and passes its paths to
// chooseDataFolder together with a made-up command line. The returned choice is then checked field
// by field: the folder, the arguments left over, the files filled in, the problem text and whether
// the user declined. The last two tests turn to server messages and the server log. They point
// XDG_STATE_HOME at a temporary folder first, so the log they read holds only what they wrote.
class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void chosenInOrder_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("filesBesideProgram");
        // A word rather than a path, since the real paths exist only once the test body has made
        // its Install and the second temporary folder.
        QTest::addColumn<QString>("expected");
        QTest::newRow("--folder wins over files beside the program") << true << true << "given";
        QTest::newRow("files beside the program") << false << true << "bin";
        QTest::newRow("else the per-user folder") << false << false << "user";
    }
    void chosenInOrder()
    {
        QFETCH(bool, given);
        QFETCH(bool, filesBesideProgram);
        QFETCH(QString, expected);
        Install install;
        if (filesBesideProgram)
            copyShippedFiles(install.shipped, install.bin);
        QTemporaryDir other;
        // The extra -x stands for an argument that is not about the folder. It must come back in
        // rest, while --folder and the path after it are taken out.
        QStringList args{QStringLiteral("prog"), QStringLiteral("-x")};
        if (given)
            args << QStringLiteral("--folder") << other.path();
        // With false as the third argument nothing is filled, so even the row that ends at the
        // per-user folder, which does not exist yet, returns its path with no files and no
        // problem.
        const DataFolderChoice choice = chooseDataFolder(args, install.bin, false, install.user);
        const QString want = expected == QStringLiteral("given") ? other.path()
                             : expected == QStringLiteral("bin") ? install.bin
                                                                 : install.user;
        QCOMPARE(choice.dir, QDir(want).absolutePath());
        QCOMPARE(choice.rest, (QStringList{QStringLiteral("prog"), QStringLiteral("-x")}));
        QVERIFY(choice.problem.isEmpty());
        QVERIFY(choice.filled.isEmpty());
    }

    void firstStartFillsThePerUserFolderOnceOwnerOnly()
    {
        Install install;
        const DataFolderChoice first =
            chooseDataFolder({QStringLiteral("prog")}, install.bin, true, install.user);
        QCOMPARE(first.dir, install.user);
        QCOMPARE(first.filled.size(), 5);
        QVERIFY(first.problem.isEmpty());
        for (const QString& name : kNames) {
            const QString path = QDir(install.user).filePath(name);
            QCOMPARE(digest(path), digest(QDir(install.shipped).filePath(name)));
            // Qt's permission flags use one hex digit for each class of user, so 0x0077 picks out
            // group and others. A file its owner may read and write has 0x6600, and 0x6600 &
            // 0x0077 is 0.
            QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions{});
        }
        QVERIFY(!QFileInfo::exists(QDir(install.user).filePath(QStringLiteral("New.mdb.part"))));

        // The clinic's files are its own from now on: a second start copies nothing over them.
        QFile card(QDir(install.user).filePath(QStringLiteral("New.mdb")));
        // Appending keeps the old content and adds to it, so the digest differs from the shipped
        // one and a second copy over the file would show.
        QVERIFY(card.open(QIODevice::Append));
        card.write("changed");
        card.close();
        const QByteArray changed = digest(card.fileName());
        const DataFolderChoice second =
            chooseDataFolder({QStringLiteral("prog")}, install.bin, true, install.user);
        QVERIFY(second.filled.isEmpty());
        QCOMPARE(digest(card.fileName()), changed);
    }

    void aFolderWithSomeFilesIsNotFilled()
    {
        // A lost card file must be reported by the windows, not replaced by an empty one.
        Install install;
        QTemporaryDir clinic;
        // The copy gets another letter case on purpose. If the names were matched exactly, the
        // folder would look empty and be filled, and the count of one file below would fail.
        QVERIFY(QFile::copy(QDir(install.shipped).filePath(QStringLiteral("Start.sjk")),
                            QDir(clinic.path()).filePath(QStringLiteral("start.SJK"))));
        // The joined form --folder=path; the other tests pass the path as an argument of its own.
        const DataFolderChoice choice =
            chooseDataFolder({QStringLiteral("prog"), QStringLiteral("--folder=") + clinic.path()},
                             install.bin, true, install.user);
        QCOMPARE(choice.dir, clinic.path());
        QVERIFY(choice.filled.isEmpty());
        QCOMPARE(QDir(clinic.path()).entryList(QDir::Files).size(), 1);
    }

    void aGivenFolderThatIsNotThereIsMadeOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no: nothing made") << false;
        QTest::newRow("yes: a new clinic") << true;
    }
    void aGivenFolderThatIsNotThereIsMadeOnlyWhenAsked()
    {
        QFETCH(bool, answer);
        Install install;
        // None of media, usb and clinic exists under the root, so agreeing has to make three
        // levels, and declining must leave even the topmost one unmade.
        const QString stick = QDir(install.root.path()).filePath(QStringLiteral("media/usb/clinic"));
        QStringList asked;
        // The callback records each question before answering. Comparing the whole list afterwards
        // shows that it was asked exactly once and with the full path in the text.
        const DataFolderChoice choice =
            chooseDataFolder({QStringLiteral("prog"), QStringLiteral("--folder"), stick}, install.bin, true,
                             install.user, [&](const QString& q) {
                                 asked << q;
                                 return answer;
                             });
        QCOMPARE(
            asked,
            QStringList{QStringLiteral("数据文件夹 %1 不存在。新建一个空的诊所数据文件夹吗？").arg(stick)});
        QCOMPARE(choice.declined, !answer);
        // Declining leaves no folder to work in: dir is empty and declined is set, which tells
        // this case apart from one with a problem text.
        QCOMPARE(choice.dir, answer ? stick : QString());
        QCOMPARE(holdsAllFiles(stick), answer);
        QCOMPARE(QFileInfo::exists(QDir(install.root.path()).filePath(QStringLiteral("media"))), answer);
        // The tools never fill a folder, and never ask.
        const DataFolderChoice tool = chooseDataFolder(
            {QStringLiteral("prog"), QStringLiteral("--folder"), stick + QStringLiteral("2")}, install.bin,
            false, install.user);
        QVERIFY(!tool.declined);
        QVERIFY(tool.problem.isEmpty());
    }

    void aGivenPathThatIsNoFolderIsSaidAsSuch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a file") << "file"
                                << "不是文件夹，而是一个文件";
        QTest::newRow("a link to itself") << "loop"
                                          << "绕回到自己";
        QTest::newRow("a link to nowhere") << "dangling"
                                           << "指向的位置不存在";
        QTest::newRow("no permission") << "locked"
                                       << "没有权限";
    }
    void aGivenPathThatIsNoFolderIsSaidAsSuch()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        Install install;
        const QString path = QDir(install.root.path()).filePath(QStringLiteral("clinic"));
        if (kind == u"file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == u"loop") {
            // The link's target is its own path, so following it never arrives at a file or
            // folder.
            QVERIFY(QFile::link(path, path));
        } else if (kind == u"dangling") {
            QVERIFY(QFile::link(path + QStringLiteral("-gone"), path));
        } else {
            // Root passes permission checks, so the refusal this row needs cannot be produced when
            // the tests run as root.
            if (::geteuid() == 0)
                QSKIP("root may enter any folder");
            QVERIFY(QDir().mkdir(path));
            // Read without execute lets the owner list the folder but not enter it or reach the
            // files inside.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        }
        bool asked = false;
        // The callback would agree if it were called, so the check on asked proves that something
        // already standing at the path is reported and not offered for creation.
        const DataFolderChoice choice =
            chooseDataFolder({QStringLiteral("prog"), QStringLiteral("--folder"), path}, install.bin, true,
                             install.user, [&](const QString&) { return asked = true; });
        QVERIFY(!asked);
        QVERIFY(choice.dir.isEmpty());
        QVERIFY2(choice.problem.contains(problem), qPrintable(choice.problem));
        QVERIFY(!choice.problem.contains(QStringLiteral("U盘")));
        // Gives the owner full rights again so that the cleanup of the temporary root can enter
        // the locked folder.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void problemsAreSaid_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("removeShipped");
        QTest::addColumn<QString>("problem");
        QTest::newRow("--folder without a folder")
            << QStringList{QStringLiteral("--folder")} << false << "--folder 后面缺少数据文件夹";
        QTest::newRow("--folder= empty")
            << QStringList{QStringLiteral("--folder=")} << false << "--folder 后面缺少数据文件夹";
        // No arguments beyond the program name, so the choice falls to the per-user folder and
        // then finds nothing to fill it from.
        QTest::newRow("shipped files missing") << QStringList{} << true << "找不到安装的数据文件";
    }
    void problemsAreSaid()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, removeShipped);
        QFETCH(QString, problem);
        Install install;
        if (removeShipped)
            QVERIFY(QDir(install.shipped).removeRecursively());
        const DataFolderChoice choice =
            chooseDataFolder(QStringList{QStringLiteral("prog")} + args, install.bin, true, install.user);
        QVERIFY2(choice.problem.startsWith(problem), qPrintable(choice.problem));
        // Only the two faulty --folder rows require an empty dir. With the shipped files missing a
        // folder may still be named, but the last check shows it was not filled.
        if (!removeShipped)
            QVERIFY(choice.dir.isEmpty());
        QVERIFY(!holdsAllFiles(install.user));
    }

    // libpq's words when a connection is refused: a password file that others may read is named
    // with the chmod that mends it; libpq's own English goes to the server log, not the message.
    void connectionRefusalsInTheClerksWords_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("said");
        const QString noPassword = QStringLiteral("fe_sendauth: no password supplied");
        QTest::newRow("password file others may read")
            << 0644 << noPassword
            << QStringLiteral("的权限必须是 600（现在是 644），否则不会读它。请执行 chmod 600");
        QTest::newRow("password file of its owner")
            << 0600 << noPassword << QStringLiteral("请检查网络、server.ini 和 ~/.pgpass 中的密码");
        QTest::newRow("no server there")
            << 0600 << QStringLiteral("could not connect to server: Connection refused")
            << QStringLiteral("请检查网络、server.ini 和 ~/.pgpass 中的密码");
    }
    void connectionRefusalsInTheClerksWords()
    {
        QFETCH(int, mode);
        QFETCH(QString, why);
        QFETCH(QString, said);
        QTemporaryDir home;
        // Sends the server log to this row's own folder, so the check at the end cannot be met by
        // text from an earlier row.
        qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
        const QString passFile = QDir(home.path()).filePath(QStringLiteral(".pgpass"));
        {
            // The inner block closes the file, and so writes it out, before its mode is set and
            // connectProblem looks at it.
            QFile f(passFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("*:*:*:desk:secret\n");
        }
        // chmod sets the mode exactly, whereas the mode at creation is cut down by the umask.
        QVERIFY(::chmod(QFile::encodeName(passFile).constData(), mode_t(mode)) == 0);
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        // libpq takes PGPASSWORD ahead of the password file, so a value from the surrounding
        // environment must not take part here.
        qunsetenv("PGPASSWORD");
        ServerConfig server;
        server.host = QStringLiteral("db.clinic.lan");
        server.database = QStringLiteral("clinic");
        // The reason for the refusal is handed in as text, so the rows can use libpq's wording
        // without provoking it from a server.
        const Error e = connectProblem(server, why);
        qunsetenv("PGPASSFILE");
        QVERIFY2(e.description().contains(said), qPrintable(e.description()));
        if (mode != 0600)
            QVERIFY(e.description().contains(passFile));
        QVERIFY2(!e.description().contains(why), qPrintable(e.description()));
        QVERIFY(!e.description().contains(QStringLiteral("secret")));
        QVERIFY(serverLogText().contains(why));
    }

    // The server log is the user's own and stays small: past its limit it keeps its newer half,
    // whole lines only.
    void serverLogIsOwnerOnlyAndBounded()
    {
        QTemporaryDir home;
        qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
        QVERIFY(serverLogText().isEmpty());
        const QString line(200, QLatin1Char('x'));
        // Each entry carries more than 200 characters, so a thousand of them write over 200 000
        // bytes in all. The number in front of the x's tells later which entries were kept.
        for (int i = 0; i < 1000; ++i)
            logServerText(QStringLiteral("clinic"), QStringLiteral("57P01"), QString::number(i) + line);
        const QFileInfo log(serverLogPath());
        QVERIFY(log.filePath().startsWith(home.path()));
        QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                      QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(log.size() <= kServerLogLimit);
        const QStringList lines = serverLogText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // More than a hundred lines must remain, which shows that trimming drops the older part
        // and does not empty the log.
        QVERIFY(lines.size() > 100);
        // Entry 999 was written last, so it has to be the final line whatever was trimmed before
        // it.
        QVERIFY2(lines.last().contains(QStringLiteral("（57P01）：999x")), qPrintable(lines.last().left(60)));
        // A line cut by the trimming would lack its heading or part of its x's, so checking both
        // ends of each line shows that only whole lines were kept.
        for (const QString& l : lines)
            QVERIFY2(l.contains(QStringLiteral("clinic（57P01）：")) && l.endsWith(line),
                     qPrintable(l.left(60)));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
