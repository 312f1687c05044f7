// The main program's login: password tries and lockout, the reminder scan and its screen,
// and the hand-over to the chosen working window.

#include "AppFixture.h"
#include "FakeClock.h"
#include "FakeDialogs.h"

#include "login/ReminderScan.h"
#include "login/frmLogin.h"

#include "store/Accounts.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/Statements.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using login::Reminder;
using namespace Qt::StringLiterals;

// Drives the login window over a folder of test databases, with a fake clock and fake dialogs, and
// records which module it hands to its callback. A press of OK checks the password. A right one
// leads to the reminder screen if a reminder is due and otherwise straight to the callback; wrong
// ones lead to the lockout. Databases are prepared in short scopes of their own, and answers are
// queued before the press that asks for them. The declaration here lets a Reminder serve as a
// column of test data.
Q_DECLARE_METATYPE(login::Reminder)

class TestLogin : public QObject
{
    Q_OBJECT

private:
    /// Gets the login ready to let admin in with the shipped empty password: at this first login
    /// admin chooses a password of its own, answered here.
    static void firstLogin(frmLogin& w, testsupport::FakeDialogs& dialogs)
    {
        w.txtUser->setText(u"admin"_s);
        // Both answers must be waiting before OK is pressed, since the new password is asked for
        // during that press. The password box itself stays empty.
        dialogs.typeNext(u"Neu-2004"_s);
        dialogs.typeNext(u"Neu-2004"_s);
    }

    static void addReminder(const testsupport::AppFixture& app, const Reminder& r)
    {
        // The database is closed again when this function returns. The tests call it before they
        // build the login window, so the row is there when the reminders are read.
        store::Database adjust(app.folder(), store::DbFile::Adjust);
        adjust.append(QStringLiteral("TellMeThings"), {{QStringLiteral("事件"), r.event},
                                                       {QStringLiteral("年"), r.year},
                                                       {QStringLiteral("月"), r.month},
                                                       {QStringLiteral("日"), r.day},
                                                       {QStringLiteral("几天前"), r.daysAhead}});
    }

private slots:
    // Each row gives one reminder and the whole text expected for it, line end included. An empty
    // text means that the reminder stays silent. In the first row 5 May is 2 days after 3 May,
    // within its 3 days of warning, so it is told.
    void reminderScan_data()
    {
        QTest::addColumn<Reminder>("reminder");
        QTest::addColumn<QString>("expected");
        // Today is 3 May 2004.
        QTest::newRow("two days ahead")
            << Reminder{QStringLiteral("开会"), QStringLiteral("2004年"), QStringLiteral("5月"),
                        QStringLiteral("5日"), QStringLiteral("3")}
            << QStringLiteral("距2004年5月5日开会还剩2天。\r\n");
        // 每年 takes the year of today, here 2004. The day itself counts as 0 days left and is still
        // told.
        QTest::newRow("span 0") << Reminder{QStringLiteral("查体"), QStringLiteral("每年"),
                                            QStringLiteral("5月"), QStringLiteral("3日"), QStringLiteral("5")}
                                << QStringLiteral("距2004年5月3日查体还剩0天。\r\n");
        QTest::newRow("days ahead 0 on its day")
            << Reminder{QStringLiteral("盘点"), QStringLiteral("2004年"), QStringLiteral("5月"),
                        QStringLiteral("3日"), QStringLiteral("0")}
            << QStringLiteral("距2004年5月3日盘点还剩0天。\r\n");
        // With 0 days of warning a reminder is told on its day only: 4 May is 1 day away, and 1 is
        // more than 0.
        QTest::newRow("days ahead 0 before its day")
            << Reminder{QStringLiteral("盘点"), QStringLiteral("2004年"), QStringLiteral("5月"),
                        QStringLiteral("4日"), QStringLiteral("0")}
            << QString();
        // With year, month and day all left open, each is filled from today, so the reminder is
        // due every day.
        QTest::newRow("every day") << Reminder{QStringLiteral("洗手"), QStringLiteral("每年"),
                                               QStringLiteral("每月"), QStringLiteral("每日"),
                                               QStringLiteral("0")}
                                   << QStringLiteral("距2004年5月3日洗手还剩0天。\r\n");
        // 1 May 2004 is already past. The next one, 1 May 2005, is 363 days away and so within the
        // 365 days of warning; the silence therefore proves that a yearly date is not moved to the
        // next year.
        QTest::newRow("passed this year is not carried on")
            << Reminder{QStringLiteral("年会"), QStringLiteral("每年"), QStringLiteral("5月"),
                        QStringLiteral("1日"), QStringLiteral("365")}
            << QString();
        // From 3 May to 3 June are 31 days, one more than the 30 days of warning.
        QTest::newRow("beyond the warning period")
            << Reminder{QStringLiteral("远"), QStringLiteral("2004年"), QStringLiteral("6月"),
                        QStringLiteral("3日"), QStringLiteral("30")}
            << QString();
        QTest::newRow("day 30 of month 2 skipped")
            << Reminder{QStringLiteral("无"), QStringLiteral("每年"), QStringLiteral("2月"),
                        QStringLiteral("30日"), QStringLiteral("31")}
            << QString();
        // The day matches today, so the text appears although no number of days was entered.
        QTest::newRow("empty days ahead counts 0")
            << Reminder{QStringLiteral("今"), QStringLiteral("每年"), QStringLiteral("每月"),
                        QStringLiteral("3日"), QString()}
            << QStringLiteral("距2004年5月3日今还剩0天。\r\n");
        // A text that is no number counts as 0 and not as an endless warning: 4 May is 1 day away
        // and stays silent.
        QTest::newRow("word days ahead counts 0")
            << Reminder{QStringLiteral("明"), QStringLiteral("每年"), QStringLiteral("每月"),
                        QStringLiteral("4日"), QStringLiteral("几天")}
            << QString();
    }

    // The scan gets its rows and the date as arguments, so neither a database nor the fake clock
    // is needed here.
    void reminderScan()
    {
        QFETCH(Reminder, reminder);
        QFETCH(QString, expected);
        QCOMPARE(login::reminderText({reminder}, QDate(2004, 5, 3)), expected);
    }

    void badRowDoesNotStopTheScan()
    {
        // The bad row stands first, so a scan that stopped at it would lose the good one. Its 400
        // days of warning matter too: if 30 February were carried over to 1 March 2004, it would
        // be 20 days away and would be told.
        const QList<Reminder> rows{{QStringLiteral("坏"), QStringLiteral("每年"), QStringLiteral("2月"),
                                    QStringLiteral("30日"), QStringLiteral("400")},
                                   {QStringLiteral("好"), QStringLiteral("每年"), QStringLiteral("每月"),
                                    QStringLiteral("每日"), QStringLiteral("0")}};
        QCOMPARE(login::reminderText(rows, QDate(2004, 2, 10)),
                 QStringLiteral("距2004年2月10日好还剩0天。\r\n"));
    }

    void wrongPasswordsLockOut()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        int opened = 0;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
        w.show();
        // One caption for each wrong try, in order; the fifth is the final one.
        const QStringList captions{
            QStringLiteral("无效的密码，请重新输入："), QStringLiteral("又错了，再试一次："),
            QStringLiteral("还错了，你这个笨蛋。"), QStringLiteral("求求你别试了，我受不了！"),
            QStringLiteral("不能再试，您必须退出！")};
        for (int i = 0; i < 5; ++i) {
            w.txtPassword->setText(QStringLiteral("wrong"));
            QTest::keyClick(w.txtPassword, Qt::Key_Return);
            QCOMPARE(w.LabaPass->text(), captions.at(i));
            // Tries 1 to 4 (i from 0 to 3) leave OK enabled, and the fifth (i = 4) disables it.
            QCOMPARE(w.cmdOK->isEnabled(), i < 4);
            // The wrong text stays in the box but is selected, so the next typing replaces it.
            QCOMPARE(w.txtPassword->selectedText(), QStringLiteral("wrong"));
        }
        // Enter and the right password no longer do anything.
        w.txtPassword->setText(QString());
        QTest::keyClick(w.txtPassword, Qt::Key_Return);
        // The sixth Enter is not even counted as a press.
        QCOMPARE(w.okPresses(), 5);
        QCOMPARE(opened, 0);
        QVERIFY(w.cmdCancel->isVisible());
        // In this case the captions do all the telling; no dialog comes up.
        QVERIFY(dialogs.shown().isEmpty());
    }

    // A password row that cannot be read is told as such: no wrong-password caption, no try spent.
    void unreadablePasswordIsNoWrongPassword()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        int opened = 0;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
        w.show();
        {
            // The table is dropped after the window was built, so the failure comes at the press
            // of OK and not while the login is starting.
            store::Database start(app.folder(), store::DbFile::Start);
            store::Statements::run(start, QStringLiteral("DROP TABLE \"password\""));
        }
        // Five presses are as many as would lock the login if they counted as wrong passwords.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 5);
        // The counter stands at 0 although OK was clicked five times: it counts only the tries
        // that could be checked. Each click brings one message instead.
        QCOMPARE(w.okPresses(), 0);
        QCOMPARE(w.LabaPass->text(), QStringLiteral("请输入密码："));
        QVERIFY(w.cmdOK->isEnabled());
        QCOMPARE(opened, 0);
    }

    // A password kept as plain text (an empty one, an older installation's) still lets the clinic
    // in, and is then kept as its hash.
    void storedPasswordThatIsNoHash()
    {
        testsupport::AppFixture app;
        // Opens the database anew for each call, so it sees what is really stored and not what the
        // login window may hold in memory.
        const auto stored = [&] {
            store::Database start(app.folder(), store::DbFile::Start);
            return start.first(QStringLiteral("password")).value(0).toString();
        };
        {
            store::Database start(app.folder(), store::DbFile::Start);
            start.updateFirst(QStringLiteral("password"), {{QStringLiteral("password"), QString()}});
        }
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        int opened = 0;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
        w.show();
        w.txtUser->setText(QStringLiteral("admin"));
        // A single space is not an empty password: the typed text is compared without trimming.
        w.txtPassword->setText(QStringLiteral(" "));
        QTest::keyClick(w.txtPassword, Qt::Key_Return);
        QCOMPARE(opened, 0);
        // A refused try must leave the stored value as it was; only a successful login turns it
        // into a hash.
        QCOMPARE(stored(), QString());
        w.txtPassword->setText(QString());
        // The first login after the upgrade chooses the account's own password.
        dialogs.typeNext(QStringLiteral("Neu-2004"));
        dialogs.typeNext(QStringLiteral("Neu-2004"));
        QTest::keyClick(w.txtPassword, Qt::Key_Return);
        QCOMPARE(opened, 1);
        QVERIFY(store::isPasswordHash(stored()));
        // The hash in this row is that of the old, empty password. The newly chosen one does not
        // end up here, so do not expect it to match this value.
        QVERIFY(store::verifyPassword(QString(), stored()));
    }

    // Pairs the position in the chooser with the module that must be opened, kept as an int for
    // the data table.
    void rightPasswordOnThirdTryOpensChosen_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("module");
        QTest::newRow("主程序") << 0 << int(frmLogin::Module::Main);
        QTest::newRow("统计") << 1 << int(frmLogin::Module::Stats);
        QTest::newRow("报表") << 2 << int(frmLogin::Module::Reports);
    }

    void rightPasswordOnThirdTryOpensChosen()
    {
        QFETCH(int, choice);
        QFETCH(int, module);
        testsupport::AppFixture app;
        {
            // The password is set before the window exists, and the scope closes the database
            // again.
            store::Database start(app.folder(), store::DbFile::Start);
            store::setPassword(start, QStringLiteral("Clinic1"));
        }
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        QList<int> opened;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module m) { opened.append(int(m)); });
        w.show();
        // The main program is the choice offered until the user picks another.
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("主程序"));
        w.Combo1->setCurrentIndex(choice);
        w.txtUser->setText(QStringLiteral("admin"));
        // One try has the wrong case and the other a space too many, so both count as wrong
        // passwords. Two failures must not spoil the right one that follows.
        for (const char* typed : {"clinic1", "Clinic1 "}) {
            w.txtPassword->setText(QString::fromLatin1(typed));
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        }
        QVERIFY(opened.isEmpty());
        w.txtPassword->setText(QStringLiteral("Clinic1"));
        // The right password of a first login is followed by the choice of a new one, so two
        // answers are queued before the third press.
        dialogs.typeNext(QStringLiteral("Neu-2004"));
        dialogs.typeNext(QStringLiteral("Neu-2004"));
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(opened, QList<int>{module});
        // No reminder is entered in this test, so the window hands over at once and hides.
        QVERIFY(!w.isVisible());
    }

    // Five wrong passwords in a row lock the account for five minutes, told plainly; the lock holds
    // for the next login window until the clock has passed it.
    void accountLockedForFiveMinutes()
    {
        testsupport::AppFixture app;
        testsupport::FakeClock clock; // 09:30
        {
            store::Database start(app.folder(), store::DbFile::Start);
            // The accounts have to be set up first, as the next steps act in the name of the first
            // administrator.
            store::ensureAccounts(start, clock.now());
            const store::AuditStamp admin{store::kFirstAdmin, clock.now()};
            store::addAccount(start, admin, u"wangli"_s, u"王丽"_s, store::role::kClerk, u"pw-1"_s);
            // From here on pw-2 is the valid password, and the login with it goes through without
            // asking for a new one, which is why no answers are queued in this test.
            store::setAccountPassword(start, admin, u"wangli"_s, u"pw-2"_s, false);
        }
        testsupport::FakeDialogs dialogs;
        int opened = 0;
        // Each attempt gets a login window of its own, so a lock that still holds must come from
        // the database and not from the window's count of tries.
        const auto attempt = [&](const QString& password) {
            frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
            w.show();
            w.txtUser->setText(u"wangli"_s);
            w.txtPassword->setText(password);
            QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        };
        // The fifth failure comes at 09:30, and five minutes later is 09:35.
        const QString locked = u"账户“wangli”连续5次输错密码，已被锁定5分钟，请在 09:35 以后再试。"_s;
        {
            frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
            w.show();
            w.txtUser->setText(u"wangli"_s);
            for (int i = 0; i < 5; ++i) {
                w.txtPassword->setText(u"wrong"_s);
                QTest::mouseClick(w.cmdOK, Qt::LeftButton);
            }
            // Exactly one message for five tries: the first four are told without a dialog.
            QCOMPARE(dialogs.messages(), QStringList{locked});
            QVERIFY(!w.cmdOK->isEnabled());
        }
        // 09:34, one minute early. Even the right password is refused, and the message still names
        // 09:35, so a try during the lock does not prolong it.
        clock.set(clock.now().addSecs(4 * 60));
        attempt(u"pw-2"_s);
        QCOMPARE(opened, 0);
        QCOMPARE(dialogs.lastMessage(), locked);
        // 09:35 exactly. The lock is over at the minute it names, not one minute later.
        clock.set(clock.now().addSecs(60));
        attempt(u"pw-2"_s);
        QCOMPARE(opened, 1);
        // No message may repeat a password that was typed, right or wrong.
        for (const QString& text : dialogs.messages())
            QVERIFY(!text.contains(u"pw-2"_s) && !text.contains(u"wrong"_s));
    }

    // The report window is the 统计 role's and the administrator's: the front desk is told so at
    // the login and may open the main window.
    void reportWindowRefusedToTheFrontDesk()
    {
        testsupport::AppFixture app;
        testsupport::FakeClock clock;
        {
            // The account is made as a vaccinator with an empty display name, and its password is
            // then changed to pw-2, the one used below.
            store::Database start(app.folder(), store::DbFile::Start);
            store::ensureAccounts(start, clock.now());
            const store::AuditStamp admin{store::kFirstAdmin, clock.now()};
            store::addAccount(start, admin, u"zhao"_s, QString(), store::role::kVaccinator, u"pw-1"_s);
            store::setAccountPassword(start, admin, u"zhao"_s, u"pw-2"_s, false);
        }
        testsupport::FakeDialogs dialogs;
        QList<int> opened;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module m) { opened.append(int(m)); });
        w.show();
        // Position 2 is the report window, as in the data for the chooser above.
        w.Combo1->setCurrentIndex(2);
        w.txtUser->setText(u"zhao"_s);
        w.txtPassword->setText(u"pw-2"_s);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        // The expected refusal is built from a session with the same login, name and role, so the
        // test does not depend on its wording.
        const clinic::Session zhao{u"zhao"_s, QString(), clinic::Role::Vaccinator};
        QCOMPARE(dialogs.messages(), QStringList{zhao.refusal(clinic::Action::Reports)});
        QVERIFY(opened.isEmpty());
        // The same window goes on after the refusal. User and password are still filled in, so
        // another choice and a second press are enough.
        w.Combo1->setCurrentIndex(0);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QCOMPARE(opened, QList<int>{int(frmLogin::Module::Main)});
        // The session keeps who logged in, for the window that is opened next.
        QCOMPARE(w.session().login, u"zhao"_s);
        QCOMPARE(w.session().role, clinic::Role::Vaccinator);
    }

    void remindersShowAndScroll()
    {
        testsupport::AppFixture app;
        addReminder(app,
                    {QStringLiteral("一个很长很长的事件描述，用来看窗口会不会变宽，窗口只会变宽不会变窄"),
                     QStringLiteral("每年"), QStringLiteral("每月"), QStringLiteral("每日"),
                     QStringLiteral("0")});
        addReminder(app, {QStringLiteral("开会"), QStringLiteral("2004年"), QStringLiteral("5月"),
                          QStringLiteral("5日"), QStringLiteral("3")});
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        QList<int> opened;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module m) { opened.append(int(m)); });
        w.show();
        // Measured before the login, because the window is widened only when the reminders appear.
        const int narrow = w.width();
        firstLogin(w, dialogs);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        // With reminders to show, the right password does not open the module yet; that waits for
        // CmdInGen or for the window to be closed.
        QVERIFY(opened.isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("事件提醒"));
        QCOMPARE(w.Label2[0]->text(), QStringLiteral("事件提醒"));
        QCOMPARE(w.Label2[1]->text(), QStringLiteral("事件提醒"));
        QVERIFY(!w.Label1[0]->isVisible() && !w.Label1[1]->isVisible());
        QVERIFY(!w.cmdOK->isVisible() && !w.cmdCancel->isVisible() && !w.txtPassword->isVisible() &&
                !w.LabaPass->isVisible());
        QVERIFY(w.CmdInGen->isVisible());
        // The label separates its lines with a plain \n and has no line end after the last, unlike
        // the text of the scan, where each line ends in \r\n.
        QCOMPARE(
            w.LabTell->text(),
            QStringLiteral(
                "距2004年5月3日一个很长很长的事件描述，用来看窗口会不会变宽，窗口只会变宽不会变窄还剩0天。\n"
                "距2004年5月5日开会还剩2天。"));
        QVERIFY(w.Timer1->isActive());
        QVERIFY(w.width() > narrow);
        // The width follows the text label, with px(30) added to it.
        QCOMPARE(w.width(), w.LabTell->width() + ui::look::px(30));

        // One pixel a tick; having left at the top it comes back in at the bottom.
        const int top = w.LabTell->y();
        // The tick is called directly. The event loop does not run in between, so the real timer
        // cannot add a step and exactly one pixel is expected.
        w.Timer1_Timer();
        QCOMPARE(w.LabTell->y(), top - 1);
        // At y = 1 - height the last row of pixels is still inside. One more tick moves the label
        // out completely, and it is put at the lower edge, y = window height.
        w.LabTell->move(w.LabTell->x(), -w.LabTell->height() + 1);
        w.Timer1_Timer();
        QCOMPARE(w.LabTell->y(), w.height());

        // A click on the background pauses and resumes.
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.width() - 2, 2));
        QVERIFY(!w.Timer1->isActive());
        QTest::mouseClick(w.Image1, Qt::LeftButton);
        QVERIFY(w.Timer1->isActive());

        // The chooser was not touched, so the default, the main program, is opened.
        QTest::mouseClick(w.CmdInGen, Qt::LeftButton);
        QCOMPARE(opened, QList<int>{int(frmLogin::Module::Main)});
    }

    void shortReminderNeverNarrows()
    {
        testsupport::AppFixture app;
        addReminder(app, {QStringLiteral("短"), QStringLiteral("每年"), QStringLiteral("每月"),
                          QStringLiteral("每日"), QStringLiteral("0")});
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        frmLogin w(app.folder(), dialogs, clock, [](frmLogin::Module) {});
        w.show();
        // The width before the login is the lower limit: a text shorter than the window must leave
        // it exactly as it was.
        const int width = w.width();
        firstLogin(w, dialogs);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        QVERIFY(w.LabTell->isVisible());
        QCOMPARE(w.width(), width);
        // The text scrolls on a light ground of its own, and the chooser no longer stands in its way.
        const QImage ground = w.LabTell->grab().toImage();
        // qGray runs from 0 for black to 255 for white, so more than 200 means a light ground. The
        // point lies close to the label's corner.
        QVERIFY(qGray(ground.pixel(2, 2)) > 200);
        QVERIFY(!w.Combo1->isVisible());
    }

    void closingRemindersOpensChosen()
    {
        testsupport::AppFixture app;
        addReminder(app, {QStringLiteral("今"), QStringLiteral("每年"), QStringLiteral("每月"),
                          QStringLiteral("每日"), QStringLiteral("0")});
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        QList<int> opened;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module m) { opened.append(int(m)); });
        w.show();
        // Chosen before the login, and it must still be known when the reminder screen is closed.
        w.Combo1->setCurrentIndex(1);
        firstLogin(w, dialogs);
        QTest::mouseClick(w.cmdOK, Qt::LeftButton);
        w.close();
        // The hand-over may come only after close() has returned, so the comparison is repeated
        // while events are processed.
        QTRY_COMPARE(opened, QList<int>{int(frmLogin::Module::Stats)});
    }

    void closingBeforeLoginOpensNothing()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        int opened = 0;
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // Gives a delayed hand-over time to arrive. Without this wait the check could pass before
        // the callback had a chance to run.
        QTest::qWait(10);
        QCOMPARE(opened, 0);
    }

    void missingFilesNamed()
    {
        testsupport::AppFixture app;
        // Without the reminder database the login still works: it names the missing file, counts
        // as ready and simply has no reminders to show.
        QVERIFY(app.removeFile(store::DbFile::Adjust));
        testsupport::FakeDialogs dialogs;
        testsupport::FakeClock clock;
        int opened = 0;
        {
            frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
            QVERIFY(w.ready());
            w.show();
            QVERIFY(dialogs.lastMessage().contains(
                testsupport::AppFixture::missingMessage(store::DbFile::Adjust)));
            firstLogin(w, dialogs);
            QTest::mouseClick(w.cmdOK, Qt::LeftButton); // no reminders: straight on
            QCOMPARE(opened, 1);
        }
        // The first window is gone by now, so the next one starts without the accounts database.
        // Nobody can be checked then, so the login is not ready and OK stays disabled.
        QVERIFY(app.removeFile(store::DbFile::Start));
        frmLogin w(app.folder(), dialogs, clock, [&](frmLogin::Module) { ++opened; });
        QVERIFY(!w.ready());
        QVERIFY(
            dialogs.lastMessage().contains(testsupport::AppFixture::missingMessage(store::DbFile::Start)));
        QVERIFY(!w.cmdOK->isEnabled());
    }
};

// Runs the private slots with an application object, which the widgets need. The moc output is
// included after it because the class lives in this source file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
