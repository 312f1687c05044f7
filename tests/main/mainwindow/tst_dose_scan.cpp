// The scan box of the main page driven as a scanner drives it (the code's keystrokes, then
// Enter): the pack's dose and its register row written with the card's date by 确定, each
// refusal said before anything is written, and a date typed alone still recorded.

#include "MainWindow.h"
#include "TestContext.h"

#include "clinic/DoseRegister.h"
#include "mainwindow/FrmGen.h"
#include "schedule/DoseScan.h"
#include "schedule/SchedulePage.h"

#include "store/Database.h"
#include "store/Vocabulary.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// GS1 ends a field of variable length with this character. In the codes below it closes the lot,
// field 10, so that the serial number, field 21, is not read as more of the lot.
const QChar kGs(0x1d);

// Each test builds its own. Members are destroyed in reverse order, so the window goes before the
// context and folder it works on, and p, which is only borrowed from the window, must not be used
// after it.
struct Main
{
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    SchedulePage* p = nullptr;

    // The clock and the vaccine product are set up before the window opens. Card 1001 is then
    // stored through the page itself, and true means that exactly this one card is in the table.
    // Call it once, inside QVERIFY.
    bool open()
    {
        t.clock.set(QDateTime(QDate(2026, 5, 12), QTime(9, 15)));
        store::Database records(t.app.folder(), store::DbFile::Records);
        clinic::Product dtap;
        dtap.doses = {u"百白破1"_s, u"百白破2"_s, u"百白破3"_s};
        dtap.name = u"吸附无细胞百白破联合疫苗"_s;
        dtap.maker = u"某生物制品有限公司"_s;
        // The twenty-digit code of the first data row starts with these seven digits, while the
        // GS1 codes name the product by the fourteen digits of the gtin below.
        dtap.codePrefix = u"8123456"_s;
        dtap.gtin = u"06901234567892"_s;
        dtap.route = u"肌内"_s;
        dtap.site = u"左上臂三角肌"_s;
        dtap.kind = u"免疫规划"_s;
        clinic::saveProduct(records, dtap, u"admin"_s, t.clock.now());
        if (!testsupport::openMainWindow(t, w))
            return false;
        p = w->schedulePage();
        if (!w->listsLoaded())
            return false;
        // A stored card to record doses on.
        QTest::keyClicks(p->Txtborn, u"26-1-5"_s);
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
        p->TxtSR[4]->setText(u"1001"_s);
        p->TxtSR[1]->setText(u"张伟"_s);
        p->CmbDiZi->setEditText(u"城关镇"_s);
        p->CmbSex->setCurrentIndex(-1);
        // From no selection, Down lands on entry 0. The key also makes the box emit its signal for
        // a user's choice, which setCurrentIndex alone does not.
        QTest::keyClick(p->CmbSex, Qt::Key_Down);
        QTest::mouseClick(p->CmdIn, Qt::LeftButton);
        t.dialogs.clear();
        store::Database cards(t.app.folder(), store::DbFile::New);
        return cards.count(store::kCardTable) == 1;
    }

    // Selects the entry before the wanted one and presses Down, so the page sees a choice made by
    // the user. For the first entry that start is -1, no selection. The name must be in the list,
    // because findText gives -1 for a missing one and Down then picks a wrong dose.
    void chooseDose(const QString& name)
    {
        const int k = p->CmbName->findText(name);
        p->CmbName->setCurrentIndex(k - 1);
        QTest::keyClick(p->CmbName, Qt::Key_Down);
    }

    /// The scanner: every character a keystroke, then Enter. The group separator comes as the
    /// control character a scanner sends, or as Ctrl+] where the code holds "|".
    void scan(const QString& code)
    {
        // The events go straight to the box, so it does not need the focus, and sendEvent returns
        // only when the page has handled the character.
        QLineEdit* box = p->doseScan->scanBox;
        for (const QChar c : code) {
            if (c == kGs) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(kGs));
                QApplication::sendEvent(box, &press);
            } else if (c == u'|') {
                QTest::keyClick(box, Qt::Key_BracketRight, Qt::ControlModifier);
            } else if (c.unicode() < 0x80) {
                QTest::keyClick(box, c.toLatin1());
            } else {
                // What an input method commits: a text no key of its own types.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(box, &press);
            }
        }
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Puts the number of the card that open() stored back into its box before the click, so the
    // doses listed go to card 1001 whatever the box held.
    void confirm()
    {
        p->TxtSR[4]->setText(u"1001"_s);
        QTest::mouseClick(p->Command2, Qt::LeftButton);
    }

    // A dose has two neighbouring columns on the card, its due date and then its given date, hence
    // the + 1. A misspelt dose makes indexOf return -1 and the first column would be read instead.
    QVariant cardGiven(const QString& dose) const
    {
        store::Database db(t.app.folder(), store::DbFile::New);
        const QStringList names = db.columnNames(store::kCardTable);
        return db.select(store::kCardTable).rows.value(0).value(names.indexOf(dose) + 1);
    }

    QList<clinic::DoseRecord> registerRows() const
    {
        store::Database records(t.app.folder(), store::DbFile::Records);
        return clinic::doseHistory(records, 1001);
    }
};

} // namespace

// Every test starts from a fresh Main. The first and second tests run once for each row of their
// _data function; the others have a single course.
class TestDoseScan : public QObject
{
    Q_OBJECT

private slots:
    void aScannedPackIsWrittenWithTheCardDate_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("typed"); // what the input boxes are answered
        QTest::addColumn<QString>("lot");
        // A code of this form brings no lot and no expiry, so the page asks for both, and the
        // answers must stand in the order of its input boxes: lot first, then expiry.
        QTest::newRow("twenty digits, lot and expiry typed")
            << u"81234560000000012345"_s << QStringList{u"L2026-01"_s, u"2027-10-31"_s} << u"L2026-01"_s;
        // Reads as 01 with 06901234567892, 17 with 271031, that is 31 October 2027, 10 with A2026B
        // up to the separator, and 21 with SN00017. The next two rows carry the same content in
        // other spellings.
        QTest::newRow("GS1 with the group separator")
            << (u"010690123456789217271031"_s + u"10A2026B"_s + kGs + u"21SN00017"_s) << QStringList{}
            << u"A2026B"_s;
        QTest::newRow("GS1, the separator typed as Ctrl+]")
            << u"01069012345678921727103110A2026B|21SN00017"_s << QStringList{} << u"A2026B"_s;
        QTest::newRow("GS1 typed with brackets")
            << u"(01)06901234567892(17)271031(10)A2026B(21)SN00017"_s << QStringList{} << u"A2026B"_s;
    }
    // Follows one pack from the scan to the register. After the scan it is only listed, without a
    // message; 确定 then writes the card's date and one register row together. The answers are
    // queued first because Enter opens the input boxes at once.
    void aScannedPackIsWrittenWithTheCardDate()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, typed);
        QFETCH(QString, lot);
        Main m;
        QVERIFY(m.open());
        for (const QString& answer : typed)
            m.t.dialogs.typeNext(answer);
        m.chooseDose(u"百白破1"_s);
        m.scan(code);
        QCOMPARE(m.t.dialogs.messages(), QStringList{});
        QCOMPARE(m.p->LstSee->count(), 1);
        m.confirm();
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"接种日期已经记入数据库！"_s});
        QCOMPARE(m.cardGiven(u"百白破1"_s), QVariant(QDate(2026, 5, 12)));
        const QList<clinic::DoseRecord> rows = m.registerRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().dose, u"百白破1"_s);
        QCOMPARE(rows.first().lot, lot);
        QCOMPARE(rows.first().expiry, QDate(2027, 10, 31));
        QCOMPARE(rows.first().source, clinic::kScanned);
        QCOMPARE(rows.first().site, u"左上臂三角肌"_s);
        QCOMPARE(rows.first().vaccinator, u"admin"_s);
        QCOMPARE(rows.first().productName, u"吸附无细胞百白破联合疫苗"_s);
        QCOMPARE(rows.first().givenAt, QDateTime(QDate(2026, 5, 12), QTime(9, 15)));
    }

    // Each code breaks one rule and is sound otherwise, so the cause found in the message can only
    // come from that rule. The serial numbers differ from SN00017 except in the first row, where
    // the repeat is the point.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cause");
        QTest::newRow("code used for another dose")
            << u"百白破2"_s << u"(01)06901234567892(17)271031(10)A2026B(21)SN00017"_s << u"已经登记过"_s;
        // Day 00 in a GS1 date stands for the last day of the month, so 260400 is 30 April 2026,
        // before the clock's 12 May 2026.
        QTest::newRow("pack expired")
            << u"百白破2"_s << u"(01)06901234567892(17)260400(10)OLD(21)S9"_s << u"已经过期"_s;
        QTest::newRow("product not for this dose")
            << u"麻腮风1"_s << u"(01)06901234567892(17)271031(10)A2026B(21)S10"_s << u"不能用于“麻腮风1”"_s;
        // The first thirteen digits, weighted 3, 1, 3 and so on, add up to 128. The check digit
        // that completes this to 130 is 2, but the code ends in 1.
        QTest::newRow("check digit wrong")
            << u"百白破2"_s << u"(01)06901234567891(17)271031(10)A(21)S11"_s << u"校验位"_s;
        QTest::newRow("nineteen digits") << u"百白破2"_s << u"8123456000000001234"_s << u"20 位"_s;
    }
    // One pack is first registered for 百白破1, which gives the repeat row something to collide with
    // and leaves exactly one register row as the baseline. The refused scan must say its cause at
    // once, without 确定 being pressed.
    void refusalsWriteNothing()
    {
        QFETCH(QString, dose);
        QFETCH(QString, code);
        QFETCH(QString, cause);
        Main m;
        QVERIFY(m.open());
        m.chooseDose(u"百白破1"_s);
        m.scan(u"(01)06901234567892(17)271031(10)A2026B(21)SN00017"_s);
        m.confirm();
        m.t.dialogs.clear();

        m.p->Command3->click(); // the list starts empty
        m.chooseDose(dose);
        // Counted after the dose is chosen, because the choice itself already puts that dose with
        // today's date on the list.
        const int listed = m.p->LstSee->count();
        m.scan(code);
        QCOMPARE(m.t.dialogs.messages().size(), 1);
        QVERIFY2(m.t.dialogs.lastMessage().contains(cause), qPrintable(m.t.dialogs.lastMessage()));
        QCOMPARE(m.registerRows().size(), 1);
        QCOMPARE(m.p->LstSee->count(), listed); // nothing added by the refused pack
    }

    // A dose scanned before its card exists reaches the register through 输入数据库 rather than 确定. The
    // date was not typed, so it is the clock's 12 May 2026.
    void aNewCardStoredWithAScannedDose()
    {
        Main m;
        QVERIFY(m.open());
        m.p->Txtborn->clear();
        QTest::keyClicks(m.p->Txtborn, u"26-1-20"_s);
        QTest::mouseClick(m.p->CmdPrview, Qt::LeftButton);
        m.chooseDose(u"百白破1"_s);
        m.scan(u"(01)06901234567892(17)271031(10)A2026B(21)SN00099"_s);
        m.p->TxtSR[4]->setText(u"1002"_s);
        m.p->TxtSR[1]->setText(u"李强"_s);
        m.p->CmbDiZi->setEditText(u"城关镇"_s);
        QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"数据输入成功。"_s});
        store::Database records(m.t.app.folder(), store::DbFile::Records);
        const QList<clinic::DoseRecord> rows = clinic::doseHistory(records, 1002);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().lot, u"A2026B"_s);
        QCOMPARE(rows.first().givenDate, QDate(2026, 5, 12));
    }

    void aDateTypedAloneSaysSoAndAnotherClinicsDoseItsPlace()
    {
        Main m;
        QVERIFY(m.open());
        m.chooseDose(u"乙肝1"_s);
        m.p->TxtDid->selectAll();
        QTest::keyClicks(m.p->TxtDid, u"26-1-5"_s);
        m.chooseDose(u"卡介苗"_s);
        m.p->TxtDid->selectAll();
        QTest::keyClicks(m.p->TxtDid, u"26-1-6"_s);
        // A text that is no code is taken as the place where the chosen dose was given. The row is
        // then marked kElsewhere, while 乙肝1, recorded with a date only, becomes kNotScanned with
        // an empty code.
        m.scan(u"县人民医院产科"_s);
        m.confirm();
        QCOMPARE(m.t.dialogs.messages(), QStringList{u"接种日期已经记入数据库！"_s});
        QCOMPARE(m.cardGiven(u"乙肝1"_s), QVariant(QDate(2026, 1, 5)));
        QCOMPARE(m.cardGiven(u"卡介苗"_s), QVariant(QDate(2026, 1, 6)));
        const QList<clinic::DoseRecord> rows = m.registerRows();
        QCOMPARE(rows.size(), 2);
        // Told apart by dose name, so the test does not depend on the order in which the register
        // returns its rows.
        for (const clinic::DoseRecord& r : rows) {
            if (r.dose == u"乙肝1"_s) {
                QCOMPARE(r.source, clinic::kNotScanned);
                QCOMPARE(r.givenDate, QDate(2026, 1, 5));
                QVERIFY(r.code.isEmpty());
            } else {
                QCOMPARE(r.source, clinic::kElsewhere);
                QCOMPARE(r.place, u"县人民医院产科"_s);
            }
        }
    }
};

// Widgets need the QApplication this macro creates. The class is declared in a .cpp with Q_OBJECT,
// so its generated moc code has to be included after it.
QTEST_MAIN(TestDoseScan)
#include "tst_dose_scan.moc"
