// Which folder holds the clinic's files, and how a new one is filled from the shipped files.

#include "AppFixture.h"

#include "store/DataFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace store;

namespace {

const QStringList kNames{QStringLiteral("Start.sjk"), QStringLiteral("Adjust.mdb"), QStringLiteral("New.mdb"),
                         QStringLiteral("baobiao.mdb")};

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
        QCOMPARE(first.filled.size(), 4);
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
