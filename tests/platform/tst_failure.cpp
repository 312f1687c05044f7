// The one rule for telling the user about a failure of the store: the words, the advice for a file
// that did not open, and the icon that says whether the window's work goes on.

#include "FakeDialogs.h"

#include "platform/Failure.h"
#include "store/AppFolder.h"

#include <QTemporaryDir>
#include <QTest>

using platform::Dialogs;
using platform::Stopped;
using store::Error;

// Lets the test table keep these enums in a QVariant, which addColumn and QFETCH rely on. The
// macro has to stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(Stopped)
Q_DECLARE_METATYPE(Dialogs::Icon)

class TestFailure : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives an error, what it stopped and the caller's own words, then the text and icon
    // expected. The parts come in a fixed order: before, the error's description, the advice if
    // there is one, after. The rows for a step or for work expect no advice; those for a window or
    // a part may get it.
    void message_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<Stopped>("stopped");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected"); // %1: the data folder
        QTest::addColumn<Dialogs::Icon>("icon");

        const QString busy = QStringLiteral("数据库文件正被另一个程序使用：Start.mdb。请稍后再试。");
        const QString missing = QStringLiteral("找不到数据库文件：Start.mdb。");
        const QString bare = QStringLiteral("读写数据库文件出错：Start.mdb（disk I/O error）");
        const QString duplicate =
            QStringLiteral("金卡号重复：数据库中已经有相同金卡号的记录，金卡号不能重复。");

        QTest::newRow("a refused step says the error's words, a warning")
            << int(Error::Duplicate) << duplicate << Stopped::Step << QString() << QString() << duplicate
            << Dialogs::Icon::Warning;
        // Nothing is put between the parts, so the line break belongs to the caller's text after
        // the error.
        QTest::newRow("a step adds what did not happen and what it means now")
            << int(Error::Duplicate) << duplicate << Stopped::Step << QStringLiteral("导出失败：")
            << QStringLiteral("\r\n这项设置没有保存。")
            << QStringLiteral("导出失败：") + duplicate + QStringLiteral("\r\n这项设置没有保存。")
            << Dialogs::Icon::Warning;
        // The same error gets advice about the disk in a window's row below. Here just a step was
        // refused, so its description stands alone.
        QTest::newRow("a step gives no folder advice even without any of its own")
            << int(Error::Generic) << bare << Stopped::Step << QString() << QString() << bare
            << Dialogs::Icon::Warning;
        QTest::newRow("work that cannot go on is critical")
            << int(Error::Busy) << busy << Stopped::Work << QStringLiteral("报表不能生成：") << QString()
            << QStringLiteral("报表不能生成：") + busy << Dialogs::Icon::Critical;
        // The folder is a temporary one not yet known here, so %1 is left for message() to fill
        // in.
        QTest::newRow("a window's missing file is to be put back into the folder")
            << int(Error::MissingFile) << missing << Stopped::Window << QString() << QString()
            << missing + QStringLiteral("\r\n请把数据库文件放回数据文件夹：%1") << Dialogs::Icon::Critical;
        // The description of a busy file already says to try again later, so even a window adds
        // nothing to it.
        QTest::newRow("a file with advice of its own keeps it")
            << int(Error::Busy) << busy << Stopped::Window << QString() << QString() << busy
            << Dialogs::Icon::Critical;
        QTest::newRow("any other file failure is told to check the disk and rights")
            << int(Error::Generic) << bare << Stopped::Window << QString() << QString()
            << bare + QStringLiteral("\r\n请检查磁盘和数据文件夹的权限后再试。") << Dialogs::Icon::Critical;
        // The advice is the one a window gets, but it comes before the caller's text, and the icon
        // is a warning because the rest of the window goes on.
        QTest::newRow("a part's file that did not open is a warning with what the part cannot do")
            << int(Error::MissingFile) << missing << Stopped::Part << QString()
            << QStringLiteral("\r\n事件提醒暂时不能显示。")
            << missing + QStringLiteral("\r\n请把数据库文件放回数据文件夹：%1\r\n事件提醒暂时不能显示。")
            << Dialogs::Icon::Warning;
    }

    void message()
    {
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(Stopped, stopped);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, expected);
        QFETCH(Dialogs::Icon, icon);

        // An empty folder without a server.ini, so a missing file is answered with the advice to
        // put it back.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const store::AppFolder folder(dir.path());
        const Error error(number, description);
        // The failure keeps a pointer to the folder, so the folder must live until both calls
        // below are done.
        const platform::Failure failure{stopped, before, after, &folder};

        const platform::FailureMessage told = platform::failureMessage(error, failure);
        // QString::arg prints a warning when the text has no place to fill, so it is called just
        // for the rows that have %1.
        QCOMPARE(told.text, expected.contains(QLatin1String("%1")) ? expected.arg(folder.dir()) : expected);
        QCOMPARE(told.icon, icon);

        // The box shows the same, with only OK and the title asked for.
        testsupport::FakeDialogs dialogs;
        platform::tellFailure(dialogs, error, failure, QStringLiteral("导出"));
        // Exactly one box, so the failure is not told twice.
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.shown().at(0).text, told.text);
        QCOMPARE(dialogs.shown().at(0).icon, icon);
        QCOMPARE(dialogs.shown().at(0).buttons, Dialogs::Buttons::Ok);
        QCOMPARE(dialogs.shown().at(0).title, QStringLiteral("导出"));
    }

    void missingFileOnServerPointsAtServerIni()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile ini(dir.filePath(QStringLiteral("server.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[server]\nhost=localhost\n");
        // Closed before the folder object is made, so the settings are on disk by the time it
        // looks for them.
        ini.close();
        const store::AppFolder folder(dir.path());
        QVERIFY(folder.onServer());
        // The same error number and window case as in the table, but with the data on a server
        // there is no file to put back. The advice has to name server.ini; the rest of its wording
        // is left free.
        const platform::FailureMessage told =
            platform::failureMessage(Error(Error::MissingFile, QStringLiteral("找不到数据库 Start。")),
                                     {Stopped::Window, {}, {}, &folder});
        QVERIFY2(told.text.contains(QStringLiteral("server.ini")), qPrintable(told.text));
    }
};

// A core application is enough, as the boxes go to a fake that records them and no window is
// opened.
QTEST_GUILESS_MAIN(TestFailure)
#include "tst_failure.moc"
