// The statistics window as a user meets it: its controls, the counts of a period and the chart,
// the appointment and missed lists, the notices and summary printed from them, the refusals,
// the card lock and the messages when the card file cannot be used.

#include "StatsFixture.h"
#include "TestContext.h"

#include "stats/CountsChart.h"
#include "stats/Form1.h"

#include "print/PrintSurface.h"
#include "store/CardLock.h"
#include "ui/Look.h"

#include <QDateEdit>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using statstest::Card;

namespace {

// Position in this list is the dose number used in the cards below, counted from one: {1, date} is
// 乙肝1, {2, date} 卡介苗 and {3, date} 脊灰1. Reordering the names would change what every expected line
// and count means.
const QStringList kThree{QStringLiteral("乙肝1"), QStringLiteral("卡介苗"), QStringLiteral("脊灰1")};
const QDate kToday(2004, 5, 3); // the fake clock's day

QStringList itemsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Three cards on the small schedule: 王 due for 乙肝1 today and given it today, due for 脊灰1 in
// two days; 李 due for 卡介苗 tomorrow (given in five days) and for 脊灰1 in nine; 张 due for
// 乙肝1 today, not given.
void addThreeCards(const testsupport::AppFixture& app)
{
    statstest::useSchedule(app, kThree);
    store::Database cards(app.folder(), store::DbFile::New);
    // The fields run: card number, father, child, address, telephone, then two lists of dose
    // number and date. The first list holds the days doses are due, the second the days they were
    // given; an empty second list means nothing was given.
    statstest::addCard(cards, Card{999,
                                   QStringLiteral("王大"),
                                   QStringLiteral("王小"),
                                   QStringLiteral("东村"),
                                   QStringLiteral("5551234"),
                                   {{1, kToday}, {3, kToday.addDays(2)}},
                                   {{1, kToday}}});
    statstest::addCard(cards, Card{20040001,
                                   QStringLiteral("李父"),
                                   QStringLiteral("李子"),
                                   QStringLiteral("西村"),
                                   {},
                                   {{2, kToday.addDays(1)}, {3, kToday.addDays(9)}},
                                   {{2, kToday.addDays(5)}}});
    statstest::addCard(cards, Card{1000,
                                   QStringLiteral("张父"),
                                   QStringLiteral("张子"),
                                   QStringLiteral("南村"),
                                   {},
                                   {{1, kToday}},
                                   {}});
}

// The expected text of list lines, written out by hand so that a change of format shows up. The
// date at the end is the due date, with a two-digit year and no leading zeros. 李 shows the
// difference: 卡介苗 is due on 04-5-4 and given on 5-8, and the line says 04-5-4. A card without a
// telephone keeps the empty brackets.
const QString kWang1 = QStringLiteral("999 父名:王大 儿童:王小 地址:东村(电话:5551234)--乙肝1:04-5-3");
const QString kWang3 = QStringLiteral("999 父名:王大 儿童:王小 地址:东村(电话:5551234)--脊灰1:04-5-5");
const QString kLi2 = QStringLiteral("20040001 父名:李父 儿童:李子 地址:西村(电话:)--卡介苗:04-5-4");
const QString kZhang1 = QStringLiteral("1000 父名:张父 儿童:张子 地址:南村(电话:)--乙肝1:04-5-3");

} // namespace

// Drives Form1 through its real buttons, pickers and options, and reads results back from its
// lists, labels and chart. Each test builds its own TestContext, with a card folder, a fake clock,
// recorded dialogs and a recorded print preview, so no test leans on what another one stored. The
// context is declared before the window and therefore outlives it.
class TestStatsWindow : public QObject
{
    Q_OBJECT

private:
    // Sets both query dates before clicking, so the list is built once for the whole period.
    // Whichever of Option3 and Option4 is checked decides between the appointment and the missed
    // list, so a test that wants the missed list must click Option4 first.
    static void query(Form1& w, const QDate& from, const QDate& to)
    {
        w.DTPicker5->setDate(from);
        w.DTPicker6->setDate(to);
        QTest::mouseClick(w.Command2, Qt::LeftButton);
    }

    // Selects with a real click in the middle of the row. visualRect answers in viewport
    // coordinates, so the click has to go to the viewport and not to List3 itself. The window must
    // be shown and the row must exist, or there is no rectangle to aim at.
    static void selectLine(Form1& w, int row)
    {
        const QModelIndex index = w.List3->model()->index(row, 0);
        QTest::mouseClick(w.List3->viewport(), Qt::LeftButton, {}, w.List3->visualRect(index).center());
    }

private slots:
    // Qt Test runs this once before the other slots, so the substitutions are in place before the
    // first window is built.
    void initTestCase() { ui::look::installFontSubstitutions(); }

    void opensReady()
    {
        testsupport::TestContext t;
        Form1 w(t.context());
        w.show();
        // The visibility and geometry checks further down mean something only once the window is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("统计"));
        QCOMPARE(w.minimumSize(), QSize(850, 641));
        // Equal minimum and maximum sizes are what make the window impossible to resize.
        QCOMPARE(w.maximumSize(), w.minimumSize());
        for (const QString& label :
             {QStringLiteral("Label3"), QStringLiteral("Label1(1)"), QStringLiteral("Label1(2)"),
              QStringLiteral("Label1(3)"), QStringLiteral("Label4")})
            QVERIFY(w.findChild<QLabel*>(label));
        QCOMPARE(w.Label3->text(), QStringLiteral("统计时间从:"));
        QCOMPARE(w.Label4->text(), QStringLiteral("总计："));
        for (QDateEdit* p : {w.DTPicker1, w.DTPicker2, w.DTPicker5, w.DTPicker6}) {
            QCOMPARE(p->date(), kToday);
            QVERIFY(p->calendarPopup());
        }
        // The shipped schedule's names, in schedule order, in both count lists.
        store::Database cards(t.app.folder(), store::DbFile::New);
        // The expected names come from the card file itself, and the first one is also checked
        // against a literal. Before any count has been made, both lists show bare names with no
        // figures.
        const QStringList names = stats::vaccineNames(cards);
        QCOMPARE(names.first(), QStringLiteral("乙肝1"));
        QCOMPARE(itemsOf(w.List1), names);
        QCOMPARE(itemsOf(w.List2), names);
        QVERIFY(w.Option3->isChecked());
        QCOMPARE(w.Option3->palette().color(QPalette::WindowText), ui::look::kDeepRed);
        QVERIFY(!w.CmdChart->isEnabled());
        // The chart's button sits beside 统计 without covering any other control.
        QVERIFY(w.CmdChart->geometry().right() < w.Command1->geometry().left());
        // Only visible direct children of the window are compared. Their geometry is in the same
        // coordinates as the button's, while a nested widget's is relative to its own parent and
        // would give false overlaps.
        for (QWidget* other : w.findChildren<QWidget*>()) {
            if (other != w.CmdChart && other->isVisible() && other->parentWidget() == &w)
                QVERIFY2(!other->geometry().intersects(w.CmdChart->geometry()),
                         qPrintable(other->objectName()));
        }
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void holdsTheCardLockWhileOpen()
    {
        testsupport::TestContext t;
        {
            // The window is not shown here, so the lock is already taken when it is constructed.
            // The inner scope destroys it, and the exclusive lock that was refused a moment before
            // can then be had.
            Form1 w(t.context());
            QVERIFY(!store::CardLock::tryAcquire(t.app.folder(), store::CardLock::Mode::Exclusive));
        }
        QVERIFY(store::CardLock::tryAcquire(t.app.folder(), store::CardLock::Mode::Exclusive));
    }

    void refusesWhileTheCardFileIsRebuilt()
    {
        testsupport::TestContext t;
        // The lock must be kept in a variable and taken before the window is built. As a temporary
        // it would be released at the end of the statement and the window would open normally.
        auto rebuild = store::CardLock::tryAcquire(t.app.folder(), store::CardLock::Mode::Exclusive);
        Form1 w(t.context());
        QCOMPARE(t.dialogs.messages().size(), 1);
        QVERIFY(t.dialogs.lastMessage().contains(QStringLiteral("重建")));
        QCOMPARE(w.List1->count(), 0);
        rebuild.reset();
        // The same window recovers without being reopened: with the lock gone, one click on 统计
        // fills the list with the shipped schedule's 24 names. The message count staying at 1
        // shows that the click raised no second complaint.
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages().size(), 1);
        QCOMPARE(w.List1->count(), 24);
    }

    void countsAndChart()
    {
        testsupport::TestContext t;
        addThreeCards(t.app);
        Form1 w(t.context());
        w.show();
        QCOMPARE(itemsOf(w.List1), kThree);

        w.DTPicker1->setDate(kToday);
        // The period is 5-3 to 5-8 with both ends included. Due: 乙肝1 for 王 and 张 makes 2, 卡介苗 for
        // 李 on 5-4 makes 1, 脊灰1 for 王 on 5-5 makes 1, while 李's 脊灰1 on 5-12 falls outside. Given:
        // 王 on the first day and 李 on the last, so 脊灰1 stays at 0.
        w.DTPicker2->setDate(kToday.addDays(5));
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        // List1 holds the doses due and List2 the doses given. The spacing is part of the expected
        // text: six spaces before a count above zero, five before a zero.
        QCOMPARE(itemsOf(w.List1),
                 (QStringList{QStringLiteral("乙肝1      2"), QStringLiteral("卡介苗      1"),
                              QStringLiteral("脊灰1      1")}));
        QCOMPARE(itemsOf(w.List2),
                 (QStringList{QStringLiteral("乙肝1      1"), QStringLiteral("卡介苗      1"),
                              QStringLiteral("脊灰1     0")}));
        QVERIFY(w.CmdChart->isEnabled());

        QTest::mouseClick(w.CmdChart, Qt::LeftButton);
        // A failed QVERIFY leaves the test at once, which protects the uses of the pointer that
        // follow.
        QVERIFY(w.chart());
        QTRY_VERIFY(w.chart()->isVisible());
        const stats::CountsChart& chart = w.chart()->chart();
        const QList<stats::CountsChart::Row> rows = chart.rows(chart.preferredSize());
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).name, QStringLiteral("乙肝1"));
        QCOMPARE(rows.at(0).due, 2);
        QCOMPARE(rows.at(0).given, 1);
        QCOMPARE(rows.at(2).given, 0);
        QVERIFY(chart.heading().contains(QStringLiteral("2004年5月3日至2004年5月8日")));

        // Start after end: nothing counts, and the open chart follows.
        w.DTPicker1->setDate(kToday.addDays(1));
        w.DTPicker2->setDate(kToday);
        // A reversed period is counted like any other and not refused: every figure becomes 0 and
        // no dialog appears. The chart button is not clicked again, so the due figure of the first
        // row going from 2 to 0 comes from the recount alone.
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QCOMPARE(itemsOf(w.List1), (QStringList{QStringLiteral("乙肝1     0"), QStringLiteral("卡介苗     0"),
                                                QStringLiteral("脊灰1     0")}));
        QCOMPARE(itemsOf(w.List2), itemsOf(w.List1));
        QCOMPARE(w.chart()->chart().rows(chart.preferredSize()).at(0).due, 0);
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void chartBarsShowTheGap()
    {
        // The first list holds the due counts and the second the given counts. The figures are
        // picked for easy proportions: 40 against 10, nothing against nothing, and 7 against 7.
        const stats::CountsChart chart(kThree, stats::PeriodCounts{{40, 0, 7}, {10, 0, 7}}, kToday, kToday);
        QCOMPARE(chart.axisStep(), 10);
        QCOMPARE(chart.axisMaximum(), 40);
        const QSize size = chart.preferredSize();
        const QList<stats::CountsChart::Row> rows = chart.rows(size);
        const QRectF area = chart.plotArea(size);
        // With the axis ending at 40, the bar for 40 fills the plot area and the bar for 10 takes
        // a quarter of it. A count of 0 has no width, and equal counts give equal bars.
        QCOMPARE(rows.at(0).dueBar.width(), area.width());
        QCOMPARE(rows.at(0).givenBar.width(), area.width() / 4);
        QCOMPARE(rows.at(1).dueBar.width(), 0.0);
        QCOMPARE(rows.at(2).dueBar.width(), rows.at(2).givenBar.width());
        // Within a row the due bar lies above the given bar, and names end before the plot area
        // begins, so nothing is painted over anything else.
        for (const auto& row : rows) {
            QVERIFY(row.label.right() < area.left());
            QVERIFY(row.dueBar.bottom() <= row.givenBar.top());
        }
        QVERIFY(rows.at(0).givenBar.bottom() <= rows.at(1).dueBar.top());
        // The legend and the names are painted in a readable size.
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        chart.paint(painter, size);
        painter.end();
        // Sampled at bar centres to stay clear of edges. The first row is used because both of its
        // bars have width; the second row has no bar to sample.
        QCOMPARE(image.pixelColor(rows.at(0).dueBar.center().toPoint()), ui::look::kInput);
        QCOMPARE(image.pixelColor(rows.at(0).givenBar.center().toPoint()), ui::look::kButton);
    }

    void emptySchedule()
    {
        testsupport::TestContext t;
        statstest::useSchedule(t.app, {});
        Form1 w(t.context());
        QCOMPARE(w.List1->count(), 0);
        QCOMPARE(w.List2->count(), 0);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QCOMPARE(w.List1->count(), 0);
        QCOMPARE(w.List2->count(), 0);
        QVERIFY(!w.CmdChart->isEnabled());
        // With no vaccines at all the query still runs and writes its total with zeros, unlike the
        // bare 总计： the label shows when the window opens. The chart button stays off because there
        // is nothing to draw.
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QVERIFY(w.list3Lines().isEmpty());
        QCOMPARE(w.Label4->text(), QStringLiteral("总计：0人，0剂次。"));
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void appointmentAndMissedLists()
    {
        testsupport::TestContext t;
        addThreeCards(t.app);
        Form1 w(t.context());
        w.show();

        // Both pickers on today: the children due today.
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        // 王 was given 乙肝1 this very day and is listed all the same: the appointment list goes by
        // due dates and does not look at whether the dose was given.
        QCOMPARE(w.list3Lines(), (QStringList{kZhang1, kWang1}));
        QCOMPARE(w.Label4->text(), QStringLiteral("总计：2人，2剂次。"));

        // Lines in text order: 1000 and 20040001 before 999.
        query(w, kToday, kToday.addDays(2));
        QCOMPARE(w.list3Lines(), (QStringList{kZhang1, kLi2, kWang1, kWang3}));
        QCOMPARE(w.List3->model()->rowCount(), 4);
        // 王 is one child with two doses.
        QCOMPARE(w.Label4->text(), QStringLiteral("总计：3人，4剂次。"));

        // The other option empties the list, keeps the total and turns red.
        QTest::mouseClick(w.Option4, Qt::LeftButton);
        QVERIFY(w.Option4->isChecked());
        QVERIFY(w.list3Lines().isEmpty());
        QCOMPARE(w.Label4->text(), QStringLiteral("总计：3人，4剂次。"));
        QCOMPARE(w.Option4->palette().color(QPalette::WindowText), ui::look::kDeepRed);
        QVERIFY(w.Option3->palette().color(QPalette::WindowText) != ui::look::kDeepRed);

        // A dose due today or later is not missed yet.
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QVERIFY(w.list3Lines().isEmpty());
        QCOMPARE(w.Label4->text(), QStringLiteral("总计：0人，0剂次。"));
        // Three days on, 王 was given 乙肝1 on time and 李 has a given date for 卡介苗: neither is missed.
        t.clock.setToday(kToday.addDays(3));
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QCOMPARE(w.list3Lines(),
                 (QStringList{kZhang1 + QStringLiteral(" 漏种"), kWang3 + QStringLiteral(" 漏种")}));
        QCOMPARE(w.Label4->text(), QStringLiteral("总计：2人，2剂次。"));

        // Nothing in the period: empty, total 0.
        query(w, QDate(2010, 1, 1), QDate(2010, 1, 31));
        QVERIFY(w.list3Lines().isEmpty());
        QCOMPARE(w.Label4->text(), QStringLiteral("总计：0人，0剂次。"));
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void printRefusals()
    {
        testsupport::TestContext t;
        addThreeCards(t.app);
        Form1 w(t.context());
        w.show();
        const QString noData = QStringLiteral("没有数据，不能打印。");
        // Command3 prints the selected notice, Command4 all notices and Command5 the summary.
        // Before any query all three refuse with the same words.
        for (QPushButton* b : {w.Command3, w.Command4, w.Command5})
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages(), (QStringList{noData, noData, noData}));
        query(w, kToday, kToday.addDays(2));
        // Cleared so that the next refusal stands alone. The list now has lines but none is
        // selected, which Command3 answers with a different message.
        t.dialogs.clear();
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages(), QStringList{QStringLiteral("没有选择数据，不能打印。")});
        QCOMPARE(t.dialogs.shown().first().buttons, platform::Dialogs::Buttons::Ok);
        QCOMPARE(t.preview.previewCount(), 0);
    }

    void printsTheSelectedNotice()
    {
        testsupport::TestContext t;
        addThreeCards(t.app);
        {
            // The header text is stored, and the database closed by the end of the scope, before
            // the window is built. Its two lines are parted by \r\n so the test can tell the first
            // line from the whole text.
            store::Database start(t.app.folder(), store::DbFile::Start);
            start.updateFirst(QStringLiteral("添加文本表"),
                              {{QStringLiteral("文本前加"), QStringLiteral("东村卫生院\r\n防保科")}});
        }
        t.clock.setToday(kToday.addDays(3)); // the missed list ends yesterday
        Form1 w(t.context());
        w.show();
        // The option comes before the query, since changing it afterwards would empty the list.
        // The missed list then holds 张's 乙肝1 in row 0 and 王's 脊灰1 in row 1, which is the row
        // selected next.
        QTest::mouseClick(w.Option4, Qt::LeftButton);
        query(w, kToday, kToday.addDays(2));
        selectLine(w, 1);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QVERIFY(t.dialogs.shown().isEmpty());
        QCOMPARE(t.preview.previewCount(), 1);
        // Each kind of print has its own surface: vbnprn2 for the selected notice, vbnprn3 for all
        // notices and vbnprn4 for the summary.
        QCOMPARE(t.preview.previews().front().surface, w.vbnprn2);
        const print::Document& doc = t.preview.lastDocument();
        QCOMPARE(doc.setup, (print::PageSetup{9, 1, 25, 25, 25, 25, 0, 10}));
        QCOMPARE(doc.pages.size(), std::size_t(1));
        const print::Page& page = doc.pages[0];
        QCOMPARE(page.findText(kWang3 + QStringLiteral(" 漏种"))->y, 2300);
        QVERIFY(page.findText(QStringLiteral("儿童疫苗漏种通知单")));
        QVERIFY(page.findText(
            QStringLiteral("请带您的儿童到规定的接种点及时补种疫苗，以预防相应的传染性疾病。")));
        QCOMPARE(page.findText(QStringLiteral("2004年5月6日"))->y, 3650); // the day of printing
        // The signature is the first line of the print header, at 16 points.
        const print::Text* signature = page.findText(QStringLiteral("东村卫生院"));
        QVERIFY(signature);
        QCOMPARE(signature->y, 3200);
        QCOMPARE(signature->points, 16.0);
    }

    void printsEveryLineAndTheSummary()
    {
        testsupport::TestContext t;
        addThreeCards(t.app);
        {
            store::Database cards(t.app.folder(), store::DbFile::New);
            // A fifth line, so that the notices no longer fit on one page. In text order 5 sorts
            // after 20040001 and before 999, so 王's 脊灰1 remains the last line.
            statstest::addCard(cards, Card{5,
                                           QStringLiteral("赵父"),
                                           QStringLiteral("赵子"),
                                           QStringLiteral("北村"),
                                           {},
                                           {{2, kToday}},
                                           {}});
        }
        Form1 w(t.context());
        w.show();
        query(w, kToday, kToday.addDays(2));
        QCOMPARE(w.list3Lines().size(), 5);

        QTest::mouseClick(w.Command4, Qt::LeftButton);
        QCOMPARE(t.preview.previews().back().surface, w.vbnprn3);
        const print::Document notices = t.preview.lastDocument();
        QCOMPARE(notices.pages.size(), std::size_t(2));
        // A notice consists of 8 texts and a page takes four notices, so five lines give 32 texts
        // on the first page and 8 on the second. The fifth notice starts again at the top, at
        // 2300; the fourth lies 12000 lower on the first page.
        QCOMPARE(notices.pages[0].texts().size(), 4 * 8);
        QCOMPARE(notices.pages[1].texts().size(), 8);
        QCOMPARE(notices.pages[1].findText(w.list3Lines().last())->y, 2300);
        QCOMPARE(notices.pages[0].findText(w.list3Lines().at(3))->y, 12000 + 2300);

        // The period line follows the query pickers as they stand when printing; a page setup
        // chosen in the preview is kept on the next rendering.
        w.DTPicker5->setDate(QDate(2004, 6, 1));
        w.DTPicker6->setDate(QDate(2004, 6, 30));
        const print::PageSetup chosen{8, 2, 10, 10, 10, 10, 0, 0};
        // Arranged before the click because the preview renders during it. The summary is then
        // rendered twice, first with the window's own setup and then with the chosen one.
        t.preview.renderAgain(1, chosen);
        QTest::mouseClick(w.Command5, Qt::LeftButton);
        const auto& renderings = t.preview.previews().back().renderings;
        QCOMPARE(t.preview.previews().back().surface, w.vbnprn4);
        QCOMPARE(renderings.size(), std::size_t(2));
        QCOMPARE(renderings.front().document.setup.paper, 9);
        QCOMPARE(renderings.back().document.setup, chosen);
        const print::Page& summary = renderings.back().document.pages[0];
        // The heading and the period line come first, and the remaining texts equal the list lines
        // in order. Five doses for four children, because 王 has two.
        QCOMPARE(summary.strings().mid(0, 2),
                 (QStringList{QStringLiteral("儿童预约接种通知总表"),
                              QStringLiteral("从2004年6月1日至2004年6月30日  总计：4人，5剂次。")}));
        QCOMPARE(summary.strings().mid(2), w.list3Lines());
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void storeFailuresAreTold()
    {
        testsupport::TestContext t;
        // A card file out of step with its schedule: the given-date column is missing.
        store::TableDef table = store::cardTable({QStringLiteral("乙肝1")});
        // Only the given-date column is renamed; the vaccine name can still be read. The window
        // therefore opens with its list filled, and the fault appears when 统计 needs the column.
        table.columns[10].name = QStringLiteral("备注");
        t.app.replaceCardTable(table);
        Form1 w(t.context());
        QCOMPARE(itemsOf(w.List1), QStringList{QStringLiteral("乙肝1")});
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages(),
                 QStringList{QStringLiteral("数据表儿童建卡数据库中没有“接种(1)”这一项。")});
        // A failed count clears the list, leaving no names that could pass for a result, and the
        // chart stays out of reach.
        QCOMPARE(w.List1->count(), 0);
        QVERIFY(!w.CmdChart->isEnabled());
    }

    void missingCardFile()
    {
        testsupport::TestContext t;
        QVERIFY(t.app.removeFile(store::DbFile::New));
        Form1 w(t.context());
        QCOMPARE(t.dialogs.messages().size(), 1);
        QVERIFY(t.dialogs.lastMessage().contains(QStringLiteral("New.mdb")));
        // Opening has already told of the missing file once; the query tells of it again and
        // leaves the total without figures, so a failure cannot be read as zero people.
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages().size(), 2);
        QCOMPARE(w.Label4->text(), QStringLiteral("总计："));
        // Trying to open the card file must not leave a new, empty one behind. The check applies
        // only where the fixture keeps the cards in a file.
        if (!testsupport::AppFixture::onServer())
            QVERIFY(!QFile::exists(t.app.folder().path(store::DbFile::New)));
    }
};

// The test class is declared in a source file and not in a header, so its moc output has to be
// included here, after the class.
QTEST_MAIN(TestStatsWindow)
#include "tst_stats_window.moc"
