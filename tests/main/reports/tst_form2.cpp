// The report window: what it shows when it opens, the mapping and address written when it
// closes (a stale stored name kept), the units written at once with ">>" and "<<", the messages
// before a report, and the three reports drawn on one shared document from the screen's settings.

#include "CardRows.h"
#include "TestContext.h"

#include "reports/Form2.h"

#include "print/PrintSurface.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Tables.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using reports::Kind;
using reporttest::Card;

namespace {

QString stored(const testsupport::TestContext& t, const QString& table, const QString& column)
{
    store::Database db(t.app.folder(), store::DbFile::Baobiao);
    return db.first(table).value(int(db.columnNames(table).indexOf(column))).toString();
}

void setStored(const testsupport::TestContext& t, const QString& table, const QString& column,
               const QString& value)
{
    store::Database db(t.app.folder(), store::DbFile::Baobiao);
    db.updateFirst(table, {{column, value}});
}

QStringList storedUnits(const testsupport::TestContext& t)
{
    store::Database db(t.app.folder(), store::DbFile::Baobiao);
    QStringList units;
    for (const store::Row& r : db.select(QStringLiteral("baobiao2danwei")).rows)
        units.append(r.value(0).toString());
    return units;
}

void addUnits(const testsupport::TestContext& t, const QStringList& units)
{
    store::Database db(t.app.folder(), store::DbFile::Baobiao);
    for (const QString& u : units)
        db.append(QStringLiteral("baobiao2danwei"), {{QStringLiteral("DanWei"), u}});
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

/// Types a text key by key; QTest::keyClicks takes Latin-1 only.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void clickItem(QListWidget* list, int row)
{
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

void addUnitByHand(Form2& w, const QString& unit)
{
    w.Combodanwei->setFocus();
    w.Combodanwei->lineEdit()->selectAll();
    typeText(w.Combodanwei->lineEdit(), unit);
    QTest::mouseClick(w.Command2, Qt::LeftButton);
}

/// The counts printed in a row (texts at height y right of the unit's column), left to right.
QStringList printedCounts(const print::Page& page, int y)
{
    QList<print::Text> texts;
    for (const print::Text& t : page.texts()) {
        if (t.y == y && t.x > 800 && t.text != QStringLiteral("合 计"))
            texts.append(t);
    }
    std::sort(texts.begin(), texts.end(),
              [](const print::Text& a, const print::Text& b) { return a.x < b.x; });
    QStringList out;
    for (const print::Text& t : texts)
        out.append(t.text);
    return out;
}

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTheSettings()
    {
        testsupport::TestContext t;
        {
            store::Database start(t.app.folder(), store::DbFile::Start);
            start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), QStringLiteral("东村")}});
            start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), QStringLiteral("西村")}});
        }
        addUnits(t, {QStringLiteral("西村"), QStringLiteral("东村")});
        setStored(t, QStringLiteral("baobiao2dizhi"), QStringLiteral("xian"), QStringLiteral("清苑"));
        Form2 w(t.context());
        w.show();

        QCOMPARE(w.windowTitle(), QStringLiteral("报表"));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        for (const char* name :
             {"DTPicker1", "DTPicker2", "DTPicker3", "DTPicker4", "DTPicker5", "DTPicker6"}) {
            auto* picker = w.findChild<QDateEdit*>(QString::fromLatin1(name));
            QVERIFY(picker);
            QCOMPARE(picker->date(), QDate(2004, 5, 3));
            QVERIFY(picker->calendarPopup());
        }
        store::Database start(t.app.folder(), store::DbFile::Start);
        const QStringList schedule = store::scheduleNames(start);
        QCOMPARE(schedule.size(), 24);
        const QStringList mapped = reporttest::primaryMapping() + reporttest::boosterMapping();
        const QStringList lists{"Combo1",  "Combo2",  "Combo3",  "Combo4",  "Combo5",
                                "Combo6",  "Combo7",  "Combo8",  "Combo9",  "Combo10",
                                "Combo11", "Combo31", "Combo32", "Combo33", "Combo34"};
        for (int i = 0; i < lists.size(); ++i) {
            auto* list = w.findChild<QComboBox*>(lists.at(i));
            QVERIFY2(list, qPrintable(lists.at(i)));
            QCOMPARE(list, w.mappingList(i));
            QVERIFY(!list->isEditable());
            QCOMPARE(items(list), schedule);
            QCOMPARE(list->currentText(), mapped.at(i));
        }
        QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("Text34")));
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("Text113"))->text(), QStringLiteral("清苑"));
        QCOMPARE(items(w.List1), (QStringList{QStringLiteral("西村"), QStringLiteral("东村")}));
        QCOMPARE(items(w.Combodanwei), (QStringList{QStringLiteral("东村"), QStringLiteral("西村")}));
        QVERIFY(w.Combodanwei->isEditable());
        QVERIFY(!w.Command3->isEnabled());
        for (const char* title : {"双月报表及年报表填写项目：", "加强免疫报表填写项目：", "报告单位设定："}) {
            bool found = false;
            for (const QLabel* l : w.findChildren<QLabel*>()) {
                if (l->text() == QString::fromUtf8(title)) {
                    found = true;
                    QCOMPARE(l->palette().color(QPalette::WindowText), ui::look::kDeepRed);
                    QVERIFY(l->font().bold());
                }
            }
            QVERIFY2(found, title);
        }
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void scheduleWithoutVaccines()
    {
        testsupport::TestContext t;
        t.app.replaceCardFile({});
        addUnits(t, {QStringLiteral("东村")});
        Form2 w(t.context());
        for (int i = 0; i < Form2::kMappingLists; ++i)
            QCOMPARE(w.mappingList(i)->count(), 0);
        QCOMPARE(w.Text1->text(), QStringLiteral("卡介苗"));
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages(),
                 QStringList{QStringLiteral(
                     "以下报表项目没有对应的疫苗，按0统计：BCG、OPV1、OPV2、OPV3、DPT1、DPT2、DPT3、"
                     "MV、HepB1、HepB2、HepB3")});
        QCOMPARE(w.counts(Kind::Bimonthly).rows, (QList<QList<int>>{QList<int>(23, 0)}));
        QVERIFY(w.close());
        QCOMPARE(stored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("BCG")),
                 QStringLiteral("卡介苗"));
    }

    void holdsTheCardLockWhileOpen()
    {
        testsupport::TestContext t;
        {
            Form2 w(t.context());
            QVERIFY(w.holdsCardLock());
            QVERIFY(!store::CardLock::tryAcquire(t.app.folder(), store::CardLock::Mode::Exclusive));
        }
        QVERIFY(store::CardLock::tryAcquire(t.app.folder(), store::CardLock::Mode::Exclusive));
    }

    void cardsBeingRebuiltAreTold()
    {
        testsupport::TestContext t;
        addUnits(t, {QStringLiteral("东村")});
        auto rebuild = store::CardLock::tryAcquire(t.app.folder(), store::CardLock::Mode::Exclusive);
        Form2 w(t.context());
        QVERIFY(!w.holdsCardLock());
        QCOMPARE(t.dialogs.messages().size(), 1);
        QVERIFY(t.dialogs.lastMessage().contains(QStringLiteral("正在重建")));
        QCOMPARE(w.Combo1->count(), 0);
        // The stored mapping is not lost for want of the card file.
        QCOMPARE(w.Text1->text(), QStringLiteral("卡介苗"));

        // Once the rebuild is over, a report opens the card file and fills the lists.
        rebuild.reset();
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QVERIFY(w.holdsCardLock());
        QCOMPARE(t.preview.previewCount(), 1);
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("卡介苗"));
    }

    void mappingAndAddressWrittenOnClose()
    {
        testsupport::TestContext t;
        Form2 w(t.context());
        w.show();
        w.Combo31->setFocus();
        QTest::keyClick(w.Combo31, Qt::Key_Down); // from 脊灰4 to the vaccine after it
        const QString chosen = QStringLiteral("百白破5");
        QCOMPARE(w.Combo31->currentText(), chosen);
        QCOMPARE(w.Text31->text(), chosen);
        w.Combo1->setCurrentIndex(w.Combo1->findText(QStringLiteral("乙肝1")));
        QCOMPARE(w.Text1->text(), QStringLiteral("乙肝1"));
        typeText(w.Text111, QStringLiteral("河北"));

        // Nothing is written before the window closes.
        QCOMPARE(stored(t, QStringLiteral("baobiao3"), QStringLiteral("OPV")), QStringLiteral("脊灰4"));
        QCOMPARE(stored(t, QStringLiteral("baobiao2dizhi"), QStringLiteral("shen")), QString());
        QVERIFY(w.close());
        QCOMPARE(stored(t, QStringLiteral("baobiao3"), QStringLiteral("OPV")), chosen);
        QCOMPARE(stored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("BCG")), QStringLiteral("乙肝1"));
        QCOMPARE(stored(t, QStringLiteral("baobiao2dizhi"), QStringLiteral("shen")), QStringLiteral("河北"));
        QCOMPARE(stored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("OPV1")),
                 QStringLiteral("脊灰1"));
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void staleNameShowsNoChoiceAndIsKept()
    {
        testsupport::TestContext t;
        setStored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("OPV3"), QStringLiteral("糖丸三"));
        {
            Form2 w(t.context());
            QCOMPARE(w.Combo4->currentIndex(), -1);
            QCOMPARE(w.Combo4->currentText(), QString());
            QCOMPARE(w.Text4->text(), QStringLiteral("糖丸三"));
            w.Combo5->setCurrentIndex(0); // another list changes
            QVERIFY(w.close());
        }
        QCOMPARE(stored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("OPV3")),
                 QStringLiteral("糖丸三"));
        QCOMPARE(stored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("DPT1")),
                 QStringLiteral("乙肝1"));
        {
            Form2 w(t.context());
            QCOMPARE(w.Combo4->currentIndex(), -1);
            w.Combo4->setCurrentIndex(w.Combo4->findText(QStringLiteral("脊灰3")));
            QVERIFY(w.close());
        }
        QCOMPARE(stored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("OPV3")),
                 QStringLiteral("脊灰3"));
    }

    void settingsThatCannotBeWrittenAreTold()
    {
        testsupport::TestContext t;
        Form2 w(t.context());
        w.show();
        w.Combo1->setCurrentIndex(0);
        {
            store::Database db(t.app.folder(), store::DbFile::Baobiao);
            db.remove(QStringLiteral("baobiao2yimiao"), db.first(QStringLiteral("baobiao2yimiao")).rowid);
        }
        // No stays in the window; Yes leaves without the settings.
        QVERIFY(!w.close());
        QCOMPARE(t.dialogs.shown().size(), 1);
        QCOMPARE(t.dialogs.shown().at(0).buttons, platform::Dialogs::Buttons::YesNo);
        QVERIFY(t.dialogs.lastMessage().startsWith(QStringLiteral("报表设定无法保存：")));
        QVERIFY(t.dialogs.lastMessage().contains(QStringLiteral("baobiao2yimiao")));
        t.dialogs.answerNext(platform::Dialogs::Answer::Yes);
        QVERIFY(w.close());
        QCOMPARE(t.dialogs.shown().size(), 2);
    }

    void unitsAddedAndRemovedAtOnce()
    {
        testsupport::TestContext t;
        Form2 w(t.context());
        w.show();

        addUnitByHand(w, QStringLiteral("东村"));
        addUnitByHand(w, QStringLiteral("O'Brien路"));
        w.Combodanwei->setCurrentIndex(-1);
        // A unit typed as the beginning of a listed one is the unit typed.
        w.Combodanwei->addItem(QStringLiteral("东村卫生室"));
        addUnitByHand(w, QStringLiteral("东村"));
        const QStringList three{QStringLiteral("东村"), QStringLiteral("O'Brien路"), QStringLiteral("东村")};
        QCOMPARE(storedUnits(t), three);
        QCOMPARE(items(w.List1), three);
        QVERIFY(w.List1->selectedItems().isEmpty());
        QVERIFY(!w.Command3->isEnabled());

        clickItem(w.List1, 1);
        QVERIFY(w.Command3->isEnabled());
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        const QStringList two{QStringLiteral("东村"), QStringLiteral("东村")};
        QCOMPARE(storedUnits(t), two);
        QCOMPARE(items(w.List1), two);
        QVERIFY(!w.Command3->isEnabled());

        // The second of two equal units is the one removed.
        clickItem(w.List1, 1);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        QCOMPARE(storedUnits(t), QStringList{QStringLiteral("东村")});
        QVERIFY(t.dialogs.shown().isEmpty());
    }

    void badUnitsAreRefused_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("请先选择或输入报告单位，再按“>>”。");
        QTest::newRow("21 characters") << QStringLiteral("一二三四五六七八九十一二三四五六七八九十一")
                                       << QStringLiteral("报告单位最多 20 个字，请改短一些。");
    }

    void badUnitsAreRefused()
    {
        QFETCH(QString, unit);
        QFETCH(QString, message);
        testsupport::TestContext t;
        Form2 w(t.context());
        w.show();
        addUnitByHand(w, unit);
        QCOMPARE(t.dialogs.messages(), QStringList{message});
        QVERIFY(storedUnits(t).isEmpty());
        QCOMPARE(w.List1->count(), 0);

        // Twenty characters are a unit.
        t.dialogs.clear();
        addUnitByHand(w, QStringLiteral("一二三四五六七八九十一二三四五六七八九十"));
        QVERIFY(t.dialogs.shown().isEmpty());
        QCOMPARE(w.List1->count(), 1);
    }

    // The boxes take 20 characters (their columns' width), so a name that long is seen whole.
    void longestNamesShownWhole()
    {
        testsupport::TestContext t;
        Form2 w(t.context());
        w.show();
        const QString name = QStringLiteral("新疆维吾尔自治区伊犁哈萨克自治州察布查尔");
        QCOMPARE(name.size(), 20);
        for (QLineEdit* box : {w.Text111, w.Text112, w.Text113, w.Text114}) {
            box->setText(name);
            const int room =
                box->contentsRect().width() - box->textMargins().left() - box->textMargins().right() - 4;
            QVERIFY2(QFontMetrics(box->font()).horizontalAdvance(name) <= room,
                     qPrintable(box->objectName()));
            QVERIFY(box->geometry().right() < w.width());
        }
        w.Combodanwei->setEditText(name);
        QVERIFY(QFontMetrics(w.Combodanwei->font()).horizontalAdvance(name) <=
                w.Combodanwei->lineEdit()->width() - 4);
        w.List1->addItem(name);
        QVERIFY(QFontMetrics(w.List1->font()).horizontalAdvance(name) <= w.List1->viewport()->width() - 8);
        // Nothing overlaps another control of the unit panel.
        const QList<QWidget*> panel{w.Text111,     w.Text112,  w.Text113,  w.Text114,
                                    w.Combodanwei, w.Command2, w.Command3, w.List1};
        for (int i = 0; i < panel.size(); ++i)
            for (int j = i + 1; j < panel.size(); ++j)
                QVERIFY2(
                    !panel.at(i)->geometry().intersects(panel.at(j)->geometry()),
                    qPrintable(panel.at(i)->objectName() + QLatin1Char('/') + panel.at(j)->objectName()));
    }

    void noUnitNoReport()
    {
        testsupport::TestContext t;
        Form2 w(t.context());
        w.show();
        for (QPushButton* b : {w.Command1, w.Command4, w.Command5}) {
            t.dialogs.clear();
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(t.dialogs.messages(), QStringList{QStringLiteral("没有设定报告单位，不能生成报表。")});
        }
        QCOMPARE(t.preview.previewCount(), 0);
        QCOMPARE(w.vbnprn1->pageCount(), 0);
    }

    void missingMappingToldOnceBeforeTheReport()
    {
        testsupport::TestContext t;
        setStored(t, QStringLiteral("baobiao2yimiao"), QStringLiteral("OPV3"), QStringLiteral("糖丸三"));
        setStored(t, QStringLiteral("baobiao3"), QStringLiteral("DT"), QStringLiteral("二联"));
        addUnits(t, {QStringLiteral("东村")});
        Form2 w(t.context());
        w.show();
        w.Combo8->setCurrentIndex(-1); // MV without a choice

        QTest::mouseClick(w.Command4, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages(),
                 QStringList{QStringLiteral("以下报表项目没有对应的疫苗，按0统计：OPV3、MV")});
        QCOMPARE(t.preview.previewCount(), 1);
        QCOMPARE(t.preview.lastDocument().pages.size(), std::size_t(1));

        t.dialogs.clear();
        QTest::mouseClick(w.Command5, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages(),
                 QStringList{QStringLiteral("以下报表项目没有对应的疫苗，按0统计：DT")});
        QCOMPARE(t.preview.previewCount(), 2);
    }

    // The three buttons draw from the screen's settings (unsaved ones included) onto one shared
    // document: A4 landscape with 25 mm margins first, the user's setup kept when rendered again.
    void reportsFromTheScreen()
    {
        testsupport::TestContext t;
        addUnits(t, {QStringLiteral("东村"), QStringLiteral("西村")});
        {
            store::Database cards(t.app.folder(), store::DbFile::New);
            const QDate march10(2005, 3, 10);
            reporttest::addCards(
                cards, {{QStringLiteral("东村"),
                         march10,
                         {{QStringLiteral("乙肝1"), march10, march10},
                          {QStringLiteral("卡介苗"), march10, QDate(2005, 3, 11)},
                          {QStringLiteral("百白破5"), march10, QDate(2005, 4, 2)}}},
                        {QStringLiteral("西村"), march10, {{QStringLiteral("脊灰2"), march10, {}}}}});
        }
        const print::PageSetup userSetup{9, 1, 10, 10, 10, 10, 0, 0};
        t.preview.renderAgain(1, userSetup);
        Form2 w(t.context());
        w.show();
        QVERIFY(w.vbnprn2->sharesDocumentWith(*w.vbnprn1));
        QVERIFY(w.vbnprn3->sharesDocumentWith(*w.vbnprn1));
        w.DTPicker1->setDate(QDate(2005, 3, 1));
        w.DTPicker2->setDate(QDate(2005, 4, 30));
        typeText(w.Text114, QStringLiteral("东闾"));

        QTest::mouseClick(w.Command1, Qt::LeftButton);
        QTest::mouseClick(w.Command4, Qt::LeftButton);
        QVERIFY(t.dialogs.shown().isEmpty());
        QCOMPARE(t.preview.previewCount(), 2);
        const auto& bimonthly = t.preview.previews().at(0);
        const auto& annual = t.preview.previews().at(1);
        QCOMPARE(bimonthly.surface, w.vbnprn1);
        QCOMPARE(annual.surface, w.vbnprn2);
        QCOMPARE(bimonthly.renderings.at(0).document.setup, (print::PageSetup{9, 2, 25, 25, 25, 25, 0, 10}));
        QCOMPARE(bimonthly.renderings.at(1).reason, 1);
        QCOMPARE(bimonthly.renderings.at(1).document.setup, userSetup);

        const print::Page& b = bimonthly.renderings.at(0).document.pages.at(0);
        const print::Page& a = annual.renderings.at(0).document.pages.at(0);
        QVERIFY(b.findText(QStringLiteral(" 2005年 3月至 2005年 4月常规免疫接种情况统计汇总表(1)")));
        QVERIFY(a.findText(QStringLiteral(" 2005年 3月至 2005年 4月基础免疫接种情况统计汇总表(2)")));
        QVERIFY(b.findText(QStringLiteral("东闾")));
        QStringList east(23, QStringLiteral("0"));
        for (int column : {1, 9, 12, 20, 21})
            east[column - 1] = QStringLiteral("1");
        QStringList west(23, QStringLiteral("0"));
        west[2] = QStringLiteral("1");
        QStringList totals = east;
        totals[2] = QStringLiteral("1");
        for (const print::Page* page : {&b, &a}) {
            QCOMPARE(printedCounts(*page, 3700), east);
            QCOMPARE(printedCounts(*page, 4100), west);
            QCOMPARE(printedCounts(*page, 9700), totals);
        }
        QCOMPARE(w.counts(Kind::Annual).rows, w.counts(Kind::Bimonthly).rows);

        // The booster report reads its own pickers.
        w.DTPicker3->setDate(QDate(2005, 4, 1));
        w.DTPicker4->setDate(QDate(2005, 4, 30));
        w.DTPicker5->setDate(QDate(2005, 1, 1));
        w.DTPicker6->setDate(QDate(2005, 3, 31));
        QTest::mouseClick(w.Command5, Qt::LeftButton);
        const print::Page& s = t.preview.previews().at(2).renderings.at(0).document.pages.at(0);
        QVERIFY(s.findText(QStringLiteral(" 2005年 4月至 2005年 4月加强免疫接种情况统计汇总表(3)")));
        QStringList booster(16, QStringLiteral("0"));
        booster[7] = QStringLiteral("1");  // DT given in April
        booster[11] = QStringLiteral("1"); // DT due in March, within the cumulative period
        QCOMPARE(printedCounts(s, 3700), booster);
        QCOMPARE(t.preview.previews().at(2).renderings.at(0).document.setup,
                 (print::PageSetup{9, 2, 25, 25, 25, 25, 0, 10}));
    }
};

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
