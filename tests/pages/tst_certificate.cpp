// The vaccination certificate on paper, checked as the surface's items: every field and dose line
// at its place of the booklet's form, the register's details where it has them, the clinic's
// offsets and scale moving every item, and a visit printing only the doses not printed before.

#include "AppFixture.h"
#include "PdfText.h"
#include "pages/CertificatePages.h"

#include "print/Fit.h"
#include "print/Painter.h"
#include "print/PreviewHost.h"
#include "print/PrintFaces.h"
#include "store/Audit.h"
#include "store/Certificates.h"
#include "store/Error.h"
#include "store/Schema.h"

#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using certificate::BookletLayout;

namespace {

// Twenty rows that differ just in name, 疫苗1 to 疫苗20. That is more than the 14 dose lines of one
// booklet page, so drawing them all fills a page and puts six on a second.
QList<schedule::ScheduleRow> twentyDoses()
{
    QList<schedule::ScheduleRow> rows;
    for (int i = 1; i <= 20; ++i)
        rows.append({u"疫苗%1"_s.arg(i), u"出生时"_s, u"零个月"_s, u"无"_s});
    return rows;
}

// The dates run parallel to twentyDoses(): entry i - 1 belongs to row i. Row 1 gets 2024-01-08,
// row 3 gets 2024-01-22 and row 20 gets 2024-01-01. No two are equal, so sorting by date leaves
// one possible order.
QList<QDate> givenDates()
{
    QList<QDate> given;
    // Row 20 was given first: the certificate lists doses in the order they were given.
    for (int i = 1; i <= 20; ++i)
        given.append(i == 20 ? QDate(2024, 1, 1) : QDate(2024, 1, 1).addDays(7 * i));
    return given;
}

// Plays the register: it notes each question and makes up the answer from the dose's name. 疫苗3 has
// no row, so one certificate shows both a dose with details and a dose without.
struct Register
{
    // One entry per question, in the order asked, such as "12345 疫苗3 2024-01-22".
    QStringList asked;
    // The returned function holds a pointer to this object, so the Register must outlive every
    // call of it. The tests declare it before the certificate they build with it.
    certificate::DetailsProvider provider()
    {
        return [this](const QString& gold, const QString& dose, const QDate& given) {
            asked << gold + u' ' + dose + u' ' + given.toString(Qt::ISODate);
            if (dose == u"疫苗3"_s)
                return std::optional<certificate::DoseDetails>(); // the register has no row for it
            // Product and lot carry the dose's own name or number, so details printed on another
            // dose's line would be noticed. For 疫苗7 they are 产品疫苗7 and 批号7, as mid(2) drops the
            // two characters 疫苗. Maker and clinic are the same for every dose.
            return std::optional<certificate::DoseDetails>(certificate::DoseDetails{
                u"产品"_s + dose, u"批号"_s + dose.mid(2), u"厂家"_s, u"城关门诊"_s});
        };
    }
};

// The same child each time; just the source of the details differs between tests. One parent is
// passed as "No", which the booklet test expects to see as a blank after 母亲：.
certificate::Certificate child(const certificate::DetailsProvider& details)
{
    return certificate::certificateOf(twentyDoses(), u"12345"_s, u"王小明"_s, u"男"_s, QDate(2023, 12, 20),
                                      u"王父"_s, u"No"_s, u"城关镇"_s, u"13900000000"_s, givenDates(),
                                      details);
}

// A print surface with its document already started, so a test can draw on it at once and read the
// items back without a printer.
struct Surface
{
    // Must stay declared before surface, which is constructed from it: members are built in the
    // order they are declared and destroyed in reverse.
    print::HeadlessPreviewHost host;
    print::PrintSurface surface{host};
    Surface() { surface.StartDocument(); }
    // Gives the text items of each page, in page order. Lines are another kind of item and are not
    // in these lists, so their sizes count texts alone.
    QList<QList<print::Text>> texts() const
    {
        QList<QList<print::Text>> pages;
        for (const print::Page& page : surface.document().pages)
            pages << page.texts();
        return pages;
    }
};

// The position and the whole text must match in one and the same item. There is no tolerance: one
// unit of shift or an extra blank makes it false. The font size is not compared.
bool hasText(const QList<print::Text>& page, int x, int y, const QString& text)
{
    for (const print::Text& t : page)
        if (t.x == x && t.y == y && t.text == text)
            return true;
    return false;
}

} // namespace

// Each test builds its own certificate and draws it on its own surface, so the tests share no
// state and can run alone. Qt Test pairs a slot with the one of the same name ending in _data and
// runs it once for each row that one adds.
class TestCertificate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the faces are there when texts are measured
    // and painted.
    void initTestCase() { print::installChineseFaces(); }
    void everyDosePrintsOnItsLineWithTheRegistersDetails_data();
    void everyDosePrintsOnItsLineWithTheRegistersDetails();
    void theOffsetsAndScaleMoveEveryItem();
    void aVisitPrintsOnlyItsNewDosesUnlessReprinted();
    void thePlainCertificateHoldsEveryDoseWithinTheSheet_data();
    void thePlainCertificateHoldsEveryDoseWithinTheSheet();
    void theBookletsPlaceAndThePrintedDosesAreKept();
};

// Both rows go through the same checks; the flag turns the expected details from absent to
// present.
void TestCertificate::everyDosePrintsOnItsLineWithTheRegistersDetails_data()
{
    QTest::addColumn<bool>("withRegister");
    QTest::newRow("without the register") << false;
    QTest::newRow("with the register's details") << true;
}

void TestCertificate::everyDosePrintsOnItsLineWithTheRegistersDetails()
{
    QFETCH(bool, withRegister);
    Register reg;
    const certificate::Certificate c = child(withRegister ? reg.provider() : certificate::noDetails());
    QCOMPARE(c.doses.size(), 20);
    // Row 20 is last in the schedule but has the earliest date, so it must come first here. After
    // it, index k holds 疫苗k: index 1 is 疫苗1 and index 19 is 疫苗19.
    QCOMPARE(c.doses.first().name, u"疫苗20"_s);
    if (withRegister) {
        // One question for each dose, the one the register has no row for included.
        QCOMPARE(reg.asked.size(), 20);
        QVERIFY(reg.asked.contains(u"12345 疫苗3 2024-01-22"_s));
    }
    Surface s;
    // With the last argument true the child's own fields are drawn as well as the dose lines. The
    // visit test passes false and expects no name.
    BookletLayout({}).draw(s.surface, c, c.doses, true);
    const auto pages = s.texts();
    QCOMPARE(pages.size(), 2); // 14 lines to a booklet page
    QVERIFY(hasText(pages.at(0), BookletLayout::kNameX, BookletLayout::kDataTop, u"姓名：王小明"_s));
    QVERIFY(hasText(pages.at(0), BookletLayout::kNameX,
                    BookletLayout::kDataTop + 2 * BookletLayout::kDataStep, u"出生日期：2023年12月20日"_s));
    QVERIFY(hasText(pages.at(0), BookletLayout::kSecondX, BookletLayout::kDataTop + BookletLayout::kDataStep,
                    u"母亲："_s)); // "No" is a name not given
    // Counts the texts the dose lines account for, to be set against the total of both pages at
    // the end.
    int items = 0;
    for (int k = 0; k < 20; ++k) {
        const certificate::PrintedDose& d = c.doses.at(k);
        const QList<print::Text>& page = pages.at(k / BookletLayout::kDosesPerPage);
        // Division picks the page and the remainder the line. With 14 lines to a page, k = 13 is
        // the last line of the first page, k = 14 the top line of the second, and k = 19 its sixth
        // line.
        const int y = BookletLayout::kDoseTop + (k % BookletLayout::kDosesPerPage) * BookletLayout::kDoseStep;
        QVERIFY2(hasText(page, BookletLayout::kDoseX, y, d.name), qPrintable(d.name));
        QVERIFY(hasText(page, BookletLayout::kDateX, y, d.given.toString(Qt::ISODate)));
        items += 2;
        // The detail columns are compared with this flag instead of just being looked for, so a
        // detail must also be absent where none is expected: on every line without the register,
        // and on 疫苗3's line with it.
        const bool detailed = withRegister && d.name != u"疫苗3"_s;
        QCOMPARE(hasText(page, BookletLayout::kProductX, y, u"产品"_s + d.name), detailed);
        QCOMPARE(hasText(page, BookletLayout::kLotX, y, u"批号"_s + d.name.mid(2)), detailed);
        QCOMPARE(hasText(page, BookletLayout::kClinicX, y, u"城关门诊"_s), detailed);
        if (detailed)
            items += 4;
    }
    // The total catches a text at a place no check above looked at. Without the register it is 20
    // x 2 + 8 = 48; with it 19 doses add four details each, so 40 + 76 + 8 = 124. The 8 are the
    // texts that are not dose lines.
    QCOMPARE(pages.at(0).size() + pages.at(1).size(), items + 8);
    // The variable names an existing folder. The test page is added after the texts were copied
    // and counted, so it does not disturb the checks above.
    if (qEnvironmentVariableIsSet("PELV_KEEP_PDF")) {
        // For a person to look at: the booklet's pages and the test page.
        BookletLayout({}).drawTestPage(s.surface);
        QPdfWriter writer(qEnvironmentVariable("PELV_KEEP_PDF") +
                          u"/booklet-%1.pdf"_s.arg(int(withRegister)));
        QVERIFY(print::paintDocument(s.surface.document(), writer));
    }
}

void TestCertificate::theOffsetsAndScaleMoveEveryItem()
{
    Register reg;
    const certificate::Certificate c = child(reg.provider());
    // The three drawings are compared item by item at the same index, which relies on the layout
    // adding its items in the same order whatever its settings.
    Surface plain, moved, scaled;
    BookletLayout({}).draw(plain.surface, c, c.doses, true);
    // The settings are millimetres to the right, millimetres down and a percentage. A negative
    // second value therefore moves the print up.
    BookletLayout({5, -3, 100}).draw(moved.surface, c, c.doses, true);
    BookletLayout({0, 0, 90}).draw(scaled.surface, c, c.doses, true);
    const auto a = plain.texts(), b = moved.texts(), d = scaled.texts();
    QCOMPARE(b.size(), a.size());
    for (int p = 0; p < a.size(); ++p) {
        QCOMPARE(b.at(p).size(), a.at(p).size());
        for (int i = 0; i < a.at(p).size(); ++i) {
            QCOMPARE(b.at(p).at(i).text, a.at(p).at(i).text);
            // Positions are in twips, 1440 to the inch, so a millimetre is about 56.69 of them: 5
            // mm gives 283.46, rounded to 283, and 3 mm gives 170.08, rounded to 170.
            QCOMPARE(b.at(p).at(i).x, a.at(p).at(i).x + 283); // 5 mm
            QCOMPARE(b.at(p).at(i).y, a.at(p).at(i).y - 170); // 3 mm up
            // With no offsets the scale works from the sheet's corner, so a position of 1000
            // becomes 900. Positions are rounded to whole twips, while the font size keeps its
            // fraction.
            QCOMPARE(d.at(p).at(i).x, qRound(a.at(p).at(i).x * 0.9));
            QCOMPARE(d.at(p).at(i).y, qRound(a.at(p).at(i).y * 0.9));
            QCOMPARE(d.at(p).at(i).points, a.at(p).at(i).points * 0.9);
        }
    }
    // The test page's marks move the same way.
    Surface testPlain, testMoved;
    BookletLayout({}).drawTestPage(testPlain.surface);
    BookletLayout({5, -3, 100}).drawTestPage(testMoved.surface);
    const auto& items = testPlain.surface.document().pages.front().items;
    const auto& movedItems = testMoved.surface.document().pages.front().items;
    QCOMPARE(movedItems.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        // An item can be of several kinds, and get_if gives null for one that is not a line. On
        // the moved page std::get throws if the same index holds another kind, which also fails
        // the test.
        if (const auto* line = std::get_if<print::Line>(&items.at(i))) {
            const auto& m = std::get<print::Line>(movedItems.at(i));
            QCOMPARE(m.x1, line->x1 + 283);
            QCOMPARE(m.y2, line->y2 - 170);
        }
    }
}

void TestCertificate::aVisitPrintsOnlyItsNewDosesUnlessReprinted()
{
    const certificate::Certificate c = child(certificate::noDetails());
    // Marks the first 15 doses in the order given: 疫苗20, then 疫苗1 to 疫苗14. That leaves 疫苗15 to
    // 疫苗19 for this visit.
    QSet<QString> printed;
    for (int k = 0; k < 15; ++k)
        printed.insert(certificate::printedKey(c.doses.at(k).name, c.doses.at(k).given));
    const QList<certificate::PrintedDose> fresh = certificate::dosesToPrint(c, printed, false);
    QCOMPARE(fresh.size(), 5);
    // A reprint takes every dose, whatever the set of printed keys holds.
    QCOMPARE(certificate::dosesToPrint(c, printed, true).size(), 20);
    // A dose whose given date was corrected is a new line.
    printed.remove(certificate::printedKey(c.doses.at(2).name, c.doses.at(2).given));
    // The key joins name and date. The set now has 疫苗2 under 2024-01-14 while the certificate says
    // 2024-01-15, so the dose counts as not printed and the five become six. The list in fresh was
    // taken earlier and stays at five.
    printed.insert(certificate::printedKey(c.doses.at(2).name, c.doses.at(2).given.addDays(-1)));
    QCOMPARE(certificate::dosesToPrint(c, printed, false).size(), 6);

    Surface s;
    BookletLayout({}).draw(s.surface, c, fresh, false);
    const auto pages = s.texts();
    QCOMPARE(pages.size(), 1); // the booklet's second page only: its first is full already
    // Five doses with a name and a date each. No register was asked, so there are no details to
    // count.
    QCOMPARE(pages.first().size(), 10);
    // A dose keeps its line from the full list even when the earlier ones are left out. Index 15
    // falls on the second page, 15 % 14 = 1, one step below the top; the top line already carries
    // 疫苗14 on the paper.
    QVERIFY(hasText(pages.first(), BookletLayout::kDoseX, BookletLayout::kDoseTop + BookletLayout::kDoseStep,
                    c.doses.at(15).name));
    for (const print::Text& t : pages.first())
        QVERIFY(!t.text.startsWith(u"姓名"_s));
}

void TestCertificate::thePlainCertificateHoldsEveryDoseWithinTheSheet_data()
{
    // The paper is passed to the drawing as a number, 9 for A4 and 11 for A5.
    QTest::addColumn<int>("paper");
    QTest::newRow("A4") << 9;
    QTest::newRow("A5") << 11;
}

void TestCertificate::thePlainCertificateHoldsEveryDoseWithinTheSheet()
{
    QFETCH(int, paper);
    Register reg;
    const certificate::Certificate c = child(reg.provider());
    Surface s;
    certificate::drawPlainCertificate(s.surface, c, paper);
    // The size is read after the drawing, since the drawing is what receives the paper's number.
    const int width = s.surface.pageWidth();
    const int height = s.surface.pageHeight();
    QStringList all;
    for (const auto& page : s.texts()) {
        for (const print::Text& t : page) {
            // A text must end at least 1134 twips, 2 cm, before the right edge, with one twip of
            // slack. Its width is measured at its own font size.
            QVERIFY2(t.x >= 0 && t.x + print::twipsWide(t.text, t.points) <= width - 1134 + 1,
                     qPrintable(t.text));
            // A point is 20 twips, so a 12 point text takes 240 below its y.
            QVERIFY2(t.y >= 0 && t.y + t.points * 20 <= height, qPrintable(t.text));
            // Trimmed, so that blanks used to pad a text do not hide a name or date from the
            // search below.
            all << t.text.trimmed();
        }
    }
    for (const certificate::PrintedDose& d : c.doses) {
        QVERIFY(all.contains(d.name));
        QVERIFY(all.contains(d.given.toString(Qt::ISODate)));
    }
    QVERIFY(all.contains(u"预防接种证"_s));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"certificate.pdf"_s);
    {
        // The inner block ends the writer's life, which finishes the file. Reading it back while
        // the writer is still open could find it incomplete.
        QPdfWriter writer(pdf);
        QVERIFY(print::paintDocument(s.surface.document(), writer));
    }
    // Finding the characters again shows that the painted file holds readable Chinese text and not
    // just shapes.
    const QString text = testsupport::pdfText(pdf);
    QVERIFY(text.contains(u"王小明"_s));
    QVERIFY(text.contains(u"疫苗20"_s));
    if (qEnvironmentVariableIsSet("PELV_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("PELV_KEEP_PDF") + u"/certificate-%1.pdf"_s.arg(paper));
}

void TestCertificate::theBookletsPlaceAndThePrintedDosesAreKept()
{
    testsupport::AppFixture app;
    store::Database adjust(app.folder(), store::DbFile::Adjust);
    const store::BookletSettings plain = store::bookletSettings(adjust);
    // Nothing has been saved in the fixture's folder yet, so these are the defaults: no shift and
    // full size.
    QCOMPARE(plain.rightMm, 0.0);
    QCOMPARE(plain.scalePercent, 100);
    const store::AuditStamp stamp{u"admin"_s, QDateTime(QDate(2026, 9, 1), QTime(9, 0))};
    store::setBookletSettings(adjust, {2.5, -4, 95}, stamp);
    const store::BookletSettings kept = store::bookletSettings(adjust);
    QCOMPARE(kept.rightMm, 2.5);
    QCOMPARE(kept.downMm, -4.0);
    QCOMPARE(kept.scalePercent, 95);
    // One bad value in each: too far right, too far up, too small, and not a number. NaN makes
    // every comparison false, so a test for "below the minimum or above the maximum" would let it
    // pass; it has to be refused too.
    for (const store::BookletSettings& bad :
         {store::BookletSettings{51, 0, 100}, store::BookletSettings{0, -60, 100},
          store::BookletSettings{0, 0, 20}, store::BookletSettings{qQNaN(), 0, 100}})
        QVERIFY_THROWS_EXCEPTION(store::Error, store::setBookletSettings(adjust, bad, stamp));
    // The refused settings must leave the ones saved before them in place.
    QCOMPARE(store::bookletSettings(adjust).rightMm, 2.5);

    QVERIFY(store::printedDoses(adjust, u"12345"_s).isEmpty());
    store::markPrinted(adjust, u"12345"_s,
                       {{u"卡介苗"_s, QDate(2024, 1, 1)}, {u"乙肝1"_s, QDate(2024, 1, 1)}}, stamp);
    // 乙肝1 with the same date was marked by the call above. Marking it again must neither fail nor
    // add a second mark.
    store::markPrinted(adjust, u"12345"_s, {{u"乙肝1"_s, QDate(2024, 1, 1)}, {u"乙肝2"_s, QDate(2024, 2, 1)}},
                       stamp);
    // Another child's mark, which must not turn up in the list for 12345.
    store::markPrinted(adjust, u"777"_s, {{u"卡介苗"_s, QDate(2024, 3, 1)}}, stamp);
    const QList<store::PrintedMark> marks = store::printedDoses(adjust, u"12345"_s);
    QCOMPARE(marks.size(), 3);
    QCOMPARE(marks.at(2).dose, u"乙肝2"_s);
    QCOMPARE(marks.at(2).given, QDate(2024, 2, 1));
    int logged = 0;
    for (const store::AuditEntry& e : store::readAudit(adjust, {}))
        logged += e.change.table == store::table::kPrintedDoses ? 1 : 0;
    // One entry for each new mark: two from the first call, one from the second, where 乙肝1 was
    // already known, and one for the other child. Entries for other tables, such as one for the
    // settings, are not counted.
    QCOMPARE(logged, 4);
}

int main(int argc, char** argv)
{
    // Fonts and painting need a QGuiApplication, and it must exist before the tests run. What
    // qExec returns becomes the exit code, zero when every test passed.
    QGuiApplication app(argc, argv);
    TestCertificate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_certificate.moc"
