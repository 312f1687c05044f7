// The printed pages of the three report forms, read back from the surface's items: titles, the
// frame's captions and rules at their places, the signature line, the face, and the pagination
// with its rows and the totals once on the last page.

#include "pages/ReportPages.h"

#include "print/Fit.h"
#include "print/PreviewHost.h"
#include "print/PrintSurface.h"

#include <QTest>

using reports::Kind;
using reports::Period;
using reports::ReportPages;

namespace {

// The four names fill the address line as province, city, county and township, and the last date
// is the one in the signature line. The tests below expect these very values.
const reports::PageInput kInput{
    Period{QDate(2005, 3, 1), QDate(2005, 4, 30)},
    {QStringLiteral("河北"), QStringLiteral("保定"), QStringLiteral("清苑"), QStringLiteral("东闾")},
    QDate(2004, 5, 3)};

// The booster form has four blocks of four counts. The other two share 23 columns, though at
// different places.
int columnCount(Kind kind)
{
    return kind == Kind::Booster ? 16 : 23;
}

/// Whether the page holds this text at (x, y) in this size.
bool hasText(const print::Page& page, const QString& text, int x, int y, double points)
{
    // Sizes are compared exactly, which works because they are set as plain values such as 9, 10
    // or 11 points and not calculated on the way.
    for (const print::Text& t : page.texts()) {
        if (t.text == text && t.x == x && t.y == y && t.points == points)
            return true;
    }
    return false;
}

/// A count in its column, clear of the rules on both sides: in 10 points, or smaller when its
/// digits would otherwise pass the column's next neighbour.
bool hasCount(const print::Page& page, const QString& text, int x, int y, int nextX)
{
    // x is where the column starts and nextX where the next one does. The text must begin at least
    // 40 twips after x. The first text that fits the height and the column decides the result.
    for (const print::Text& t : page.texts()) {
        if (t.text != text || t.y != y || t.x < x + 40 || t.x >= nextX)
            continue;
        const bool clear = t.x + print::twipsWide(text, t.points) <= nextX - 39;
        // With 40 twips kept free on each side, the digits have nextX - x - 80: between 5030 and
        // 5460 that is 350 twips. A count that fits there in 10 points must be printed in exactly
        // 10; only a wider one may be smaller.
        return clear && (print::twipsWide(text, 10) <= nextX - x - 80 ? t.points == 10 : t.points < 10);
    }
    return false;
}

// The ends are compared in the order in which they were drawn, so the same rule drawn from right
// to left would not be found.
bool hasRule(const print::Page& page, int x1, int y1, int x2, int y2)
{
    for (const print::Line& l : page.lines()) {
        if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2)
            return true;
    }
    return false;
}

/// The strings of the texts at height y, left to right.
QStringList rowAt(const print::Page& page, int y)
{
    QList<print::Text> texts;
    for (const print::Text& t : page.texts()) {
        if (t.y == y)
            texts.append(t);
    }
    // Texts are kept in the order they were printed, which need not run from left to right, so
    // they are sorted before the strings are compared.
    std::sort(texts.begin(), texts.end(),
              [](const print::Text& a, const print::Text& b) { return a.x < b.x; });
    QStringList out;
    for (const print::Text& t : texts)
        out.append(t.text);
    return out;
}

// The surface is built on the host, so the host has to stand first: members are built in this
// order and destroyed in the reverse one.
struct Drawn
{
    print::HeadlessPreviewHost host;
    print::PrintSurface surface{host};
};

// Goes from the units and counts to finished pages. The caller keeps the Drawn, as the document is
// read from its surface afterwards.
void draw(Drawn& d, Kind kind, const QStringList& units, const reports::CountTable& counts,
          const reports::PageInput& input = kInput)
{
    // The document is started here, before drawPages is called.
    d.surface.StartDocument();
    ReportPages(kind).drawPages(d.surface, input, units, counts);
}

/// A page with one unit, counts 1, 2, 3 … across.
const print::Page& onePage(Drawn& d, Kind kind, const reports::PageInput& input = kInput)
{
    // The page returned is a reference into the document of d, so d must outlive it and must not
    // be drawn on again meanwhile.
    reports::CountTable t;
    QList<int> row;
    for (int i = 0; i < columnCount(kind); ++i)
        row.append(i + 1);
    t.rows = {row};
    // With a single unit the totals equal its row, so every count stands twice on the page, at two
    // heights.
    t.totals = row;
    draw(d, kind, {QStringLiteral("东村")}, t, input);
    return d.surface.document().pages.at(0);
}

} // namespace

// Each test draws into its own Drawn and reads the page's texts, lines and boxes back; no printer
// is involved. Positions and widths are in twips, of which 20 make a point.
class TestReportPages : public QObject
{
    Q_OBJECT

private slots:
    // The form travels as an int, so Kind needs no metatype declaration, and is cast back in the
    // test. In the titles a space stands before every year and month, also before 12, so it is not
    // padding to a fixed width.
    void titles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Period>("period");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("number");
        QTest::newRow("bimonthly") << int(Kind::Bimonthly) << Period{QDate(2005, 3, 1), QDate(2005, 4, 30)}
                                   << QStringLiteral(" 2005年 3月至 2005年 4月常规免疫接种情况统计汇总表(1)")
                                   << QStringLiteral("表3--1");
        QTest::newRow("annual") << int(Kind::Annual) << Period{QDate(2004, 1, 1), QDate(2004, 12, 31)}
                                << QStringLiteral(" 2004年 1月至 2004年 12月基础免疫接种情况统计汇总表(2)")
                                << QStringLiteral("表3--2");
        // The title names months only: 15 December to 10 January reads as December 2004 to January
        // 2005, without a hint of the days.
        QTest::newRow("booster, mid-month")
            << int(Kind::Booster) << Period{QDate(2004, 12, 15), QDate(2005, 1, 10)}
            << QStringLiteral(" 2004年 12月至 2005年 1月加强免疫接种情况统计汇总表(3)")
            << QStringLiteral("表3--3");
    }

    void titles()
    {
        QFETCH(int, kind);
        QFETCH(Period, period);
        QFETCH(QString, title);
        QFETCH(QString, number);
        Drawn d;
        reports::PageInput input = kInput;
        input.period = period;
        const print::Page& page = onePage(d, Kind(kind), input);
        const print::Text* t = page.findText(title);
        // findText gives a pointer, so it is checked before the position is read through it.
        QVERIFY(t);
        QCOMPARE(QPoint(t->x, t->y), QPoint(3500, 900));
        QCOMPARE(t->points, 20.0);
        QCOMPARE(page.texts().first().text, title); // the title names the face, so it comes first
        QVERIFY(hasText(page, number, 500, 500, 20));
        QVERIFY(hasText(page, QStringLiteral("（省、市、县及乡级单位汇总、上报使用）"), 6500, 1400, 12));
        QVERIFY(hasText(page, QStringLiteral("合 计"), 900, 9700, 11));
        // Every text prints in 黑体, with no style switch on.
        for (const print::Text& text : page.texts()) {
            QCOMPARE(text.face, QStringLiteral("黑体"));
            QCOMPARE(text.switches, (std::array<int, 5>{}));
        }
    }

    // The sizes are written as 11.0 because the column is a double and QTest rejects a value of
    // another type. The plain literals become QString by way of UTF-8.
    void captions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("points");
        // The number at the start of each row name is the form's number, as in its title.
        const int b = int(Kind::Bimonthly);
        const int a = int(Kind::Annual);
        const int s = int(Kind::Booster);
        QTest::newRow("1 unit") << b << "报 告" << 900 << 2700 << 11.0;
        QTest::newRow("1 county code") << b << "(县)" << 1990 << 3200 << 11.0;
        QTest::newRow("1 births") << b << "出生" << 3710 << 2900 << 11.0;
        QTest::newRow("1 due block") << b << "本月(次)基础免疫应种人数" << 5870 << 2450 << 11.0;
        QTest::newRow("1 BCG due") << b << "卡介苗" << 4410 << 3200 << 9.0;
        // A lone digit occurs several times in the header, so only its position tells which
        // vaccine it belongs to: 6930 is under DPT, 9290 under HepB.
        QTest::newRow("1 DPT 2 due") << b << "2" << 6930 << 3200 << 11.0;
        QTest::newRow("1 HepB 3 due") << b << "3" << 9290 << 3200 << 11.0;
        QTest::newRow("1 given block") << b << "本月(次)基础免疫实种人数" << 11780 << 2450 << 11.0;
        QTest::newRow("1 MV given") << b << "麻疹苗" << 12780 << 3200 << 9.0;
        // This digit stands at 3050 while its neighbours stand at 3200: the HepB 1 cell is split
        // at 3300 to make room for the timely caption below it.
        QTest::newRow("1 HepB 1 given") << b << "1" << 14020 << 3050 << 11.0;
        QTest::newRow("1 timely") << b << "其中及时接种" << 13810 << 3350 << 9.0;
        QTest::newRow("1 HepB 3 given") << b << "3" << 15510 << 3200 << 11.0;
        QTest::newRow("1 address")
            << b << "______________省______________市______________县(区、市)______________乡(镇、街道)"
            << 1000 << 1850 << 10.0;
        // The names are texts of their own, printed on the same height as the line of blanks, so
        // that each falls on its blank.
        QTest::newRow("1 county") << b << "清苑" << 4300 << 1850 << 10.0;
        QTest::newRow("1 units line")
            << b
            << "本月(次)应报单位数____________________本月(次)实报单位数___________________报告率___________%"
            << 1000 << 2150 << 10.0;
        QTest::newRow("1 notes") << b << "填表说明:" << 700 << 10050 << 10.0;
        QTest::newRow("1 note 3") << b << "3.其中及时接种：是指出生后24小时内接种第1针乙肝疫苗的人数。"
                                  << 1200 << 10800 << 10.0;
        // This form has no hand-filled columns beside the unit, so its due block begins further
        // left than on the first form.
        QTest::newRow("2 due block") << a << "当年基础免疫应种人数" << 3827 << 2450 << 11.0;
        QTest::newRow("2 OPV") << a << "OPV糖丸" << 9276 << 2750 << 11.0;
        QTest::newRow("2 subtotal") << a << "小计" << 12913 << 3350 << 9.0;
        QTest::newRow("2 HepB 2 given") << a << "2" << 14890 << 3200 << 11.0;
        // Here the address line stands at 2150. On the first form it is at 1850, because the line
        // of reporting units takes 2150 there.
        QTest::newRow("2 township") << a << "东闾" << 6700 << 2150 << 10.0;
        QTest::newRow("2 note") << a << "1.其中及时接种：是指出生后24小时内接种第1针乙肝疫苗的人数。" << 1200
                                << 10300 << 10.0;
        // The booster header has heights of its own: blocks at 2500, vaccine names at 2950 and
        // their second line at 3250.
        QTest::newRow("3 block 2") << s << "本月(次)加强免疫实种人数" << 5760 << 2500 << 11.0;
        QTest::newRow("3 block 4") << s << "当年加强免疫累计实种人数" << 12680 << 2500 << 11.0;
        QTest::newRow("3 OPV block 1") << s << "OPV" << 2200 << 2950 << 11.0;
        QTest::newRow("3 MV block 1") << s << "麻疹苗" << 3730 << 3250 << 11.0;
        QTest::newRow("3 DT block 4") << s << "DT" << 15225 << 2950 << 11.0;
        QTest::newRow("3 DT block 4 below") << s << "二联" << 15125 << 3250 << 11.0;
        QTest::newRow("3 province") << s << "河北" << 1100 << 2150 << 10.0;
        QTest::newRow("3 note") << s << "1.每逢单月(1、3、5、7、9、11月)的10日前上报。" << 1200 << 10300
                                << 10.0;
    }

    void captions()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, points);
        Drawn d;
        QVERIFY(hasText(onePage(d, Kind(kind)), text, x, y, points));
    }

    // Only the beginning is compared, so a change in the length of the blanks cannot hide the line
    // from this test.
    void onlyTheBimonthlyFormHasTheUnitsLine()
    {
        for (Kind kind : {Kind::Annual, Kind::Booster}) {
            Drawn d;
            for (const QString& s : onePage(d, kind).strings())
                QVERIFY(!s.startsWith(QStringLiteral("本月(次)应报单位数")));
        }
    }

    void rules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("rule"); // x1, y1 as the top-left corner, x2, y2 as the bottom-right one
        const int b = int(Kind::Bimonthly);
        const int a = int(Kind::Annual);
        const int s = int(Kind::Booster);
        // Built from two corners, the QRect returns exactly these numbers from right() and
        // bottom(). Built from a width and a height it would return one less than the sum.
        const auto r = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); };
        // The rows are the same on all three forms: sixteen of 400 twips, from 3600 down to 10000,
        // fifteen for units and the last for the totals.
        for (int k : {b, a, s}) {
            QTest::addRow("%d first row rule", k) << k << r(500, 3600, 15740, 3600);
            QTest::addRow("%d last row rule", k) << k << r(500, 10000, 15740, 10000);
        }
        // A vertical rule starts at the height of the header level it divides, 2400 for a block,
        // 2700 for a vaccine, 3000 for a dose, and runs down through all rows to 10000.
        QTest::newRow("1 hand-filled columns") << b << r(3510, 2400, 3510, 10000);
        QTest::newRow("1 given block") << b << r(9520, 2400, 9520, 10000);
        QTest::newRow("1 OPV") << b << r(5010, 2700, 5010, 10000);
        QTest::newRow("1 HepB 3 given") << b << r(15310, 3000, 15310, 10000);
        QTest::newRow("1 timely") << b << r(13810, 3300, 13810, 10000);
        QTest::newRow("1 band") << b << r(4370, 2700, 15740, 2700);
        // This short rule crosses only the HepB 1 cell; the timely column hangs from it at 13810.
        QTest::newRow("1 HepB given split") << b << r(13380, 3300, 14880, 3300);
        QTest::newRow("2 given block") << a << r(8089, 2400, 8089, 10000);
        QTest::newRow("2 OPV 2 due") << a << r(3102, 3000, 3102, 10000);
        QTest::newRow("2 timely") << a << r(13338, 3300, 13338, 10000);
        QTest::newRow("2 band") << a << r(1790, 2700, 15740, 2700);
        QTest::newRow("2 DPT given") << a << r(8876, 3000, 12026, 3000);
        QTest::newRow("3 band") << s << r(1900, 2800, 15740, 2800);
        QTest::newRow("3 block 3") << s << r(8820, 2400, 8820, 10000);
        QTest::newRow("3 DT block 4") << s << r(14875, 2800, 14875, 10000);
    }

    void rules()
    {
        QFETCH(int, kind);
        QFETCH(QRect, rule);
        Drawn d;
        const print::Page& page = onePage(d, Kind(kind));
        QVERIFY(hasRule(page, rule.left(), rule.top(), rule.right(), rule.bottom()));
        // The seventeen row rules and the header; all black, solid, copy pen, width 10.
        int rowRules = 0;
        for (const print::Line& l : page.lines()) {
            QCOMPARE(l.colour, QColor(Qt::black));
            QCOMPARE(l.width, 10);
            QCOMPARE(l.style, 0);
            QCOMPARE(l.mode, 13);
            // No rule may leave the frame. The check expects each rule to be drawn from left to
            // right and from top to bottom.
            QVERIFY(l.x1 >= 500 && l.x2 <= 15740 && l.y1 >= 2400 && l.y2 <= 10000);
            // Only horizontal rules over the full width count. The band rules of the header start
            // right of the unit column and so stay out, while a row rule drawn twice would raise
            // the number above 17.
            rowRules += l.x1 == 500 && l.x2 == 15740 && l.y1 == l.y2 ? 1 : 0;
        }
        QCOMPARE(rowRules, 17);
        // The outer frame is a single box and is drawn at width 20, twice that of the rules inside
        // it.
        QCOMPARE(page.boxes().size(), 1);
        const print::Box box = page.boxes().first();
        QCOMPARE(QRect(QPoint(box.x1, box.y1), QPoint(box.x2, box.y2)),
                 QRect(QPoint(500, 2400), QPoint(15740, 10000)));
        QCOMPARE(box.width, 20);
        QCOMPARE(box.fillStyle, 1);
    }

    // The signature follows the notes, so its height depends on them: the third note of the first
    // form stands at 10800, the note of the others at 10300, and the signature is 250 below.
    void signature_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("y");
        QTest::newRow("bimonthly") << int(Kind::Bimonthly) << 11050;
        QTest::newRow("annual") << int(Kind::Annual) << 10550;
        QTest::newRow("booster") << int(Kind::Booster) << 10550;
    }

    void signature()
    {
        QFETCH(int, kind);
        QFETCH(int, y);
        Drawn d;
        // Unlike in the title, the numbers of the date have no space before them and no leading
        // zero.
        QVERIFY(
            hasText(onePage(d, Kind(kind)),
                    QStringLiteral(
                        "填报人__________   审核人_________   填报单位(印章)       填报日期：2004年5月3日"),
                    3600, y, 10));
    }

    void aFormWithoutUnitsStillPrintsItsTotals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("bimonthly") << int(Kind::Bimonthly);
        QTest::newRow("annual") << int(Kind::Annual);
        QTest::newRow("booster") << int(Kind::Booster);
    }
    void aFormWithoutUnitsStillPrintsItsTotals()
    {
        QFETCH(int, kind);
        Drawn d;
        // Not only the units but also the totals are empty here. The page must still show one 0
        // per column, so drawing may not rely on totals having an entry for each.
        draw(d, Kind(kind), {}, reports::CountTable{});
        const print::Document& doc = d.surface.document();
        QCOMPARE(doc.pages.size(), std::size_t(1));
        QCOMPARE(rowAt(doc.pages.at(0), 9700), QStringList{QStringLiteral("合 计")} +
                                                   QStringList(columnCount(Kind(kind)), QStringLiteral("0")));
    }

    // The list holds the start of each count column, slightly right of its rule: 20 twips on the
    // first two forms (rule 5010, count 5030), 50 on the booster form (rule 8820, count 8870).
    void rowsAndCountPositions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("countX");
        QTest::newRow("bimonthly") << int(Kind::Bimonthly)
                                   << QList<int>{4390,  5030,  5460,  5890,  6320,  6750,  7180,  7610,
                                                 8250,  8680,  9110,  9540,  10180, 10610, 11040, 11470,
                                                 11900, 12330, 12760, 13400, 13830, 14900, 15330};
        QTest::newRow("annual") << int(Kind::Annual)
                                << QList<int>{1810,  2597,  3122,  3647,  4172,  4697,  5222, 5747,
                                              6534,  7059,  7584,  8109,  8896,  9421,  9946, 10471,
                                              10996, 11521, 12046, 12833, 13358, 14710, 15235};
        QTest::newRow("booster") << int(Kind::Booster)
                                 << QList<int>{1950, 2815, 3680,  4545,  5410,  6275,  7140,  8005,
                                               8870, 9735, 10600, 11465, 12330, 13195, 14060, 14925};
    }

    // Sixteen units give two pages: fifteen rows and only the totals' label on the first, the
    // sixteenth unit and the totals of all sixteen on the second. A unit without children prints 0.
    void rowsAndCountPositions()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, countX);
        const int columns = columnCount(Kind(kind));
        QStringList units;
        reports::CountTable t;
        t.totals = QList<int>(columns, 0);
        for (int u = 0; u < 16; ++u) {
            units.append(QStringLiteral("单位%1").arg(u + 1));
            QList<int> row;
            // Every count of the other units is different, as the column number stays far below
            // 1000. A swapped row or column therefore shows: the third unit has 2004 in the fifth
            // column and nothing else has.
            for (int c = 0; c < columns; ++c)
                row.append(u == 0 ? 0 : 1000 * u + c); // the first unit has no children
            // Column c adds up to 120000 + 15 * c, six digits, which also tests the smaller type
            // that hasCount allows for wide counts.
            for (int c = 0; c < columns; ++c)
                t.totals[c] += row.at(c);
            t.rows.append(row);
        }
        Drawn d;
        draw(d, Kind(kind), units, t);
        const print::Document& doc = d.surface.document();
        QCOMPARE(doc.pages.size(), std::size_t(2));

        // A failed QVERIFY or QCOMPARE leaves only this lambda. The failure is recorded, but the
        // test goes on with the next row.
        const auto expectRow = [&](const print::Page& page, int y, const QList<int>& counts,
                                   const QString& unit) {
            QStringList expected;
            for (int c = 0; c < columns; ++c) {
                // The last column has no neighbour, so the frame's right edge at 15740 bounds it.
                QVERIFY(hasCount(page, QString::number(counts.at(c)), countX.at(c), y,
                                 c + 1 < columns ? countX.at(c + 1) : 15740));
                expected.append(QString::number(counts.at(c)));
            }
            // An empty unit name stands for the totals row, whose label is checked by its text
            // alone and not by its place.
            if (!unit.isEmpty()) {
                QVERIFY(hasText(page, unit, 800, y, 10));
                expected.prepend(unit);
            } else {
                expected.prepend(QStringLiteral("合 计"));
            }
            // The whole height is compared, so a stray or doubled text in the row also fails.
            QCOMPARE(rowAt(page, y), expected);
        };
        // Row r stands at 3700 + 400 * r, the fifteenth at 9300, which leaves 9700 for the totals.
        for (int r = 0; r < 15; ++r)
            expectRow(doc.pages.at(0), 3700 + 400 * r, t.rows.at(r), units.at(r));
        QCOMPARE(rowAt(doc.pages.at(0), 9700), QStringList{QStringLiteral("合 计")});
        QCOMPARE(rowAt(doc.pages.at(0), 3700).mid(1), QStringList(columns, QStringLiteral("0")));

        const print::Page& second = doc.pages.at(1);
        expectRow(second, 3700, t.rows.at(15), units.at(15));
        // The rest of the second page stays blank: no unit is repeated below the sixteenth, and
        // the totals keep their place at the bottom instead of moving up.
        QVERIFY(rowAt(second, 4100).isEmpty());
        expectRow(second, 9700, t.totals, QString());
        // The number of the form is the value of Kind plus one, so this relies on the order
        // Bimonthly, Annual, Booster starting at 0. It also shows that the second page repeats the
        // form's heading.
        QVERIFY(second.findText(QStringLiteral("表3--") + QString::number(kind + 1)));
    }

    void longUnitNamesStayInTheirCell_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("cellRight");
        QTest::addColumn<QString>("unit");
        // The text has 22 characters and is cut to the length of each row, at most 20.
        const QString twenty = QStringLiteral("河北省石家庄市长安区建设北大街道第十二居委会");
        // The cell runs from the frame at 500 to the first rule of the form: 1290 twips wide on
        // the first two, 1400 on the booster form.
        const struct
        {
            const char* name;
            Kind kind;
            int right;
        } forms[] = {{"bimonthly", Kind::Bimonthly, 1790},
                     {"annual", Kind::Annual, 1790},
                     {"booster", Kind::Booster, 1900}};
        for (const auto& f : forms) {
            for (int length : {4, 6, 9, 14, 20}) {
                QTest::addRow("%s, %d characters", f.name, length)
                    << int(f.kind) << f.right << twenty.left(length);
            }
            // Narrow digits and letters mixed with wide characters and spaces: the width cannot be
            // had from the number of characters alone.
            QTest::addRow("%s, digits and letters", f.name)
                << int(f.kind) << f.right << QStringLiteral("第12村民小组 (A区) 东3号");
        }
    }

    // A unit name of up to 20 characters is printed whole inside its cell, at 6 points or more,
    // and nothing of it reaches the count cells or the rules above and below its row.
    void longUnitNamesStayInTheirCell()
    {
        QFETCH(int, kind);
        QFETCH(int, cellRight);
        QFETCH(QString, unit);
        const int columns = columnCount(Kind(kind));
        reports::CountTable t;
        // The second row counts 7 and the others 88888 and 88895, so a 7 at its height can only
        // come from that row.
        t.rows = {QList<int>(columns, 88888), QList<int>(columns, 7)};
        t.totals = QList<int>(columns, 88895);
        Drawn d;
        draw(d, Kind(kind), {QStringLiteral("东村"), unit}, t);
        const print::Page& page = d.surface.document().pages.at(0);
        const int rowTop = 4000; // the second row: text line 4100
        QString printed;
        // A long name may be split into several texts at different heights, so everything that
        // starts inside the cell is collected, whatever its exact place. Texts from cellRight
        // onwards are counts.
        for (const print::Text& text : page.texts()) {
            if (text.y < rowTop || text.y >= rowTop + 400 || text.x >= cellRight)
                continue;
            printed += text.text;
            QVERIFY2(text.x >= 500 && text.x + print::twipsWide(text.text, text.points) <= cellRight,
                     qPrintable(text.text));
            // A point is 20 twips, so text of 10 points takes 200 and must end above the rule at
            // 4400.
            QVERIFY2(text.y + text.points * 20 <= rowTop + 400, qPrintable(text.text));
            QVERIFY(text.points >= reports::ReportPages::kUnitMinPoints);
        }
        // Spaces are taken out on both sides, as one may be lost where the name is split. All
        // other characters must be there, in order and once.
        QCOMPARE(printed.remove(u' '), QString(unit).remove(u' '));
        // The name has pushed out or covered none of the counts: each column still prints its 7 on
        // the row's usual line.
        QCOMPARE(rowAt(page, 4100).count(QStringLiteral("7")), columns);
    }
};

// Unlike the guiless variant, this main creates a GUI application when the Gui or Widgets module
// is in use.
QTEST_MAIN(TestReportPages)
#include "tst_report_pages.moc"
