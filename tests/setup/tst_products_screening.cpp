// 疫苗产品 in Start keeps the screening questions and the consent text: every product's list while no
// product is chosen, a product's own once one is; each save a new row; a text that cannot be kept
// is refused with its reason; only an administrator may change them.

#include "AppFixture.h"
#include "FakeClock.h"
#include "FakeDialogs.h"

#include "clinic/DoseRegister.h"
#include "clinic/Screening.h"
#include "setup/FrmProducts.h"
#include "store/Database.h"
#include "store/RecordsVocabulary.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drives the products window through its own widgets and then reads the records file over a second
// connection, so what counts is what was stored and not what the boxes show. Each test has its own
// AppFixture folder, and no screening row exists before the first save. FakeDialogs collects the
// messages that the save button raises. The session passed to the window decides whether a save
// goes through.
const clinic::Session kAdmin{u"admin"_s, u"管理员"_s, clinic::Role::Admin};

// Saves the product straight to the records file, without the window, and returns the id that
// screeningSetupFor is asked for later.
int addProduct(const store::AppFolder& folder)
{
    store::Database records(folder, store::DbFile::Records);
    clinic::Product p;
    p.doses = {u"流感1"_s};
    p.name = u"流感病毒裂解疫苗"_s;
    p.codePrefix = u"8765432"_s;
    p.route = u"肌内"_s;
    p.kind = u"非免疫规划"_s;
    return clinic::saveProduct(records, p, u"admin"_s, QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
}

} // namespace

class TestProductsScreening : public QObject
{
    Q_OBJECT

private slots:
    void questionsForEveryProductAndForOne()
    {
        testsupport::AppFixture app;
        // Saved before the window is built, so that the grid has a row 0 to select.
        const int flu = addProduct(app.folder());
        testsupport::FakeDialogs dialogs{u"Start"_s};
        testsupport::FakeClock clock;
        FrmProducts w(app.folder(), dialogs, clock, kAdmin, {u"流感1"_s});
        QCOMPARE(w.screeningLabel->text(), u"筛查问题（全部产品，每行一个）："_s);
        QCOMPARE(w.questionsBox->toPlainText().split(u'\n'), clinic::defaultScreeningQuestions());
        // The empty line in the middle is dropped on saving: two questions come back.
        w.questionsBox->setPlainText(u"今天是否发热？\n\n是否过敏？"_s);
        QTest::mouseClick(w.saveScreening, Qt::LeftButton);
        QCOMPARE(dialogs.lastMessage(), u"筛查问题和知情告知书已经保存。"_s);
        // The product has no row of its own yet, so its box starts with the two questions just
        // saved for every product.
        w.productGrid->selectRow(0);
        QCOMPARE(w.screeningLabel->text(), u"筛查问题（产品“流感病毒裂解疫苗”，每行一个）："_s);
        QCOMPARE(w.questionsBox->toPlainText(), u"今天是否发热？\n是否过敏？"_s);
        w.questionsBox->setPlainText(u"是否对鸡蛋过敏？"_s);
        w.consentBox->setPlainText(u"流感疫苗告知：%1"_s);
        QTest::mouseClick(w.saveScreening, Qt::LeftButton);
        store::Database records(app.folder(), store::DbFile::Records);
        QCOMPARE(clinic::screeningSetupFor(records, flu).questions, QStringList{u"是否对鸡蛋过敏？"_s});
        // No product has the id flu + 1, so the answer falls back on the list for every product,
        // still two questions after the product's own save.
        QCOMPARE(clinic::screeningSetupFor(records, flu + 1).questions.size(), 2);
        QCOMPARE(records.count(store::table::kScreeningSetup), 2);

        // Refused with the reason, nothing written.
        w.questionsBox->setPlainText(u"\n  \n"_s);
        // A line of spaces counts as empty too, so no question is left to save.
        QTest::mouseClick(w.saveScreening, Qt::LeftButton);
        QVERIFY(dialogs.lastMessage().contains(u"请至少填写一个筛查问题。"_s));
        QCOMPARE(records.count(store::table::kScreeningSetup), 2);
    }

    void onlyAnAdministratorChangesThem()
    {
        testsupport::AppFixture app;
        testsupport::FakeDialogs dialogs{u"Start"_s};
        testsupport::FakeClock clock;
        const clinic::Session nurse{u"nurse1"_s, QString(), clinic::Role::Vaccinator};
        FrmProducts w(app.folder(), dialogs, clock, nurse, {u"流感1"_s});
        // A vaccinator can open the window and type; the refusal comes with the save.
        w.questionsBox->setPlainText(u"今天是否发热？"_s);
        QTest::mouseClick(w.saveScreening, Qt::LeftButton);
        QVERIFY(dialogs.lastMessage().contains(u"无权"_s));
        store::Database records(app.folder(), store::DbFile::Records);
        QCOMPARE(records.count(store::table::kScreeningSetup), 0);
    }
};

QTEST_MAIN(TestProductsScreening)
#include "tst_products_screening.moc"
