// The main page's certificate print: the card shown is printed into the booklet, only its new
// doses once the clerk says the booklet came out right, everything with 重印; the plain
// certificate and the test page; the booklet's place kept as typed or refused.

#include "TestContext.h"
#include "certificate/CertificatePrint.h"

#include "store/Certificates.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QTest>

using namespace Qt::StringLiterals;
using platform::Dialogs;

namespace {

// Picks dose names out of a finished document by position alone: a text counts only when its x is
// exactly kDoseX and its y is at or below kDoseTop, so anything in another column or higher up is
// left out. Names come back in page and drawing order, so the comparisons below check the order
// too.
QStringList doseLines(const print::Document& document)
{
    QStringList names;
    for (const print::Page& page : document.pages)
        for (const print::Text& t : page.texts())
            if (t.x == certificate::BookletLayout::kDoseX && t.y >= certificate::BookletLayout::kDoseTop)
                names << t.text;
    return names;
}

// Records a dose on the first card in the table, so a card must already exist. The date goes into
// the column straight after the one named by the dose, which ties this helper to the table's
// column order. The name must be a real column: indexOf returns -1 for an unknown one, and -1 + 1
// would pick column 0.
void give(store::Database& db, const QString& dose, const QDate& date)
{
    const QStringList columns = db.columnNames(store::kCardTable);
    const store::Row card = db.first(store::kCardTable);
    db.update(store::kCardTable, card.rowid, {{columns.at(columns.indexOf(dose) + 1), date}});
}

} // namespace

class TestCertificatePrint : public QObject
{
    Q_OBJECT

private slots:
    void theBookletGetsOnlyTheNewDosesOnceConfirmed();
    void thePlainCertificateTestPageAndPlacement();
};

// Walks one card through refusal, a failed print, a confirmed print, an added dose and a full
// reprint. The steps build on each other, since what each print shows depends on the doses
// confirmed before it.
void TestCertificatePrint::theBookletGetsOnlyTheNewDosesOnceConfirmed()
{
    testsupport::TestContext t;
    QStringList doses;
    {
        store::Database start(t.app.folder(), store::DbFile::Start);
        doses = store::scheduleNames(start);
        store::Database db(t.app.folder(), store::DbFile::New);
        db.append(
            store::kCardTable,
            {{u"金卡号"_s, 8}, {u"编号"_s, 8}, {u"姓名"_s, u"王小明"_s}, {u"出生日期"_s, QDate(2024, 1, 1)}});
        give(db, doses.at(0), QDate(2024, 1, 1));
        give(db, doses.at(1), QDate(2024, 1, 2));
    }
    QWidget page;
    QString shown;
    // The card number is read through a reference to shown, so assigning shown later changes the
    // card without building a new print object.
    CertificatePrint print(t.context(), &page, QRect(0, 0, 100, 30), [&shown] { return shown; });

    print.printBooklet(false);
    QCOMPARE(t.dialogs.messages(), QStringList{u"请先用“查询”找到一张已存入数据库的卡片。"_s});
    QCOMPARE(t.preview.previewCount(), 0);

    shown = u"8"_s;
    t.dialogs.answerNext(Dialogs::Answer::No); // the booklet jammed: nothing is remembered
    print.printBooklet(false);
    QCOMPARE(doseLines(t.preview.lastDocument()), (QStringList{doses.at(0), doses.at(1)}));
    t.dialogs.answerNext(Dialogs::Answer::Yes);
    print.printBooklet(false);
    // The same two doses appear again because the earlier No recorded nothing; only this Yes makes
    // them count as printed.
    QCOMPARE(doseLines(t.preview.lastDocument()), (QStringList{doses.at(0), doses.at(1)}));
    {
        store::Database adjust(t.app.folder(), store::DbFile::Adjust);
        QCOMPARE(store::printedDoses(adjust, u"8"_s).size(), 2);
    }

    // Drops the earlier messages so the comparison sees only what the next call reports.
    t.dialogs.clear();
    print.printBooklet(false);
    QCOMPARE(t.dialogs.messages(),
             QStringList{u"这张卡片的接种都已印在接种证上。要全部再印，请选“重印”。"_s});

    {
        store::Database db(t.app.folder(), store::DbFile::New);
        give(db, doses.at(2), QDate(2024, 2, 1));
    }
    t.dialogs.answerNext(Dialogs::Answer::Yes);
    print.printBooklet(false);
    QCOMPARE(doseLines(t.preview.lastDocument()), QStringList{doses.at(2)});
    // The new dose is on the third line, under the two printed before, and the child's data is not printed
    // again.
    const QList<print::Text> texts = t.preview.lastDocument().pages.front().texts();
    // Two doses are already in the booklet, so the first text sits two steps below kDoseTop.
    QCOMPARE(texts.first().y,
             certificate::BookletLayout::kDoseTop + 2 * certificate::BookletLayout::kDoseStep);
    for (const print::Text& x : texts)
        QVERIFY(!x.text.startsWith(u"姓名"_s));

    t.dialogs.answerNext(Dialogs::Answer::Yes);
    print.printBooklet(true);
    QCOMPARE(doseLines(t.preview.lastDocument()), (QStringList{doses.at(0), doses.at(1), doses.at(2)}));
    store::Database adjust(t.app.folder(), store::DbFile::Adjust);
    // The reprint confirmed three doses of which all were known, and the count stays 3 rather than
    // growing.
    QCOMPARE(store::printedDoses(adjust, u"8"_s).size(), 3);
}

void TestCertificatePrint::thePlainCertificateTestPageAndPlacement()
{
    testsupport::TestContext t;
    {
        store::Database db(t.app.folder(), store::DbFile::New);
        db.append(
            store::kCardTable,
            {{u"金卡号"_s, 9}, {u"编号"_s, 9}, {u"姓名"_s, u"李四"_s}, {u"出生日期"_s, QDate(2024, 1, 1)}});
    }
    QWidget page;
    CertificatePrint print(t.context(), &page, QRect(0, 0, 100, 30), [] { return u"9"_s; });
    print.printPlain(11);
    QCOMPARE(t.preview.lastDocument().setup.paper, 11);
    QStringList texts;
    for (const print::Text& x : t.preview.lastDocument().pages.front().texts())
        texts << x.text;
    QVERIFY(texts.contains(u"尚无接种记录"_s));

    print.printTestPage();
    // Taken before any placement is typed, as the baseline for the shift measured below.
    const int plainX = t.preview.lastDocument().pages.front().lines().front().x1;
    // Mixes a full-width comma and a space as separators, and a negative number, all of which must
    // be accepted.
    t.dialogs.typeNext(u"5，-3 100"_s);
    print.setPlacement();
    print.printTestPage();
    // Moving 5 mm right shifts the line by 283 page units, about 56.7 to the millimetre.
    QCOMPARE(t.preview.lastDocument().pages.front().lines().front().x1, plainX + 283);

    // One entry has too few values, one is not numeric, and the last has three numbers but is
    // still refused for its 70. Each must give exactly one message.
    for (const QString& bad : {u"5,3"_s, u"a,b,c"_s, u"70,0,100"_s}) {
        t.dialogs.clear();
        t.dialogs.typeNext(bad);
        print.setPlacement();
        QCOMPARE(t.dialogs.messages().size(), 1);
    }
    store::Database adjust(t.app.folder(), store::DbFile::Adjust);
    // The refused entries left the accepted 5 and -3 in place.
    QCOMPARE(store::bookletSettings(adjust).rightMm, 5.0);
    QCOMPARE(store::bookletSettings(adjust).downMm, -3.0);
}

QTEST_MAIN(TestCertificatePrint)
#include "tst_certificateprint.moc"
