// The main window driven as the clinic uses it: the schedule preview of a child, the doses given,
// saving and looking up cards, the schedule print, the tabs, the timer and the links.

#include "MainWindow.h"
#include "TestContext.h"

#include "browser/BrowserPage.h"
#include "browser/CardGrid.h"
#include "browser/CardTableModel.h"
#include "mainwindow/FrmGen.h"
#include "reports/Form2.h"
#include "schedule/SchedulePage.h"
#include "settings/ColumnsPanel.h"
#include "settings/DaysPanel.h"
#include "settings/PrintPanel.h"
#include "settings/SettingsPage.h"
#include "stats/Form1.h"

#include "print/PrintFaces.h"
#include "store/Audit.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Server.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

/// The main window over a fresh application folder, shown and active, its lists filled.
struct Main
{
    // Declared before the window so that it is destroyed after it: the window still uses the
    // folder, clock and dialogs while it closes. Tests change the clock, session or stored rows
    // through this member before they call open().
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    SchedulePage* p = nullptr;

    // False when the window does not open or its lists are not filled, for the doses, addresses
    // and settings that the tests use come from those lists. p stays null until this has run.
    bool open()
    {
        if (!testsupport::openMainWindow(t, w))
            return false;
        p = w->schedulePage();
        return w->listsLoaded();
    }

    // Types the dates as keystrokes and presses the preview button. Without a card date the box
    // keeps what it holds, which is today, 04-5-3 by the fixture's clock, in a window just opened.
    void preview(const QString& birth, const QString& card = {})
    {
        p->Txtborn->clear();
        QTest::keyClicks(p->Txtborn, birth);
        if (!card.isEmpty()) {
            p->Txtjk->clear();
            QTest::keyClicks(p->Txtjk, card);
        }
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
    }

    /// Chooses an entry of a drop-down list as the user does, with the arrow key.
    static void choose(QComboBox* box, int index)
    {
        // Starting one entry earlier makes Down arrive at index and emit the signal for a user's
        // choice, even if that entry was selected already. Index 0 starts from -1, no selection.
        box->setCurrentIndex(index - 1);
        QTest::keyClick(box, Qt::Key_Down);
    }

    // dose counts from 0 in the order of the drop-down list, while store::givenColumnName counts
    // from 1: dose 2 is 乙肝2 and is stored in givenColumnName(3). Choosing the dose enters today,
    // and selecting the text first lets the typed date replace it.
    void recordGiven(int dose, const QString& date)
    {
        choose(p->CmbName, dose);
        p->TxtDid->selectAll();
        QTest::keyClicks(p->TxtDid, date);
    }

    // Fills the boxes a card needs besides its preview. The TxtSR boxes stand for 编号, 父名, 母名, 姓名,
    // 金卡号 and 电话 from 0 to 5, and entry 0 of the sex list is 男. Mother, child's name and phone are
    // left as they are.
    void fillCard(const QString& goldCard, const QString& father)
    {
        p->TxtSR[4]->setText(goldCard);
        p->TxtSR[1]->setText(father);
        p->CmbDiZi->setEditText(QStringLiteral("城关镇"));
        choose(p->CmbSex, 0);
    }

    // The preview text joins its lines with CR LF. Splitting on a bare line feed would leave a
    // carriage return on each line and break the exact comparisons.
    QStringList lines() const { return p->previewText().split(QStringLiteral("\r\n")); }

    // Reads through a connection of its own, so the tests compare what was really stored and not
    // what the window holds in memory.
    store::Rows cards() const
    {
        store::Database db(t.app.folder(), store::DbFile::New);
        return db.select(store::kCardTable);
    }

    // The text printed above and below the schedule is user data in the first row of this table,
    // so the expected previews are built from it instead of from fixed words.
    QPair<QString, QString> headerFooter() const
    {
        store::Database start(t.app.folder(), store::DbFile::Start);
        const store::Row r = start.first(QStringLiteral("添加文本表"));
        return {r.value(0).toString(), r.value(1).toString()};
    }
};

} // namespace

// Every test drives a fresh window and folder, mostly by clicks and keystrokes, then compares
// three things: the messages in t.dialogs, the state of the page, and the rows read back from the
// database files. The dialogs only record what was shown and give the queued answers, so a
// question does not stop a test.
class TestFrmGen : public QObject
{
    Q_OBJECT

private slots:
    // The page's buttons stand clear of each other and inside the page: a button added later must
    // find a place of its own.
    void buttonsDoNotOverlap()
    {
        Main m;
        QVERIFY(m.open());
        // A child's geometry is relative to its parent. Limiting the search to direct children
        // keeps the rectangles in one coordinate system, so they can be compared with each other
        // and with the page.
        QList<QPushButton*> buttons;
        for (QPushButton* b : m.p->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (b->isVisible())
                buttons.append(b);
        // Without a lower bound the loops below would pass on an empty list, for instance if the
        // page were not visible.
        QVERIFY(buttons.size() > 5);
        for (int i = 0; i < buttons.size(); ++i) {
            QVERIFY2(m.p->rect().contains(buttons.at(i)->geometry()),
                     qPrintable(buttons.at(i)->objectName()));
            for (int j = i + 1; j < buttons.size(); ++j)
                QVERIFY2(
                    !buttons.at(i)->geometry().intersects(buttons.at(j)->geometry()),
                    qPrintable(buttons.at(i)->objectName() + QLatin1Char('/') + buttons.at(j)->objectName()));
        }
    }

    // Pins down the whole preview text for one child: header, birth and card dates, an empty line,
    // the doses by date, an empty line, footer. Both buttons start disabled; a birth date is
    // needed for the preview and a text for the print.
    void previewOfAChild()
    {
        Main m;
        QVERIFY(m.open());
        QCOMPARE(m.p->Txtjk->text(), QStringLiteral("04-5-3"));
        QVERIFY(!m.p->CmdPrview->isEnabled());
        QVERIFY(!m.p->CmdPrint->isEnabled());
        m.preview(QStringLiteral("04-3-1"));

        // Birth 1 March 2004, card 3 May 2004 (a Monday), the shipped schedule, every day a clinic day.
        const auto [header, footer] = m.headerFooter();
        // 乙肝1 falls on the card date, 3 May, 乙肝2 a month later on 3 June and 乙肝3 six months after
        // the first on 3 November. Doses that count from the birth keep its day instead: A群流脑1 is
        // due on 1 September, six months after 1 March.
        const QStringList doses{
            u"2004年5月3日：乙肝1"_s,       u"2004年5月3日：卡介苗"_s,    u"2004年5月3日：脊灰1"_s,
            u"2004年5月3日：百白破1"_s,     u"2004年6月3日：乙肝2"_s,     u"2004年6月3日：脊灰2"_s,
            u"2004年7月3日：脊灰3"_s,       u"2004年7月3日：百白破2"_s,   u"2004年9月1日：A群流脑1"_s,
            u"2004年9月3日：百白破3"_s,     u"2004年11月1日：麻腮风1"_s,  u"2004年11月1日：乙脑1"_s,
            u"2004年11月3日：乙肝3"_s,      u"2004年12月1日：A群流脑2"_s, u"2005年9月1日：百白破4"_s,
            u"2005年9月1日：麻腮风2"_s,     u"2005年9月1日：甲肝"_s,      u"2006年3月1日：乙脑2"_s,
            u"2007年3月1日：A群C群流脑1"_s, u"2008年3月1日：脊灰4"_s,     u"2010年3月1日：百白破5"_s,
            u"2010年3月1日：A群C群流脑2"_s};
        const QString expected = header + u"\r\n出生日期：2004年3月1日\r\n建卡日期：2004年5月3日\r\n\r\n"_s +
                                 doses.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + footer;
        QCOMPARE(m.p->previewText(), expected);
        QVERIFY(m.p->CmdPrint->isEnabled());
        QVERIFY(m.p->scheduleComputed());
        // A preview that succeeds says nothing, so even one recorded dialog means something went
        // wrong.
        QVERIFY(m.t.dialogs.shown().isEmpty());

        // Hand edits keep "打印" enabled while a character remains.
        m.p->TxtPrview->setPlainText(QStringLiteral("x"));
        QVERIFY(m.p->CmdPrint->isEnabled());
        m.p->TxtPrview->clear();
        QVERIFY(!m.p->CmdPrint->isEnabled());
    }

    // The first row has the birth one day after the card. In the second the dates are exactly a
    // year apart, which is 366 days as 2004 is a leap year, and a child at its first birthday is
    // already refused.
    void previewOutOfRange_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("card");
        QTest::newRow("card before birth") << QStringLiteral("04-5-4") << QStringLiteral("04-5-3");
        QTest::newRow("366 days across 29 February")
            << QStringLiteral("2004-1-1") << QStringLiteral("2005-1-1");
    }

    // A valid preview and one recorded dose come first, to show what a refusal clears and what it
    // keeps. Birth date, preview text and card number are emptied; the due list and the recorded
    // dose remain for the corrected dates.
    void previewOutOfRange()
    {
        QFETCH(QString, birth);
        QFETCH(QString, card);
        Main m;
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.recordGiven(0, QStringLiteral("04-3-2"));
        const schedule::DueList before = m.p->dueList();
        m.p->TxtSR[4]->setText(QStringLiteral("77"));

        m.preview(birth, card);
        QCOMPARE(m.t.dialogs.shown().size(), 1);
        const auto& box = m.t.dialogs.shown().first();
        QCOMPARE(box.text,
                 u"输入错误！可能有以下原因：\r\n1.小孩还未出生；\r\n2.小孩已经超过了一周岁。\r\n\r\n"
                 u"——请重新输入日期！！！——"_s);
        QCOMPARE(box.icon, platform::Dialogs::Icon::Warning);
        QCOMPARE(box.title, QStringLiteral("Pelvarinostrum"));
        QVERIFY(m.p->Txtborn->text().isEmpty());
        QVERIFY(m.p->TxtPrview->toPlainText().isEmpty());
        QVERIFY(m.p->TxtSR[4]->text().isEmpty());
        // Retried because the focus may arrive only after the event loop has run, once the message
        // is closed.
        QTRY_VERIFY(m.p->Txtborn->hasFocus());
        // The former due list stays, and so do the doses recorded for the child whose dates are corrected.
        QCOMPARE(m.p->dueList(), before);
        QCOMPARE(m.p->LstSee->count(), 1);
        QCOMPARE(m.p->givenDates().first(), QDate(2004, 3, 2));
    }

    // A recorded dose takes the place of its computed date, and doses counted from it move along:
    // with 乙肝1 on 20 March, 乙肝3 moves from 3 November to 20 September.
    void givenDatesChangeLaterDueDates()
    {
        Main m;
        QVERIFY(m.open());
        // Choosing a dose records today at once.
        Main::choose(m.p->CmbName, 0);
        QCOMPARE(m.p->TxtDid->text(), QStringLiteral("04-5-3"));
        QCOMPARE(m.p->LstSee->item(0)->text(), u"乙肝1：04-5-3"_s);
        // Each prefix that reads as a date records it; the final text wins.
        m.p->TxtDid->selectAll();
        // On the way the box holds 2004-3-2, already a valid date, and records 2 March. The last
        // character turns it into 20 March, which must replace the entry and not add a second one.
        QTest::keyClicks(m.p->TxtDid, QStringLiteral("2004-3-20"));
        QCOMPARE(m.p->LstSee->count(), 1);
        QCOMPARE(m.p->LstSee->item(0)->text(), u"乙肝1：04-3-20"_s);

        m.preview(QStringLiteral("04-3-1"));
        const QStringList lines = m.lines();
        // The dose lines start after the first empty line of the preview. This relies on a header
        // that has no empty line of its own.
        const int first = int(lines.indexOf(QString())) + 1;
        // 乙肝1 shows its given date as it is, before the card date; 乙肝3 counts six months from it.
        QCOMPARE(lines.at(first), u"2004年3月20日：乙肝1"_s);
        QVERIFY(lines.contains(u"2004年9月20日：乙肝3"_s));
        QVERIFY(!lines.contains(u"2004年11月3日：乙肝3"_s));
        // The preview keeps the given dates: they are the new child's and go onto its card.
        QCOMPARE(m.p->LstSee->count(), 1);
        QCOMPARE(m.p->givenDates().at(0), QDate(2004, 3, 20));
    }

    // What is printed and what is stored must be the same schedule. The test changes the due list
    // after the preview, once by a given dose and once by the choice of the sex, and then compares
    // screen, due list and stored row.
    void previewedDosesAreTheSavedDoses()
    {
        Main m;
        // Set before the window opens, since the page takes today from the clock. It must not be
        // earlier than 4 October, the latest dose recorded below, because a given date after today
        // is refused.
        m.t.clock.setToday(QDate(2025, 10, 5));
        QVERIFY(m.open());
        // 乙肝1 given the day after the birth, recorded before the preview.
        m.recordGiven(0, QStringLiteral("2025-10-2"));
        m.preview(QStringLiteral("2025-10-1"), QStringLiteral("2025-10-3"));
        QVERIFY(m.lines().contains(u"2025年10月2日：乙肝1"_s));
        QVERIFY(m.lines().contains(u"2025年11月2日：乙肝2"_s));
        const QString printed = m.p->previewText();
        // A dose recorded after the preview shows at once in it: the print is the card to be saved.
        m.recordGiven(1, QStringLiteral("2025-10-4"));
        QVERIFY(m.p->previewText() != printed);
        QVERIFY(m.lines().contains(u"2025年10月4日：卡介苗"_s));
        // Until the sex is chosen the girls' HPV doses are shown; a boy's schedule has none.
        QVERIFY(m.lines().contains(u"2038年10月1日：HPV1"_s));
        // Also chooses 男, the first entry, and with it the HPV doses leave both the preview and
        // the due list that will be saved.
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QCOMPARE(m.p->CmbSex->currentText(), u"男"_s);
        QVERIFY(!m.p->previewText().contains(u"HPV"_s));
        const QString shown = m.p->previewText();
        // Copied before the save, so the comparison after it shows that storing the card did not
        // compute other dates than those on the screen.
        const schedule::DueList due = m.p->dueList();
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"数据输入成功。"_s);
        QCOMPARE(m.p->dueList(), due);
        const store::Rows rows = m.cards();
        QCOMPARE(rows.value(0, u"乙肝1"_s), QVariant(QDate(2025, 10, 2)));
        QCOMPARE(rows.value(0, u"乙肝2"_s), QVariant(QDate(2025, 11, 2)));
        QCOMPARE(rows.value(0, store::givenColumnName(1)), QVariant(QDate(2025, 10, 2)));
        QCOMPARE(rows.value(0, store::givenColumnName(2)), QVariant(QDate(2025, 10, 4)));
        // Compares name and long date as one string for each due dose, so a right date beside the
        // wrong dose would still fail.
        for (const schedule::Due& d : due)
            QVERIFY2(shown.contains(platform::Formats::longDate(d.date) + u"："_s + d.name),
                     qPrintable(d.name));
        // Saved, the list is this card's no longer.
        QCOMPARE(m.p->LstSee->count(), 0);
    }

    // Two stored cards are used in turn, and a dose recorded for the first must not reach the
    // second. The list is emptied after it is written, when another card is looked up, and when a
    // new child is previewed while a stored card is shown.
    void doseListBelongsToTheCardShown()
    {
        Main m;
        {
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            cards.append(store::kCardTable, {{u"金卡号"_s, 1001},
                                             {u"编号"_s, 1},
                                             {u"父名"_s, u"王五"_s},
                                             {u"出生日期"_s, QDate(2004, 1, 1)}});
            cards.append(store::kCardTable, {{u"金卡号"_s, 1002},
                                             {u"编号"_s, 2},
                                             {u"父名"_s, u"李强"_s},
                                             {u"出生日期"_s, QDate(2004, 1, 2)}});
        }
        QVERIFY(m.open());
        // Command4 looks up the card whose number stands in the 金卡号 box and makes it the card
        // shown on the page.
        const auto lookUp = [&m](const QString& card) {
            m.p->TxtSR[4]->setText(card);
            QTest::mouseClick(m.p->Command4, Qt::LeftButton);
        };
        lookUp(u"1001"_s);
        m.recordGiven(3, QStringLiteral("04-3-10")); // 脊灰1
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"接种日期已经记入数据库！"_s);
        QCOMPARE(m.p->LstSee->count(), 0);

        lookUp(u"1002"_s);
        m.recordGiven(2, QStringLiteral("04-3-12")); // 乙肝2
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        // Row 0 is card 1001 and row 1 is card 1002, in the order they were appended. Dose indexes
        // 3 and 2 used above appear here as given columns 4 and 3.
        const store::Rows rows = m.cards();
        QCOMPARE(rows.value(0, store::givenColumnName(4)), QVariant(QDate(2004, 3, 10)));
        QVERIFY(rows.value(0, store::givenColumnName(3)).isNull());
        QCOMPARE(rows.value(1, store::givenColumnName(3)), QVariant(QDate(2004, 3, 12)));
        QVERIFY2(rows.value(1, store::givenColumnName(4)).isNull(), "the last child's dose on the next card");

        // Doses recorded for one card are forgotten when another card is looked up or a new child previewed.
        m.recordGiven(3, QStringLiteral("04-3-12"));
        lookUp(u"1001"_s);
        QCOMPARE(m.p->LstSee->count(), 0);
        m.recordGiven(3, QStringLiteral("04-3-12"));
        // Here a stored card was on the page, so the dose belonged to it and goes. In
        // givenDatesChangeLaterDueDates no card had been shown, and the preview keeps the dose for
        // the new child.
        m.preview(QStringLiteral("04-3-1"));
        QCOMPARE(m.p->LstSee->count(), 0);
        QVERIFY(!m.lines().contains(u"2004年3月12日：脊灰1"_s));
    }

    // Covers the list of given doses by itself: nothing can be typed before a dose is chosen,
    // entries stand in schedule order, a blank removes the chosen dose and Command3 removes them
    // all.
    void givenDoseList()
    {
        Main m;
        QVERIFY(m.open());
        // Without a chosen dose the box stays empty.
        QTest::keyClicks(m.p->TxtDid, QStringLiteral("04-5-1"));
        QVERIFY(m.p->TxtDid->text().isEmpty());

        m.recordGiven(3, QStringLiteral("04-5-1")); // 脊灰1
        m.recordGiven(1, QStringLiteral("04-4-2")); // 卡介苗
        m.recordGiven(0, QStringLiteral("04-4-1")); // 乙肝1
        // Schedule order, not the order of entry; the other doses keep their dates.
        const QStringList expected{u"乙肝1：04-4-1"_s, u"卡介苗：04-4-2"_s, u"脊灰1：04-5-1"_s};
        QStringList shown;
        for (int i = 0; i < m.p->LstSee->count(); ++i)
            shown.append(m.p->LstSee->item(i)->text());
        QCOMPARE(shown, expected);

        // A blank alone removes the chosen dose.
        m.p->TxtDid->selectAll();
        // 乙肝1 was chosen last, so it is the entry that goes. The typed blank replaces the selected
        // date, and an invalid date in givenDates() marks the dose as not given.
        QTest::keyClicks(m.p->TxtDid, QStringLiteral(" "));
        QCOMPARE(m.p->LstSee->count(), 2);
        QVERIFY(!m.p->givenDates().at(0).isValid());

        QTest::mouseClick(m.p->Command3, Qt::LeftButton);
        QCOMPARE(m.p->LstSee->count(), 0);
        QVERIFY(m.p->TxtDid->text().isEmpty());
        QVERIFY(!m.p->givenDates().at(3).isValid());
    }

    // A server restart between the preview and the save: the save reconnects and stores the card
    // previewed, never "请先按“预览”"; no English from the server reaches the clerk.
    void previewHoldsAcrossAServerRestart()
    {
        // Only a database server has connections that can be ended from outside; with database
        // files there is nothing to test here.
        if (!testsupport::AppFixture::onServer())
            QSKIP("a clinic on a server");
        Main m;
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QVERIFY(m.p->CmdIn->isEnabled());
        {
            // What a restart does to the window's connections: every one of them ends.
            store::ServerConnection admin(testsupport::AppFixture::testServer(QStringLiteral("postgres")));
            QSqlQuery q(admin.db());
            // Connected to another database and excluding its own backend, the query ends the
            // window's sessions without ending itself.
            QVERIFY(q.prepare(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                              "WHERE datname = ? AND pid <> pg_backend_pid()"_s));
            q.addBindValue(m.t.app.folder().server()->database);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // The first use of the broken connections. Exactly one message and one row show that the
        // save was repeated neither visibly nor twice in the table.
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"数据输入成功。"_s});
        QCOMPARE(m.cards().rows.size(), 1);
    }

    // Follows a new card through the save and checks every column, including what is stored for
    // boxes left empty and what the page shows for the next card.
    void cardSavedWithEveryDate()
    {
        Main m;
        QVERIFY(m.open());
        // With no card stored, the proposal is the year 2004 followed by 0001, with a leading
        // blank in the box. The blank is not part of the stored value, which is compared below as
        // the number 20040001.
        QCOMPARE(m.p->TxtSR[0]->text(), QStringLiteral(" 20040001"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        // No card before a preview, whatever the fields hold.
        QVERIFY(!m.p->CmdIn->isEnabled());

        m.preview(QStringLiteral("04-3-1"));
        // Entered in reverse of the schedule order on purpose. The engine's list and the numbered
        // given columns must still have 乙肝1 first.
        m.recordGiven(1, QStringLiteral("04-5-1")); // 卡介苗
        m.recordGiven(0, QStringLiteral("04-5-2")); // 乙肝1
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        QVERIFY(m.p->CmdIn->isEnabled());
        // A choice from a list that completes the card moves on to "输入数据库".
        Main::choose(m.p->CmbSex, 1);
        // The change of focus may be delivered by the event loop after the key press returns,
        // hence the retry.
        QTRY_VERIFY(m.p->CmdIn->hasFocus());
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        // Computed when saved: the doses given since the preview are due on their given dates.
        const schedule::DueList due = m.p->dueList();
        // The third list holds the given dates by position in the schedule: 2 May for 乙肝1, then 1
        // May for 卡介苗. Positions beyond the end of the list count as not given.
        QCOMPARE(due, schedule::DueDateEngine(m.p->scheduleRows(), QDate(2004, 3, 1), QDate(2004, 5, 3),
                                              {QDate(2004, 5, 2), QDate(2004, 5, 1)})
                          .DateOut());

        QCOMPARE(m.t.dialogs.messages(), QStringList{u"数据输入成功。"_s});
        const store::Rows rows = m.cards();
        QCOMPARE(rows.rows.size(), 1);
        const auto value = [&](const QString& column) { return rows.value(0, column); };
        QCOMPARE(value(u"金卡号"_s), QVariant(qlonglong(1001)));
        QCOMPARE(value(u"编号"_s), QVariant(qlonglong(20040001)));
        QCOMPARE(value(u"父名"_s), QVariant(u"张伟"_s));
        // The mother's and the child's name were left empty and are stored as the text No, the
        // missing phone as 无.
        QCOMPARE(value(u"母名"_s), QVariant(u"No"_s));
        QCOMPARE(value(u"姓名"_s), QVariant(u"No"_s));
        QCOMPARE(value(u"住址"_s), QVariant(u"城关镇"_s));
        QCOMPARE(value(u"性别"_s), QVariant(u"女"_s));
        QCOMPARE(value(u"出生日期"_s), QVariant(QDate(2004, 3, 1)));
        QCOMPARE(value(u"电话"_s), QVariant(u"无"_s));
        // Checked before the loop, so that a short or empty due list cannot pass by comparing
        // fewer columns.
        QCOMPARE(due.size(), 22);
        for (const schedule::Due& d : due)
            QCOMPARE(value(d.name).toDate(), d.date);
        QCOMPARE(value(u"接种(1)"_s), QVariant(QDate(2004, 5, 2)));
        QCOMPARE(value(u"接种(2)"_s), QVariant(QDate(2004, 5, 1)));
        for (int k = 3; k <= 22; ++k)
            QVERIFY(value(store::givenColumnName(k)).isNull());

        // The saved card shows through the record preview; the next card is proposed.
        QVERIFY(m.p->previewText().contains(u"\r\n金卡号：1001\r\n"_s));
        QVERIFY(m.p->previewText().contains(u"：卡介苗——04-5-1已种"_s));
        QCOMPARE(m.p->TxtSR[4]->text(), QStringLiteral("1001"));
        QCOMPARE(m.p->TxtSR[0]->text(), QStringLiteral(" 20040002"));
        // The names and the phone are emptied for the next child, while address, sex and the 金卡号
        // keep their values.
        for (int k : {1, 2, 3, 5})
            QVERIFY(m.p->TxtSR[k]->text().isEmpty());
        QCOMPARE(m.p->CmbDiZi->currentText(), u"城关镇"_s);
        QCOMPARE(m.p->CmbSex->currentText(), u"女"_s);
        QCOMPARE(m.p->LstSee->count(), 0);
    }

    // The card stored first has 金卡号 1001 and 编号 20040001. Each row repeats one of the two numbers
    // and changes the other, so its message can come from that one check only. The leading blank
    // in the second row does not make the number a different one.
    void cardRefused_data()
    {
        QTest::addColumn<QString>("goldCard");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("father");
        QTest::addColumn<QString>("message");
        QTest::newRow("same card number")
            << QStringLiteral("1001") << QStringLiteral("20049999") << u"李四"_s
            << u"金卡号重复：数据库中已经有相同金卡号的记录，金卡号不能重复。\r\n卡片没有存入数据库。"_s;
        QTest::newRow("same running number")
            << QStringLiteral("1002") << QStringLiteral(" 20040001") << u"李四"_s
            << u"编号重复：数据库中已经有相同编号的记录，编号不能重复。\r\n卡片没有存入数据库。"_s;
    }

    // A refused save must leave both sides as they were: the table with its single row, and the
    // page with its boxes, its recorded dose and its preview.
    void cardRefused()
    {
        QFETCH(QString, goldCard);
        QFETCH(QString, number);
        QFETCH(QString, father);
        QFETCH(QString, message);
        Main m;
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.cards().rows.size(), 1);
        m.t.dialogs.clear();

        // The next child: a preview of its own, then its card.
        m.preview(QStringLiteral("04-3-1"));
        // Recorded so that two things can be checked afterwards: the dose is still on the list,
        // and it was not written into the card that already has the number.
        m.recordGiven(2, QStringLiteral("04-4-1"));
        m.fillCard(goldCard, father);
        m.p->TxtSR[0]->setText(number);
        QVERIFY(m.p->CmdIn->isEnabled());
        const QString shown = m.p->previewText();
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);

        QCOMPARE(m.t.dialogs.messages(), QStringList{message});
        // Nothing written, nothing cleared: the clerk corrects the field and saves again.
        const store::Rows rows = m.cards();
        QCOMPARE(rows.rows.size(), 1);
        QVERIFY(rows.value(0, store::givenColumnName(3)).isNull());
        QCOMPARE(m.p->TxtSR[1]->text(), father);
        QCOMPARE(m.p->TxtSR[0]->text(), number);
        QCOMPARE(m.p->LstSee->count(), 1);
        QCOMPARE(m.p->previewText(), shown);
    }

    // Looks up one number that exists and one that does not. The button is enabled only for a text
    // that can be a card number, so abc leaves it disabled.
    void lookup()
    {
        Main m;
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        m.t.dialogs.clear();
        // Emptied first, so the text found after the look-up cannot be what the save left there.
        m.p->TxtPrview->clear();

        m.p->TxtSR[4]->setText(QStringLiteral("abc"));
        QVERIFY(!m.p->Command4->isEnabled());
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        QVERIFY(m.p->Command4->isEnabled());
        QTest::mouseClick(m.p->Command4, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"查询结果：此金卡号的数据查询成功！"_s});
        const auto [header, footer] = m.headerFooter();
        QVERIFY(m.p->previewText().startsWith(header +
                                              u"\r\n金卡号：1001\r\n编号：20040001\r\n父名：张伟\r\n"_s));
        QVERIFY(m.p->previewText().endsWith(u"\r\n\r\n"_s + footer));

        m.t.dialogs.clear();
        m.p->TxtSR[4]->setText(QStringLiteral("999"));
        QTest::mouseClick(m.p->Command4, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"查询结果：没有此金卡号的数据！"_s});
        // The message replaces the former card in the preview as well, so no other child's data
        // stands beside a number that was not found. The number stays in its box to be corrected.
        QCOMPARE(m.p->previewText(), u"查询结果：没有此金卡号的数据！"_s);
        QCOMPARE(m.p->TxtSR[4]->text(), QStringLiteral("999"));
    }

    // Command2 writes the listed dates into the card named in the 金卡号 box. The card number is
    // checked first and the list after it, then whether the card exists.
    void givenDatesIntoAStoredCard()
    {
        Main m;
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        m.t.dialogs.clear();

        // No card number, then no given date.
        m.p->TxtSR[4]->clear();
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(),
                 (QStringList{u"您没有输入金卡号或您的金卡号有误！\r\n请正确输入金卡号后再填写接种日期！"_s,
                              u"你没有填写任何疫苗的接种日期！"_s}));

        m.t.dialogs.clear();
        m.recordGiven(2, QStringLiteral("04-4-5")); // 乙肝2, the third dose
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"接种日期已经记入数据库！"_s});
        QCOMPARE(m.cards().value(0, store::givenColumnName(3)), QVariant(QDate(2004, 4, 5)));
        QVERIFY(m.p->previewText().contains(u"：乙肝2——04-4-5已种"_s));
        QCOMPARE(m.p->LstSee->count(), 0); // written, the list is emptied for the next card

        // A card number that matches no card writes nothing and says so.
        m.t.dialogs.clear();
        m.recordGiven(3, QStringLiteral("04-4-5"));
        m.p->TxtSR[4]->setText(QStringLiteral("999"));
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages().size(), 1);
        QVERIFY(m.t.dialogs.lastMessage().contains(u"没有此金卡号的数据"_s));
        // An unknown number must not create a card: writing given dates only changes stored ones.
        QCOMPARE(m.cards().rows.size(), 1);
    }

    // The due dates belong to the birth date they were computed from. When the box has changed
    // since the preview, saving is refused, and a new preview makes it possible again.
    void staleDatesAreNotSaved()
    {
        Main m;
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        QCOMPARE(m.p->LabCard->text(), u"新卡：尚未存入数据库"_s);
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        // The next child's birth date typed without a preview: its card would get the last child's dates.
        m.p->Txtborn->setText(QStringLiteral("04-4-1"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages().size(), 1);
        QVERIFY(m.t.dialogs.lastMessage().contains(u"请先按“预览”，再输入数据库。"_s));
        QCOMPARE(m.cards().rows.size(), 0);

        // Previewed, the card holds the dates of the boxes.
        m.preview(QStringLiteral("04-4-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        const schedule::DueList due = m.p->dueList();
        QCOMPARE(
            due,
            schedule::DueDateEngine(m.p->scheduleRows(), QDate(2004, 4, 1), QDate(2004, 5, 3)).DateOut());
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"数据输入成功。"_s);
        const store::Rows rows = m.cards();
        QCOMPARE(rows.value(0, u"出生日期"_s), QVariant(QDate(2004, 4, 1)));
        for (const schedule::Due& d : due)
            QCOMPARE(rows.value(0, d.name).toDate(), d.date);
        // The label has changed from a new card to a stored one, so the clerk can tell from the
        // page whether the card is in the database.
        QCOMPARE(m.p->LabCard->text(), u"金卡号 1001 的卡片（数据库中的记录）"_s);
    }

    // The main page shows one card at a time. Selecting a row in the grid of the database page
    // replaces the new child on the main page, and that child cannot be saved until it is
    // previewed again.
    void previewOfTheGridIsNotANewCard()
    {
        Main m;
        {
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            cards.append(store::kCardTable, {{u"金卡号"_s, 8}, {u"编号"_s, 8}, {u"父名"_s, u"王五"_s}});
            cards.append(store::kCardTable, {{u"金卡号"_s, 9}, {u"编号"_s, 9}, {u"父名"_s, u"李强"_s}});
        }
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));

        // A card touched on the database page takes the main page: preview, card number and label agree.
        BrowserPage* b = m.w->browserPage();
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        // Row 1 is the second card appended, 9, since row indexes start at 0. The selection takes
        // effect on the main page, which is shown again by the click on tab 0.
        b->DBGView->setCurrentIndex(b->model()->index(1, 0));
        QTest::mouseClick(m.w->LabSel[0], Qt::LeftButton);
        QVERIFY(m.p->previewText().contains(u"父名：李强"_s));
        QCOMPARE(m.p->TxtSR[4]->text(), u"9"_s);
        QCOMPARE(m.p->LabCard->text(), u"金卡号 9 的卡片（数据库中的记录）"_s);
        // The last child's boxes are emptied: never one child's birth date beside another's card.
        QVERIFY(m.p->Txtborn->text().isEmpty());
        QVERIFY(m.p->TxtSR[1]->text().isEmpty());
        QVERIFY(m.p->CmbDiZi->currentText().isEmpty());
        QVERIFY(m.p->CmbSex->currentText().isEmpty());

        // Saving now would store the new child with a schedule the screen no longer shows.
        m.p->Txtborn->setText(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        m.t.dialogs.clear();
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QVERIFY(m.t.dialogs.lastMessage().contains(u"显示的是另一张卡片"_s));
        QCOMPARE(m.cards().rows.size(), 2);
    }

    // Writing a given date into a stored card also recomputes the due dates that count from it.
    // The test checks the card, the preview and, at the end, the statistics window, which reads
    // the same folder.
    void lateDoseMovesTheDosesAfterIt()
    {
        Main m;
        // Must lie on or after 22 May, the latest dose recorded below, because a date after today
        // would be refused.
        m.t.clock.setToday(QDate(2004, 6, 15));
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"), QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        const int polio1 = m.p->CmbName->findText(u"脊灰1"_s);
        const int hepB1 = m.p->CmbName->findText(u"乙肝1"_s);
        const int hepB2 = m.p->CmbName->findText(u"乙肝2"_s);
        const store::Rows before = m.cards();
        // The baseline for a dose that counts from the birth: it has to be the same after 脊灰1 has
        // moved.
        const QDate polio4 = before.value(0, u"脊灰4"_s).toDate();

        // 脊灰1 given three weeks late: 脊灰2 counts a month from it, 脊灰3 a month from 脊灰2.
        m.t.dialogs.clear();
        m.recordGiven(polio1, QStringLiteral("04-5-22"));
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"接种日期已经记入数据库！"_s});
        store::Rows after = m.cards();
        QCOMPARE(after.value(0, u"脊灰2"_s), QVariant(QDate(2004, 6, 22)));
        QCOMPARE(after.value(0, u"脊灰3"_s), QVariant(QDate(2004, 7, 22)));
        QCOMPARE(after.value(0, u"脊灰4"_s), QVariant(polio4)); // counts from the birth
        QVERIFY(m.p->previewText().contains(u"2004年6月22日：脊灰2"_s));
        QVERIFY(m.p->previewText().contains(u"2004年7月22日：脊灰3"_s));

        // A dose already given keeps its date when the dose it counts from changes.
        QTest::mouseClick(m.p->Command3, Qt::LeftButton);
        m.recordGiven(hepB1, QStringLiteral("04-3-1"));
        m.recordGiven(hepB2, QStringLiteral("04-4-1"));
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        // Both doses are given now. Moving 乙肝1 by a day afterwards may change neither the given
        // nor the due date of 乙肝2, but 乙肝3, not yet given, moves to 2 September, six months after
        // 2 March.
        const QVariant hepB2Due = m.cards().value(0, u"乙肝2"_s);
        QTest::mouseClick(m.p->Command3, Qt::LeftButton);
        m.recordGiven(hepB1, QStringLiteral("04-3-2"));
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        after = m.cards();
        // The given date is stored in the column right after the due date of the same dose, so its
        // position is one further.
        const int hepB2Given = after.columns.indexOf(u"乙肝2"_s) + 1;
        QCOMPARE(after.rows.at(0).values.at(hepB2Given), QVariant(QDate(2004, 4, 1)));
        QCOMPARE(after.value(0, u"乙肝2"_s), hepB2Due);
        QCOMPARE(after.value(0, u"乙肝3"_s), QVariant(QDate(2004, 9, 2)));
        QCOMPARE(after.value(0, u"脊灰2"_s), QVariant(QDate(2004, 6, 22)));
        m.w->close();

        // The statistics window calls the child in on the moved day, not the old one.
        Form1 stats(m.t.context());
        // The pickers are set in pairs to one and the same day, which narrows each range to 22
        // June, the moved due date of 脊灰2.
        stats.show();
        stats.DTPicker1->setDate(QDate(2004, 6, 22));
        stats.DTPicker2->setDate(QDate(2004, 6, 22));
        stats.DTPicker5->setDate(QDate(2004, 6, 22));
        stats.DTPicker6->setDate(QDate(2004, 6, 22));
        QTest::mouseClick(stats.Command2, Qt::LeftButton);
        QCOMPARE(stats.list3Lines().size(), 1);
        QVERIFY(stats.list3Lines().first().endsWith(u"--脊灰2:04-6-22"_s));
        QTest::mouseClick(stats.Command1, Qt::LeftButton);
        QVERIFY(stats.List1->findItems(u"脊灰2      1"_s, Qt::MatchExactly).size() == 1);
        // The day 脊灰2 was due before the change: 脊灰1 on 1 May, two months after the birth, plus a
        // month. Other doses may be due that day, so only 脊灰2 must be absent.
        stats.DTPicker5->setDate(QDate(2004, 6, 1));
        stats.DTPicker6->setDate(QDate(2004, 6, 1));
        QTest::mouseClick(stats.Command2, Qt::LeftButton);
        for (const QString& line : stats.list3Lines())
            QVERIFY2(!line.contains(u"脊灰2"_s), qPrintable(line));
    }

    // Today is 15 June 2004 and the birth 1 March 2004, so the first two dates lie just outside
    // that range. In the last row both dates are possible by themselves, and only their order, 1
    // May for the second dose and 2 May for the first, is wrong.
    void impossibleGivenDates_data()
    {
        QTest::addColumn<QString>("first");  // 脊灰1
        QTest::addColumn<QString>("second"); // 脊灰2
        QTest::addColumn<QString>("message");
        QTest::newRow("after today") << u"04-6-16"_s << QString() << u"脊灰1 的接种日期晚于今天。"_s;
        QTest::newRow("before birth") << u"04-2-28"_s << QString() << u"脊灰1 的接种日期早于出生日期。"_s;
        QTest::newRow("before the dose it counts from")
            << u"04-5-2"_s << u"04-5-1"_s << u"脊灰2 的接种日期早于 脊灰1 的接种日期。"_s;
    }

    // The same check guards both ways of writing, 输入数据库 for a new card and Command2 for a stored
    // one. The cause is the same text in both, and what follows it says which write did not
    // happen.
    void impossibleGivenDates()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        Main m;
        m.t.clock.setToday(QDate(2004, 6, 15));
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"), QStringLiteral("04-3-1"));
        const auto record = [&] {
            m.recordGiven(m.p->CmbName->findText(u"脊灰1"_s), first);
            if (!second.isEmpty())
                m.recordGiven(m.p->CmbName->findText(u"脊灰2"_s), second);
        };
        // On a new card: nothing stored.
        record();
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{message + u"卡片没有存入数据库。"_s});
        QCOMPARE(m.cards().rows.size(), 0);

        // On a stored card: nothing written.
        QTest::mouseClick(m.p->Command3, Qt::LeftButton);
        // The refused card is still complete in the boxes. With the list emptied the same click
        // stores it, which gives the second half a card to work on.
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        const store::Rows before = m.cards();
        QCOMPARE(before.rows.size(), 1);
        m.t.dialogs.clear();
        record();
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{message + u"接种日期没有记入数据库。"_s});
        // Compares the complete row, so a due date changed on the way to the refusal would show up
        // as well as a given one.
        QCOMPARE(m.cards().rows.at(0).values, before.rows.at(0).values);
    }

    // Father, child's name and birth date are the same in every row. A different mother makes it
    // another child and nothing is asked, whereas an empty mother's name does not rule out the
    // match and the question comes.
    void duplicateChild_data()
    {
        QTest::addColumn<QString>("mother");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("stored");
        QTest::newRow("answered No") << u"王芳"_s << int(platform::Dialogs::Answer::No) << true << 1;
        QTest::newRow("answered Yes") << u"王芳"_s << int(platform::Dialogs::Answer::Yes) << true << 2;
        QTest::newRow("no mother's name") << QString() << int(platform::Dialogs::Answer::No) << true << 1;
        QTest::newRow("another mother") << u"李丽"_s << int(platform::Dialogs::Answer::No) << false << 2;
    }

    void duplicateChild()
    {
        QFETCH(QString, mother);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, stored);
        Main m;
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        m.p->TxtSR[2]->setText(u"王芳"_s);
        m.p->TxtSR[3]->setText(u"张小明"_s);
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);

        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1002"), QStringLiteral("张伟"));
        m.p->TxtSR[2]->setText(mother);
        m.p->TxtSR[3]->setText(u"张小明"_s);
        m.t.dialogs.clear();
        // Queued before the click, because the question is answered while the click is still being
        // handled. Where no question is expected, the answer No remains unused and the card is
        // stored.
        m.t.dialogs.answerNext(platform::Dialogs::Answer(answer));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        const QString question =
            u"可能重复建卡：金卡号 1001（张小明，2004年3月1日）已有此儿童。仍然保存吗？"_s;
        // Looks for the question among all messages, as a save that goes on after Yes adds a
        // message of its own.
        QCOMPARE(m.t.dialogs.messages().contains(question), asked);
        if (asked)
            QCOMPARE(m.t.dialogs.shown().first().buttons, platform::Dialogs::Buttons::YesNoDefaultNo);
        QCOMPARE(m.cards().rows.size(), stored);
    }

    // Enter has two meanings here: in the 金卡号 box it looks the card up, in the other boxes it
    // moves the focus on.
    void scannerAndEnter()
    {
        Main m;
        {
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            cards.append(store::kCardTable, {{u"金卡号"_s, 4711}, {u"编号"_s, 1}, {u"父名"_s, u"李强"_s}});
        }
        QVERIFY(m.open());
        // The scanner types the number and Enter.
        m.p->TxtSR[4]->setFocus();
        QTest::keyClicks(m.p->TxtSR[4], u"4711"_s);
        QTest::keyClick(m.p->TxtSR[4], Qt::Key_Return);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"查询结果：此金卡号的数据查询成功！"_s});
        QVERIFY(m.p->previewText().contains(u"父名：李强"_s));

        // Enter moves through the card boxes in the order they are filled, to "输入数据库".
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QVERIFY(m.p->CmdIn->isEnabled());
        // The order in which Enter walks the boxes, which differs from the order of their indexes:
        // TxtSR[4] with the card number is not in it, and TxtSR[5] comes after address and sex.
        QWidget* const order[] = {m.p->TxtSR[0], m.p->TxtSR[1], m.p->TxtSR[2], m.p->TxtSR[3],
                                  m.p->CmbDiZi,  m.p->CmbSex,   m.p->TxtSR[5], m.p->CmdIn};
        order[0]->setFocus();
        for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
            QTRY_VERIFY(order[i]->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY2(order[i + 1]->hasFocus(), qPrintable(order[i + 1]->objectName()));
        }
        // Still just card 4711. Enter has brought the focus to the save button but has not pressed
        // it.
        QCOMPARE(m.cards().rows.size(), 1);
    }

    // The database page's count follows the main page's saves; it counts when it is shown.
    void cardCountFollowsSaves()
    {
        // The database page is hidden while the card is saved, so the count has to be up to date
        // when the tab is opened afterwards.
        Main m;
        QVERIFY(m.open());
        QVERIFY(!m.w->browserPage()->isVisible());
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"数据输入成功。"_s);
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        QCOMPARE(m.w->browserPage()->LabAll->text(), u"共有 1个记录。"_s);
    }

    // A box that accepts more than its column would lose the end of a name or make the save fail.
    // The limits are compared with the widths the database itself reports, so a change of the
    // table is noticed here.
    void boxesHoldWhatTheirColumnsHold()
    {
        Main m;
        QVERIFY(m.open());
        store::Database cards(m.t.app.folder(), store::DbFile::New);
        // In the order of the TxtSR indexes. Number columns have no text width and are passed over
        // by the type check below.
        const char16_t* const columns[6] = {u"编号", u"父名", u"母名", u"姓名", u"金卡号", u"电话"};
        for (int k = 0; k < 6; ++k) {
            const store::Column c = cards.column(store::kCardTable, QString::fromUtf16(columns[k]));
            if (c.type == store::ColumnType::Text)
                QVERIFY2(m.p->TxtSR[k]->maxLength() <= c.width, qPrintable(c.name));
        }
        QCOMPARE(m.p->TxtSR[1]->maxLength(), 8);
        QCOMPARE(m.p->CmbDiZi->lineEdit()->maxLength(), cards.column(store::kCardTable, u"住址"_s).width);
        // A name typed to the box's end is stored whole.
        m.preview(QStringLiteral("04-3-1"));
        // Nine characters for a box of eight: QLineEdit cuts a longer text at its maxLength, so
        // the last one, 七, is dropped before the save.
        m.fillCard(QStringLiteral("1001"), u"欧阳一二三四五六七"_s);
        QCOMPARE(m.p->TxtSR[1]->text(), u"欧阳一二三四五六"_s);
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"数据输入成功。"_s);
        QCOMPARE(m.cards().value(0, u"父名"_s), QVariant(u"欧阳一二三四五六"_s));
    }

    // The larger number is stored first on purpose: the proposal is one more than the last row,
    // 20040057 + 1, and not one more than the maximum, 20040100 + 1.
    void runningNumberProposal()
    {
        Main m;
        {
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            for (qlonglong n : {20040100LL, 20040057LL})
                cards.append(store::kCardTable, {{u"金卡号"_s, n}, {u"编号"_s, n}});
        }
        QVERIFY(m.open());
        // The last card in stored order, not the largest number.
        QCOMPARE(m.p->TxtSR[0]->text(), QStringLiteral(" 20040058"));
        QCOMPARE(m.w->browserPage()->LabAll->text(), u"共有 2个记录。"_s);
    }

    // Changes the stored addresses, clinic days and column display before the window opens, then
    // checks that the pages show them, that missing display rows are added, and that a second
    // activation does not load again.
    void listsFilledOnceWhenActive()
    {
        Main m;
        {
            store::Database start(m.t.app.folder(), store::DbFile::Start);
            for (const QString& a : {u"城关镇"_s, u"东村"_s})
                start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), a}});
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            const store::Rows weekdays = adjust.select(QStringLiteral("OnlyDate"));
            adjust.update(QStringLiteral("OnlyDate"), weekdays.rows.at(2).rowid,
                          {{QStringLiteral("TheCheck"), true}});
            // DBview as an older schedule left it: fewer rows than the card table has columns.
            const store::Rows view = adjust.select(QStringLiteral("DBview"));
            adjust.update(QStringLiteral("DBview"), view.rows.at(1).rowid,
                          {{QStringLiteral("TheCheck"), false}});
            // Removes every row from the twenty-first on by the row ids read beforehand, so the
            // removal does not disturb the loop. Twenty rows, 0 to 19, are left.
            for (int i = 20; i < view.rows.size(); ++i)
                adjust.remove(QStringLiteral("DBview"), view.rows.at(i).rowid);
        }
        QVERIFY(m.open());
        SettingsPage* s = m.w->settingsPage();
        QCOMPARE(s->addresses(), (QStringList{u"城关镇"_s, u"东村"_s}));
        QCOMPARE(m.p->CmbDiZi->count(), 2);
        QCOMPARE(m.p->CmbDiZi->itemText(1), u"东村"_s);
        QVERIFY(m.p->CmbDiZi->currentText().isEmpty());
        QCOMPARE(SettingsPage::marks(s->days()->ListOne),
                 (QList<bool>{false, false, true, false, false, false, false}));
        QCOMPARE(SettingsPage::marks(s->days()->ListTwo), QList<bool>(31, false));
        const QList<bool> shown = SettingsPage::marks(s->columns()->ListSjkP);
        // Nine columns about the child, then a due and a given column for each of the 24 doses, 57
        // in all. Item 9 is therefore the first dose, 乙肝1.
        QCOMPARE(shown.size(), 9 + 2 * 24);
        // The user's choice for a column that was kept must survive while the list is filled up.
        // Row 19 is the last one kept and row 20 the first one added, and both are shown.
        QVERIFY(!shown.at(1));
        QVERIFY(shown.at(0) && shown.at(19) && shown.at(20) && shown.last());
        QCOMPARE(s->columns()->ListSjkP->item(9)->text(), u"乙肝1"_s);
        QCOMPARE(m.p->CmbName->count(), 24);
        QCOMPARE(m.p->CmbName->itemText(21), u"A群C群流脑2"_s);
        {
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            // The added rows are written back to the table as well, not only shown in the list.
            QCOMPARE(adjust.count(QStringLiteral("DBview")), 9 + 2 * 24);
            store::Database start(m.t.app.folder(), store::DbFile::Start);
            start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), u"西村"_s}});
        }
        // Becoming active again fills nothing anew.
        m.w->Form_Activate();
        QCOMPARE(m.p->CmbDiZi->count(), 2);
    }

    // The stored address begins with the typed one, the case in which a completing drop-down list
    // could replace the shorter text by the longer. Neither the typing nor Enter may do so.
    void aTypedAddressIsStoredAsTyped()
    {
        Main m;
        {
            store::Database start(m.t.app.folder(), store::DbFile::Start);
            start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), u"城关镇东街"_s}});
        }
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        m.p->TxtSR[1]->setText(u"张伟"_s);
        // Typed as the clerk types, the list proposing the longer address on the way.
        m.p->CmbDiZi->setFocus();
        // QTest::keyClicks types only characters that have a key. Sending events that carry the
        // text lets the line edit take each Chinese character as typed, and its completer runs as
        // it would for the user.
        for (const QChar c : u"城关镇"_s)
            QTest::sendKeyEvent(QTest::Click, m.p->CmbDiZi->lineEdit(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        QCOMPARE(m.p->CmbDiZi->currentText(), u"城关镇"_s);
        QTest::keyClick(m.p->CmbDiZi->lineEdit(), Qt::Key_Return);
        QCOMPARE(m.p->CmbDiZi->currentText(), u"城关镇"_s);
        Main::choose(m.p->CmbSex, 0);
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"数据输入成功。"_s);
        QCOMPARE(m.cards().value(0, u"住址"_s), QVariant(u"城关镇"_s));
    }

    // The window has to open without the card file and say so once. After that every action on
    // cards fails with the same instruction, and the save adds that the card was not stored.
    void missingCardFile()
    {
        Main m;
        QVERIFY(m.t.app.removeFile(store::DbFile::New));
        QVERIFY(m.open());
        QCOMPARE(m.t.dialogs.messages().size(), 1);
        QVERIFY(
            m.t.dialogs.lastMessage().contains(testsupport::AppFixture::missingMessage(store::DbFile::New)));
        m.t.dialogs.clear();
        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        m.p->TxtSR[0]->setText(QStringLiteral("1"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QTest::mouseClick(m.p->Command4, Qt::LeftButton);
        // Each action that needs the card file repeats what to do.
        QCOMPARE(m.t.dialogs.messages().size(), 2);
        if (testsupport::AppFixture::onServer()) {
            const QStringList told = m.t.dialogs.messages();
            // On a server there is no file to put back; the text points to server.ini instead. It
            // is compared only in its parts, then the test ends, since the rest concerns files.
            QCOMPARE(told.first(), told.last() + u"\r\n卡片没有存入数据库。"_s);
            QVERIFY2(told.last().contains(u"server.ini"_s), qPrintable(told.last()));
            return;
        }
        const QString missing =
            u"找不到数据库文件：New.mdb\r\n请把数据库文件放回数据文件夹："_s + m.t.app.dir();
        QCOMPARE(m.t.dialogs.messages(), (QStringList{missing + u"\r\n卡片没有存入数据库。"_s, missing}));
        // Opening a database can create an empty file. That would hide the loss, and the next
        // start would find a card file without cards.
        QVERIFY(!QFile::exists(m.t.app.path(QStringLiteral("New.mdb"))));
    }

    void print_data()
    {
        // size is the text in the box and points what the printer gets. The shipped value with its
        // trailing blank reads as 9, 9.5 is rounded up to 10, and both 14 and an empty text fall
        // back to 9.
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("points");
        QTest::newRow("shipped 9 ") << QStringLiteral("9 ") << 9;
        QTest::newRow("9.5") << QStringLiteral("9.5") << 10;
        QTest::newRow("14") << QStringLiteral("14") << 9;
        QTest::newRow("empty") << QString() << 9;
    }

    // The size is used as it stands in the box of the settings page, without being saved. The
    // lines come from the text on the screen, including one the user has added by hand.
    void print()
    {
        QFETCH(QString, size);
        QFETCH(int, points);
        Main m;
        QVERIFY(m.open());
        QCOMPARE(m.w->settingsPage()->printSetup()->ComboSize->currentText(), QStringLiteral("9 "));
        m.w->settingsPage()->printSetup()->ComboSize->setEditText(size);
        m.preview(QStringLiteral("04-3-1"));
        m.p->TxtPrview->appendPlainText(QStringLiteral("家长签字："));
        QTest::mouseClick(m.p->CmdPrint, Qt::LeftButton);
        QCOMPARE(m.t.printer.jobs, 1);
        QFont song(QStringLiteral("宋体"));
        song.setPointSize(points);
        // The face is compared through the same function the program prints with, because a
        // machine without 宋体 gets a substitute.
        QCOMPARE(m.t.printer.lastFace, print::printFamily(song));
        QCOMPARE(m.t.printer.lastPoints, points);
        QCOMPARE(m.t.printer.lastLines, m.lines());
        QCOMPARE(m.t.printer.lastLines.last(), u"家长签字："_s);
        // The window must accept input again once the job has been handed over.
        QVERIFY(m.w->isEnabled());
    }

    // Weekdays and days of the month exclude each other: ticking one in either list clears the
    // other list. Items count from 0, so item 14 is the 15日 and item 2 of the weekdays is 星期三.
    void clinicDaysFromTheSettingsPage()
    {
        Main m;
        QVERIFY(m.open());
        SettingsPage* s = m.w->settingsPage();
        s->days()->ListTwo->item(14)->setCheckState(Qt::Checked); // 15日
        s->days()->ListOne->item(2)->setCheckState(Qt::Checked);  // 星期三 clears 15日
        QCOMPARE(s->days()->ListTwo->item(14)->checkState(), Qt::Unchecked);
        m.preview(QStringLiteral("04-3-1"));
        // The card date, 3 May 2004, is a Monday. With only Wednesdays as clinic days, 乙肝1 moves
        // forward to 5 May, and later doses fall on Wednesdays too.
        QCOMPARE(m.lines().mid(m.lines().indexOf(QString()) + 1, 1), QStringList{u"2004年5月5日：乙肝1"_s});
        for (const schedule::Due& d : m.p->dueList())
            QCOMPARE(d.date.dayOfWeek(), 3);

        s->days()->ListTwo->item(14)->setCheckState(Qt::Checked); // 15日 clears 星期三
        QCOMPARE(s->days()->ListOne->item(2)->checkState(), Qt::Unchecked);
        m.preview(QStringLiteral("04-3-1"));
        for (const schedule::Due& d : m.p->dueList())
            QCOMPARE(d.date.day(), 15);

        // Two weekdays: the page hands over exactly those, unsaved, and none of the month's days.
        s->days()->ListOne->item(0)->setCheckState(Qt::Checked);
        s->days()->ListOne->item(4)->setCheckState(Qt::Checked);
        // Built from scratch so that both arrays are compared entirely: index 0 is Monday and 4 is
        // Friday, and the 15日 ticked before must be gone from days.
        schedule::ClinicDays expected;
        expected.weekdays[0] = true;
        expected.weekdays[4] = true;
        const schedule::ClinicDays days = s->clinicDays();
        QCOMPARE(days.weekdays, expected.weekdays);
        QCOMPARE(days.days, expected.days);
    }

    // The keyboard layout goes to the next one when a name or address box gets the focus and back
    // when it loses it. The switches must stay balanced, or the clerk would type numbers in the
    // wrong layout; the final current of 0 shows that they do.
    void inputMethodFollowsTheNameFields()
    {
        Main m;
        QVERIFY(m.open());
        m.p->TxtSR[0]->setFocus();
        m.p->TxtSR[1]->setFocus();
        QCOMPARE(m.t.layouts.switches, QStringList{QStringLiteral("next")});
        m.p->CmbDiZi->setFocus();
        // Between the father's box and the address there is one switch back and one forward, since
        // each box acts for itself. That makes four switches in total, not two.
        m.p->TxtSR[5]->setFocus();
        QCOMPARE(m.t.layouts.switches, (QStringList{QStringLiteral("next"), QStringLiteral("previous"),
                                                    QStringLiteral("next"), QStringLiteral("previous")}));
        QCOMPARE(m.t.layouts.current, 0);
    }

    // Checks colours, visible page and the actions behind the tabs. An invalid background colour
    // means that the selected tab has none of its own.
    void tabs()
    {
        Main m;
        QVERIFY(m.open());
        QCOMPARE(m.w->selectedTab(), 0);
        QVERIFY(!m.w->tabBackground(0).isValid());
        QCOMPARE(m.w->tabText(0), QColor(255, 192, 128));
        QCOMPARE(m.w->tabBackground(1), QColor(192, 192, 255));

        // Hover: only tabs that are not selected take it.
        QTest::mouseMove(m.w->LabSel[1]);
        QTRY_COMPARE(m.w->tabBackground(1), QColor(127, 127, 255));
        QCOMPARE(m.w->tabText(1), QColor(0, 0, 255));
        m.w->LabSel_MouseMove(0);
        QVERIFY(!m.w->tabBackground(0).isValid());
        // Entering another tab takes the highlight from the former one. At rest it then has 191,
        // 191, 255, which differs by one from the 192, 192, 255 the window starts with, so both
        // values are written out exactly.
        m.w->LabSel_MouseMove(2);
        QCOMPARE(m.w->tabBackground(1), QColor(191, 191, 255));
        m.w->Picture1_MouseMove();
        // Moving onto the page itself must end the highlight too, as there is no other tab to take
        // it over.
        QCOMPARE(m.w->tabBackground(2), QColor(191, 191, 255));

        QTest::mouseClick(m.w->LabSel[2], Qt::LeftButton);
        QCOMPARE(m.w->selectedTab(), 2);
        QVERIFY(m.w->Picture1[2]->isVisible());
        QVERIFY(!m.w->Picture1[0]->isVisible() && !m.w->Picture1[1]->isVisible());
        QCOMPARE(m.w->tabText(2), QColor(255, 191, 127));
        for (int i : {0, 1, 3, 4}) {
            QCOMPARE(m.w->tabBackground(i), QColor(191, 191, 255));
            QCOMPARE(m.w->tabText(i), QColor(127, 127, 255));
        }

        // The database page applies the column display rule when it shows.
        m.w->settingsPage()->columns()->ListSjkP->item(1)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        QVERIFY(m.w->Picture1[1]->isVisible());
        QCOMPARE(m.w->browserPage()->shownColumns().size(), 9 + 2 * 24);
        QVERIFY(m.w->browserPage()->shownColumns().at(0));
        QVERIFY(!m.w->browserPage()->shownColumns().at(1));
        // A selected tab does nothing when clicked again.
        m.w->settingsPage()->columns()->ListSjkP->item(0)->setCheckState(Qt::Unchecked);
        // Column 0 was unticked just before, so if this click applied the display rule again, the
        // column would disappear. It stays because the tab is already selected.
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        QVERIFY(m.w->browserPage()->shownColumns().at(0));

        // "说明书" opens the guide and leaves the page as it is.
        QTest::mouseClick(m.w->LabSel[3], Qt::LeftButton);
        // Only the file name goes to the shell, and the selected tab is still the database page
        // opened before.
        QCOMPARE(m.t.shell.opened, QStringList{QStringLiteral("help.html")});
        QCOMPARE(m.w->selectedTab(), 1);
    }

    // Without a browser the guide opens in a window of the program's own; without the guide's
    // file the user is told where it belongs.
    void guideWithoutABrowser()
    {
        Main m;
        QVERIFY(m.open());
        // Makes the shell refuse to open anything, as on a machine without a browser. At first
        // there is no guide file either, so only the message remains.
        m.t.shell.accepts = false;
        QTest::mouseClick(m.w->LabSel[3], Qt::LeftButton);
        QVERIFY2(m.t.dialogs.lastMessage().startsWith(u"找不到说明书文件 help.html"_s),
                 qPrintable(m.t.dialogs.lastMessage()));
        QVERIFY(!m.w->findChild<QTextBrowser*>(u"helpWindow"_s));
        QVERIFY(m.t.shell.opened.isEmpty()); // never handed to a program that is no browser

        QTemporaryDir installed;
        // Points the program to a folder that now holds a small guide, and closing the file before
        // the click ensures that its text has been written.
        m.t.shell.guideDir = installed.path();
        QFile guide(installed.path() + u"/help.html"_s);
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.write(u"<html><body><h1>使用说明</h1><p>建卡、打印、统计。</p></body></html>"_s.toUtf8());
        guide.close();
        QTest::mouseClick(m.w->LabSel[3], Qt::LeftButton);
        QTest::mouseClick(m.w->LabSel[3], Qt::LeftButton); // the same window again, not a second one
        const QList<QTextBrowser*> windows = m.w->findChildren<QTextBrowser*>(u"helpWindow"_s);
        QCOMPARE(windows.size(), 1);
        // It is a child of the main window, by which findChildren finds it, and yet a window of
        // its own that does not cover the page.
        QVERIFY(windows.front()->isVisible() && windows.front()->isWindow());
        QVERIFY(windows.front()->toPlainText().contains(u"建卡、打印、统计。"_s));
        QCOMPARE(m.w->selectedTab(), 0);
    }

    // Tab 4 ends the program. The text in the size box is stored on the way out without a
    // question, although it was never saved on the settings page.
    void quitStoresThePrintSize()
    {
        Main m;
        QVERIFY(m.open());
        m.w->settingsPage()->printSetup()->ComboSize->setEditText(QStringLiteral("11"));
        QTest::mouseClick(m.w->LabSel[4], Qt::LeftButton);
        QVERIFY(!m.w->isVisible());
        QVERIFY(m.t.dialogs.shown().isEmpty());
        store::Database start(m.t.app.folder(), store::DbFile::Start);
        QCOMPARE(start.first(QStringLiteral("PrintSize")).value(0).toString(), QStringLiteral("11"));
    }

    // Calls the tick handler directly twelve times, six seconds at 500 ms, so the test neither
    // waits nor depends on real time. Each tick advances the window title, the ring of eight
    // images and the two-frame picture.
    void timer()
    {
        Main m;
        QVERIFY(m.open());
        QCOMPARE(m.w->Timer1->interval(), 500);
        for (QLabel* image : m.p->Image1)
            QVERIFY(image->isHidden());
        QStringList titles;
        QList<int> ring;
        QList<qint64> frames;
        for (int tick = 0; tick < 12; ++tick) {
            m.w->Timer1_Timer();
            titles.append(m.w->windowTitle());
            int shown = -1;
            for (int i = 0; i < 8; ++i) {
                if (!m.p->Image1[i]->isHidden()) {
                    // Fails as soon as a second image of the ring is visible, so shown holds the
                    // only one; it stays -1 when none is.
                    QCOMPARE(shown, -1);
                    shown = i;
                }
            }
            ring.append(shown);
            // Two pixmaps have the same cache key when they share their data, which tells which of
            // the two frames in Image2 is shown without comparing pixels.
            frames.append(m.p->Image3->pixmap().cacheKey());
        }
        // Five seconds: blank once and full once.
        QCOMPARE(titles, (QStringList{u"Pe"_s, u"Pelva"_s, u"Pelvarin"_s, u"Pelvarinost"_s,
                                      u"Pelvarinostrum"_s, u"Pelvarinost"_s, u"Pelvarin"_s, u"Pelva"_s,
                                      u"Pe"_s, u" "_s, u"Pe"_s, u"Pelva"_s}));
        // Starts at image 1 and wraps from 7 to 0, so it repeats after eight ticks, while the
        // titles above repeat after ten.
        QCOMPARE(ring, (QList<int>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4}));
        QCOMPARE(frames.at(0), m.p->Image2[1]->pixmap().cacheKey());
        QCOMPARE(frames.at(1), m.p->Image2[0]->pixmap().cacheKey());
        QCOMPARE(frames.at(2), m.p->Image2[1]->pixmap().cacheKey());
        QCOMPARE(m.p->LabTime->text(), QStringLiteral("9:30:00"));
    }

    // The picture behaves like a button: a frame while the mouse is down, and on release the frame
    // goes and the guide opens.
    void webLink()
    {
        Main m;
        QVERIFY(m.open());
        QTest::mousePress(m.p->Image3, Qt::LeftButton);
        QCOMPARE(m.p->Image3->frameShape(), QFrame::Box);
        QTest::mouseRelease(m.p->Image3, Qt::LeftButton);
        QCOMPARE(m.p->Image3->frameShape(), QFrame::NoFrame);
        QCOMPARE(m.t.shell.opened, QStringList{QStringLiteral("help.html")});
    }

    void cardFileBeingRebuilt()
    {
        Main m;
        // Takes the place of the setup program. The lock must live until the end of the test, and
        // being declared after m it is released before the window is destroyed.
        const auto rebuild = store::CardLock::tryAcquire(m.t.app.folder(), store::CardLock::Mode::Exclusive);
        QVERIFY(rebuild);
        QVERIFY(m.open());
        const QString busy =
            u"初始设定程序正在重建儿童建卡数据库，建卡和查询暂时不能使用。\r\n请等重建完成后，重新打开主程序。"_s;
        QCOMPARE(m.t.dialogs.messages(), QStringList{busy});
        m.t.dialogs.clear();
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        // The look-up gives the same message as the start and not a statement about card 1001,
        // which cannot be read now.
        QTest::mouseClick(m.p->Command4, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{busy});
    }

    void interfaceSize_data()
    {
        // control is the object name within the window, with the index in brackets for members of
        // an array, as findChild expects it.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::newRow("main window, a tab") << u"FrmGen"_s << u"LabSel(1)"_s;
        QTest::newRow("main window, a box of the main page") << u"FrmGen"_s << u"TxtSR(4)"_s;
        QTest::newRow("main window, the grid") << u"FrmGen"_s << u"DBGView"_s;
        QTest::newRow("statistics window") << u"Form1"_s << u"Command1"_s;
        QTest::newRow("report window") << u"Form2"_s << u"Command1"_s;
    }

    // At 150 % the window, the place and size of its controls and their fonts are 1.5 times
    // those at 100 %: the window scales as a whole.
    void interfaceSize()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        testsupport::TestContext t;
        // Builds a window of the named type without showing it. Two of each are made, so the
        // scaled one is compared with an untouched one and not with numbers written down here.
        const auto make = [&]() -> std::unique_ptr<QWidget> {
            if (window == u"FrmGen")
                return std::make_unique<FrmGen>(t.context());
            if (window == u"Form1")
                return std::make_unique<Form1>(t.context());
            return std::make_unique<Form2>(t.context());
        };
        const std::unique_ptr<QWidget> plain = make();
        const std::unique_ptr<QWidget> large = make();
        ui::look::scaleWindow(large.get(), 1.5);
        QCOMPARE(ui::look::windowScale(plain.get()), 1.0);
        QCOMPARE(ui::look::windowScale(large.get()), 1.5);

        // Places and sizes are whole pixels, so 1.5 times an odd number has to be rounded. The
        // nested offsets are rounded too, which is why a deviation of about one pixel is accepted.
        const auto near = [](double got, double want) { return std::abs(got - want) <= 1.01; };
        QVERIFY(near(large->width(), plain->width() * 1.5) && near(large->height(), plain->height() * 1.5));
        QCOMPARE(large->minimumSize(), large->maximumSize()); // still a fixed size

        const QWidget* a = plain->findChild<QWidget*>(control);
        const QWidget* b = large->findChild<QWidget*>(control);
        QVERIFY(a && b);
        // Measured from the window's corner. The position within the parent would not show an
        // error in the place of the parent itself.
        const QRect at(a->mapTo(plain.get(), QPoint(0, 0)), a->size());
        const QRect bt(b->mapTo(large.get(), QPoint(0, 0)), b->size());
        QVERIFY2(
            near(bt.x(), at.x() * 1.5) && near(bt.y(), at.y() * 1.5) && near(bt.width(), at.width() * 1.5) &&
                near(bt.height(), at.height() * 1.5),
            qPrintable(u"%1,%2 %3x%4 at 100"_s.arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
        QCOMPARE(b->font().pointSizeF(), a->font().pointSizeF() * 1.5);

        // Scaling again does not grow the window again.
        const QSize once = large->size();
        ui::look::scaleWindow(large.get(), 1.5);
        QCOMPARE(large->size(), once);
    }

    // Each role at the front desk, through the windows: what it may do is done and logged under
    // its login; what it may not is refused with the reason and writes nothing, not even a log row.
    void rolesAtTheFrontDesk_data()
    {
        using clinic::Role;
        // Passed as int, because a column's type must be known to Qt's meta-type system. The four
        // flags say which of the steps below must succeed for the role.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("saves");    // 输入数据库 of a new card
        QTest::addColumn<bool>("records");  // 确定 of a given date
        QTest::addColumn<bool>("deletes");  // 删除 of a card with a given dose
        QTest::addColumn<bool>("settings"); // 确定 of the column display
        QTest::newRow("管理员") << int(Role::Admin) << true << true << true << true;
        QTest::newRow("登记") << int(Role::Clerk) << true << false << false << false;
        QTest::newRow("接种") << int(Role::Vaccinator) << true << true << false << false;
        QTest::newRow("统计") << int(Role::Statistics) << false << false << false << false;
    }

    void rolesAtTheFrontDesk()
    {
        QFETCH(int, role);
        QFETCH(bool, saves);
        QFETCH(bool, records);
        QFETCH(bool, deletes);
        QFETCH(bool, settings);
        Main m;
        // Set before the window opens, so all its pages work under this login from the start.
        m.t.session = clinic::Session{u"wangli"_s, u"王丽"_s, clinic::Role(role)};
        // Reads the log anew at each call. Comparing its length before and after a step shows
        // whether a refused action left a trace.
        const auto logRows = [&] {
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            return store::readAudit(cards, {});
        };
        QVERIFY(m.open());

        m.preview(QStringLiteral("04-3-1"));
        m.fillCard(QStringLiteral("1001"), QStringLiteral("张伟"));
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        if (saves) {
            QCOMPARE(m.t.dialogs.lastMessage(), u"数据输入成功。"_s);
            QCOMPARE(logRows().size(), 1);
            QCOMPARE(logRows().first().who, u"wangli"_s);
            QCOMPARE(logRows().first().when, m.t.clock.now());
        } else {
            QCOMPARE(m.t.dialogs.messages(),
                     QStringList{m.t.session.refusal(clinic::Action::EditCards) + u"卡片没有存入数据库。"_s});
            QCOMPARE(m.cards().rows.size(), 0);
            QVERIFY(logRows().isEmpty());
            // The card the next steps work on, as another desk stored it.
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            cards.append(store::kCardTable, {{store::cardColumn::kGoldCard, 1001},
                                             {store::cardColumn::kNumber, 1},
                                             {store::cardColumn::kBirthDate, QDate(2004, 3, 1)}});
        }

        m.t.dialogs.clear();
        m.recordGiven(2, QStringLiteral("04-4-5"));
        m.p->TxtSR[4]->setText(QStringLiteral("1001"));
        // Taken after the card exists and just before the click, so only rows written by this step
        // count.
        const qsizetype logged = logRows().size();
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        if (records) {
            QCOMPARE(m.t.dialogs.messages(), QStringList{u"接种日期已经记入数据库！"_s});
            QCOMPARE(m.cards().value(0, store::givenColumnName(3)), QVariant(QDate(2004, 4, 5)));
            QVERIFY(logRows().size() > logged);
        } else {
            QCOMPARE(m.t.dialogs.messages(), QStringList{m.t.session.refusal(clinic::Action::RecordDoses)});
            QVERIFY(m.cards().value(0, store::givenColumnName(3)).isNull());
            QCOMPARE(logRows().size(), logged);
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            // The same detour for a role that may not record doses. The deletion below needs a
            // card with a given dose, because that is the case for which the right is tested.
            cards.update(store::kCardTable, m.cards().rows.at(0).rowid,
                         {{store::givenColumnName(3), QDate(2004, 4, 5)}});
        }

        // 删除 of the card, which now has a given dose.
        m.t.dialogs.clear();
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        BrowserPage* b = m.w->browserPage();
        QTest::mouseClick(b->Cmdallot, Qt::LeftButton);
        b->DBGView->setCurrentIndex(b->model()->index(0, 0));
        // Queued for the confirmation. A role without the right gets only the refusal and no
        // question, as the single expected message shows.
        m.t.dialogs.answerNext(platform::Dialogs::Answer::Yes);
        const qsizetype beforeDelete = logRows().size();
        b->PopDel->trigger();
        if (deletes) {
            QCOMPARE(m.cards().rows.size(), 0);
            // The card is gone, so the log entry under this column text is what remains of the
            // deletion.
            QCOMPARE(logRows().last().change.column, u"（删除）"_s);
        } else {
            QCOMPARE(m.t.dialogs.messages(),
                     QStringList{m.t.session.refusal(clinic::Action::DeleteCardWithDoses)});
            QCOMPARE(m.cards().rows.size(), 1);
            QCOMPARE(logRows().size(), beforeDelete);
        }

        // The settings page's column display.
        m.t.dialogs.clear();
        QTest::mouseClick(m.w->LabSel[2], Qt::LeftButton);
        SettingsPage* s = m.w->settingsPage();
        s->columns()->ListSjkP->item(2)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(s->columns()->CmdSjkP, Qt::LeftButton);
        store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
        // Row 2 is the column unticked above and value 1 its tick in the table. stored is true
        // when the untick has reached the database.
        const bool stored = !adjust.select(u"DBview"_s).rows.at(2).value(1).toBool();
        QCOMPARE(stored, settings);
        if (!settings) {
            QCOMPARE(m.t.dialogs.messages(), QStringList{m.t.session.refusal(clinic::Action::Settings) +
                                                         u"\r\n这项设置没有保存。"_s});
        }
    }

    // The open window keeps a lock that rules out the exclusive one taken for a rebuild of the
    // card file. Destroying the window must release it; the lock gained in the last line is a
    // temporary and is given back at once.
    void holdsTheCardLock()
    {
        Main m;
        QVERIFY(m.open());
        QVERIFY(!store::CardLock::tryAcquire(m.t.app.folder(), store::CardLock::Mode::Exclusive));
        m.w.reset();
        QVERIFY(store::CardLock::tryAcquire(m.t.app.folder(), store::CardLock::Mode::Exclusive));
    }
};

QTEST_MAIN(TestFrmGen)
#include "tst_frmgen.moc"
