// 备份与恢复 in the setup program: the list of copies and a restore, refused while the main
// program (another process) holds the card lock.

#include "AppFixture.h"
#include "FakeClock.h"
#include "FakeDialogs.h"

#include "setup/FrmBackup.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Tables.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace store;

// Runs the backup window on real files. backupAtStart makes the dated copies, the window lists
// them, and a restore brings one back after keeping the present file as a further copy. The fake
// clock gives every copy its date, so it is set before each step that makes one.
class TestSetupBackup : public QObject
{
    Q_OBJECT

private slots:
    void listAndRestore()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
        {
            Database cards(app.folder(), DbFile::New);
            cards.append(kCardTable, {{QStringLiteral("金卡号"), 1}, {QStringLiteral("编号"), 20260001}});
        }
        // Made while the file holds one card; the second card comes afterwards. A restore
        // therefore shows as a count going from 2 to 1.
        QCOMPARE(backupAtStart(app.folder(), clock.today()), QString());
        {
            Database cards(app.folder(), DbFile::New);
            cards.append(kCardTable, {{QStringLiteral("金卡号"), 2}, {QStringLiteral("编号"), 20260002}});
        }
        // The seconds matter: 9:01:02 becomes the 090102 in the name of the copy made before the
        // restore.
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 1, 2)));

        FrmBackup w(app.folder(), dialogs, clock);
        w.show();
        QCOMPARE(w.GridBackups->rowCount(), 1);
        QCOMPARE(w.GridBackups->item(0, 0)->text(), QStringLiteral("2026年3月9日"));
        QCOMPARE(w.GridBackups->item(0, 1)->text(), QStringLiteral("1"));
        QVERIFY(!w.GridBackups->item(0, 2)->text().isEmpty());
        QVERIFY(!w.CmdRestore->isEnabled());
        w.GridBackups->selectRow(0);
        QVERIFY(w.CmdRestore->isEnabled());

        QProcess holder;
        holder.start(QStringLiteral(HOLD_CARD_LOCK), {app.dir()});
        QVERIFY(holder.waitForStarted());
        // The helper writes its line once it has the lock, so waiting for output keeps the click
        // below from coming too early.
        QVERIFY(holder.waitForReadyRead());
        // Refused before the question: no "是" is ever answered with a refusal.
        dialogs.clear();
        w.CmdRestore->click();
        QCOMPARE(dialogs.messages(), QStringList{Backups::busyMessage()});
        QCOMPARE(Database(app.folder(), DbFile::New).count(kCardTable), 2);
        QCOMPARE(w.GridBackups->rowCount(), 1);
        // The end of its input makes the helper exit, and the lock goes with it.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());

        w.GridBackups->selectRow(0);
        // Queued before the click, because the question is asked and answered while the click is
        // handled.
        dialogs.answerNext(platform::Dialogs::Answer::Yes);
        w.CmdRestore->click();
        // Entry 0 is the refusal from the first click, entry 1 the question, which has No as its
        // default button.
        QCOMPARE(dialogs.shown().at(1).buttons, platform::Dialogs::Buttons::YesNoDefaultNo);
        QCOMPARE(
            dialogs.lastMessage(),
            QStringLiteral("已恢复 2026-03-09 的备份。恢复前的文件保存在备份“2026-03-10 恢复前 090102”中。"));
        QCOMPARE(Database(app.folder(), DbFile::New).count(kCardTable), 1);
        // The file as it was before the restore is now the newest copy and comes first, with its
        // two cards.
        QCOMPARE(w.GridBackups->rowCount(), 2);
        QCOMPARE(w.GridBackups->item(0, 1)->text(), QStringLiteral("2"));
    }

    void listsTheFolderChosenOnTheSettingsPage()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
        QTemporaryDir stick;
        QCOMPARE(backupAtStart(app.folder(), clock.today()), QString()); // a copy of the data folder's own
        {
            Database adjust(app.folder(), DbFile::Adjust);
            // Chosen after the first copy was made, so the copy of 9 March stays in the data
            // folder and only that of 10 March lands on the stick. One row in the list proves that
            // the window reads the chosen folder alone.
            setChosenBackupFolder(adjust, stick.path());
        }
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
        QCOMPARE(backupAtStart(app.folder(), clock.today()), QString());
        {
            FrmBackup w(app.folder(), dialogs, clock);
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LabRoot"))->text(),
                     QStringLiteral("备份文件夹：") + QDir(stick.path()).filePath(QStringLiteral("备份")));
            QCOMPARE(w.GridBackups->rowCount(), 1);
            QCOMPARE(w.GridBackups->item(0, 3)->text(), QStringLiteral("2026-03-10"));
        }
        // The stick taken out: the window says where it looks, and lists nothing.
        QVERIFY(stick.remove());
        FrmBackup w(app.folder(), dialogs, clock);
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("LabRoot"))
                    ->text()
                    .endsWith(QStringLiteral("（找不到这个位置，U盘没有插上？）")));
        QCOMPARE(w.GridBackups->rowCount(), 0);
    }
};

QTEST_MAIN(TestSetupBackup)
#include "tst_setup_backup.moc"
