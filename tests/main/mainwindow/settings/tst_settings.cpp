// The settings page driven in the main window as the clinic uses it: reminders, vaccination days,
// addresses, the grid's columns, the page setup and print size, the input methods and the password.

#include "MainWindow.h"
#include "TestContext.h"

#include "browser/BrowserPage.h"
#include "login/ReminderScan.h"
#include "login/frmLogin.h"
#include "mainwindow/FrmGen.h"
#include "schedule/SchedulePage.h"
#include "settings/AccountsPanel.h"
#include "settings/AddressesPanel.h"
#include "settings/BackupPanel.h"
#include "settings/ColumnsPanel.h"
#include "settings/DaysPanel.h"
#include "settings/InputMethodsPanel.h"
#include "settings/InterfaceSizePanel.h"
#include "settings/PasswordChangePanel.h"
#include "settings/PrintPanel.h"
#include "settings/Reminders.h"
#include "settings/RemindersPanel.h"
#include "settings/SettingsPage.h"

#include "print/Paper.h"
#include "store/Accounts.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/Server.h"
#include "store/Statements.h"
#include "store/Tables.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Names the reminder table in the Adjust file. The helpers below use it to write and read rows
// directly, so that a test can compare the file with what the page shows.
const QString kTell = QStringLiteral("TellMeThings");

/// The main window over a fresh application folder, shown and active, its lists filled.
struct Main
{
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window was opened over this context.
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    // Borrowed from the window and set by open(). After w.reset() it dangles until open() runs
    // again, and so does any local copy of it that a test has taken.
    SettingsPage* s = nullptr;

    // Rows that the window should find at its start must be in the files before this call. It
    // returns false when the window does not open or its lists did not load. A test may call it a
    // second time after resetting w, to imitate the next start over the same folder.
    bool open()
    {
        if (!testsupport::openMainWindow(t, w))
            return false;
        s = w->settingsPage();
        return w->listsLoaded();
    }

    // The labels in LabSel switch pages: the tests use 0 for the schedule, 1 for the database
    // page, 2 for the settings and 4 for 退出.
    void showSettings() { QTest::mouseClick(w->LabSel[2], Qt::LeftButton); }

    static void clickLine(QListWidget* list, int row)
    {
        // The scroll comes first because visualItemRect answers in viewport coordinates: the
        // centre of a row scrolled out of sight lies outside the viewport, and the click would
        // miss the row.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    static QStringList lines(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }

    /// Chooses an entry of a drop-down list as the user does, with the arrow key.
    static void choose(QComboBox* box, const QString& text)
    {
        // Starts one entry above the wanted one and presses Down, so the change arrives as a
        // user's choice and not merely as a new index. For the first entry the start is index -1,
        // which means no selection, and Down lands on 0. A failed check leaves only this helper:
        // the test is marked as failed, but its remaining lines still run.
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index - 1);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentText(), text);
    }

    void addReminder(const settings::ReminderRow& r) const
    {
        // Opens a connection of its own that closes when the function returns. The window is not
        // told of the new row, which remindersLoadOnFirstShowing uses to prove that a second visit
        // does not read the table again.
        store::Database adjust(t.app.folder(), store::DbFile::Adjust);
        adjust.append(kTell, {{QStringLiteral("事件"), r.event},
                              {QStringLiteral("年"), r.year},
                              {QStringLiteral("月"), r.month},
                              {QStringLiteral("日"), r.day},
                              {QStringLiteral("几天前"), r.daysAhead}});
    }

    QList<settings::ReminderRow> reminders() const
    {
        // Reads the file afresh on each call, so a comparison sees what was stored and not what
        // the page holds. The fields are taken by position, which relies on the table keeping the
        // order event, year, month, day, days ahead.
        store::Database adjust(t.app.folder(), store::DbFile::Adjust);
        QList<settings::ReminderRow> rows;
        for (const store::Row& r : adjust.select(kTell).rows)
            rows.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                         r.value(3).toString(), r.value(4).toString()});
        return rows;
    }

    // Returns the TheCheck marks in row order. The tests use the position in this list as the item
    // number of the matching list widget, so entry 2 of DBview belongs to item 2 of ListSjkP.
    QList<bool> stored(const QString& table) const
    {
        store::Database adjust(t.app.folder(), store::DbFile::Adjust);
        QList<bool> checks;
        for (const store::Row& r : adjust.selectColumns(table, {QStringLiteral("TheCheck")}).rows)
            checks.append(r.value(0).toBool());
        return checks;
    }

    // The page setup is a single row. Its values are, by position, 0 paper, 1 direction, 2 top, 3
    // bottom, 4 left and 5 right, and the tests below address them by these numbers.
    store::Row printdo() const
    {
        store::Database adjust(t.app.folder(), store::DbFile::Adjust);
        return adjust.first(QStringLiteral("printdo"));
    }

    // The print size is kept in the Start file, apart from the rest of the page setup in Adjust,
    // which is why one of the two can be written while the other is refused.
    QString printSize() const
    {
        store::Database start(t.app.folder(), store::DbFile::Start);
        return start.first(QStringLiteral("PrintSize")).value(0).toString();
    }

    // Reads the address rows in table order, the order that both the settings list and the
    // drop-down list of the schedule page are expected to show.
    QStringList addresses() const
    {
        store::Database start(t.app.folder(), store::DbFile::Start);
        QStringList texts;
        for (const store::Row& r : start.select(QStringLiteral("DiZi")).rows)
            texts.append(r.value(0).toString());
        return texts;
    }

    // Although const, this can write to the file, because ensureAccounts runs before the
    // comparison. Without that step a file that holds only the shared password would have no admin
    // account to compare with. A null text stands for the empty password.
    bool passwordIs(const QString& plain) const
    {
        store::Database start(t.app.folder(), store::DbFile::Start);
        // The password the clinic logs in with: admin's, which the first login takes over from the
        // shared one of an older file.
        store::ensureAccounts(start, t.clock.now());
        return store::accountPasswordMatches(start, QStringLiteral("admin"), plain);
    }
};

// The fields hold the texts of the drop-down lists, units included, and not numbers. This reminder
// recurs each year, while the next one names a single date. Together they cover both kinds of year
// entry.
const settings::ReminderRow kMeeting{u"例会"_s, u"每年"_s, u"5月"_s, u"1日"_s, u"3"_s};
const settings::ReminderRow kStock{u"盘点疫苗"_s, u"2004年"_s, u"5月"_s, u"5日"_s, u"7"_s};

} // namespace

Q_DECLARE_METATYPE(settings::ReminderRow)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // The line is the year, month and day joined as they stand, then a colon, the event, a comma
    // and the days ahead. The last row shows that nothing is parsed or checked: an empty year
    // simply vanishes, a comma in the event stays, and 几天 is followed by the fixed 天前提醒 and so
    // doubles the 天.
    void reminderLine_data()
    {
        QTest::addColumn<settings::ReminderRow>("row");
        QTest::addColumn<QString>("line");
        QTest::newRow("every year on 1 May") << kMeeting << u"每年5月1日:例会,3天前提醒。"_s;
        QTest::newRow("every day, 0 days ahead")
            << settings::ReminderRow{u"洗手"_s, u"每年"_s, u"每月"_s, u"每日"_s, u"0"_s}
            << u"每年每月每日:洗手,0天前提醒。"_s;
        QTest::newRow("texts as stored")
            << settings::ReminderRow{u"a,b"_s, {}, u"12月"_s, u"31日"_s, u"几天"_s}
            << u"12月31日:a,b,几天天前提醒。"_s;
    }

    void reminderLine()
    {
        QFETCH(settings::ReminderRow, row);
        QFETCH(QString, line);
        QCOMPARE(settings::reminderLine(row), line);
    }

    // The two cases pin both ends of the list. For 2004 it still runs to 2020, and for 2026 it
    // runs ten years on, to 2036. The first entry is 每年 and the years start at 2000, so the list
    // for 2004 has 1 + 21 = 22 entries, the count that the next test expects in the drop-down
    // list.
    void yearListReachesPastToday()
    {
        QCOMPARE(settings::yearItems(2004).last(), u"2020年"_s);
        const QStringList now = settings::yearItems(2026);
        QCOMPARE(now.first(), u"每年"_s);
        QCOMPARE(now.at(1), u"2000年"_s);
        QVERIFY(now.contains(u"2026年"_s));
        QCOMPARE(now.last(), u"2036年"_s);
    }

    void remindersLoadOnFirstShowing()
    {
        Main m;
        m.addReminder(kMeeting);
        m.addReminder(kStock);
        QVERIFY(m.open());
        SettingsPage* s = m.s;
        // The drop-down lists are filled as soon as the window is open, but the reminder rows are
        // read only when the page is first shown, so ListTell is still empty here.
        QCOMPARE(s->reminders()->Cmbtelly->count(), 22);
        QCOMPARE(s->reminders()->Cmbtelly->itemText(21), u"2020年"_s);
        QCOMPARE(s->reminders()->Cmbtellm->count(), 13);
        QCOMPARE(s->reminders()->Cmbtelld->itemText(31), u"31日"_s);
        QCOMPARE(s->reminders()->Cmbtellf->count(), 32);
        QCOMPARE(s->reminders()->ListTell->count(), 0);

        m.showSettings();
        QCOMPARE(Main::lines(s->reminders()->ListTell),
                 (QStringList{u"每年5月1日:例会,3天前提醒。"_s, u"2004年5月5日:盘点疫苗,7天前提醒。"_s}));
        // The first row fills the inputs; nothing is selected yet.
        QCOMPARE(s->reminders()->Cmbtelly->currentText(), u"每年"_s);
        QCOMPARE(s->reminders()->Cmbtellm->currentText(), u"5月"_s);
        QCOMPARE(s->reminders()->Cmbtelld->currentText(), u"1日"_s);
        QCOMPARE(s->reminders()->Cmbtellf->currentText(), u"3"_s);
        QCOMPARE(s->reminders()->Txtell->text(), u"例会"_s);
        // "新增" needs complete inputs and no selection, so the first row's texts are enough for it.
        // The other two buttons act on a selected line and stay disabled.
        QVERIFY(s->reminders()->CmdNewt->isEnabled());
        QVERIFY(!s->reminders()->CmdRent->isEnabled());
        QVERIFY(!s->reminders()->CmdDelt->isEnabled());

        // A second visit reloads nothing.
        m.addReminder(kMeeting);
        QTest::mouseClick(m.w->LabSel[0], Qt::LeftButton);
        m.showSettings();
        // The table now has three rows, so a count of two proves that the list was kept. Reading
        // it again would throw away what the user had typed or selected.
        QCOMPARE(s->reminders()->ListTell->count(), 2);
    }

    void remindersEnabling()
    {
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        // An empty table leaves the list and the inputs empty; the days-ahead box shows "0".
        QCOMPARE(s->reminders()->ListTell->count(), 0);
        QVERIFY(s->reminders()->Cmbtelly->currentText().isEmpty());
        QVERIFY(s->reminders()->Txtell->text().isEmpty());
        QCOMPARE(s->reminders()->Cmbtellf->currentText(), u"0"_s);
        QVERIFY(!s->reminders()->CmdNewt->isEnabled());

        // Choosing year, month and day is not enough for "新增", since the event is still empty. The
        // days-ahead box already counts as filled because it starts with "0".
        Main::choose(s->reminders()->Cmbtelly, u"每年"_s);
        Main::choose(s->reminders()->Cmbtellm, u"6月"_s);
        Main::choose(s->reminders()->Cmbtelld, u"1日"_s);
        QVERIFY(!s->reminders()->CmdNewt->isEnabled());
        s->reminders()->Txtell->insert(u"儿童节"_s); // typed through the input method
        QVERIFY(s->reminders()->CmdNewt->isEnabled());
        QVERIFY(!s->reminders()->CmdRent->isEnabled());

        // Emptying the days-ahead box disables "新增" again, and typing one digit enables it, so the
        // state has to follow the edit text of the box and not only its chosen entry.
        s->reminders()->Cmbtellf->clearEditText();
        QVERIFY(!s->reminders()->CmdNewt->isEnabled());
        QTest::keyClicks(s->reminders()->Cmbtellf, u"2"_s);
        QVERIFY(s->reminders()->CmdNewt->isEnabled());

        // With a line selected, clearing the text disables "修改" as well.
        QTest::mouseClick(s->reminders()->CmdNewt, Qt::LeftButton);
        Main::clickLine(s->reminders()->ListTell, 0);
        QVERIFY(s->reminders()->CmdRent->isEnabled());
        s->reminders()->Txtell->clear();
        QVERIFY(!s->reminders()->CmdNewt->isEnabled());
        QVERIFY(!s->reminders()->CmdRent->isEnabled());
        // "删除" depends on the selection alone. The texts in the inputs play no part in it, so
        // clearing the event leaves it enabled.
        QVERIFY(s->reminders()->CmdDelt->isEnabled());
    }

    void remindersAddChangeDelete()
    {
        Main m;
        m.addReminder(kMeeting);
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;

        // "新增": the new line stands at its place in table order and no line is selected.
        Main::choose(s->reminders()->Cmbtelly, u"2004年"_s);
        Main::choose(s->reminders()->Cmbtellm, u"5月"_s);
        Main::choose(s->reminders()->Cmbtelld, u"5日"_s);
        // The box still holds "3" from the first row. It is emptied before the typing so that the
        // result is "7" and not a mixture of both digits.
        s->reminders()->Cmbtellf->setEditText(QString());
        QTest::keyClicks(s->reminders()->Cmbtellf, u"7"_s);
        s->reminders()->Txtell->clear();
        s->reminders()->Txtell->insert(u"盘点疫苗"_s);
        QTest::mouseClick(s->reminders()->CmdNewt, Qt::LeftButton);
        QCOMPARE(m.reminders(), (QList<settings::ReminderRow>{kMeeting, kStock}));
        QCOMPARE(Main::lines(s->reminders()->ListTell).last(), u"2004年5月5日:盘点疫苗,7天前提醒。"_s);
        QVERIFY(s->reminders()->ListTell->selectedItems().isEmpty());
        QVERIFY(s->reminders()->CmdNewt->isEnabled());
        QVERIFY(!s->reminders()->CmdRent->isEnabled() && !s->reminders()->CmdDelt->isEnabled());

        // The login shows what the rows now say (today is 3 May 2004).
        QList<login::Reminder> scan;
        // The login has a reminder type of its own, so the stored rows are copied into it field by
        // field. This ties the texts that the page writes to the code that later reads them.
        for (const settings::ReminderRow& r : m.reminders())
            scan.append({r.event, r.year, r.month, r.day, r.daysAhead});
        // Only the stock reminder appears. Its day, 5 May, is two days away and within its 7 days
        // of notice, while 1 May has already passed this year and the meeting gives no line.
        QCOMPARE(login::reminderText(scan, m.t.clock.today()), u"距2004年5月5日盘点疫苗还剩2天。\r\n"_s);

        // "修改" changes the row of the line selected.
        Main::clickLine(s->reminders()->ListTell, 0);
        QCOMPARE(s->reminders()->Txtell->text(), u"例会"_s);
        QCOMPARE(s->reminders()->Cmbtelld->currentText(), u"1日"_s);
        QVERIFY(s->reminders()->CmdRent->isEnabled() && s->reminders()->CmdDelt->isEnabled());
        // Clicking the line has loaded its row into the inputs, so changing the day alone leaves
        // the other four fields as they were. The comparison of the whole table also proves that
        // the second row was not touched.
        Main::choose(s->reminders()->Cmbtelld, u"2日"_s);
        QTest::mouseClick(s->reminders()->CmdRent, Qt::LeftButton);
        settings::ReminderRow changed = kMeeting;
        changed.day = u"2日"_s;
        QCOMPARE(m.reminders(), (QList<settings::ReminderRow>{changed, kStock}));
        QCOMPARE(Main::lines(s->reminders()->ListTell).first(), u"每年5月2日:例会,3天前提醒。"_s);
        QVERIFY(s->reminders()->ListTell->selectedItems().isEmpty());
        QVERIFY(!s->reminders()->CmdRent->isEnabled() && !s->reminders()->CmdDelt->isEnabled());

        // "删除" deletes the row of the line selected, without asking.
        Main::clickLine(s->reminders()->ListTell, 1);
        QTest::mouseClick(s->reminders()->CmdDelt, Qt::LeftButton);
        // The table and the list are both checked, because the row to delete is found from the
        // line's position: if the two fell out of step, the next deletion would hit the wrong row.
        QCOMPARE(m.reminders(), QList<settings::ReminderRow>{changed});
        QCOMPARE(Main::lines(s->reminders()->ListTell), QStringList{u"每年5月2日:例会,3天前提醒。"_s});
        QVERIFY(!s->reminders()->CmdDelt->isEnabled());
        QVERIFY(m.t.dialogs.shown().isEmpty());
    }

    void reminderRefused()
    {
        Main m;
        m.addReminder(kMeeting);
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        // A year the column cannot hold.
        s->reminders()->Cmbtelly->addItem(u"20040年"_s);
        // The limit is five characters: "2004年" just fits, while "20040年" has six. The entry is
        // added to the list by the test, since the page itself does not offer such a year.
        Main::choose(s->reminders()->Cmbtelly, u"20040年"_s);
        QTest::mouseClick(s->reminders()->CmdNewt, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"年太长：最多 5 个字。"_s});
        // Selecting the line loads the stored row into the inputs and so replaces the long year.
        // It has to be chosen again before "修改" can be refused in the same way.
        Main::clickLine(s->reminders()->ListTell, 0);
        Main::choose(s->reminders()->Cmbtelly, u"20040年"_s);
        QTest::mouseClick(s->reminders()->CmdRent, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages().size(), 2);
        // After both refusals the table and the list still show the old row, so a refused value
        // must not reach the screen either.
        QCOMPARE(m.reminders(), QList<settings::ReminderRow>{kMeeting});
        QCOMPARE(Main::lines(s->reminders()->ListTell), QStringList{u"每年5月1日:例会,3天前提醒。"_s});
    }

    // Item numbers start at 0, so 2 in the week list is 星期三 and 14 in the month list is 15日. Today
    // is Monday 3 May 2004: with no ticks the first dose falls on that day, with Wednesday on the
    // 5th, and with the 15th on the 15th. The last row ticks both kinds, and only the month day
    // may remain.
    void vaccinationDaysStored_data()
    {
        QTest::addColumn<int>("weekday");  // item of ListOne to tick, or -1
        QTest::addColumn<int>("monthDay"); // item of ListTwo to tick afterwards, or -1
        QTest::addColumn<QString>("firstDose");
        QTest::newRow("nothing ticked: every day counts") << -1 << -1 << u"2004年5月3日：乙肝1"_s;
        QTest::newRow("星期三") << 2 << -1 << u"2004年5月5日：乙肝1"_s;
        QTest::newRow("星期三, then 15日 clears it") << 2 << 14 << u"2004年5月15日：乙肝1"_s;
    }

    void vaccinationDaysStored()
    {
        QFETCH(int, weekday);
        QFETCH(int, monthDay);
        QFETCH(QString, firstDose);
        Main m;
        {
            // Stored ticks from an earlier run, which the user clears.
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            // The tick is written before the window opens so that the page has to load it. The row
            // is reached through its rowid, taken from the order of the select.
            const store::Rows days = adjust.select(QStringLiteral("TwoDate"));
            adjust.update(QStringLiteral("TwoDate"), days.rows.at(0).rowid,
                          {{QStringLiteral("TheCheck"), true}});
        }
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        QCOMPARE(s->days()->ListTwo->item(0)->checkState(), Qt::Checked);
        // Were this tick left in place, the 1st of the month would still count as a vaccination
        // day, and neither the stored marks nor the due dates would match the expectation.
        s->days()->ListTwo->item(0)->setCheckState(Qt::Unchecked);
        if (weekday >= 0)
            s->days()->ListOne->item(weekday)->setCheckState(Qt::Checked);
        if (monthDay >= 0)
            s->days()->ListTwo->item(monthDay)->setCheckState(Qt::Checked);

        QTest::mouseClick(s->days()->CmdOne, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"特定接种日期设置成功！"_s});
        QCOMPARE(m.t.dialogs.shown().at(0).buttons, platform::Dialogs::Buttons::Ok);
        // The expected marks follow the rule that the two lists exclude each other. The month day
        // is looked at first because it is ticked last and clears the weekday, so for 2 and 14 all
        // seven weekdays are false and only entry 14 of the month is true.
        QList<bool> weekdays(7, false), monthDays(31, false);
        if (monthDay >= 0)
            monthDays[monthDay] = true;
        else if (weekday >= 0)
            weekdays[weekday] = true;
        QCOMPARE(m.stored(QStringLiteral("OnlyDate")), weekdays);
        QCOMPARE(m.stored(QStringLiteral("TwoDate")), monthDays);

        // The due dates follow the ticks (3 May 2004 is a Monday).
        SchedulePage* p = m.w->schedulePage();
        QTest::mouseClick(m.w->LabSel[0], Qt::LeftButton);
        QTest::keyClicks(p->Txtborn, u"04-3-1"_s);
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
        const QStringList lines = p->previewText().split(u"\r\n"_s);
        QCOMPARE(lines.at(lines.indexOf(QString(), 1) + 1), firstDose);
    }

    void addresses()
    {
        Main m;
        {
            store::Database start(m.t.app.folder(), store::DbFile::Start);
            // These rows must exist before the window opens, since that is when the lists of both
            // pages are filled.
            for (const QString& a : {u"城关镇"_s, u"东村"_s})
                start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), a}});
        }
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        // This list belongs to the schedule page. It is read without switching to that page, so
        // the check holds only if the settings page passes each change on at once.
        QComboBox* cmbDiZi = m.w->schedulePage()->CmbDiZi;
        QVERIFY(!s->addressPanel()->CmdDiZiOut->isEnabled());

        // ">>" stores the address and both lists offer it at once; the text stays.
        s->addressPanel()->TxtDiZi->insert(u"西村"_s);
        QTest::mouseClick(s->addressPanel()->CmdDiZiIn, Qt::LeftButton);
        const QStringList three{u"城关镇"_s, u"东村"_s, u"西村"_s};
        QCOMPARE(m.addresses(), three);
        QCOMPARE(Main::lines(s->addressPanel()->ListDiZi), three);
        QCOMPARE(cmbDiZi->count(), 3);
        QCOMPARE(cmbDiZi->itemText(2), u"西村"_s);
        QCOMPARE(s->addressPanel()->TxtDiZi->text(), u"西村"_s);

        // "<<" on the first line deletes the first row.
        Main::clickLine(s->addressPanel()->ListDiZi, 0);
        QVERIFY(s->addressPanel()->CmdDiZiOut->isEnabled());
        QTest::mouseClick(s->addressPanel()->CmdDiZiOut, Qt::LeftButton);
        const QStringList two{u"东村"_s, u"西村"_s};
        QCOMPARE(m.addresses(), two);
        QCOMPARE(Main::lines(s->addressPanel()->ListDiZi), two);
        QCOMPARE(cmbDiZi->itemText(0), u"东村"_s);
        QCOMPARE(cmbDiZi->count(), 2);
        // After the deletion no line is selected, so the button is disabled again and a second
        // click cannot remove the row that moved up into the same place.
        QVERIFY(!s->addressPanel()->CmdDiZiOut->isEnabled());
        QVERIFY(m.t.dialogs.shown().isEmpty());
    }

    void columnDisplayStoredOnlyByItsButton()
    {
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        // The marks are taken before the change and used twice: unaltered to show that unticking
        // stores nothing, and with entry 2 set to false as the result expected from the button.
        const QList<bool> before = m.stored(QStringLiteral("DBview"));
        QVERIFY(before.at(2));
        s->columns()->ListSjkP->item(2)->setCheckState(Qt::Unchecked); // 母名

        // The grid follows the marks at the next page switch, the file does not.
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        // The switch to the database page applies the marks as they stand on the settings page,
        // even though they have not been stored.
        QVERIFY(!m.w->browserPage()->shownColumns().at(2));
        QCOMPARE(m.stored(QStringLiteral("DBview")), before);

        m.showSettings();
        QTest::mouseClick(s->columns()->CmdSjkP, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"数据库显示调整成功！"_s});
        QList<bool> after = before;
        after[2] = false;
        QCOMPARE(m.stored(QStringLiteral("DBview")), after);

        // The next start shows the stored marks.
        m.w.reset();
        QVERIFY(m.open());
        QCOMPARE(SettingsPage::marks(m.s->columns()->ListSjkP), after);

        // 全不选 and 全选 mark the whole list at once and store nothing by themselves.
        m.showSettings();
        // The two buttons change only what the list shows. The stored marks are compared after
        // each, and they still have the single false entry from the earlier "确定".
        const int n = m.s->columns()->ListSjkP->count();
        QTest::mouseClick(m.s->columns()->CmdSjkNone, Qt::LeftButton);
        QCOMPARE(SettingsPage::marks(m.s->columns()->ListSjkP), QList<bool>(n, false));
        QCOMPARE(m.stored(QStringLiteral("DBview")), after);
        QTest::mouseClick(m.s->columns()->CmdSjkAll, Qt::LeftButton);
        QCOMPARE(SettingsPage::marks(m.s->columns()->ListSjkP), QList<bool>(n, true));
        QCOMPARE(m.stored(QStringLiteral("DBview")), after);
    }

    // A DBview that cannot take the rows of new card columns keeps the clinic's marks for the
    // rows it has: the user is told, and "确定" stores those marks, not every column ticked.
    void columnDisplayKeptWhenItsRepairFails()
    {
        Main m;
        {
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            const store::Rows rows = adjust.select(QStringLiteral("DBview"));
            // Unticking one column gives the clinic a choice that differs from the default.
            // Removing the last row then leaves a card column without a mark, which the program
            // tries to add at its next start.
            adjust.update(QStringLiteral("DBview"), rows.rows.at(2).rowid,
                          {{QStringLiteral("TheCheck"), false}});
            adjust.remove(QStringLiteral("DBview"), rows.rows.last().rowid);
            // Both branches make an insert into DBview fail with the same words. PostgreSQL needs
            // a separate trigger function, while SQLite can raise the error inside the trigger.
            // Only inserts are blocked, so the updates made later by "确定" still go through.
            if (adjust.onServer()) {
                store::Statements::run(adjust, QStringLiteral("CREATE FUNCTION full_disk() RETURNS trigger "
                                                              "LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION "
                                                              "'disk full'; END$$"));
                store::Statements::run(adjust,
                                       QStringLiteral("CREATE TRIGGER \"full\" BEFORE INSERT ON \"DBview\" "
                                                      "FOR EACH ROW EXECUTE FUNCTION full_disk()"));
            } else {
                store::Statements::run(adjust,
                                       QStringLiteral("CREATE TRIGGER \"full\" BEFORE INSERT ON \"DBview\" "
                                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            }
        }
        // This list is one entry shorter than the one on the page, because the removed row cannot
        // be put back.
        const QList<bool> before = m.stored(QStringLiteral("DBview"));
        QVERIFY(m.open());
        const QStringList told = m.t.dialogs.messages();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(u"数据库显示设置无法补上新的列："_s), qPrintable(told.first()));
        const QList<bool> shown = SettingsPage::marks(m.s->columns()->ListSjkP);
        // Both halves matter: the stored choice for entry 2 survives the failed repair, and the
        // column without a row falls back to being shown.
        QVERIFY(!shown.at(2));
        QVERIFY(shown.last()); // the column without a row shows

        m.t.dialogs.clear();
        m.showSettings();
        QTest::mouseClick(m.s->columns()->CmdSjkP, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"数据库显示调整成功！"_s});
        // Storing updates the rows that exist and leaves the missing one missing. If the page had
        // fallen back to its defaults, entry 2 would now be true.
        QCOMPARE(m.stored(QStringLiteral("DBview")), before);
    }

    // Marks that cannot be read show as the defaults, and "确定" refuses to store those defaults
    // over the clinic's choices, even once the file can be read again.
    void unreadMarksNeverStored()
    {
        Main m;
        // Renaming the column makes a read of TheCheck fail without losing a value, and the same
        // call with the names swapped restores both tables exactly. It works on the weekday table
        // too, so one call breaks two settings.
        const auto renameCheck = [&](const QString& from, const QString& to) {
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            for (const QString& table : {u"DBview"_s, u"OnlyDate"_s})
                store::Statements::run(
                    adjust,
                    QStringLiteral("ALTER TABLE \"%1\" RENAME COLUMN \"%2\" TO \"%3\"").arg(table, from, to));
        };
        {
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            const store::Rows rows = adjust.select(QStringLiteral("DBview"));
            // Each table gets a mark that differs from its default, a column switched off and a
            // weekday switched on. Otherwise defaults written over the file could not be told from
            // the clinic's own marks.
            adjust.update(QStringLiteral("DBview"), rows.rows.at(2).rowid,
                          {{QStringLiteral("TheCheck"), false}});
            const store::Rows days = adjust.select(QStringLiteral("OnlyDate"));
            adjust.update(QStringLiteral("OnlyDate"), days.rows.at(2).rowid,
                          {{QStringLiteral("TheCheck"), true}});
        }
        // These copies must be taken before the rename, since stored() selects the very column
        // that is about to disappear.
        const QList<bool> columns = m.stored(QStringLiteral("DBview"));
        const QList<bool> weekdays = m.stored(QStringLiteral("OnlyDate"));
        renameCheck(u"TheCheck"_s, u"Hidden"_s);
        QVERIFY(m.open());
        const QStringList told = m.t.dialogs.messages();
        QCOMPARE(told.size(), 2);
        QVERIFY2(told.at(0).startsWith(u"特定接种日期设置读不出来："_s), qPrintable(told.at(0)));
        QVERIFY2(told.at(1).startsWith(u"数据库显示设置读不出来："_s), qPrintable(told.at(1)));
        // Entry 2 is stored as false but shows as ticked, which proves that the page is displaying
        // defaults and not the clinic's choice.
        QVERIFY(SettingsPage::marks(m.s->columns()->ListSjkP).at(2));

        // The file is readable again before either button is pressed. The refusal therefore has to
        // come from the page remembering that its first read failed, and not from an error in the
        // write.
        renameCheck(u"Hidden"_s, u"TheCheck"_s);
        m.t.dialogs.clear();
        m.showSettings();
        QTest::mouseClick(m.s->columns()->CmdSjkP, Qt::LeftButton);
        QTest::mouseClick(m.s->days()->CmdOne, Qt::LeftButton);
        const QString refusal = u"原来的设置没有读出来，为了不改写它，这项设置没有保存。"_s;
        QCOMPARE(m.t.dialogs.messages(), (QStringList{refusal, refusal}));
        QCOMPARE(m.stored(QStringLiteral("DBview")), columns);
        QCOMPARE(m.stored(QStringLiteral("OnlyDate")), weekdays);
    }

    // Two rows need care. A null text is written as a database NULL, whereas "-" is not stored at
    // all but makes the test drop the table. Apart from 150, each value here is expected to fall
    // back to 100 %.
    void interfaceSize_data()
    {
        QTest::addColumn<QString>("stored"); // "-": a file made before the setting, without its table
        QTest::addColumn<QString>("shown");
        QTest::newRow("as shipped") << u"100"_s << u"100 %"_s;
        QTest::newRow("150") << u"150"_s << u"150 %"_s;
        QTest::newRow("a size not offered") << u"175"_s << u"100 %"_s;
        QTest::newRow("not a number") << u"大"_s << u"100 %"_s;
        QTest::newRow("empty") << QString() << u"100 %"_s;
        QTest::newRow("a file made before the setting") << u"-"_s << u"100 %"_s;
    }

    // 界面大小 shows what is kept in Adjust.mdb, anything unknown as 100 %, and a choice is kept at
    // once, the table added to a file made before it.
    void interfaceSize()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Main m;
        {
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            // The setting is put into its starting state before the window opens. The value is
            // also read directly from the store at this point, so a wrong fallback there can be
            // told from a fault in the page.
            if (stored == u"-")
                store::Statements::run(adjust, u"DROP TABLE \"JieMian\""_s);
            else
                adjust.updateFirst(u"JieMian"_s, {{u"TheSize"_s, stored.isNull() ? QVariant() : stored}});
            QCOMPARE(store::interfaceSize(adjust), shown == u"150 %" ? 150 : 100);
        }
        QVERIFY(m.open());
        m.showSettings();
        QCOMPARE(m.s->interfaceSize()->CmbJieMian->currentText(), shown);
        QCOMPARE(m.s->interfaceSize()->LabJieMianNote->text(), u"下次打开窗口时生效"_s);
        QVERIFY(m.s->interfaceSize()->LabJieMianNote->isVisible());

        Main::choose(m.s->interfaceSize()->CmbJieMian, u"200 %"_s);
        QVERIFY(m.t.dialogs.messages().isEmpty());
        // Read back through the overload that takes the folder and opens the file itself, without
        // pressing any button first: the choice alone must have stored it.
        QCOMPARE(store::interfaceSize(m.t.app.folder()), 200);
        store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
        // One row must remain whether the value was updated or the table had to be created first.
        // The setting is read from the first row, so a second one could hide the new choice.
        QCOMPARE(adjust.count(u"JieMian"_s), qint64(1));
        QCOMPARE(adjust.first(u"JieMian"_s).value(0).toString(), u"200"_s);
        // Refused values never reach the file.
        QVERIFY_THROWS_EXCEPTION(store::Error, store::setInterfaceSize(adjust, 175));
        QCOMPARE(store::interfaceSize(adjust), 200);
    }

    void pageSetupShown()
    {
        Main m;
        // The page is not shown in this test: the print setup is filled when the window opens,
        // unlike the reminders, which wait for the first visit.
        QVERIFY(m.open());
        SettingsPage* s = m.s;
        QCOMPARE(s->printSetup()->Combpsize->count(), 41);
        // The number in front of a paper is its position plus one, so item 8 starts with 9.
        QCOMPARE(s->printSetup()->Combpsize->itemText(8), u"9 A4 210 x 297 毫米"_s);
        const store::Row row = m.printdo();
        QCOMPARE(s->printSetup()->Combpsize->currentText(), row.value(0).toString());
        QCOMPARE(s->printSetup()->Combpfanx->currentText(), row.value(1).toString());
        QCOMPARE(s->printSetup()->Combpfanx->count(), 2);
        QCOMPARE(s->printSetup()->TxtTop->text(), row.value(2).toString());
        QCOMPARE(s->printSetup()->TxtRight->text(), row.value(5).toString());
        // The entry ends in a space, which belongs to the text and has to be matched as it stands.
        QCOMPARE(s->printSetup()->ComboSize->currentText(), u"9 "_s);
    }

    void pageSetupWritten_data()
    {
        QTest::addColumn<int>("ending"); // 0 the close box, 1 "退出"
        QTest::newRow("the window closes") << 0;
        QTest::newRow("退出") << 1;
    }

    void pageSetupWritten()
    {
        QFETCH(int, ending);
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;

        // A margin left for another field is written at once.
        s->printSetup()->TxtTop->setFocus();
        s->printSetup()->TxtTop->selectAll();
        QTest::keyClicks(s->printSetup()->TxtTop, u"12.5"_s);
        s->printSetup()->TxtDown->setFocus();
        QCOMPARE(m.printdo().value(2).toString(), u"12.5"_s);

        // The others at the latest when the program ends.
        Main::choose(s->printSetup()->Combpsize, u"8 A3 297 x 420 毫米"_s);
        Main::choose(s->printSetup()->Combpfanx, u"2-横向"_s);
        // setText does not count as typing and the focus stays in this field, so no field is left
        // here that would write the values. They reach the file when the program ends.
        s->printSetup()->TxtDown->setText(u"40"_s);
        // An empty margin is allowed. It is stored as empty text and brings up no message.
        s->printSetup()->TxtLeft->setText(QString());
        s->printSetup()->TxtRight->setText(u"30"_s);
        s->printSetup()->ComboSize->setEditText(u"11"_s);
        // Both ways out must write the same settings, so the checks below are shared by the two
        // data rows.
        if (ending == 0)
            m.w->close();
        else
            QTest::mouseClick(m.w->LabSel[4], Qt::LeftButton);
        QVERIFY(!m.w->isVisible());
        QVERIFY(m.t.dialogs.shown().isEmpty());
        const store::Row row = m.printdo();
        // The whole row is compared at once, so a value written into a neighbouring column would
        // show. The top margin is still the 12.5 stored earlier.
        QCOMPARE(row.values, (QVariantList{u"8 A3 297 x 420 毫米"_s, u"2-横向"_s, u"12.5"_s, u"40"_s,
                                           QString(), u"30"_s}));
        QCOMPARE(m.printSize(), u"11"_s);
    }

    void pageSetupRefused()
    {
        Main m;
        QVERIFY(m.open());
        SettingsPage* s = m.s;
        const QString paper = m.printdo().value(0).toString();
        // One character over the limit of 27 that the message names, so the test sits right at the
        // edge.
        const QString tooLong(28, QLatin1Char('x'));
        s->printSetup()->Combpsize->addItem(tooLong);
        Main::choose(s->printSetup()->Combpsize, tooLong);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"ThePaper太长：最多 27 个字。"_s});
        QCOMPARE(m.printdo().value(0).toString(), paper);
        // Closing tries again, says so, and writes the other settings.
        s->printSetup()->ComboSize->setEditText(u"12"_s);
        m.t.dialogs.clear();
        // The first refusal does not clear the choice, so closing meets the same paper again. The
        // failure must not stop the settings that follow: the old paper stays in the file, while
        // the size 12 is written.
        m.w->close();
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"设置没有保存：ThePaper太长：最多 27 个字。"_s});
        QCOMPARE(m.printdo().value(0).toString(), paper);
        QCOMPARE(m.printSize(), u"12"_s);
    }

    // A margin that no page could use is refused as it is typed, naming the box, and the box
    // shows the stored margin again; the print would otherwise find it only when the clerk prints.
    void marginRefusedWhenTyped_data()
    {
        // The three rows stand for three different checks: whether the text is a number, whether
        // it is at least 0, and whether the top and bottom margins together leave room on the
        // sheet. The last one depends on a second box and on the chosen paper, and its message
        // names both boxes.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number") << u"abc"_s << u"上边距(mm)“abc”不是数字，请改正。"_s;
        QTest::newRow("below zero") << u"-3"_s << u"上边距(mm)不能小于0，请改正。"_s;
        QTest::newRow("taller than the sheet")
            << u"300"_s << u"上边距(mm)与下边距(mm)之和超出了纸张的高度，请改正。"_s;
    }

    void marginRefusedWhenTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        // The stored margin is read from the file and not written out as a number, because it is
        // needed twice: the file must keep it and the box must return to it.
        const QString before = m.printdo().value(2).toString();
        s->printSetup()->TxtTop->setFocus();
        s->printSetup()->TxtTop->selectAll();
        QTest::keyClicks(s->printSetup()->TxtTop, typed);
        s->printSetup()->TxtDown->setFocus();
        QCOMPARE(m.t.dialogs.messages(), QStringList{message});
        QCOMPARE(m.printdo().value(2).toString(), before);
        QCOMPARE(s->printSetup()->TxtTop->text(), before); // the box shows what prints
        // Corrected, it is stored.
        s->printSetup()->TxtTop->setFocus();
        s->printSetup()->TxtTop->selectAll();
        QTest::keyClicks(s->printSetup()->TxtTop, u"15"_s);
        s->printSetup()->TxtDown->setFocus();
        QCOMPARE(m.printdo().value(2).toString(), u"15"_s);
    }

    void inputMethodList()
    {
        Main m;
        auto& fake = m.t.layouts;
        // The fake already holds two layouts, so these become entries 2 and 3. The German one is a
        // plain keyboard layout and the other an input method, which gives the list both kinds to
        // tell apart.
        fake.layouts.append({u"00000407"_s, u"Deutsch"_s, false});
        fake.layouts.append({u"E0200804"_s, u"中文 (简体) - 五笔"_s, true});
        // Makes the second layout the active one before the window opens. The page must remember
        // it as the starting layout, because "确定" goes back to it at the end.
        fake.current = 1;
        QVERIFY(m.open());
        SettingsPage* s = m.s;
        QCOMPARE(s->inputMethods()->LstSrf->count(), 0);
        m.showSettings();
        // A layout that is no input method is "英语（美国）" whatever its language.
        QCOMPARE(Main::lines(s->inputMethods()->LstSrf),
                 (QStringList{u"英语（美国）"_s, u"中文 (简体) - 微软拼音"_s, u"英语（美国）"_s,
                              u"中文 (简体) - 五笔"_s}));
        // The visible list holds names and the hidden one identifiers, row for row. The names
        // alone cannot identify a layout, since two of them read 英语（美国）, so each move has to
        // change both lists together.
        QCOMPARE(Main::lines(s->inputMethods()->LstSrH),
                 (QStringList{u"00000409"_s, u"E00E0804"_s, u"00000407"_s, u"E0200804"_s}));
        QVERIFY(s->inputMethods()->LstSrH->isHidden());
        QCOMPARE(s->startingLayout(), u"E00E0804"_s);

        // The buttons follow the selection; at the edges they are disabled and do nothing.
        Main::clickLine(s->inputMethods()->LstSrf, 0);
        QVERIFY(!s->inputMethods()->CmdUp1->isEnabled());
        QVERIFY(s->inputMethods()->CmdDn1->isEnabled());
        // The handler is called directly because a disabled button ignores a mouse click. This
        // checks that the handler itself stops at the edge and does not rely on the button.
        s->inputMethods()->CmdUp1_Click();
        QCOMPARE(s->inputMethods()->LstSrH->item(0)->text(), u"00000409"_s);
        Main::clickLine(s->inputMethods()->LstSrf, 3);
        QVERIFY(s->inputMethods()->CmdUp1->isEnabled());
        QVERIFY(!s->inputMethods()->CmdDn1->isEnabled());
        s->inputMethods()->CmdDn1_Click();
        QCOMPARE(s->inputMethods()->LstSrH->item(3)->text(), u"E0200804"_s);

        // Up twice: the item and its identifier move together and stay selected.
        QTest::mouseClick(s->inputMethods()->CmdUp1, Qt::LeftButton);
        QTest::mouseClick(s->inputMethods()->CmdUp1, Qt::LeftButton);
        // Starting from row 3, two clicks bring the item to row 1. The second click works without
        // a new selection only because the selection moves along with the item.
        QCOMPARE(s->inputMethods()->LstSrf->currentRow(), 1);
        QCOMPARE(Main::lines(s->inputMethods()->LstSrH),
                 (QStringList{u"00000409"_s, u"E0200804"_s, u"E00E0804"_s, u"00000407"_s}));
        QCOMPARE(s->inputMethods()->LstSrf->item(1)->text(), u"中文 (简体) - 五笔"_s);
        QVERIFY(s->inputMethods()->CmdUp1->isEnabled() && s->inputMethods()->CmdDn1->isEnabled());
        Main::clickLine(s->inputMethods()->LstSrf, 0);
        QTest::mouseClick(s->inputMethods()->CmdDn1, Qt::LeftButton);
        QCOMPARE(Main::lines(s->inputMethods()->LstSrH),
                 (QStringList{u"E0200804"_s, u"00000409"_s, u"E00E0804"_s, u"00000407"_s}));

        // "确定" puts the system in the list's order and goes back to the starting layout.
        fake.switches.clear();
        QTest::mouseClick(s->inputMethods()->CmdChSrf, Qt::LeftButton);
        QStringList order;
        for (const platform::KeyboardLayout& l : fake.layouts)
            order.append(l.id);
        QCOMPARE(order, Main::lines(s->inputMethods()->LstSrH));
        // Each call puts one layout at the front, so the list is worked through from its last line
        // to its first: 00000407 goes first and E0200804 last, which leaves E0200804 at the top.
        // The final call returns to the layout that was active at the start.
        QCOMPARE(fake.switches, (QStringList{u"front 00000407"_s, u"front E00E0804"_s, u"front 00000409"_s,
                                             u"front E0200804"_s, u"activate E00E0804"_s}));

        // A second visit keeps the list.
        fake.layouts.append({u"E0210804"_s, u"郑码"_s, true});
        QTest::mouseClick(m.w->LabSel[0], Qt::LeftButton);
        m.showSettings();
        // The system now has five layouts, but the list keeps its four. Filling it again would
        // discard an order that the user has arranged and not yet confirmed.
        QCOMPARE(s->inputMethods()->LstSrf->count(), 4);
    }

    void chineseFieldsSwitchTheInputMethod()
    {
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        auto& fake = m.t.layouts;
        // Starts from a field that takes no Chinese, then clears the record, so that the first
        // switch counted is the one caused by entering the event.
        s->reminders()->Cmbtellf->setFocus();
        fake.switches.clear();
        s->reminders()->Txtell->setFocus();
        QCOMPARE(fake.current, 1);
        s->addressPanel()->TxtDiZi->setFocus();
        s->reminders()->Cmbtellf->setFocus();
        // Entering a Chinese field asks for the next layout and leaving it for the previous one.
        // Going straight from the event to the address therefore gives a previous and a next, and
        // the pairs must balance for the layout to end at 0 again.
        QCOMPARE(fake.switches, (QStringList{u"next"_s, u"previous"_s, u"next"_s, u"previous"_s}));
        QCOMPARE(fake.current, 0);
    }

    void passwordChange_data()
    {
        // Answers to the three boxes in turn; a null text cancels the box.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("asked"); // how many boxes were shown
        QTest::addColumn<QString>("after");
        const QString correct = u"密码正确，您可以修改密码了！"_s;
        const QString wrong = u"密码错误，您无权修改密码！"_s;
        const QString differ = u"两次密码输入不相同，密码修改失败，再试一次！"_s;
        const QString done = u"密码修改成功！"_s;
        // An empty text and a null one differ here: the first is an answer of nothing, which is
        // valid, and the second cancels the box. The messages leave out the input boxes, and the
        // number asked counts only those.
        QTest::newRow("changed") << QString() << QStringList{u""_s, u"Jz2004"_s, u"Jz2004"_s}
                                 << QStringList{correct, done} << 3 << u"Jz2004"_s;
        QTest::newRow("wrong old password stops at once")
            << u"Jz2004"_s << QStringList{u"jz2004"_s} << QStringList{wrong} << 1 << u"Jz2004"_s;
        QTest::newRow("two different answers") << u"Jz2004"_s << QStringList{u"Jz2004"_s, u"a"_s, u"b"_s}
                                               << QStringList{correct, differ} << 3 << u"Jz2004"_s;
        QTest::newRow("two empty answers typed") << u"Jz2004"_s << QStringList{u"Jz2004"_s, u""_s, u""_s}
                                                 << QStringList{correct, done} << 3 << QString();
        QTest::newRow("old password cancelled")
            << QString() << QStringList{QString()} << QStringList{} << 1 << QString();
        // The third answer is never used: cancelling the first new password ends the dialogue, so
        // only two boxes appear. Cancelling the repetition, as in the next row, comes after three.
        // In both cases the old password stays and no failure is reported.
        QTest::newRow("both new passwords cancelled")
            << u"Jz2004"_s << QStringList{u"Jz2004"_s, QString(), QString()} << QStringList{correct} << 2
            << u"Jz2004"_s;
        QTest::newRow("second new password cancelled")
            << u"Jz2004"_s << QStringList{u"Jz2004"_s, u""_s, QString()} << QStringList{correct} << 3
            << u"Jz2004"_s;
    }

    void passwordChange()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, messages);
        QFETCH(int, asked);
        QFETCH(QString, after);
        Main m;
        {
            store::Database start(m.t.app.folder(), store::DbFile::Start);
            // The starting password is set before the window opens. A null text gives the empty
            // password, which the first row then has to answer with an empty text.
            store::setPassword(start, stored);
        }
        QVERIFY(m.open());
        m.showSettings();
        for (const QString& a : answers)
            m.t.dialogs.typeNext(a.isNull() ? std::nullopt : std::optional<QString>(a));
        QTest::mouseClick(m.s->password()->CmdReSN, Qt::LeftButton);

        QCOMPARE(m.t.dialogs.messages(), messages);
        const QStringList prompts{u"请输入旧密码！"_s, u"请输入新密码！"_s, u"再次输入新密码！"_s};
        // The prompts come in a fixed order, so the number of boxes asked is enough to say which
        // ones they were.
        QCOMPARE(m.t.dialogs.prompts(), prompts.mid(0, asked));
        for (const auto& box : m.t.dialogs.shown()) {
            if (box.isInput) {
                // Each password box must hide what is typed. Its title tells the old password from
                // the new one, and both boxes for the new password share a title.
                QVERIFY(box.secret);
                QCOMPARE(box.title, box.text == prompts.at(0) ? u"旧密码输入"_s : u"新密码输入"_s);
            } else {
                QCOMPARE(box.buttons, platform::Dialogs::Buttons::Ok);
                QCOMPARE(box.title, u"Pelvarinostrum"_s);
            }
        }
        QVERIFY(m.passwordIs(after));
        // Checking the new password alone would not show that the old one has stopped working. The
        // check is skipped when nothing was meant to change.
        if (after != stored)
            QVERIFY(!m.passwordIs(stored));
    }

    void backupFolderChosenAndKept()
    {
        Main m;
        QTemporaryDir stick;
        QVERIFY(m.open());
        m.showSettings();
        SettingsPage* s = m.s;
        if (testsupport::AppFixture::onServer()) {
            // The server's backups keep a clinic on a server: there is nothing to choose.
            QCOMPARE(s->backup()->TxtBackup->text(), u"数据在服务器上，由服务器备份"_s);
            QVERIFY(!s->backup()->CmdBackup->isEnabled());
            QVERIFY(!s->backup()->CmdBackupDefault->isEnabled());
            return;
        }
        // Without a choice the copies go to 备份 under the data folder. The button that restores the
        // default is disabled for as long as this is the place in use.
        const QString ownRoot = QDir(m.t.app.dir()).filePath(u"备份"_s);
        QCOMPARE(s->backup()->TxtBackup->text(), ownRoot);
        QVERIFY(s->backup()->TxtBackup->isReadOnly());
        QVERIFY(!s->backup()->CmdBackupDefault->isEnabled());
        QCOMPARE(s->findChild<QLabel*>(u"LabBackup"_s)->text(), u"备份位置（0 份，共 0 字节）："_s);

        // A folder that is not there is refused, and nothing changes.
        m.t.dialogs.typeNext(QDir(stick.path()).filePath(u"没有"_s));
        QTest::mouseClick(s->backup()->CmdBackup, Qt::LeftButton);
        QVERIFY(m.t.dialogs.lastMessage().startsWith(u"找不到文件夹 "_s));
        QCOMPARE(store::chosenBackupFolder(m.t.app.folder()), QString());

        m.t.dialogs.typeNext(stick.path());
        QTest::mouseClick(s->backup()->CmdBackup, Qt::LeftButton);
        // The last box is the message of success, so the folder box is the one before it. With no
        // folder chosen yet it opens at the home folder.
        QCOMPARE(m.t.dialogs.shown().at(m.t.dialogs.shown().size() - 2).defaultText, QDir::homePath());
        const QString stickRoot = QDir(stick.path()).filePath(u"备份"_s);
        QCOMPARE(m.t.dialogs.lastMessage(), u"备份位置设置成功！以后每天的备份存到：\r\n"_s + stickRoot);
        QCOMPARE(s->backup()->TxtBackup->text(), stickRoot);
        QVERIFY(s->backup()->CmdBackupDefault->isEnabled());
        // Kept in the file: the next start's copy goes to the stick.
        QCOMPARE(store::chosenBackupFolder(m.t.app.folder()), stick.path());
        // An empty result means that the copy was made without an error. The list then has one
        // entry, and the new folder exists on the chosen medium.
        QCOMPARE(store::backupAtStart(m.t.app.folder(), m.t.clock.today()), QString());
        QCOMPARE(store::Backups(m.t.app.folder()).list().size(), 1);
        QVERIFY(QFileInfo(stickRoot).isDir());
        // The page says how much room the copies take.
        m.t.dialogs.typeNext(stick.path());
        QTest::mouseClick(s->backup()->CmdBackup, Qt::LeftButton);
        QVERIFY2(s->findChild<QLabel*>(u"LabBackup"_s)->text().startsWith(u"备份位置（1 份，共 "_s),
                 qPrintable(s->findChild<QLabel*>(u"LabBackup"_s)->text()));

        // The box opens at the chosen folder; the data folder itself counts as the default.
        m.t.dialogs.typeNext(m.t.app.dir());
        QTest::mouseClick(s->backup()->CmdBackup, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.shown().at(m.t.dialogs.shown().size() - 2).defaultText, stick.path());
        // Picking the data folder stores an empty choice and not its path, so it has the same
        // effect as the button for the default.
        QCOMPARE(store::chosenBackupFolder(m.t.app.folder()), QString());
        QCOMPARE(s->backup()->TxtBackup->text(), ownRoot);

        m.t.dialogs.typeNext(stick.path());
        QTest::mouseClick(s->backup()->CmdBackup, Qt::LeftButton);
        QTest::mouseClick(s->backup()->CmdBackupDefault, Qt::LeftButton);
        QCOMPARE(store::chosenBackupFolder(m.t.app.folder()), QString());
        QCOMPARE(s->backup()->TxtBackup->text(), ownRoot);
        QVERIFY(!s->backup()->CmdBackupDefault->isEnabled());

        // A cancelled box changes nothing.
        QTest::mouseClick(s->backup()->CmdBackup, Qt::LeftButton);
        QCOMPARE(store::chosenBackupFolder(m.t.app.folder()), QString());
    }

    void missingFiles()
    {
        Main m;
        // Both files are removed before the window opens, and it still has to open. The messages
        // of that start are cleared afterwards, since only those of the buttons are of interest.
        QVERIFY(m.t.app.removeFile(store::DbFile::Adjust));
        QVERIFY(m.t.app.removeFile(store::DbFile::Start));
        QVERIFY(m.open());
        m.t.dialogs.clear();
        m.showSettings();
        SettingsPage* s = m.s;
        QCOMPARE(s->reminders()->ListTell->count(), 0);
        // The input methods come from the system and not from a file, so this list is filled as
        // usual while the reminders stay empty.
        QCOMPARE(s->inputMethods()->LstSrf->count(), 2);
        // The inputs must be complete, because "新增" would otherwise be disabled and its click
        // would bring up no message.
        Main::choose(s->reminders()->Cmbtelly, u"每年"_s);
        Main::choose(s->reminders()->Cmbtellm, u"每月"_s);
        Main::choose(s->reminders()->Cmbtelld, u"每日"_s);
        s->reminders()->Txtell->insert(u"洗手"_s);
        // On a server there is no backup folder to choose.
        const bool server = testsupport::AppFixture::onServer();
        // The order of this list fixes the positions used below: 0 to 2 need the Adjust file, 3
        // and 4 the Start file, and 5, the backup folder, Adjust again. On a server the last
        // button is disabled, so there are five messages and not six.
        for (QPushButton* b : {s->reminders()->CmdNewt, s->days()->CmdOne, s->columns()->CmdSjkP,
                               s->addressPanel()->CmdDiZiIn, s->password()->CmdReSN, s->backup()->CmdBackup})
            QTest::mouseClick(b, Qt::LeftButton);
        const QStringList shown = m.t.dialogs.messages();
        QCOMPARE(shown.size(), server ? 5 : 6);
        const QString adjust = testsupport::AppFixture::missingMessage(store::DbFile::Adjust);
        const QString start = testsupport::AppFixture::missingMessage(store::DbFile::Start);
        if (!server)
            QVERIFY(shown.at(5).startsWith(adjust + u"\r\n"_s));
        // Each says why the file is of no use and what to do, and that nothing was saved.
        const QString advice = server ? u"server.ini"_s : u"请把数据库文件放回数据文件夹："_s;
        QVERIFY(shown.at(0).contains(adjust + u"\r\n"_s) && shown.at(0).contains(advice));
        QVERIFY(shown.at(4).contains(start + u"\r\n"_s) && shown.at(4).contains(advice));
        for (const QString& text : shown)
            QVERIFY(text.endsWith(u"这项设置没有保存。"_s));
        // The password button must notice the missing file before it asks for anything, so that
        // the user does not type passwords in vain.
        QVERIFY(m.t.dialogs.prompts().isEmpty());
        m.t.dialogs.clear();
        m.w->close();
        // With both files gone, closing has nothing to write to, and it must not repeat the
        // messages.
        QVERIFY(m.t.dialogs.shown().isEmpty());
    }

    // 账户管理 and 操作记录 are the administrator's: another role is told so and nothing opens.
    void accountsAndLogRefusedToOtherRoles()
    {
        Main m;
        // The session is replaced before the window opens. The buttons stay clickable for this
        // role, and it is the click that is refused.
        m.t.session = clinic::Session{u"wangli"_s, u"王丽"_s, clinic::Role::Vaccinator};
        QVERIFY(m.open());
        m.showSettings();
        QTest::mouseClick(m.s->accounts()->CmdAccounts, Qt::LeftButton);
        QTest::mouseClick(m.s->accounts()->CmdAudit, Qt::LeftButton);
        QTest::mouseClick(m.s->accounts()->CmdServerLog, Qt::LeftButton);
        // The refusals come in the order of the clicks, each worded for its own action. The server
        // log has none of its own and is refused under the action for the settings.
        QCOMPARE(m.t.dialogs.messages(), (QStringList{m.t.session.refusal(clinic::Action::Accounts),
                                                      m.t.session.refusal(clinic::Action::AuditLog),
                                                      m.t.session.refusal(clinic::Action::Settings)}));
        // A message alone would not prove that the window stayed closed, so the test also searches
        // the main window's children for each of the three.
        QVERIFY(!m.w->findChild<settings::AccountsWindow*>());
        QVERIFY(!m.w->findChild<settings::AuditWindow*>());
        QVERIFY(!m.w->findChild<settings::ServerLogWindow*>());
    }

    // 服务器日志 shows the administrator the server's own words that the clerks' messages leave out.
    void serverLogForTheAdministrator()
    {
        QTemporaryDir state;
        // Points the log at an empty folder of this test, so that it starts without entries and
        // the log of the machine running the test is neither read nor changed. The variable is
        // removed again at the end because it applies to the whole process.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        QTest::mouseClick(m.s->accounts()->CmdServerLog, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"服务器日志是空的：这台电脑上还没有数据库服务器出错的记录。"_s);
        // An empty log gives a message in place of an empty window. Only after an entry has been
        // written does the same button open one.
        QVERIFY(!m.w->findChild<settings::ServerLogWindow*>());
        store::logServerText(u"clinic"_s, u"57P01"_s,
                             u"terminating connection due to administrator command"_s);
        QTest::mouseClick(m.s->accounts()->CmdServerLog, Qt::LeftButton);
        auto* log = m.w->findChild<settings::ServerLogWindow*>();
        QVERIFY(log);
        QVERIFY(log->TxtLog->toPlainText().contains(u"clinic（57P01）：terminating connection"_s));
        qunsetenv("XDG_STATE_HOME");
    }

    // The administrator makes a clerk's account, which must choose its own password at its first
    // login; the log window shows who made it, with the filters, and never the password.
    void administratorMakesAnAccountAndReadsTheLog()
    {
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        QTest::mouseClick(m.s->accounts()->CmdAccounts, Qt::LeftButton);
        auto* accounts = m.w->findChild<settings::AccountsWindow*>();
        QVERIFY(accounts);
        QCOMPARE(accounts->GridAccounts->rowCount(), 1); // admin, made from the shared password
        // Three answers are enough here: login name, display name and role. The unknown role ends
        // the dialogue before a password is asked for, and the grid keeps its single row.
        for (const QString& typed : {u"wangli"_s, u"王丽"_s, u"院长"_s})
            m.t.dialogs.typeNext(typed);
        QTest::mouseClick(accounts->CmdNew, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"没有“院长”这个角色，请输入 管理员、登记、接种、统计 之一。"_s);
        QCOMPARE(accounts->GridAccounts->rowCount(), 1);
        // With a valid role two more answers follow, the password and its repetition.
        for (const QString& typed : {u"wangli"_s, u"王丽"_s, u"登记"_s, u"Pw-1234"_s, u"Pw-1234"_s})
            m.t.dialogs.typeNext(typed);
        QTest::mouseClick(accounts->CmdNew, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"账户“wangli”已建立。第一次登录时要设置自己的密码。"_s);
        QCOMPARE(accounts->GridAccounts->rowCount(), 2);
        QCOMPARE(accounts->GridAccounts->item(1, 2)->text(), u"登记"_s);
        {
            store::Database start(m.t.app.folder(), store::DbFile::Start);
            // Logs in through the store with the password the administrator typed. It is accepted,
            // but the account is marked so that the clerk must choose another one.
            const store::LoginResult r = store::login(start, u"wangli"_s, u"Pw-1234"_s, m.t.clock.now());
            QCOMPARE(r.outcome, store::LoginResult::Outcome::Accepted);
            QVERIFY(r.account.mustChange);
        }

        QTest::mouseClick(m.s->accounts()->CmdAudit, Qt::LeftButton);
        auto* log = m.w->findChild<settings::AuditWindow*>();
        QVERIFY(log);
        // The filter takes effect only when "CmdFind" is clicked, so the loop below checks it on
        // each row that is left.
        log->TxtWho->setText(u"admin"_s);
        QTest::mouseClick(log->CmdFind, Qt::LeftButton);
        bool made = false;
        const settings::AuditModel& rows = *log->log();
        // Without this check an empty result would pass the loop without having compared anything.
        QVERIFY(rows.rowCount() > 0);
        for (int r = 0; r < rows.rowCount(); ++r) {
            QCOMPARE(rows.text(r, 1), u"admin"_s);
            // Column 1 is who acted, column 4 the account concerned and column 5 what was done.
            // The entry may stand in any row, so the loop only remembers that it was seen.
            made = made || (rows.text(r, 4) == u"wangli"_s && rows.text(r, 5) == u"（新建）"_s);
            for (int c = 0; c < rows.columnCount(); ++c) {
                // Each cell is searched for the password as typed and for the prefix of an Argon2
                // hash, since neither form may appear in the log.
                QVERIFY(!rows.text(r, c).contains(u"Pw-1234"_s));
                QVERIFY(!rows.text(r, c).contains(u"$argon2"_s));
            }
        }
        QVERIFY(made);
        // Both ends of the range are set to tomorrow, where no entry can lie, so an empty result
        // shows that the dates are applied too.
        log->DTPickerFrom->setDate(m.t.clock.today().addDays(1));
        log->DTPickerTo->setDate(m.t.clock.today().addDays(1));
        QTest::mouseClick(log->CmdFind, Qt::LeftButton);
        QCOMPARE(log->log()->rowCount(), 0);
    }

    void newPasswordAtTheNextLogin()
    {
        Main m;
        QVERIFY(m.open());
        m.showSettings();
        // The first answer is the old password, which is empty in the file as it comes. The new
        // one is in Chinese, so the text must survive storing and comparing beyond plain ASCII.
        for (const QString& a : {u""_s, u"新密码"_s, u"新密码"_s})
            m.t.dialogs.typeNext(a);
        QTest::mouseClick(m.s->password()->CmdReSN, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"密码修改成功！"_s);
        // The window is closed before the login is built over the same folder, as it would be at
        // the next start.
        m.w.reset();

        int opened = 0;
        // The callback takes the place of opening a module and only counts, so the test can tell
        // an accepted login from a refused one without a second window.
        frmLogin login(m.t.app.folder(), m.t.dialogs, m.t.clock, [&](frmLogin::Module) { ++opened; });
        login.show();
        // Clicking with the fields unfilled must open nothing. This also shows that the empty
        // password from before the change is of no use now.
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        QCOMPARE(opened, 0);
        login.txtUser->setText(u"admin"_s);
        login.txtPassword->setText(u"新密码"_s);
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }
};

// Creates a full QApplication, which the widgets of these tests need.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
