// The database page driven as the clinic uses it, inside the main window: queries and their
// counts, the enabling of "查询", the column display rule, the record preview on the main page,
// and the grid menu's delete, add and print.

#include "MainWindow.h"
#include "TestContext.h"

#include "browser/BrowserPage.h"
#include "browser/CardGrid.h"
#include "browser/CardTableModel.h"
#include "clinic/DoseRegister.h"
#include "clinic/DueDates.h"
#include "clinic/Query.h"
#include "mainwindow/FrmGen.h"
#include "schedule/SchedulePage.h"
#include "settings/ColumnsPanel.h"
#include "settings/PrintPanel.h"
#include "settings/SettingsPage.h"

#include "print/Fit.h"
#include "print/PrintSurface.h"
#include "store/Database.h"
#include "store/Vocabulary.h"
#include "ui/Look.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

using Answer = platform::Dialogs::Answer;

// Drives the real main window over a fresh folder in each test and compares what the user would
// see with what is stored. A test builds a Page, which writes cards straight into the database,
// opens the window and then works the widgets with mouse and key events. Results are read back
// from the grid's model, the labels and boxes of both pages, the recorded dialogs, the captured
// print document and the card table itself. Rows and settings have to be written before the window
// opens, and a dialog answer has to be queued before the action that asks for it. Card holds the
// few columns with which the fixture fills a row.
struct Card
{
    // Stored as both 金卡号 and 编号, so that a test can query by one and still read the card from the
    // other.
    qlonglong number;
    QString father;
    QString sex;
    QDate birth;
    // Kept as text: "0571123" would lose its zero as a number, and "138 0000" is no number at all.
    QString phone;
};

/// Three cards in stored order: 9, 10, 100.
const QList<Card> kCards{{9, u"O'Neil"_s, u"男"_s, QDate(2004, 3, 1), u"138 0000"_s},
                         {10, u"张伟"_s, u"女"_s, QDate(2004, 2, 15), u"0571123"_s},
                         {100, u"李强"_s, u"男"_s, QDate(2003, 12, 31), u"100"_s}};

/// The main window over a fresh application folder on its database page.
struct Page
{
    // Declared first and so destroyed last: the window and the model tester go before the context
    // they were built on.
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    // This pointer and the next are borrowed from the window and stay null until open() has built
    // it.
    BrowserPage* b = nullptr;
    SchedulePage* main = nullptr;
    // Checks every change the grid's model reports, in every test of the page.
    std::unique_ptr<QAbstractItemModelTester> modelCheck;

    // Appends one row over a connection of its own, which closes when the function returns.
    // Columns beyond the six basic ones, such as due and given dates, come in through more.
    void add(const Card& c, const store::Values& more = {})
    {
        store::Database cards(t.app.folder(), store::DbFile::New);
        store::Values values{{u"金卡号"_s, c.number}, {u"编号"_s, c.number},    {u"父名"_s, c.father},
                             {u"性别"_s, c.sex},      {u"出生日期"_s, c.birth}, {u"电话"_s, c.phone}};
        cards.append(store::kCardTable, values + more);
    }

    // Stores the cards in list order, builds the window and switches to the database page. A test
    // that has already added its rows by hand passes an empty list, or else kCards would be stored
    // as well. The result must be checked, since b and main stay null when the window could not be
    // opened.
    bool open(const QList<Card>& cards = kCards, double scale = 1)
    {
        for (const Card& c : cards)
            add(c);
        // At 100 % the shared helper opens the window; another scale needs a step between building
        // and showing it, so those parts are done here one by one.
        if (scale != 1) {
            // As the program opens it at a 界面大小 other than 100 %.
            w = std::make_unique<FrmGen>(t.context());
            // Scaled before show(), so that the window is laid out at this size from its first
            // appearance.
            ui::look::scaleWindow(w.get(), scale);
            // Stopped so that it cannot fire in the middle of a test.
            w->Timer1->stop();
            w->show();
            // Without an active window there is no focus widget, and editing() would then report
            // false even with a cell open.
            if (!QTest::qWaitForWindowActive(w.get()))
                return false;
        } else if (!testsupport::openMainWindow(t, w)) {
            return false;
        }
        b = w->browserPage();
        main = w->schedulePage();
        // Attached before the page is switched to, so that changes the model makes while the page
        // comes up are checked too. In QtTest mode a breach of the model rules fails the running
        // test.
        modelCheck = std::make_unique<QAbstractItemModelTester>(
            b->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTest::mouseClick(w->LabSel[1], Qt::LeftButton);
        // Both conditions count: the lists must be filled before choose() can find an entry, and
        // the click must really have brought the page up.
        return w->listsLoaded() && b->isVisible();
    }

    /// Chooses an entry of a drop-down list as the user does, with the arrow key.
    static void choose(QComboBox* box, const QString& item)
    {
        // Starts one entry above the wanted one, so that the Down key lands on it: for index 2 the
        // box is set to 1, and for index 0 to -1, which is no selection. The key press makes the
        // box send its activated signal, which setting the index from code does not. The text must
        // be in the list.
        box->setCurrentIndex(box->findText(item) - 1);
        QTest::keyClick(box, Qt::Key_Down);
    }

    // Replaces the whole content of the box, and an empty text just leaves it cleared.
    static void type(QLineEdit* box, const QString& text)
    {
        box->clear();
        // Key clicks carry Latin-1 only; Chinese comes in as an input method would put it.
        bool latin = true;
        // One character outside ASCII sends the whole value through insert(), so mixed text is not
        // split between the two ways.
        for (QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(box, text);
        else
            box->insert(text);
    }

    // Fills the first condition and clicks the query button; the second condition stays as the
    // test left it. A test that wants AND or OR therefore sets up the second row before calling
    // this.
    void query(const QString& field, const QString& op, const QString& value)
    {
        choose(b->CobFind, field);
        choose(b->CobBj, op);
        type(b->TxtFind, value);
        QTest::mouseClick(b->CmdFind, Qt::LeftButton);
    }

    // Card numbers in the order of the grid's rows, so comparing with a list checks the order as
    // well as the content. A cell that holds no number, as in a new row, counts as 0.
    QList<qlonglong> gridCards() const
    {
        QList<qlonglong> numbers;
        const browser::CardTableModel* m = b->model();
        // Reads the model and not the view, so rows scrolled out of sight are included.
        for (int row = 0; row < m->rowCount(); ++row)
            numbers.append(m->index(row, 0).data().toLongLong());
        return numbers;
    }

    // Clicks the first cell of a row. This is also how the tests leave a row being added, which
    // makes the page check and store it.
    void clickRow(int row)
    {
        const QModelIndex cell = b->model()->index(row, 0);
        // visualRect() gives viewport coordinates, so the click has to go to the viewport and not
        // to the grid around it. The row must be in sight.
        QTest::mouseClick(b->DBGView->viewport(), Qt::LeftButton, {}, b->DBGView->visualRect(cell).center());
    }

    // Gives -1 when no cell is current.
    int currentRow() const { return b->DBGView->currentIndex().row(); }

    /// Whether a cell editor of the grid has the focus.
    bool editing() const
    {
        QWidget* focus = QApplication::focusWidget();
        // The type alone would not do, because the page's own value boxes are line edits too; the
        // editor must also sit inside the grid's viewport. With no focus widget the cast gives
        // null and the answer is false.
        return qobject_cast<QLineEdit*>(focus) && b->DBGView->viewport()->isAncestorOf(focus);
    }

    // Ticks the listed columns, counted from 0, and unticks the rest on the settings page. Callers
    // follow it with a query or with Cmdallot, which is when the grid takes the ticks over.
    void showOnly(const QList<int>& columns)
    {
        QListWidget* list = w->settingsPage()->columns()->ListSjkP;
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(columns.contains(i) ? Qt::Checked : Qt::Unchecked);
    }

    // Turns the page's list of shown columns into the indexes of the missing ones, in ascending
    // order. An empty list means that every column shows.
    QList<int> hiddenColumns() const
    {
        QList<int> hidden;
        const QList<bool> shown = b->shownColumns();
        for (int i = 0; i < shown.size(); ++i) {
            if (!shown.at(i))
                hidden.append(i);
        }
        return hidden;
    }

    // Reads the table afresh through a separate connection, so it tells what was stored, whatever
    // the grid happens to display.
    store::Rows cards() const
    {
        store::Database db(t.app.folder(), store::DbFile::New);
        return db.select(store::kCardTable);
    }

    // First value of the first row of 添加文本表, the line with which the preview text begins.
    QString header() const
    {
        store::Database start(t.app.folder(), store::DbFile::Start);
        return start.first(QStringLiteral("添加文本表")).value(0).toString();
    }
};

} // namespace

// Each test opens its own Page, so no card, setting or dialog answer passes from one to the next.
// The slots ending in _data supply the rows for the test of the same name.
class TestBrowserPage : public QObject
{
    Q_OBJECT

private slots:
    // An empty conjunction means a query with the first condition alone. The second operator is
    // not a column here: query() takes >= for AND and = for OR. The expected numbers are in stored
    // order.
    void query_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("conjunction");
        QTest::addColumn<QString>("field2");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QList<qlonglong>>("found");
        const QList<qlonglong> none;
        // As text, "9" would come after "10".
        QTest::newRow("digits bare compare as numbers")
            << u"编号"_s << u">="_s << u"10"_s << QString() << QString() << QString()
            << QList<qlonglong>{10, 100};
        // The blanks must be dropped before the value is taken as a number.
        QTest::newRow("blanks around a number") << u"金卡号"_s << u"="_s << u" 100 "_s << QString()
                                                << QString() << QString() << QList<qlonglong>{100};
        QTest::newRow("year-month-day date") << u"出生日期"_s << u"="_s << u"2004-3-1"_s << QString()
                                             << QString() << QString() << QList<qlonglong>{9};
        // Card 10 was born on this very day, so a strict "<" leaves card 100 alone.
        QTest::newRow("date with slashes") << u"出生日期"_s << u"<"_s << u"2004/2/15"_s << QString()
                                           << QString() << QString() << QList<qlonglong>{100};
        // The year 04 is read as 2004. Card 10, born on the day itself, is included by ">=", card
        // 100 of 2003 is not.
        QTest::newRow("short date") << u"出生日期"_s << u">="_s << u"04-2-15"_s << QString() << QString()
                                    << QString() << QList<qlonglong>{9, 10};
        // The apostrophe has to reach the comparison as part of the name and must not end a quoted
        // text.
        QTest::newRow("name with an apostrophe") << u"父名"_s << u"="_s << u"O'Neil"_s << QString()
                                                 << QString() << QString() << QList<qlonglong>{9};
        QTest::newRow("digits with a blank inside are text")
            << u"电话"_s << u"="_s << u"138 0000"_s << QString() << QString() << QString()
            << QList<qlonglong>{9};
        // Compared as a number, the value would be 571123 and the stored text would not match it.
        QTest::newRow("telephone keeps its leading zero") << u"电话"_s << u"="_s << u"0571123"_s << QString()
                                                          << QString() << QString() << QList<qlonglong>{10};
        QTest::newRow("not equal") << u"性别"_s << u"<>"_s << u"男"_s << QString() << QString() << QString()
                                   << QList<qlonglong>{10};
        // Cards 9 and 100 are boys, but 100 was born on 2003-12-31, one day too early for the
        // second condition.
        QTest::newRow("AND") << u"性别"_s << u"="_s << u"男"_s << u"AND"_s << u"出生日期"_s << u"2004-1-1"_s
                             << QList<qlonglong>{9};
        // Card 10 matches by name and card 100 by number; each half of the condition brings in one
        // card.
        QTest::newRow("OR") << u"父名"_s << u"="_s << u"张伟"_s << u"OR"_s << u"金卡号"_s << u"100"_s
                            << QList<qlonglong>{10, 100};
        QTest::newRow("nothing") << u"父名"_s << u"="_s << u"无名"_s << QString() << QString() << QString()
                                 << none;
    }

    // Runs one query through the widgets and expects it to be accepted without a dialog.
    void query()
    {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, conjunction);
        QFETCH(QString, field2);
        QFETCH(QString, value2);
        QFETCH(QList<qlonglong>, found);
        Page p;
        QVERIFY(p.open());
        // The conjunction comes first because the boxes of the second row are disabled until one
        // is chosen, and a disabled box ignores the keys that choose() and type() send.
        if (!conjunction.isEmpty()) {
            Page::choose(p.b->CobZh, conjunction);
            Page::choose(p.b->CobFind2, field2);
            Page::choose(p.b->CobBj2, conjunction == u"AND" ? u">="_s : u"="_s);
            Page::type(p.b->TxtFind2, value2);
        }
        // Called last, since it ends with the click that runs both conditions.
        p.query(field, op, value);
        QVERIFY(p.t.dialogs.shown().isEmpty());
        QCOMPARE(p.gridCards(), found);
    }

    // The 接种登记 fields look into the dose register, yet the result is still a list of cards. The
    // notes on lots below describe the register that registerQuery() writes.
    void registerQuery_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("conjunction");
        QTest::addColumn<QList<qlonglong>>("found");
        // Card 9 got lot A1; card 10 too, corrected to B2; card 100 got B2 from a pack scanned.
        QTest::newRow("a lot: the corrected row no longer counts")
            << u"接种登记·批号"_s << u"="_s << u"A1"_s << QString() << QList<qlonglong>{9};
        QTest::newRow("the lot a correction gave")
            << u"接种登记·批号"_s << u"="_s << u"B2"_s << QString() << QList<qlonglong>{10, 100};
        // "2" occurs in B2 and not in A1, so card 9 stays out.
        QTest::newRow("part of a lot")
            << u"接种登记·批号"_s << u"包含"_s << u"2"_s << QString() << QList<qlonglong>{10, 100};
        // Twenty digits do not fit a 64-bit integer, and a floating-point number would lose the
        // last ones. The code can match only if it is compared as text.
        QTest::newRow("a trace code, digits as typed")
            << u"接种登记·追溯码"_s << u"="_s << u"81234560000000012345"_s << QString()
            << QList<qlonglong>{100};
        // Card 9 comes from the register and card 100 from the card table, so one query has to
        // join both sources.
        QTest::newRow("OR a card column")
            << u"接种登记·批号"_s << u"="_s << u"A1"_s << u"OR"_s << QList<qlonglong>{9, 100};
        // The quotes and the OR belong to the lot text. Read as part of the condition they would
        // make it true for every card.
        QTest::newRow("a lot nobody got")
            << u"接种登记·批号"_s << u"="_s << u"x' OR '1'='1"_s << QString() << QList<qlonglong>{};
    }

    // Which children got a lot: the first question of any recall, asked on the card page.
    void registerQuery()
    {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, conjunction);
        QFETCH(QList<qlonglong>, found);
        Page p;
        {
            // In a block of its own, so that this connection is closed before the window opens.
            store::Database records(p.t.app.folder(), store::DbFile::Records);
            // Builds a dose that differs from the others in card, lot and code alone. An empty
            // code marks it as not scanned, any other as scanned.
            const auto dose = [](qlonglong card, const QString& lot, const QString& code) {
                clinic::DoseRecord d;
                d.goldCard = card;
                d.dose = u"百白破1"_s;
                d.givenDate = QDate(2026, 5, 12);
                d.lot = lot;
                d.code = code;
                d.source = code.isEmpty() ? clinic::kNotScanned : clinic::kScanned;
                return d;
            };
            records.append(store::table::kDoseRegister, clinic::doseValues(dose(9, u"A1"_s, {})));
            clinic::DoseRecord wrong = dose(10, u"A1"_s, {});
            // The row id from append() is kept in the record, because the correction has to refer
            // to this stored row.
            wrong.rowid = records.append(store::table::kDoseRegister, clinic::doseValues(wrong));
            // Starts as a copy of the stored record and so keeps its row id, card and dose; the
            // lot changes and a reason is added.
            clinic::DoseRecord right = wrong;
            right.lot = u"B2"_s;
            right.reason = u"批号记错了"_s;
            clinic::appendCorrection(records, wrong, right, u"admin"_s,
                                     QDateTime(QDate(2026, 5, 13), QTime(9, 0)));
            records.append(store::table::kDoseRegister,
                           clinic::doseValues(dose(100, u"B2"_s, u"81234560000000012345"_s)));
        }
        QVERIFY(p.open());
        // The second condition is the same for every row that has one: 金卡号 = 100.
        if (!conjunction.isEmpty()) {
            Page::choose(p.b->CobZh, conjunction);
            Page::choose(p.b->CobFind2, u"金卡号"_s);
            Page::choose(p.b->CobBj2, u"="_s);
            Page::type(p.b->TxtFind2, u"100"_s);
        }
        p.query(field, op, value);
        // On failure the dialog texts are printed, which tells why the query was refused.
        QVERIFY2(p.t.dialogs.shown().isEmpty(), qPrintable(p.t.dialogs.messages().join(u'\n')));
        QCOMPARE(p.gridCards(), found);
    }

    // Follows the two counters and the main page through an empty result, a single hit and the
    // return to all cards.
    void countsAndAnEmptyResult()
    {
        Page p;
        QVERIFY(p.open());
        QCOMPARE(p.b->LabAll->text(), u"共有 3个记录。"_s);
        QCOMPARE(p.b->LabCx->text(), QString());
        // Marker texts that no card would produce: if the empty result touched the main page, they
        // would be gone.
        p.main->TxtPrview->setPlainText(u"原来的预览"_s);
        p.main->TxtSR[4]->setText(u"777"_s);

        // Nothing found: the word 记录 and no blank; the main page keeps what it showed.
        p.query(u"父名"_s, u"="_s, u"无名"_s);
        QCOMPARE(p.b->LabCx->text(), u"查询结果共有0个符合条件的记录。"_s);
        QCOMPARE(p.b->model()->rowCount(), 0);
        QCOMPARE(p.main->TxtPrview->toPlainText(), u"原来的预览"_s);
        QCOMPARE(p.main->TxtSR[4]->text(), u"777"_s);
        // With no row in the grid there is no current card to delete.
        QVERIFY(!p.b->PopDel->isEnabled());

        // One found: a blank before the 1, the word 数据, and its preview on the main page.
        p.query(u"金卡号"_s, u"="_s, u"10"_s);
        QCOMPARE(p.b->LabCx->text(), u"查询结果共有 1个符合条件的数据。"_s);
        QCOMPARE(p.main->TxtSR[4]->text(), u"10"_s);
        // The preview separates its lines with \r\n, so the expected text does too.
        QVERIFY(
            p.main->previewText().startsWith(p.header() + u"\r\n金卡号：10\r\n编号：10\r\n父名：张伟\r\n"_s));
        QVERIFY(p.b->PopDel->isEnabled());

        QTest::mouseClick(p.b->Cmdallot, Qt::LeftButton);
        QCOMPARE(p.b->LabCx->text(), u"全部数据库显示。"_s);
        QCOMPARE(p.gridCards(), (QList<qlonglong>{9, 10, 100}));
        // Showing all cards makes the first row current, and the main page follows to card 9.
        QCOMPARE(p.currentRow(), 0);
        QCOMPARE(p.main->TxtSR[4]->text(), u"9"_s);
    }

    // A result past the grid's first screen is read in two steps; the grid, the count and the
    // current card are those of the whole result.
    void resultsPastTheFirstScreen()
    {
        QList<Card> cards;
        // Numbered without gaps, so row r holds card r + 1 and a lost or doubled row shows at
        // once.
        for (int i = 1; i <= 300; ++i)
            cards.append({i, u"父%1"_s.arg(i), u"男"_s, QDate(2004, 3, 1), {}});
        Page p;
        QVERIFY(p.open(cards));
        // The page opened on its first screen and read the rest once it was shown.
        QTRY_COMPARE(p.b->model()->rowCount(), 300);
        QCOMPARE(p.gridCards().last(), 300);
        QCOMPARE(p.currentRow(), 0);

        // Leaves cards 6 to 300, which is 295 rows.
        p.query(u"金卡号"_s, u">"_s, u"5"_s);
        QCOMPARE(p.b->LabCx->text(), browser::queryResultText(295));
        // Compared without waiting: after a query the whole result must be in the model as soon as
        // the click returns, unlike at the opening of the page.
        QCOMPARE(p.b->model()->rowCount(), 295);
        QCOMPARE(p.gridCards().last(), 300);
        QCOMPARE(p.currentRow(), 0);
        QCOMPARE(p.main->TxtSR[4]->text(), u"6"_s);

        QTest::mouseClick(p.b->Cmdallot, Qt::LeftButton);
        QCOMPARE(p.b->model()->rowCount(), 300);
        // Rows 127 to 129, counted from 0, must hold cards 128 to 130: no card is missing or read
        // twice there.
        QCOMPARE(p.gridCards().mid(127, 3), (QList<qlonglong>{128, 129, 130}));
        QCOMPARE(p.currentRow(), 0);
    }

    // Each message names the column and the kind of value it takes, so it differs from row to row.
    void valueTheColumnCannotCompare_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("text against 金卡号")
            << u"金卡号"_s << u"abc"_s << u"“金卡号”只能和数字比较，请输入数字。"_s;
        QTest::newRow("number against a date")
            << u"出生日期"_s << u"5"_s << u"“出生日期”只能和日期比较，请输入日期。"_s;
        QTest::newRow("date against a text")
            << u"父名"_s << u"2004-3-1"_s << u"“父名”只能和文字比较，不能和日期比较。"_s;
    }

    // A refused query must leave the former result, its count and the shown columns as they were.
    void valueTheColumnCannotCompare()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Page p;
        QVERIFY(p.open());
        // Prepares a trap: the settings ask for three columns, the query below hides the rest, and
        // Command1 brings them back. If the refused query went as far as applying the settings,
        // columns would be hidden again.
        p.showOnly({0, 1, 2});
        p.query(u"性别"_s, u"="_s, u"男"_s);
        QTest::mouseClick(p.b->Command1, Qt::LeftButton); // every column shows now

        p.query(field, u"="_s, value);
        QCOMPARE(p.t.dialogs.messages(), QStringList{message});
        QCOMPARE(p.t.dialogs.shown().at(0).buttons, platform::Dialogs::Buttons::Ok);
        // Still the count of the query for 男, which found cards 9 and 100.
        QCOMPARE(p.b->LabCx->text(), u"查询结果共有 2个符合条件的数据。"_s);
        QCOMPARE(p.gridCards(), (QList<qlonglong>{9, 100}));
        QVERIFY(p.hiddenColumns().isEmpty());
    }

    // Walks the query button through its states: without a conjunction the first value decides,
    // with AND or OR both values must be there.
    void enablingTheQuery()
    {
        Page p;
        QVERIFY(p.open());
        BrowserPage* b = p.b;
        // Both value boxes are empty when the page opens.
        QVERIFY(!b->CmdFind->isEnabled());
        QVERIFY(!b->CobFind2->isEnabled() && !b->CobBj2->isEnabled() && !b->TxtFind2->isEnabled());
        QCOMPARE(b->CobZh->currentText(), QString());
        QCOMPARE(b->CobFind->currentText(), u"金卡号"_s);
        QCOMPARE(b->CobBj->currentText(), u"="_s);

        // Without a conjunction a second value counts for nothing.
        b->TxtFind2->setText(u"2"_s);
        QVERIFY(!b->CmdFind->isEnabled());
        // The first value is typed for real. The second box was filled with setText() above
        // because it is still disabled and would ignore keys.
        QTest::keyClicks(b->TxtFind, u"1"_s);
        QVERIFY(b->CmdFind->isEnabled());

        // AND wants both values; the second row opens with what it held.
        b->TxtFind2->clear();
        Page::choose(b->CobZh, u"AND"_s);
        QVERIFY(b->CobFind2->isEnabled() && b->CobBj2->isEnabled() && b->TxtFind2->isEnabled());
        // The first box still holds "1" here, so it is the empty second value that disables the
        // button.
        QVERIFY(!b->CmdFind->isEnabled());
        QTest::keyClicks(b->TxtFind2, u"2"_s);
        QVERIFY(b->CmdFind->isEnabled());
        Page::choose(b->CobZh, u"OR"_s);
        // The opposite case: now the second value stands and the first is missing.
        b->TxtFind->clear();
        QVERIFY(!b->CmdFind->isEnabled());
        QTest::keyClicks(b->TxtFind, u"1"_s);
        QVERIFY(b->CmdFind->isEnabled());

        // The empty conjunction closes the second row, keeps its contents, and the first value decides.
        b->TxtFind2->clear();
        QVERIFY(!b->CmdFind->isEnabled());
        // Goes back to no conjunction with "1" in the first box and nothing in the second; the
        // button must come back on by itself.
        Page::choose(b->CobZh, QString());
        QVERIFY(!b->CobFind2->isEnabled() && !b->TxtFind2->isEnabled());
        QVERIFY(b->CmdFind->isEnabled());
        b->TxtFind2->setText(u"3"_s);
        Page::choose(b->CobZh, u"AND"_s);
        QCOMPARE(b->TxtFind2->text(), u"3"_s);
        // Both boxes are filled at this point, so choosing AND leaves the button enabled.
        QVERIFY(b->CmdFind->isEnabled());
    }

    // The ticked columns are applied by a query and by Cmdallot, while Command1 overrides them
    // until the next of either.
    void columnDisplayRule()
    {
        Page p;
        QVERIFY(p.open());
        const QList<int> hidden{1, 4};
        QList<int> shown;
        // The table has 57 columns: nine for the card itself, then a due date and a given date for
        // each of 24 doses.
        for (int i = 0; i < 9 + 2 * 24; ++i) {
            if (!hidden.contains(i))
                shown.append(i);
        }
        p.showOnly(shown);
        // Unticking changes the grid only at the next query.
        QVERIFY(p.hiddenColumns().isEmpty());
        p.query(u"性别"_s, u"="_s, u"男"_s);
        QCOMPARE(p.hiddenColumns(), hidden);

        // "全部项目" shows every column, and a row change leaves them shown.
        QTest::mouseClick(p.b->Command1, Qt::LeftButton);
        QVERIFY(p.hiddenColumns().isEmpty());
        // The result holds cards 9 and 100, so row 1 is card 100.
        p.clickRow(1);
        QCOMPARE(p.main->TxtSR[4]->text(), u"100"_s);
        QVERIFY(p.hiddenColumns().isEmpty());
        p.query(u"性别"_s, u"="_s, u"男"_s);
        QCOMPARE(p.hiddenColumns(), hidden);

        QTest::mouseClick(p.b->Command1, Qt::LeftButton);
        // Showing all cards applies the ticks just as a query does.
        QTest::mouseClick(p.b->Cmdallot, Qt::LeftButton);
        QCOMPARE(p.hiddenColumns(), hidden);
    }

    // Each way of changing the current row, by mouse, by keyboard or by a lookup on the main page,
    // must bring its card into the preview.
    void previewOnRowChange()
    {
        Page p;
        // Stored before card 20, which therefore becomes row 3.
        for (const Card& c : kCards)
            p.add(c);
        // 乙肝2 is due first; 乙肝1 and 卡介苗 fall on one day and keep schedule order.
        p.add({20, u"王强"_s, u"男"_s, QDate(2004, 3, 1), QString()},
              {{u"乙肝1"_s, QDate(2004, 5, 3)},
               {u"卡介苗"_s, QDate(2004, 5, 3)},
               {store::givenColumnName(2), QDate(2004, 5, 4)},
               {u"乙肝2"_s, QDate(2004, 4, 1)}});
        // An empty list, because the cards are already in the table.
        QVERIFY(p.open({}));
        QCOMPARE(p.main->TxtSR[4]->text(), QString()); // opening the page shows no card yet

        p.clickRow(3);
        QCOMPARE(p.main->TxtSR[4]->text(), u"20"_s);
        const QString preview = p.main->previewText();
        QVERIFY(preview.startsWith(p.header() + u"\r\n金卡号：20\r\n编号：20\r\n父名：王强\r\n母名：\r\n"_s));
        // The due dates are sorted by day, and on the shared 3 May 乙肝1 stays before 卡介苗. The given
        // date stored under number 2 is added to the line of 卡介苗. Birth and given dates are in the
        // short form, due dates in the long one.
        QVERIFY(preview.contains(
            u"出生日期：04-3-1\r\n电话：\r\n\r\n2004年4月1日：乙肝2\r\n2004年5月3日：乙肝1\r\n"
            u"2004年5月3日：卡介苗——04-5-4已种\r\n"_s));

        // Moving with the keyboard is a row change too.
        QTest::keyClick(p.b->DBGView, Qt::Key_Up);
        // One step up from row 3 is row 2, card 100.
        QCOMPARE(p.main->TxtSR[4]->text(), u"100"_s);
        // Typing on a card searches nothing (a search would read every card) and changes nothing.
        QTest::keyClicks(p.b->DBGView, u"2"_s);
        QCOMPARE(p.currentRow(), 2);

        // A lookup of the main page replaces the grid's result and previews its card.
        p.main->TxtSR[4]->setText(u"10"_s);
        QTest::mouseClick(p.main->Command4, Qt::LeftButton);
        // The lookup leaves its single hit in the grid, so the two pages keep showing the same
        // card.
        QCOMPARE(p.gridCards(), QList<qlonglong>{10});
        QCOMPARE(p.currentRow(), 0);
        QVERIFY(p.main->previewText().contains(u"父名：张伟\r\n"_s));
    }

    // The question calls the child 之子 for 男 and 之女 otherwise, which includes a card with no sex
    // entered.
    void deleteCard_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("yes");
        QTest::newRow("boy, Yes") << u"男"_s << u"之子"_s << true;
        QTest::newRow("girl, No") << u"女"_s << u"之女"_s << false;
        QTest::newRow("no sex, Yes") << QString() << u"之女"_s << true;
    }

    // Deletes the middle card, so that a following card exists to take its place.
    void deleteCard()
    {
        QFETCH(QString, sex);
        QFETCH(QString, child);
        QFETCH(bool, yes);
        Page p;
        QList<Card> cards = kCards;
        cards[1].sex = sex;
        QVERIFY(p.open(cards));
        p.clickRow(1);
        QCOMPARE(p.b->LabAll->text(), u"共有 3个记录。"_s);
        // Queued first, because the question is asked and answered inside trigger().
        p.t.dialogs.answerNext(yes ? Answer::Yes : Answer::No);
        p.b->PopDel->trigger();
        const testsupport::FakeDialogs::Shown& question = p.t.dialogs.shown().at(0);
        QCOMPARE(question.text, u"确实要删除 10 号（张伟"_s + child + u"，2004年2月15日生）的记录吗？"_s);
        QCOMPARE(question.icon, platform::Dialogs::Icon::Question);
        // A slip of the Enter key keeps the card.
        QCOMPARE(question.buttons, platform::Dialogs::Buttons::YesNoDefaultNo);
        // After No both the table and the grid must still hold all three cards.
        if (!yes) {
            QCOMPARE(p.cards().rows.size(), 3);
            QCOMPARE(p.gridCards(), (QList<qlonglong>{9, 10, 100}));
            return;
        }
        QCOMPARE(p.cards().rows.size(), 2);
        QCOMPARE(p.gridCards(), (QList<qlonglong>{9, 100}));
        QCOMPARE(p.b->LabAll->text(), u"共有 2个记录。"_s);
        // The card that followed is current and previewed.
        QCOMPARE(p.currentRow(), 1);
        QCOMPARE(p.main->TxtSR[4]->text(), u"100"_s);
        QVERIFY(p.b->PopDel->isEnabled());
    }

    // With no card left to become current, the delete action has to switch itself off.
    void deleteTheLastCard()
    {
        Page p;
        QVERIFY(p.open({kCards.at(0)}));
        p.clickRow(0);
        p.t.dialogs.answerNext(Answer::Yes);
        p.b->PopDel->trigger();
        QCOMPARE(p.cards().rows.size(), 0);
        QCOMPARE(p.b->model()->rowCount(), 0);
        QVERIFY(!p.b->PopDel->isEnabled());
    }

    // Follows a new row from the question to the stored card. Until the row is left it exists in
    // the grid alone. Leaving it runs the checks, and a refusal keeps the row, its contents and
    // the focus of work there, whatever the user tried to do next.
    void addCard()
    {
        Page p;
        QVERIFY(p.open());
        browser::CardTableModel* m = p.b->model();

        // No answer is queued, so the question ends without a Yes and no row may appear.
        p.b->PopAdd->trigger();
        QCOMPARE(p.t.dialogs.messages(), QStringList{u"确实要人工添加一条数据吗？"_s});
        QCOMPARE(m->rowCount(), 3);

        // The recorded dialogs are emptied before each step, so that the counts and texts checked
        // afterwards belong to that step.
        p.t.dialogs.clear();
        p.t.dialogs.answerNext(Answer::Yes);
        p.b->PopAdd->trigger();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(p.currentRow(), 3);
        // The star marks a row that is not stored yet.
        QCOMPARE(m->headerData(3, Qt::Vertical).toString(), u"*"_s);
        QVERIFY(!p.b->PopDel->isEnabled());
        // The clerk types into the grid: the 金卡号 cell is open for editing.
        QTRY_VERIFY(p.editing());
        // Typed into the open cell editor, so the value also has to be taken over from there when
        // the row is left. The other cells are set through the model.
        QTest::keyClicks(QApplication::focusWidget(), u"10"_s);
        m->setData(m->index(3, 1), u"12"_s);

        // A duplicate card number is refused when the row is left; the row stays for correction.
        p.t.dialogs.clear();
        // Leaves the new row, whose number 10 is already taken by a stored card.
        p.clickRow(0);
        QCOMPARE(p.t.dialogs.messages().size(), 1);
        QVERIFY2(p.t.dialogs.lastMessage().contains(u"金卡号重复"_s), qPrintable(p.t.dialogs.lastMessage()));
        // The return to the new row may come after the click has been handled, so the check waits
        // for it.
        QTRY_COMPARE(p.currentRow(), 3);
        QCOMPARE(m->index(3, 0).data().toString(), u"10"_s);
        // Still the three original cards: a refused row must not reach the table.
        QCOMPARE(p.cards().rows.size(), 3);

        // Without a card number nothing else runs either: not a query.
        m->setData(m->index(3, 0), QString());
        p.t.dialogs.clear();
        // The query would find card 9; instead the pending row is checked first, fails, and the
        // query does not run. The empty result label and the unchanged row count show this.
        p.query(u"金卡号"_s, u"="_s, u"9"_s);
        QCOMPARE(p.t.dialogs.messages().size(), 1);
        QVERIFY(p.t.dialogs.lastMessage().startsWith(u"这条记录没有保存：没有填写金卡号"_s));
        QCOMPARE(p.b->LabCx->text(), QString());
        QCOMPARE(m->rowCount(), 4);

        // A bad date names its field.
        m->setData(m->index(3, 0), u"11"_s);
        m->setData(m->index(3, 1), u"11"_s);
        m->setData(m->index(3, 2), u"赵六"_s);
        // Month 13, so the text cannot be read as a date.
        m->setData(m->index(3, 7), u"04-13-1"_s);
        p.t.dialogs.clear();
        p.clickRow(1);
        QVERIFY(p.t.dialogs.lastMessage().startsWith(u"这条记录没有保存：出生日期不是有效的日期"_s));
        QTRY_COMPARE(p.currentRow(), 3);

        // Put right, it is stored at the end of the table when the row is left.
        m->setData(m->index(3, 7), u"04-3-1"_s);
        p.t.dialogs.clear();
        p.clickRow(1);
        QVERIFY(p.t.dialogs.shown().isEmpty());
        // Row 3 of the fresh read is the new card, as the table keeps the order of storing.
        const store::Rows rows = p.cards();
        QCOMPARE(rows.rows.size(), 4);
        // Number, text and date are compared as typed values: the texts entered in the grid must
        // be converted before they are stored.
        QCOMPARE(rows.value(3, u"金卡号"_s), QVariant(qlonglong(11)));
        QCOMPARE(rows.value(3, u"父名"_s), QVariant(u"赵六"_s));
        QCOMPARE(rows.value(3, u"出生日期"_s), QVariant(QDate(2004, 3, 1)));
        // Its due dates are those the main page gives a child born that day, card date today.
        const schedule::DueList due =
            schedule::DueDateEngine(p.main->scheduleRows(), QDate(2004, 3, 1), QDate(2004, 5, 3)).DateOut();
        // The HPV doses are for girls born from 10 November 2011 on: this child gets neither.
        QCOMPARE(due.size(), rows.columns.size() / 2 - 4 - 2);
        QVERIFY(rows.value(3, u"HPV1"_s).isNull() && rows.value(3, u"HPV2"_s).isNull());
        for (const schedule::Due& d : due)
            QCOMPARE(rows.value(3, d.name).toDate(), d.date);
        QCOMPARE(p.b->LabAll->text(), u"共有 4个记录。"_s);
        QCOMPARE(p.b->LabCx->text(), u"新增的记录已经保存。"_s);
        // Card 11 stands after 100: the grid shows stored order and does not sort by number.
        QCOMPARE(p.gridCards(), (QList<qlonglong>{9, 10, 100, 11}));
        QCOMPARE(m->headerData(3, Qt::Vertical).toString(), QString());
        // The click that stored the row also made row 1 current, so card 10 is shown.
        QCOMPARE(p.main->TxtSR[4]->text(), u"10"_s);

        // Esc gives up a new row.
        p.t.dialogs.answerNext(Answer::Yes);
        p.b->PopAdd->trigger();
        QCOMPARE(m->rowCount(), 5);
        QTRY_VERIFY(p.editing());
        // The first Esc belongs to the cell editor and the row survives it; the second, sent to
        // the grid itself, drops the row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // closes the cell editor
        QVERIFY(!p.editing());
        QCOMPARE(m->rowCount(), 5);
        QTest::keyClick(p.b->DBGView, Qt::Key_Escape);
        QCOMPARE(m->rowCount(), 4);
        // After the row is dropped, the last stored card becomes current and is previewed.
        QCOMPARE(p.currentRow(), 3);
        QCOMPARE(p.main->TxtSR[4]->text(), u"11"_s);
        QCOMPARE(p.cards().rows.size(), 4);
    }

    // Checks the menu's entries and that its actions work on the row that was right-clicked.
    void rightButtonOpensTheMenu()
    {
        Page p;
        QVERIFY(p.open());
        // Makes another row current first, so that the move to row 2 can be put down to the right
        // button.
        p.clickRow(1);
        const QPoint at = p.b->DBGView->visualRect(p.b->model()->index(2, 0)).center();
        QTest::mouseClick(p.b->DBGView->viewport(), Qt::RightButton, {}, at);
        QTRY_VERIFY(p.b->Pop1->isVisible());
        // The menu acts on the row under the pointer, which the right button makes current.
        QCOMPARE(p.currentRow(), 2);
        QCOMPARE(p.main->TxtSR[4]->text(), u"100"_s);
        QCOMPARE(p.b->Pop1->actions().size(), 3);
        QCOMPARE(p.b->PopAdd->text(), u"增加(&A)"_s);
        QCOMPARE(p.b->PopDel->text(), u"删除(&D)"_s);
        QCOMPARE(p.b->popPrint->text(), u"打印(&O)"_s);
        // The menu is closed before the action is triggered directly; the question must then name
        // card 100 and not card 10.
        p.b->Pop1->close();
        p.t.dialogs.answerNext(Answer::No);
        p.b->PopDel->trigger();
        QVERIFY(p.t.dialogs.lastMessage().startsWith(u"确实要删除 100 号（李强之子，2003年12月31日生）"_s));
    }

    // A card without a birth date may be stored, but then no due dates can be worked out, and the
    // status text says so.
    void gridCardWithoutBirthDate()
    {
        Page p;
        QVERIFY(p.open());
        browser::CardTableModel* m = p.b->model();
        p.t.dialogs.answerNext(Answer::Yes);
        p.b->PopAdd->trigger();
        // A cell takes no more than its column holds.
        QTRY_VERIFY(p.editing());
        // The editor opens on 金卡号, which takes 11 characters; 父名 below takes 8.
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->maxLength(), 11);
        // Closes the open editor before the next one is started on another cell.
        p.b->DBGView->commitOpenEditor();
        p.b->DBGView->edit(m->index(3, 2));
        QTRY_VERIFY(p.editing());
        QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->maxLength(), 8);
        p.b->DBGView->commitOpenEditor();
        m->setData(m->index(3, 0), u"11"_s);
        m->setData(m->index(3, 1), u"11"_s);
        p.clickRow(0);
        // The dialogs were not cleared, so the one entry is the question about adding; storing the
        // row raised none.
        QVERIFY(p.t.dialogs.shown().size() == 1);
        const store::Rows rows = p.cards();
        QCOMPARE(rows.rows.size(), 4);
        // Starts at column 7, 出生日期, and runs to the end, so it covers every due and given date.
        for (int i = 7; i < rows.columns.size(); ++i)
            QVERIFY(rows.rows.at(3).values.at(i).isNull());
        QCOMPARE(p.b->LabCx->text(), u"新增的记录已经保存；没有出生日期，没有计算各疫苗的应种日期。"_s);
    }

    // Today is 3 May 2004 for these rows: 04-6-1 lies after it, and 04-5-4 is one day too late. A
    // dose given on the day of birth is the limit that is still accepted.
    void gridCardChecks_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("firstGiven"); // the first dose of the schedule
        QTest::addColumn<QString>("message");    // empty: stored
        QTest::newRow("birth after today") << u"04-6-1"_s << QString() << u"出生日期晚于今天。"_s;
        QTest::newRow("given after today") << u"04-3-1"_s << u"04-5-4"_s << u"的接种日期晚于今天。"_s;
        QTest::newRow("given before birth") << u"04-3-1"_s << u"04-2-28"_s << u"的接种日期早于出生日期。"_s;
        QTest::newRow("given the day of birth") << u"04-3-1"_s << u"04-3-1"_s << QString();
    }

    // Enters a birth date and a first given date, leaves the row, and expects either one message
    // and no new card, or a stored card and no message.
    void gridCardChecks()
    {
        QFETCH(QString, birth);
        QFETCH(QString, firstGiven);
        QFETCH(QString, message);
        Page p;
        QVERIFY(p.open());
        browser::CardTableModel* m = p.b->model();
        p.t.dialogs.answerNext(Answer::Yes);
        p.b->PopAdd->trigger();
        m->setData(m->index(3, 0), u"11"_s);
        m->setData(m->index(3, 1), u"11"_s);
        m->setData(m->index(3, 7), birth);
        // Column 10 is the given date of dose 1: due dates sit at 2n + 7 and given dates at 2n +
        // 8.
        m->setData(m->index(3, 10), firstGiven);
        p.t.dialogs.clear();
        p.clickRow(0);
        if (message.isEmpty()) {
            QVERIFY(p.t.dialogs.shown().isEmpty());
            QCOMPARE(p.cards().rows.size(), 4);
            // The short text must have been stored as a date, in the same reading that the
            // program's own formats give.
            QCOMPARE(p.cards().rows.at(3).values.at(10), QVariant(p.t.formats.parseDate(firstGiven).value()));
            return;
        }
        QCOMPARE(p.t.dialogs.messages().size(), 1);
        QVERIFY2(p.t.dialogs.lastMessage().contains(message), qPrintable(p.t.dialogs.lastMessage()));
        QCOMPARE(p.cards().rows.size(), 3);
        QTRY_COMPARE(p.currentRow(), 3);
    }

    // Three cards are stored beforehand, so No leaves 3 and Yes makes 4.
    void gridCardMayBeADuplicate_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        QTest::newRow("No stores nothing") << int(Answer::No) << 3;
        QTest::newRow("Yes stores the card") << int(Answer::Yes) << 4;
    }

    // A probable duplicate is not refused but put to the clerk, who decides whether it is stored.
    void gridCardMayBeADuplicate()
    {
        QFETCH(int, answer);
        QFETCH(int, stored);
        Page p;
        // The new row will share its 姓名 and birth date, though not its card number. Card 9 has the
        // same birth date without that name, and the question does not mention it.
        p.add({500, u"王五"_s, u"男"_s, QDate(2004, 3, 1), u"1"_s}, {{u"姓名"_s, u"王小明"_s}});
        // Two more cards besides card 500, which makes the new row number 3.
        QVERIFY(p.open({kCards.at(0), kCards.at(1)}));
        browser::CardTableModel* m = p.b->model();
        p.t.dialogs.answerNext(Answer::Yes);
        p.b->PopAdd->trigger();
        m->setData(m->index(3, 0), u"11"_s);
        m->setData(m->index(3, 1), u"11"_s);
        m->setData(m->index(3, 4), u"王小明"_s);
        m->setData(m->index(3, 7), u"2004-3-1"_s);
        p.t.dialogs.clear();
        p.t.dialogs.answerNext(Answer(answer));
        p.clickRow(0);
        const testsupport::FakeDialogs::Shown& question = p.t.dialogs.shown().at(0);
        QCOMPARE(question.text,
                 u"可能重复建卡：金卡号 500（王小明，2004年3月1日）已有此儿童。仍然保存吗？"_s);
        QCOMPARE(question.buttons, platform::Dialogs::Buttons::YesNoDefaultNo);
        QCOMPARE(p.cards().rows.size(), stored);
    }

    // Covers the operator 包含, which looks for a part of a text, and the captions of the given-date
    // columns in the field list.
    void containsAndTheFieldList()
    {
        Page p;
        // These two names carry the SQL wildcards % and _ as ordinary characters. Taken as
        // wildcards, either sign would match all the names here.
        p.add({7, u"张%伟"_s, u"男"_s, QDate(2004, 1, 1), u"1"_s});
        p.add({8, u"弓长_"_s, u"男"_s, QDate(2004, 1, 1), u"1"_s});
        QVERIFY(p.open());
        QCOMPARE(p.b->CobBj->itemText(p.b->CobBj->count() - 1), u"包含"_s);
        p.query(u"父名"_s, u"包含"_s, u"张"_s);
        QCOMPARE(p.gridCards(), (QList<qlonglong>{7, 10}));
        // % and _ are letters in the value, not wildcards.
        p.query(u"父名"_s, u"包含"_s, u"%"_s);
        QCOMPARE(p.gridCards(), (QList<qlonglong>{7}));
        p.query(u"父名"_s, u"包含"_s, u"_"_s);
        QCOMPARE(p.gridCards(), (QList<qlonglong>{8}));
        // Only text columns hold words.
        p.t.dialogs.clear();
        p.query(u"金卡号"_s, u"包含"_s, u"1"_s);
        QVERIFY(p.t.dialogs.lastMessage().contains(u"不能用“包含”查询"_s));

        // A given-date column shows its vaccine; the query still reads the column.
        const QStringList columns = p.cards().columns;
        // Column 21 is the due date of dose 7 and bears the vaccine's name; its given date follows
        // in column 22, the item checked below. The caption is built from the one and has to
        // select the other.
        const QString caption = u"接种(7) "_s + columns.at(2 * 7 + 7);
        QCOMPARE(p.b->CobFind->itemText(2 * 7 + 8), caption);
        p.query(caption, u"="_s, u"2004-3-1"_s);
        // No card has a given date, so the result is empty. What matters is that the caption is
        // accepted and the query runs.
        QCOMPARE(p.gridCards(), QList<qlonglong>{});
        QCOMPARE(p.b->LabCx->text(), u"查询结果共有0个符合条件的记录。"_s);
    }

    // The columns print as wide at 150 % as at 100 %, to within a character cell.
    void printedWidthsKeepAtEveryInterfaceSize()
    {
        QList<int> widths[2];
        // The first round prints at 100 % and the second at 150 %, each with its own window and
        // folder.
        for (int k = 0; k < 2; ++k) {
            Page p;
            QVERIFY(p.open(kCards, k == 0 ? 1.0 : 1.5));
            p.showOnly({0, 1, 2, 4, 5, 7});
            // Applies the ticks, so that the same six columns are printed in both rounds.
            QTest::mouseClick(p.b->Cmdallot, Qt::LeftButton);
            p.t.dialogs.answerNext(Answer::Yes);
            p.b->popPrint->trigger();
            const print::Page& page = p.t.preview.lastDocument().pages.front();
            // Collects the vertical edges of the table from left to right: the left side of the
            // frame, the rules between columns, then the right side.
            QList<int> rules{page.boxes().at(0).x1};
            for (const print::Line& l : page.lines()) {
                // A line that starts and ends at the same x is vertical, so it separates two
                // columns.
                if (l.x1 == l.x2)
                    rules.append(l.x1 + 30);
            }
            rules.append(page.boxes().at(0).x2);
            // The distance between neighbouring edges is the width of one printed column.
            for (qsizetype i = 1; i < rules.size(); ++i)
                widths[k].append(rules.at(i) - rules.at(i - 1));
        }
        // Checked first, as the loop below reads both lists by the same index.
        QCOMPARE(widths[1].size(), widths[0].size());
        // Widths are rounded to whole character cells of 102, so a pixel width that scales
        // unevenly may come out one cell wider or narrower.
        for (qsizetype i = 0; i < widths[0].size(); ++i)
            QVERIFY2(std::abs(widths[1].at(i) - widths[0].at(i)) <= 102,
                     qPrintable(u"column %1: %2 at 100 %%, %3 at 150 %%"_s.arg(i)
                                    .arg(widths[0].at(i))
                                    .arg(widths[1].at(i))));
    }

    // Prints two columns with a stored page setup and checks the question, the title, the measures
    // on the page and the effect of settings not yet stored.
    void printTheGrid()
    {
        Page p;
        {
            // Written and closed before the window opens, so that the settings page starts with
            // these values.
            store::Database adjust(p.t.app.folder(), store::DbFile::Adjust);
            adjust.updateFirst(u"printdo"_s, {{u"ThePaper"_s, u"8 A3 297 x 420 毫米"_s},
                                              {u"TheFacan"_s, u"2-横向"_s},
                                              {u"TheTop"_s, u"15"_s}});
        }
        QVERIFY(p.open());
        p.showOnly({0, 2});
        QTest::mouseClick(p.b->Cmdallot, Qt::LeftButton);
        p.b->DBGView->setColumnWidth(0, 67); // 1005 twips
        // Pixels to twips at 15 each, then whole cells of 88 twips, each printed 102 wide.
        // Dividing before multiplying drops the partial cell on purpose of the measure: 67 pixels
        // are 1005 twips, 11 cells, 1122 in print.
        const int fatherWidth = p.b->DBGView->columnWidth(2) * 15 / 88 * 102;

        p.b->popPrint->trigger();
        QCOMPARE(p.t.dialogs.messages(), QStringList{u"确实要打印以上记录吗？"_s});
        // No answer was queued, so the question is not confirmed and nothing is previewed.
        QCOMPARE(p.t.preview.previewCount(), 0);

        p.t.dialogs.clear();
        p.t.dialogs.answerNext(Answer::Yes);
        // The title prompt comes after the Yes, and this text replaces the default it offers.
        p.t.dialogs.typeNext(u"二〇〇四年建卡"_s);
        p.b->popPrint->trigger();
        QCOMPARE(p.t.preview.previewCount(), 1);
        QCOMPARE(p.t.dialogs.prompts(), QStringList{u"请输入打印标题："_s});
        QCOMPARE(p.t.dialogs.shown().last().defaultText, u"2004年儿童建卡数据库"_s);

        // The stored page setup: A3 landscape, 15 mm above, 20 mm elsewhere.
        const print::Document& doc = p.t.preview.lastDocument();
        // The paper and direction are the numbers at the front of the stored texts, 8 and 2,
        // followed by the top margin 15.
        QCOMPARE(doc.setup, (print::PageSetup{8, 2, 15, 20, 20, 20, 0, 0}));
        QCOMPARE(int(doc.pages.size()), 1);
        const print::Page& page = doc.pages.front();
        QVERIFY(page.findText(u"二〇〇四年建卡"_s));
        const print::Box box = page.boxes().at(0);
        // 1122 for 金卡号, as worked out from its 67 pixels, plus the width of 父名.
        QCOMPARE(box.x2 - box.x1, 1122 + fatherWidth);
        // One heading row and three cards, each 400 high.
        QCOMPARE(box.y2 - box.y1, 4 * 400);
        const print::Text* heading = page.findText(print::fitCentre(u"金卡号"_s, 10));
        QVERIFY(heading);
        // The left margin of 20 mm is 1134 twips, and the text stands 50 inside its cell.
        QCOMPARE(heading->x, 1134 + 50);
        QVERIFY(page.findText(print::fitCentre(u"100"_s, 10)));
        QVERIFY(page.findText(u"第： 1 页 / 共： 1 页  "_s));
        // 编号 is not ticked, so it must be missing from the print as it is from the grid.
        QVERIFY(!page.findText(print::fitCentre(u"编号"_s, 10)));
        // Closing the preview empties the surface.
        QCOMPARE(p.b->vbnprn1->pageCount(), 0);

        // The boxes of the settings page count as they stand, before they are stored.
        SettingsPage* settings = p.w->settingsPage();
        // The first entry gives direction 1 in the setup below, where the stored value was 2. The
        // paper stays at 8, as its box is not touched.
        settings->printSetup()->Combpfanx->setCurrentIndex(0);
        settings->printSetup()->TxtTop->setText(u"30"_s);
        p.t.dialogs.answerNext(Answer::Yes);
        p.t.dialogs.typeNext(u"再打一次"_s);
        p.b->popPrint->trigger();
        QCOMPARE(p.t.preview.lastDocument().setup, (print::PageSetup{8, 1, 30, 20, 20, 20, 0, 0}));
    }
};

// Supplies main() with the QApplication that the widgets need. The moc include has to follow
// because a class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestBrowserPage)
#include "tst_browserpage.moc"
