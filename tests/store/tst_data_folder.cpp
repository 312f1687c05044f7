// Which folder holds the clinic's files, and how a new one is filled from the shipped files.

#include "AppFixture.h"

#include "store/DataFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace store;

namespace {

const QStringList kNames{QStringLiteral("Start.sjk"), QStringLiteral("Adjust.mdb"), QStringLiteral("New.mdb"),
                         QStringLiteral("baobiao.mdb"), QStringLiteral("Records.mdb")};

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
    QTemporaryDir root;
    QString bin = QDir(root.path()).filePath(QStringLiteral("bin"));
    QString shipped = QDir(root.path()).filePath(QStringLiteral("share/pelvarinostrum"));
    QString user = QDir(root.path()).filePath(QStringLiteral("home/Pelvarinostrum"));
    Install()
    {
        QDir().mkpath(bin);
        QDir().mkpath(QFileInfo(shipped).path());
        testsupport::AppFixture app;
        QDir().rename(app.dir(), shipped);
    }
};

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void chosenInOrder_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("filesBesideProgram");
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
        QStringList args{QStringLiteral("prog"), QStringLiteral("-x")};
        if (given)
            args << QStringLiteral("--folder") << other.path();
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
            QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions{});
        }
        QVERIFY(!QFileInfo::exists(QDir(install.user).filePath(QStringLiteral("New.mdb.part"))));

        // The clinic's files are its own from now on: a second start copies nothing over them.
        QFile card(QDir(install.user).filePath(QStringLiteral("New.mdb")));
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
        QVERIFY(QFile::copy(QDir(install.shipped).filePath(QStringLiteral("Start.sjk")),
                            QDir(clinic.path()).filePath(QStringLiteral("start.SJK"))));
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
        const QString stick = QDir(install.root.path()).filePath(QStringLiteral("media/usb/clinic"));
        QStringList asked;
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
            QVERIFY(QFile::link(path, path));
        } else if (kind == u"dangling") {
            QVERIFY(QFile::link(path + QStringLiteral("-gone"), path));
        } else {
            if (::geteuid() == 0)
                QSKIP("root may enter any folder");
            QVERIFY(QDir().mkdir(path));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        }
        bool asked = false;
        const DataFolderChoice choice =
            chooseDataFolder({QStringLiteral("prog"), QStringLiteral("--folder"), path}, install.bin, true,
                             install.user, [&](const QString&) { return asked = true; });
        QVERIFY(!asked);
        QVERIFY(choice.dir.isEmpty());
        QVERIFY2(choice.problem.contains(problem), qPrintable(choice.problem));
        QVERIFY(!choice.problem.contains(QStringLiteral("U盘")));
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
        if (!removeShipped)
            QVERIFY(choice.dir.isEmpty());
        QVERIFY(!holdsAllFiles(install.user));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
