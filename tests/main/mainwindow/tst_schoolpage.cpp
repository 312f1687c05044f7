// The 查验 page: a list is shown column by column before it is taken, the children are matched,
// a person decides a child with two cards, and the slips and the summary print what the check says.

#include "MainWindow.h"
#include "TestContext.h"
#include "school/SchoolPage.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Works the list page the way a clerk does, through its boxes and buttons, and reads the outcome
// from widgets, the result model and the print preview. The long case is one chain: reading fills
// the preview, importing creates the check, the check fills the result rows, and a person's choice
// changes what the summary counts, so its steps cannot be reordered. The other two cases stand
// alone: input that is refused with a message, and the page's place among the main window's tabs.
class TestSchoolPage : public QObject
{
    Q_OBJECT

private slots:
    void aListIsPreviewedMatchedDecidedAndPrinted();
    void anUnreadableListIsToldAndNothingTaken();
    void theTabUnderTheSettingsShowsThePage();
};

void TestSchoolPage::aListIsPreviewedMatchedDecidedAndPrinted()
{
    testsupport::TestContext t;
    t.clock.setToday(QDate(2026, 9, 1));
    {
        // The inner block closes this connection before the page starts to read the same folder.
        store::Database db(t.app.folder(), store::DbFile::New);
        const auto card = [&db](int gold, const QString& child, const QString& mother, const QDate& birth) {
            db.append(store::kCardTable, {{u"金卡号"_s, gold},
                                          {u"编号"_s, gold},
                                          {u"姓名"_s, child},
                                          {u"母名"_s, mother},
                                          {u"出生日期"_s, birth}});
        };
        card(1, u"张三"_s, u"张母"_s, QDate(2020, 3, 5));
        card(2, u"李四"_s, u"李母"_s, QDate(2020, 4, 6));
        // Same name and birth date as card 2, with another mother. The list names 李父, who is on
        // neither card, so it cannot tell the two apart.
        card(3, u"李四"_s, u"另母"_s, QDate(2020, 4, 6));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"一年级一班.csv"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One row per outcome: a single matching card with its date written in dots, two matching
    // cards, no card, and a date that cannot be read.
    f.write(u"学号,儿童姓名,出生年月日,家长姓名\n1,张三,2020.3.5,张父\n2,李四,2020-4-6,李父\n3,王五,2020-5-7,"
            u"王父\n"
            "4,赵六,不详,赵父\n"_s.toUtf8());
    // Flushes the buffered rows to disk before the page opens the file by its path.
    f.close();

    SchoolPage page(t.context());
    page.resize(800, 700);
    page.show();
    page.listPath->setText(path);
    QTest::mouseClick(page.readList, Qt::LeftButton);
    QCOMPARE(page.listPreview->columnCount(), 4);
    // The preview still shows the row with the bad date; the import drops it, hence three result
    // rows below.
    QCOMPARE(page.listPreview->rowCount(), 4);
    QCOMPARE(page.listPreview->horizontalHeaderItem(2)->text(), u"出生年月日"_s);
    QVERIFY(page.columnsChosen->text().contains(u"出生日期：出生年月日"_s));
    QVERIFY(page.columnsChosen->text().contains(u"金卡号：（无）"_s));
    QVERIFY(page.listProblems->toPlainText().contains(u"第5行（赵六）：出生日期“不详”不是日期，未导入。"_s));
    QVERIFY(page.importList->isEnabled());

    QTest::mouseClick(page.importList, Qt::LeftButton);
    QVERIFY(page.check());
    QAbstractItemModel* model = page.checkResults->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 3).data().toString(), u"按姓名和出生日期找到"_s);
    QVERIFY(model->index(0, 5).data().toString().startsWith(u"需补种："_s));
    QCOMPARE(model->index(1, 3).data().toString(), u"有2张卡片相符，待人工确定"_s);
    QCOMPARE(model->index(2, 5).data().toString(), u"待人工确定"_s);

    // A person chooses the second 李四 card.
    page.checkResults->setCurrentIndex(model->index(1, 0));
    // Three entries for two cards. Index 1 is the second card, as the number 3 in column 4
    // confirms afterwards.
    QCOMPARE(page.cardChoice->count(), 3);
    page.cardChoice->setCurrentIndex(1);
    QTest::mouseClick(page.decideCard, Qt::LeftButton);
    QCOMPARE(model->index(1, 3).data().toString(), u"人工确定"_s);
    QCOMPARE(model->index(1, 4).data().toString(), u"3"_s);
    // 张三 and the decided 李四 count as checked; 王五, who has no card, does not.
    QCOMPARE(page.check()->summary().checked, 2);

    QTest::mouseClick(page.printSlips, Qt::LeftButton);
    const print::Document& slips = t.preview.lastDocument();
    QCOMPARE(int(slips.pages.size()), 1); // two children, two to a sheet
    QStringList texts;
    for (const print::Text& x : slips.pages.front().texts())
        texts << x.text;
    QVERIFY(texts.contains(u"预防接种补种通知"_s));
    QTest::mouseClick(page.printSummary, Qt::LeftButton);
    // Without this the slips' text could satisfy the checks meant for the summary.
    texts.clear();
    for (const print::Page& p : t.preview.lastDocument().pages)
        for (const print::Text& x : p.texts())
            texts << x.text;
    QVERIFY(texts.join(u'\n').contains(u"一年级一班入托、入学儿童预防接种证查验汇总"_s));
    QVERIFY(texts.join(u'\n').contains(u"名单人数：3"_s));
    if (qEnvironmentVariableIsSet("PELV_KEEP_SHOT"))
        page.grab().save(qEnvironmentVariable("PELV_KEEP_SHOT"));
}

void TestSchoolPage::anUnreadableListIsToldAndNothingTaken()
{
    testsupport::TestContext t;
    SchoolPage page(t.context());
    page.listPath->setText(u"/no/such/班级.csv"_s);
    QTest::mouseClick(page.readList, Qt::LeftButton);
    // Compares the whole message list, so a second message would fail too.
    QCOMPARE(t.dialogs.messages(), QStringList{u"无法打开班级名单 /no/such/班级.csv"_s});
    QVERIFY(!page.importList->isEnabled());
    // The path still cannot be opened, so a message about the date shows that the date is what
    // stops this read.
    page.checkDate->setText(u"明天"_s);
    QTest::mouseClick(page.readList, Qt::LeftButton);
    QCOMPARE(t.dialogs.messages().last(), u"查验日期不是日期，请重新输入。"_s);
}

void TestSchoolPage::theTabUnderTheSettingsShowsThePage()
{
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    QVERIFY(testsupport::openMainWindow(t, w));
    QCOMPARE(w->LabSel[5]->text(), u"查验"_s);
    // The y of LabSel[1] serves as the height of one tab step.
    QCOMPARE(w->LabSel[5]->y(), w->LabSel[2]->y() + w->LabSel[1]->y()); // right under 设置项
    QVERIFY(w->LabSel[3]->y() > w->LabSel[5]->y());
    QTest::mouseClick(w->LabSel[5], Qt::LeftButton);
    QCOMPARE(w->selectedTab(), 5);
    QVERIFY(w->Picture1[3]->isVisible());
    QVERIFY(!w->Picture1[0]->isVisible() && !w->Picture1[1]->isVisible() && !w->Picture1[2]->isVisible());
    // Tab and page indexes differ: tab 5 shows Picture1[3].
    QCOMPARE(w->Picture1[3], static_cast<QWidget*>(w->schoolPage()));
    if (qEnvironmentVariableIsSet("PELV_KEEP_WINDOW"))
        w->grab().save(qEnvironmentVariable("PELV_KEEP_WINDOW"));
    QTest::mouseClick(w->LabSel[0], Qt::LeftButton);
    QVERIFY(w->Picture1[0]->isVisible() && !w->Picture1[3]->isVisible());
}

QTEST_MAIN(TestSchoolPage)
#include "tst_schoolpage.moc"
