// 疫苗库存 driven as the clerk drives it, with a stopped clock: a receipt refused without its
// transport temperature record and filled by scanning a pack, a move that would go below zero
// asked about, the warnings on the page and at the login, the monthly count kept and printed, the
// fridge's reading outside 2–8 °C and its decision, the rights of a clerk, and the main page
// asking before it writes a dose from a lot the clinic never received.

#include "MainWindow.h"
#include "TestContext.h"

#include "clinic/ColdChain.h"
#include "clinic/Stock.h"
#include "login/frmLogin.h"
#include "schedule/DoseScan.h"
#include "schedule/SchedulePage.h"
#include "stock/FrmStock.h"
#include "store/Database.h"
#include "store/Vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;
namespace stock = clinic::stock;
namespace cold = clinic::coldchain;

namespace {

// A pack code with GS1 identifiers: (01) is the product number, (17) the expiry as year, month and
// day, (10) the lot and (21) the serial number. It yields lot A2026B expiring on 2027-10-31, and
// its product number equals the gtin of the product saved in the fixture, which is how a scan
// finds 百白破.
const QString kGs1 = u"(01)06901234567892(17)271031(10)A2026B(21)SN00017"_s;

// The setting shared by the tests: a stopped clock, a session in the wanted role and one saved
// product. The window is not built until open() is called, so a test can put stock in first and
// have the window load it.
struct Window
{
    // Declared before the window so that it is destroyed after it; the window is built on this
    // context.
    testsupport::TestContext t;
    std::unique_ptr<FrmStock> w;
    int product = 0;
    // Stock put in directly is recorded under this session, so it succeeds even when the role
    // under test may not record anything.
    const clinic::Session admin{u"admin"_s, u"管理员"_s, clinic::Role::Admin};

    explicit Window(clinic::Role role = clinic::Role::Vaccinator)
    {
        t.clock.set(QDateTime(QDate(2026, 5, 12), QTime(9, 15)));
        t.session = clinic::Session{u"nurse1"_s, u"李护士"_s, role};
        store::Database records(t.app.folder(), store::DbFile::Records);
        clinic::Product dtap;
        dtap.doses = {u"百白破1"_s, u"百白破2"_s, u"百白破3"_s};
        dtap.name = u"百白破"_s;
        dtap.codePrefix = u"8123456"_s;
        dtap.gtin = u"06901234567892"_s;
        dtap.route = u"肌内"_s;
        dtap.kind = u"免疫规划"_s;
        // The stored product's id, which the receipts, moves and stock queries below refer to.
        product = clinic::saveProduct(records, dtap, u"admin"_s, t.clock.now());
    }

    void open()
    {
        w = std::make_unique<FrmStock>(t.context());
        w->show();
    }

    template <class T> T* find(const QString& name) const
    {
        T* found = w->findChild<T*>(name);
        // A missing control stops the whole program with its name, so callers can use the result
        // without a null check.
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    /// Clicks a button as the clerk does: on its page of the window, brought to the front first.
    void click(const QString& name) const
    {
        QPushButton* button = find<QPushButton>(name);
        auto* tabs = find<QTabWidget>(u"stockTabs"_s);
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(button))
                tabs->setCurrentIndex(i);
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Records a receipt through the stock rules, past the form. The temperature record has to be
    // set, because a receipt without one is refused. A window that is already open must be
    // reloaded before it shows the new stock.
    void receive(const QString& lot, int quantity, const QDate& expiry)
    {
        store::Database records(t.app.folder(), store::DbFile::Records);
        stock::Receipt r;
        r.date = t.clock.today();
        r.product = product;
        r.lot = lot;
        r.expiry = expiry;
        r.quantity = quantity;
        r.supplier = u"县疾控中心"_s;
        r.temperatureRecord = true;
        stock::recordReceipt(records, r, admin, t.clock.now());
    }

    // Opens the records afresh, so tests compare what was stored and not what the window displays.
    qint64 stockOf(const QString& lot) const
    {
        store::Database records(t.app.folder(), store::DbFile::Records);
        return stock::lotStock(records, product, lot).stock;
    }
};

} // namespace

// Works through the stock window's pages, checking both what the clerk is told and what ends up in
// the records. Prompts are answered while a click is being handled, so every scripted answer has
// to be queued before the click. A question without a script counts as No, and a text prompt
// without one as cancelled.
class TestStockWindow : public QObject
{
    Q_OBJECT

private slots:
    void aReceiptIsRefusedWithoutItsTemperatureRecord()
    {
        Window s;
        s.open();
        QTest::keyClicks(s.find<QLineEdit>(u"receiptScan"_s), kGs1);
        // The scanner is imitated as typed characters ended by Return, which is what makes the box
        // read the code.
        QTest::keyClick(s.find<QLineEdit>(u"receiptScan"_s), Qt::Key_Return);
        // The pack fills product, lot and expiry.
        QCOMPARE(s.find<QComboBox>(u"receiptProduct"_s)->currentText(), u"百白破"_s);
        QCOMPARE(s.find<QLineEdit>(u"receiptLot"_s)->text(), u"A2026B"_s);
        QCOMPARE(s.find<QDateEdit>(u"receiptExpiry"_s)->date(), QDate(2027, 10, 31));
        QTest::keyClicks(s.find<QLineEdit>(u"receiptQuantity"_s), u"100"_s);
        s.click(u"saveReceipt"_s);
        QCOMPARE(s.t.dialogs.lastMessage(), u"没有运输温度记录的疫苗不能入库，请拒收。"_s);
        QCOMPARE(s.stockOf(u"A2026B"_s), 0);
        // The refusal kept the form as it was: ticking the box is enough for the second click to
        // store the same 100 doses.
        s.find<QCheckBox>(u"receiptTemperature"_s)->setChecked(true);
        s.click(u"saveReceipt"_s);
        QCOMPARE(s.t.dialogs.lastMessage(), u"已入库：百白破 批号 A2026B，100 剂。"_s);
        QCOMPARE(s.stockOf(u"A2026B"_s), 100);
        QCOMPARE(s.find<QTableWidget>(u"stockGrid"_s)->rowCount(), 1);
        store::Database records(s.t.app.folder(), store::DbFile::Records);
        QCOMPARE(stock::receipts(records).first().by, u"李护士"_s);
    }

    void aMoveBelowZeroIsAskedAbout()
    {
        Window s;
        // Received before the window opens, so that the lot is already there to choose.
        s.receive(u"L1"_s, 5, QDate(2027, 1, 1));
        s.open();
        s.find<QComboBox>(u"moveLot"_s)->setCurrentIndex(0);
        s.find<QComboBox>(u"moveKind"_s)->setCurrentText(u"破损"_s);
        QTest::keyClicks(s.find<QLineEdit>(u"moveQuantity"_s), u"6"_s);
        s.find<QLineEdit>(u"moveReason"_s)->setText(u"摔碎"_s);
        s.click(u"saveMove"_s); // the unscripted question is answered No
        QVERIFY(s.t.dialogs.lastMessage().contains(u"将成为负数"_s));
        QCOMPARE(s.stockOf(u"L1"_s), 5);
        // The form still holds the refused move, so the same click asks again. With Yes, 6 broken
        // doses out of 5 are stored as a stock of -1; a negative stock is allowed once it has been
        // confirmed.
        s.t.dialogs.answerNext(platform::Dialogs::Answer::Yes);
        s.click(u"saveMove"_s);
        QCOMPARE(s.t.dialogs.lastMessage(), u"库存变动已记录。"_s);
        QCOMPARE(s.stockOf(u"L1"_s), -1);
    }

    void warningsOnThePageAndAtTheLogin()
    {
        Window s;
        // From 5-12 it is 18 days to 5-30, inside the limit of 30, while 9-30 is far beyond it.
        // That leaves exactly one warning, and a limit of 10 days then removes it too.
        s.receive(u"SOON"_s, 5, QDate(2026, 5, 30));
        s.receive(u"LATER"_s, 5, QDate(2026, 9, 30));
        s.open();
        QListWidget* warnings = s.find<QListWidget>(u"warningList"_s);
        QCOMPARE(warnings->count(), 1);
        QVERIFY(warnings->item(0)->text().contains(u"批号 SOON将于 2026-05-30 过期（还有 18 天）"_s));
        // The days and the minimums are the clinic's.
        QCOMPARE(s.find<QLineEdit>(u"warnDays"_s)->text(), u"30"_s);
        s.find<QLineEdit>(u"warnDays"_s)->setText(u"10"_s);
        s.click(u"saveWarnDays"_s);
        QCOMPARE(warnings->count(), 0);
        s.find<QComboBox>(u"minimumProduct"_s)->setCurrentIndex(0);
        // The minimum is held against the product's stock over all lots: 5 of SOON and 5 of LATER
        // make 10, one short of 11.
        s.find<QLineEdit>(u"minimum"_s)->setText(u"11"_s);
        s.click(u"saveMinimum"_s);
        QCOMPARE(warnings->count(), 1);
        QVERIFY(warnings->item(0)->text().contains(u"“百白破”库存 10 剂，低于最低库存 11 剂"_s));
        // A minimum of 0 silences that warning. Both settings are put back so that the expiry
        // warning is the only one left to appear after the clock moves.
        s.find<QLineEdit>(u"minimum"_s)->setText(u"0"_s);
        s.click(u"saveMinimum"_s);
        s.find<QLineEdit>(u"warnDays"_s)->setText(u"30"_s);
        s.click(u"saveWarnDays"_s);
        // A month later SOON has expired while still in stock.
        s.t.clock.setToday(QDate(2026, 6, 12));
        s.w->reload();
        QCOMPARE(warnings->count(), 1);
        QVERIFY(warnings->item(0)->text().contains(u"已于 2026-05-30 过期，仍有库存 5 剂"_s));

        // The login tells it with the reminders.
        testsupport::FakeDialogs dialogs;
        // The login gets its own dialogs, so its prompts do not mix with the stock window's, but
        // the same folder and clock, so it sees the same expired lot. The callback does nothing,
        // and no module is opened.
        frmLogin login(s.t.app.folder(), dialogs, s.t.clock, [](frmLogin::Module) {});
        login.show();
        login.txtUser->setText(u"admin"_s);
        dialogs.typeNext(u"Neu-2004"_s);
        dialogs.typeNext(u"Neu-2004"_s);
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        QVERIFY(login.LabTell->isVisible());
        QVERIFY2(login.LabTell->text().contains(u"批号 SOON已于"_s), qPrintable(login.LabTell->text()));
    }

    void theMonthlyCountIsKeptAndPrinted()
    {
        Window s;
        s.receive(u"L1"_s, 10, QDate(2027, 1, 1));
        s.open();
        QTableWidget* grid = s.find<QTableWidget>(u"countGrid"_s);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 3)->text(), u"10"_s);
        // Column 3 is the stock on record, column 4 the counted number and column 5 the reason.
        // Counting 9 against 10 without a reason is refused, and nothing goes to print.
        grid->item(0, 4)->setText(u"9"_s);
        s.click(u"saveCount"_s);
        QVERIFY(s.t.dialogs.lastMessage().contains(u"请写明差异的原因"_s));
        QVERIFY(s.t.preview.previews().empty());
        grid->item(0, 4)->setText(u"9"_s);
        grid->item(0, 5)->setText(u"一支破损"_s);
        s.click(u"saveCount"_s);
        QCOMPARE(s.t.dialogs.lastMessage(), u"盘点已保存（盘点号 1）。"_s);
        // Saving the count also corrects the stock, from 10 to the 9 that were counted.
        QCOMPARE(s.stockOf(u"L1"_s), 9);
        QCOMPARE(s.t.preview.previews().size(), size_t(1));
        QString printed;
        // The bar after each text keeps neighbours apart, so a match cannot arise from the end of
        // one and the start of the next.
        for (const print::Page& page : s.t.preview.previews().front().renderings.front().document.pages)
            for (const print::Text& text : page.texts())
                printed += text.text + u'|';
        QVERIFY(printed.contains(u"疫苗库存盘点表"_s));
        QVERIFY(printed.contains(u"一支破损"_s));
    }

    void aWarmReadingAsksWhatWasDoneAndTheStockWaitsForADecision()
    {
        Window s;
        s.open();
        // The fridge comes first because the receipt below needs its id. The receipt is written
        // out here because receive() sets no fridge, and the decision at the end must reach stock
        // kept in this one.
        s.find<QLineEdit>(u"fridgeName"_s)->setText(u"一号冰箱"_s);
        s.click(u"saveFridge"_s);
        QCOMPARE(s.find<QListWidget>(u"fridgeList"_s)->count(), 1);
        {
            store::Database records(s.t.app.folder(), store::DbFile::Records);
            stock::Receipt r;
            r.date = s.t.clock.today();
            r.product = s.product;
            r.lot = u"L1"_s;
            r.expiry = QDate(2027, 1, 1);
            r.quantity = 8;
            r.supplier = u"县疾控中心"_s;
            r.temperatureRecord = true;
            r.fridge = cold::fridges(records).first().id;
            stock::recordReceipt(records, r, s.admin, s.t.clock.now());
        }
        s.w->reload();
        QTest::keyClicks(s.find<QLineEdit>(u"readingCelsius"_s), u"9.5"_s);
        s.click(u"saveReading"_s); // the question of what was done is cancelled: nothing kept
        QCOMPARE(s.t.dialogs.prompts().last(), u"温度 9.5 ℃ 超出 2–8 ℃。采取了什么措施？"_s);
        QCOMPARE(s.find<QListWidget>(u"undecidedList"_s)->count(), 0);
        QCOMPARE(s.find<QLineEdit>(u"readingCelsius"_s)->text(), u"9.5"_s); // kept for the next try
        s.t.dialogs.typeNext(u"关紧冰箱门"_s);
        s.click(u"saveReading"_s);
        // On failure this prints the dialogs' messages, which tell why the reading was not kept.
        QVERIFY2(s.find<QListWidget>(u"undecidedList"_s)->count() == 1,
                 qPrintable(s.t.dialogs.messages().join(u"|"_s)));
        QVERIFY(s.find<QListWidget>(u"warningList"_s)->item(0)->text().contains(u"尚待处置"_s));
        s.find<QListWidget>(u"undecidedList"_s)->setCurrentRow(0);
        // Declaring the stock damaged is asked about first. Yes settles the open entry and takes
        // all 8 doses of L1 out of stock.
        s.t.dialogs.answerNext(platform::Dialogs::Answer::Yes);
        s.click(u"damageStock"_s);
        QCOMPARE(s.find<QListWidget>(u"undecidedList"_s)->count(), 0);
        QCOMPARE(s.stockOf(u"L1"_s), 0);
    }

    void aClerkReadsAndRecordsNothing()
    {
        Window s(clinic::Role::Clerk);
        s.receive(u"L1"_s, 5, QDate(2027, 1, 1));
        s.open();
        QCOMPARE(s.find<QTableWidget>(u"stockGrid"_s)->rowCount(), 1);
        for (const QString& name :
             {u"saveReceipt"_s, u"saveMove"_s, u"saveCount"_s, u"saveFridge"_s, u"saveReading"_s,
              u"keepStock"_s, u"damageStock"_s, u"saveWarnDays"_s, u"saveMinimum"_s})
            QVERIFY2(!s.find<QPushButton>(name)->isEnabled(), qPrintable(name));
        // The rules refuse the clerk too, whatever reaches them.
        store::Database records(s.t.app.folder(), store::DbFile::Records);
        stock::Move m;
        m.date = s.t.clock.today();
        m.product = s.product;
        m.lot = u"L1"_s;
        m.kind = u"破损"_s;
        m.quantity = 1;
        m.reason = u"摔碎"_s;
        // Calls the rule directly, since a disabled button proves nothing about it. A move that
        // goes through reaches QFAIL, which ends the test; otherwise the error must carry the
        // session's own refusal text, and the stock must still be 5.
        try {
            stock::recordMove(records, m, s.t.session, s.t.clock.now());
            QFAIL("recorded");
        } catch (const store::Error& e) {
            QCOMPARE(e.description(), s.t.session.refusal(clinic::Action::RecordStock));
        }
        QCOMPARE(s.stockOf(u"L1"_s), 5);
    }

    void theMainPageAsksBeforeADoseFromALotNeverReceived()
    {
        Window s(clinic::Role::Admin);
        s.receive(u"OTHER"_s, 5, QDate(2027, 1, 1)); // the clinic keeps its stock here
        std::unique_ptr<FrmGen> w;
        QVERIFY(testsupport::openMainWindow(s.t, w));
        SchedulePage* p = w->schedulePage();
        QTest::keyClicks(p->Txtborn, u"26-1-5"_s);
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
        p->TxtSR[4]->setText(u"1001"_s);
        p->TxtSR[1]->setText(u"张伟"_s);
        p->CmbDiZi->setEditText(u"城关镇"_s);
        p->CmbSex->setCurrentIndex(-1);
        // Setting the index from code does not count as a choice by the user, but an arrow key
        // does. Starting from no selection, Down picks the first entry the way a clerk would.
        QTest::keyClick(p->CmbSex, Qt::Key_Down);
        QTest::mouseClick(p->CmdIn, Qt::LeftButton);
        s.t.dialogs.clear();
        const auto scanAndConfirm = [&] {
            const int k = p->CmbName->findText(u"百白破1"_s);
            // One entry before the wanted one, so that Down lands on 百白破1 as a user's choice.
            p->CmbName->setCurrentIndex(k - 1);
            QTest::keyClick(p->CmbName, Qt::Key_Down);
            QTest::keyClicks(p->doseScan->scanBox, kGs1);
            QTest::keyClick(p->doseScan->scanBox, Qt::Key_Return);
            p->TxtSR[4]->setText(u"1001"_s);
            QTest::mouseClick(p->Command2, Qt::LeftButton);
        };
        scanAndConfirm(); // answered No
        QVERIFY(s.t.dialogs.messages().join(u'\n').contains(u"批号 A2026B没有入库记录"_s));
        QVERIFY(s.t.dialogs.lastMessage().contains(u"这剂疫苗没有登记"_s));
        {
            store::Database records(s.t.app.folder(), store::DbFile::Records);
            QCOMPARE(records.count(store::table::kDoseRegister), 0);
        }
        s.t.dialogs.clear();
        s.t.dialogs.answerNext(platform::Dialogs::Answer::Yes);
        // Clicked without scanning again, because the page still holds the pack. Yes writes the
        // dose, and a lot with no receipt goes from 0 to -1.
        QTest::mouseClick(p->Command2, Qt::LeftButton);
        QCOMPARE(s.t.dialogs.lastMessage(), u"接种日期已经记入数据库！"_s);
        QCOMPARE(s.stockOf(u"A2026B"_s), -1);
    }
};

QTEST_MAIN(TestStockWindow)
#include "tst_stock_window.moc"
