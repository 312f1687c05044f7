// The setup program's login: the warning, the password tries and lockout, Esc.

#include "AppFixture.h"
#include "FakeClock.h"
#include "FakeDialogs.h"

#include "setup/frmLogin1.h"

#include "store/Accounts.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/Statements.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Types into the login window as a user would and counts, through the callback given to it, how
// often the setup program would open. The window checks the password first and the role second; a
// first login also asks for a new password before the callback runs. Tests that need a certain
// password or account write it to the start file beforehand, in a scope that closes the connection
// again. Wrong tries are counted by each window for itself.
class TestSetupLogin : public QObject
{
    Q_OBJECT

private slots:
    void warningText()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock;
        frmLogin1 w(app.folder(), dialogs, clock, [] {});
        QCOMPARE(frmLogin1::warningText(), QStringLiteral("进入该程序将会删除以前的数据库，\r\n建立新的空数据"
                                                          "库，\r\n旧数据将存储为“*.old”文件。\r\n\r\n"
                                                          "按“确定”，进入初始设置；\r\n按“取消”退出。"));
        // The text has five line breaks, the empty line counting as two, and the label shows each
        // as a <br>.
        QCOMPARE(w.Label2->text().count(QStringLiteral("<br>")), 5);
        QCOMPARE(w.windowTitle(), QStringLiteral("登录"));
    }

    void triesAndLockout()
    {
        testsupport::AppFixture app;
        {
            store::Database start(app.folder(), store::DbFile::Start);
            store::setPassword(start, QStringLiteral("pw"));
        }
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock;
        int opened = 0;
        frmLogin1 w(app.folder(), dialogs, clock, [&] { ++opened; });
        w.show();
        w.txtUser->setText(QStringLiteral("admin"));
        // The stored password is in small letters, so capitals are a wrong try: case counts.
        for (int i = 1; i <= 3; ++i) {
            w.txtPassword->setText(QStringLiteral("PW"));
            QTest::keyClick(w.txtPassword, Qt::Key_Return);
        }
        // Three wrong tries bring the third caption but no lockout; the right password still opens
        // the program below.
        QCOMPARE(w.LabaPass->text(), QStringLiteral("还错了，你这个笨蛋。"));
        w.txtPassword->setText(QStringLiteral("pw"));
        // The first login after the upgrade chooses the account's own password.
        dialogs.typeNext(QStringLiteral("neu-pw"));
        // The new password is asked for twice during one click, so both answers are queued
        // beforehand and have to agree.
        dialogs.typeNext(QStringLiteral("neu-pw"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(!w.isVisible());

        const QStringList captions{
            QStringLiteral("无效的密码，请重新输入："), QStringLiteral("又错了，再试一次："),
            QStringLiteral("还错了，你这个笨蛋。"), QStringLiteral("求求你别试了，我受不了！"),
            QStringLiteral("不能再试，您必须退出！")};
        // A second window starts again at the first caption: the three tries made in the first one
        // are not carried over.
        frmLogin1 locked(app.folder(), dialogs, clock, [&] { ++opened; });
        locked.show();
        for (int i = 1; i <= 5; ++i) {
            locked.txtPassword->setText(QStringLiteral("wrong"));
            QTest::mouseClick(locked.cmdOK, Qt::LeftButton);
            QCOMPARE(locked.LabaPass->text(), captions.at(i - 1));
            QCOMPARE(locked.txtPassword->selectedText(), QStringLiteral("wrong")); // ready to type again
        }
        QCOMPARE(locked.LabaPass->text(), QStringLiteral("不能再试，您必须退出！"));
        QVERIFY(!locked.cmdOK->isEnabled());
        // The right password, sent with Return because the button is disabled: the lockout has to
        // hold for the key as well, so the count stays at 1.
        locked.txtPassword->setText(QStringLiteral("pw"));
        QTest::keyClick(locked.txtPassword, Qt::Key_Return);
        QCOMPARE(opened, 1);
        // Leaving is still possible after the lockout.
        QTest::keyClick(&locked, Qt::Key_Escape);
        QVERIFY(!locked.isVisible());
    }

    // The setup program is the administrator's: another role is refused at its login.
    void onlyTheAdministratorSetsUp()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock;
        {
            store::Database start(app.folder(), store::DbFile::Start);
            store::ensureAccounts(start, clock.now());
            const store::AuditStamp admin{store::kFirstAdmin, clock.now()};
            store::addAccount(start, admin, QStringLiteral("li"), QString(), store::role::kStatistics,
                              QStringLiteral("pw-1"));
            // Replaces pw-1, so only pw-2 can log in below. That login asks for no new password:
            // the refusal is its only message.
            store::setAccountPassword(start, admin, QStringLiteral("li"), QStringLiteral("pw-2"), false);
        }
        int opened = 0;
        frmLogin1 w(app.folder(), dialogs, clock, [&] { ++opened; });
        w.show();
        w.txtUser->setText(QStringLiteral("li"));
        w.txtPassword->setText(QStringLiteral("pw-2"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        // Built with the same name, empty display name and role as the stored account, so its
        // refusal text can be compared with the one shown.
        const clinic::Session li{QStringLiteral("li"), QString(), clinic::Role::Statistics};
        QCOMPARE(dialogs.messages(), QStringList{li.refusal(clinic::Action::Schedule)});
        QCOMPARE(opened, 0);
        // The password was right and only the role was refused, so the window stays open.
        QVERIFY(w.isVisible());
    }

    // Every wrong-password caption is shown whole inside the window.
    void captionsFitTheWindow()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock;
        frmLogin1 w(app.folder(), dialogs, clock, [] {});
        // Shown first, so that the layout has given the widgets their real places before they are
        // measured.
        w.show();
        for (int i = 1; i <= 5; ++i) {
            // Nothing is typed: each click is a wrong try and moves on to the next caption.
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
            const QRect shown = w.LabaPass->geometry();
            // The size hint is the width the caption needs; a narrower label would cut it off.
            QVERIFY2(shown.width() >= w.LabaPass->sizeHint().width(), qPrintable(w.LabaPass->text()));
            QVERIFY2(w.rect().contains(shown), qPrintable(w.LabaPass->text()));
            QVERIFY(!shown.intersects(w.txtPassword->geometry()));
        }
    }

    // A password row that cannot be read is told as such: no wrong-password caption, no try spent.
    void unreadablePasswordIsNoWrongPassword()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock;
        int opened = 0;
        frmLogin1 w(app.folder(), dialogs, clock, [&] { ++opened; });
        w.show();
        {
            store::Database start(app.folder(), store::DbFile::Start);
            // Dropped once the window is up, so the failure comes when a click reads the password
            // and not while the window is built.
            store::Statements::run(start, QStringLiteral("DROP TABLE \"password\""));
        }
        // Five wrong passwords would lock the window, so five clicks that leave the button enabled
        // show that none was counted.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 5);
        QCOMPARE(w.LabaPass->text(), QStringLiteral("请输入密码："));
        QVERIFY(w.cmdOK->isEnabled());
        QCOMPARE(opened, 0);
    }

    void storedPasswordThatIsNoHash_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("wrong");
        // Each wrong value is a near miss: a blank against an empty password, a small letter
        // against a capital. Trimming or ignoring case would let them in.
        QTest::newRow("empty") << QString() << QStringLiteral(" ");
        QTest::newRow("older installation") << QStringLiteral("Abc秘密") << QStringLiteral("abc秘密");
    }

    // A password kept as plain text is compared as it is, then replaced by its hash.
    void storedPasswordThatIsNoHash()
    {
        QFETCH(QString, stored);
        QFETCH(QString, wrong);
        testsupport::AppFixture app;
        // Opens the file anew at each call, so it reads what the login has written by then.
        const auto storedNow = [&] {
            store::Database start(app.folder(), store::DbFile::Start);
            return start.first(QStringLiteral("password")).value(0).toString();
        };
        {
            store::Database start(app.folder(), store::DbFile::Start);
            // Written straight into the row, past setPassword, so that plain text stands where a
            // hash is expected.
            start.updateFirst(QStringLiteral("password"), {{QStringLiteral("password"), stored}});
        }
        testsupport::FakeDialogs dialogs(QStringLiteral("Start"));
        testsupport::FakeClock clock;
        int opened = 0;
        frmLogin1 w(app.folder(), dialogs, clock, [&] { ++opened; });
        w.show();
        w.txtUser->setText(QStringLiteral("admin"));
        w.txtPassword->setText(wrong);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(opened, 0);
        // A failed try must leave the plain text alone; only a successful one replaces it.
        QCOMPARE(storedNow(), stored);

        w.txtPassword->setText(stored);
        dialogs.typeNext(QStringLiteral("neu-pw"));
        dialogs.typeNext(QStringLiteral("neu-pw"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(opened, 1);
        const QString hash = storedNow();
        QVERIFY(store::isPasswordHash(hash));
        // Every string contains the empty one, so this check has a meaning only for the row with a
        // password.
        QVERIFY(stored.isEmpty() || !hash.contains(stored));
        // The hash is that of the old password and not of the newly typed neu-pw, which belongs to
        // the account.
        QVERIFY(store::verifyPassword(stored, hash));
        QVERIFY(!store::verifyPassword(wrong, hash));
    }
};

QTEST_MAIN(TestSetupLogin)
#include "tst_setup_login.moc"
