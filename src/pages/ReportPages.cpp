/*
 * Prints the three report forms from one set of drawing code. Each form's differences, its texts,
 * rules and count positions, are built once as a layout table, and a ReportPages object refers to
 * the table of its kind. For each page the frame is drawn first, then the counts and unit names
 * are set into its rows, and the totals go on the page that is current at the end. The builders
 * and the drawing code share the same table edges and row grid, so a moved rule needs its captions
 * and count positions moved too.
 */
#include "pages/ReportPages.h"

#include "platform/Formats.h"
#include "print/Fit.h"
#include "print/PrintSurface.h"

#include <QColor>

#include <cmath>

namespace reports {

namespace {

// The table's outer edges in twips. The header takes 2400 to 3600, fifteen unit rows of 400 reach
// 9600, and the totals row ends at kBottom; the row constants of ReportPages rely on this grid.
constexpr int kLeft = 500;
constexpr int kRight = 15740;
constexpr int kTop = 2400;
constexpr int kBottom = 10000;
constexpr int kNormalRule = 10;
constexpr int kHeavyRule = 20;
constexpr int kSolid = 0;
constexpr int kCopyPen = 13;
constexpr int kNoFill = 1;

const QString kKeepFace = QStringLiteral(" ");
const QString kTitleFace = QStringLiteral("黑体");

// Every rule runs down to the table's bottom, so one call divides both the header and the rows
// below. fromY only sets the header tier where the division begins.
void verticals(QList<FrameRule>& rules, int fromY, std::initializer_list<int> xs)
{
    for (int x : xs)
        rules.append({x, fromY, x, kBottom});
}

FrameText small(int x, int y, const QString& text)
{
    return {x, y, 9, text};
}

FrameText cap(int x, int y, const QString& text)
{
    return {x, y, 11, text};
}

QList<FrameText> unitNameCaptions()
{
    return {cap(900, 2700, QStringLiteral("报 告")), cap(900, 3100, QStringLiteral("单 位"))};
}

/// The captions of one block of primary doses (BCG, OPV, DPT, MV, HepB) whose cells start at
/// these x positions; HepB given splits its first dose into "小计" and "其中及时接种".
struct PrimaryBlock
{
    int bcg, bcgSmall, opv, opvDoses[3], dpt, dptDoses[3], mv, mvSmall, hepb;
};

// The dose numbers under HepB are left to the callers, since the due block has three HepB columns
// and the given block four.
void primaryCaptions(QList<FrameText>& out, const PrimaryBlock& b)
{
    out << cap(b.bcg, 2900, QStringLiteral("BCG")) << small(b.bcgSmall, 3200, QStringLiteral("卡介苗"))
        << cap(b.opv, 2750, QStringLiteral("OPV糖丸"));
    for (int i = 0; i < 3; ++i)
        out << cap(b.opvDoses[i], 3200, QString::number(i + 1));
    out << cap(b.dpt, 2750, QStringLiteral("DPT三联"));
    for (int i = 0; i < 3; ++i)
        out << cap(b.dptDoses[i], 3200, QString::number(i + 1));
    out << cap(b.mv, 2900, QStringLiteral("MV")) << small(b.mvSmall, 3200, QStringLiteral("麻疹苗"))
        << cap(b.hepb, 2750, QStringLiteral("HepB乙肝苗"));
}

const QString kAddressLine =
    QStringLiteral("______________省______________市______________县(区、市)______________乡(镇、街道)");
const QString kFillIn = QStringLiteral("填表说明:");
const QString kTimelyNote = QStringLiteral("其中及时接种：是指出生后24小时内接种第1针乙肝疫苗的人数。");
const QString kOddMonthsNote = QStringLiteral("每逢单月(1、3、5、7、9、11月)的10日前上报。");

FrameLayout bimonthly()
{
    FrameLayout l;
    l.number = QStringLiteral("表3--1");
    l.titleEnding = QStringLiteral("月常规免疫接种情况统计汇总表(1)");
    // The address stands 300 higher than on the other two forms, because the line of units and
    // reporting rate takes 2150 here.
    l.addressY = 1850;
    l.unitLine = {
        {1000, 2150, 10,
         QStringLiteral("本月(次)应报单位数____________________本月(次)实报单位数___________________"
                        "报告率___________%")}};
    QList<FrameRule>& r = l.headerRules;
    // The start heights are header tiers: 2400 parts the main groups, 2700 the vaccines, 3000 the
    // doses. The single rule from 3300 splits the first HepB dose given, 13380 to 14880, into its
    // subtotal and the timely part.
    verticals(r, 2400, {1790, 2650, 3510, 4370, 9520});
    verticals(r, 2700, {5010, 6300, 7590, 8230, 10160, 11450, 12740, 13380});
    verticals(r, 3000, {5440, 5870, 6730, 7160, 8660, 9090, 10590, 11020, 11880, 12310, 14880, 15310});
    verticals(r, 3300, {13810});
    // The rules at 3000 skip the BCG and MV columns, such as 4370 to 5010, because their captions
    // fill both tiers.
    r << FrameRule{4370, 2700, kRight, 2700} << FrameRule{5010, 3000, 7590, 3000}
      << FrameRule{8230, 3000, 9520, 3000} << FrameRule{10160, 3000, 12740, 3000}
      << FrameRule{13380, 3000, kRight, 3000} << FrameRule{13380, 3300, 14880, 3300};

    QList<FrameText>& c = l.captions;
    c << unitNameCaptions();
    c << cap(1990, 2600, QStringLiteral("国际")) << cap(1990, 2900, QStringLiteral("编码"))
      << cap(1990, 3200, QStringLiteral("(县)"));
    c << cap(2850, 2600, QStringLiteral("去年")) << cap(2850, 2900, QStringLiteral("人口"))
      << cap(2850, 3200, QStringLiteral("总数"));
    c << cap(3710, 2600, QStringLiteral("去年")) << cap(3710, 2900, QStringLiteral("出生"))
      << cap(3710, 3200, QStringLiteral("人数"));
    c << cap(5870, 2450, QStringLiteral("本月(次)基础免疫应种人数"));
    primaryCaptions(c, {4520, 4410, 5310, {5210, 5640, 6070}, 6600, {6500, 6930, 7360}, 7790, 7630, 8330});
    c << cap(8430, 3200, QStringLiteral("1")) << cap(8860, 3200, QStringLiteral("2"))
      << cap(9290, 3200, QStringLiteral("3"));
    c << cap(11780, 2450, QStringLiteral("本月(次)基础免疫实种人数"));
    primaryCaptions(
        c, {9670, 9560, 10460, {10360, 10790, 11220}, 11750, {11650, 12080, 12510}, 12940, 12780, 13480});
    c << cap(14020, 3050, QStringLiteral("1")) << small(13430, 3350, QStringLiteral("小计"))
      << small(13810, 3350, QStringLiteral("其中及时接种")) << cap(15080, 3200, QStringLiteral("2"))
      << cap(15510, 3200, QStringLiteral("3"));

    // The notes begin 50 below the table and step by 250. The signature follows the last one at
    // the same step, so adding a note means moving signatureY as well.
    l.notes = {
        {700, 10050, 10, kFillIn},
        {1200, 10300, 10, QStringLiteral("1.国际编码、去年人口总数、去年出生人口数仅在每年第1次报表填写。")},
        {1200, 10550, 10, QStringLiteral("2.") + kOddMonthsNote},
        {1200, 10800, 10, QStringLiteral("3.") + kTimelyNote}};
    l.signatureY = 11050;
    l.unitRight = 1790;
    // Eleven due columns, then twelve given ones, in the order the counts must arrive. Each
    // position is 20 right of its column's left rule, 4390 for the rule at 4370. The three columns
    // between 1790 and 4370 have no position, so no count is printed in them.
    l.countX = {4390,  5030,  5460,  5890,  6320,  6750,  7180,  7610,  8250,  8680,  9110, 9540,
                10180, 10610, 11040, 11470, 11900, 12330, 12760, 13400, 13830, 14900, 15330};
    return l;
}

FrameLayout annual()
{
    FrameLayout l;
    l.number = QStringLiteral("表3--2");
    l.titleEnding = QStringLiteral("月基础免疫接种情况统计汇总表(2)");
    l.addressY = 2150;
    QList<FrameRule>& r = l.headerRules;
    // Without the three population columns the counts start right at the unit cell's edge, 1790,
    // and the 23 columns are wider than on the bimonthly form.
    verticals(r, 2400, {1790, 8089});
    verticals(r, 2700, {2577, 4152, 5727, 6514, 8876, 10451, 12026, 12813});
    verticals(r, 3000, {3102, 3627, 4677, 5202, 7039, 7564, 9401, 9926, 10976, 11501, 14690, 15215});
    verticals(r, 3300, {13338});
    r << FrameRule{1790, 2700, kRight, 2700} << FrameRule{2577, 3000, 5727, 3000}
      << FrameRule{6514, 3000, 8089, 3000} << FrameRule{8876, 3000, 12026, 3000}
      << FrameRule{12813, 3000, kRight, 3000} << FrameRule{12813, 3300, 14690, 3300};

    QList<FrameText>& c = l.captions;
    c << unitNameCaptions();
    c << cap(3827, 2450, QStringLiteral("当年基础免疫应种人数"));
    primaryCaptions(c, {1990, 1890, 2977, {2777, 3302, 3827}, 4552, {4352, 4877, 5402}, 5927, 5827, 6764});
    c << cap(6714, 3200, QStringLiteral("1")) << cap(7239, 3200, QStringLiteral("2"))
      << cap(7764, 3200, QStringLiteral("3"));
    c << cap(11176, 2450, QStringLiteral("当年基础免疫实种人数"));
    primaryCaptions(
        c, {8289, 8189, 9276, {9076, 9601, 10126}, 10851, {10651, 11176, 11701}, 12226, 12126, 13313});
    c << cap(13613, 3050, QStringLiteral("1")) << small(12913, 3350, QStringLiteral("小计"))
      << small(13438, 3350, QStringLiteral("其中及时接种")) << cap(14890, 3200, QStringLiteral("2"))
      << cap(15415, 3200, QStringLiteral("3"));

    l.notes = {{700, 10050, 10, kFillIn}, {1200, 10300, 10, QStringLiteral("1.") + kTimelyNote}};
    l.signatureY = 10550;
    l.unitRight = 1790;
    l.countX = {1810, 2597, 3122, 3647,  4172,  4697,  5222,  5747,  6534,  7059,  7584, 8109,
                8896, 9421, 9946, 10471, 10996, 11521, 12046, 12833, 13358, 14710, 15235};
    return l;
}

FrameLayout booster()
{
    FrameLayout l;
    l.number = QStringLiteral("表3--3");
    l.titleEnding = QStringLiteral("月加强免疫接种情况统计汇总表(3)");
    l.addressY = 2150;
    // Left edges of four equal blocks, 3460 apart; the last ends at 12280 + 3460 = 15740, which is
    // kRight. Captions are placed relative to these edges.
    const int blocks[4] = {1900, 5360, 8820, 12280};
    QList<FrameRule>& r = l.headerRules;
    // Starts at 1900 and not at kLeft, so that the unit name's header cell is not cut in two.
    r << FrameRule{1900, 2800, kRight, 2800};
    verticals(r, 2400, {1900, 5360, 8820, 12280});
    verticals(r, 2800, {2765, 3630, 4495, 6225, 7090, 7955, 9685, 10550, 11415, 13145, 14010, 14875});

    QList<FrameText>& c = l.captions;
    c << unitNameCaptions();
    const QString titles[4] = {
        QStringLiteral("本月(次)加强免疫应种人数"), QStringLiteral("本月(次)加强免疫实种人数"),
        QStringLiteral("当年加强免疫累计应种人数"), QStringLiteral("当年加强免疫累计实种人数")};
    for (int b = 0; b < 4; ++b)
        c << cap(blocks[b] + 400, 2500, titles[b]);
    for (int s : blocks) {
        c << cap(s + 300, 2950, QStringLiteral("OPV")) << cap(s + 250, 3250, QStringLiteral("糖丸"))
          << cap(s + 1165, 2950, QStringLiteral("DPT")) << cap(s + 1115, 3250, QStringLiteral("三联"))
          << cap(s + 2030, 2950, QStringLiteral("MV")) << cap(s + 1830, 3250, QStringLiteral("麻疹苗"))
          << cap(s + 2945, 2950, QStringLiteral("DT")) << cap(s + 2845, 3250, QStringLiteral("二联"));
    }

    l.notes = {{700, 10050, 10, kFillIn}, {1200, 10300, 10, QStringLiteral("1.") + kOddMonthsNote}};
    l.signatureY = 10550;
    // Four blocks of four columns, each 865 wide, with the count position 50 right of the column's
    // rule: i = 4 gives 5410 for the block at 5360.
    for (int i = 0; i < 16; ++i)
        l.countX.append(1950 + 865 * i);
    l.unitRight = 1900;
    return l;
}

} // namespace

// The array order must match the numeric values of Kind, which index it directly. The tables are
// built on the first call and live until the program ends, so the reference kept by ReportPages
// stays valid.
const FrameLayout& layoutOf(Kind kind)
{
    static const FrameLayout layouts[3] = {bimonthly(), annual(), booster()};
    return layouts[int(kind)];
}

// The ending supplied by the layout begins with 月, which closes the end month, so it must follow
// that number directly.
QString ReportPages::title(const Period& period) const
{
    using platform::Formats;
    return Formats::blankNumber(period.start.year()) + QStringLiteral("年") +
           Formats::blankNumber(period.start.month()) + QStringLiteral("月至") +
           Formats::blankNumber(period.end.year()) + QStringLiteral("年") +
           Formats::blankNumber(period.end.month()) + m_layout.titleEnding;
}

QString ReportPages::signature(const QDate& today)
{
    return QStringLiteral("填报人__________   审核人_________   填报单位(印章)       填报日期：") +
           platform::Formats::longDate(today);
}

void ReportPages::drawFrame(print::PrintSurface& s, const PageInput& input) const
{
    const auto text = [&s](const FrameText& t) {
        s.PrintText(t.x, t.y, kKeepFace, t.points, 0, 0, 0, 0, 0, t.text);
    };
    const auto rule = [&s](int x1, int y1, int x2, int y2) {
        s.DrawLine(x1, y1, x2, y2, Qt::black, kNormalRule, kSolid, kCopyPen);
    };

    s.PrintText(3500, 900, kTitleFace, 20, 0, 0, 0, 0, 0, title(input.period));
    text({500, 500, 20, m_layout.number});
    text({6500, 1400, 12, QStringLiteral("（省、市、县及乡级单位汇总、上报使用）")});
    text({1000, m_layout.addressY, 10, kAddressLine});
    // The four address parts are printed over the blanks of the address line at the same height,
    // in the order province, city, county, township.
    const int addressX[4] = {1100, 2700, 4300, 6700};
    for (int i = 0; i < 4; ++i)
        text({addressX[i], m_layout.addressY, 10, input.address.at(i)});
    for (const FrameText& t : m_layout.unitLine)
        text(t);

    s.DrawBox(kLeft, kTop, kRight, kBottom, Qt::black, kHeavyRule, kSolid, kCopyPen, kNoFill, Qt::black);
    // The first rule, at 3600, closes the header; the sixteenth, at 9600, parts the units from the
    // totals; the last falls on the box's bottom edge at 10000.
    for (int j = 1; j <= 17; ++j)
        rule(kLeft, 3200 + 400 * j, kRight, 3200 + 400 * j);
    for (const FrameRule& r : m_layout.headerRules)
        rule(r.x1, r.y1, r.x2, r.y2);
    for (const FrameText& t : m_layout.captions)
        text(t);

    text({900, 9700, 11, QStringLiteral("合 计")});
    for (const FrameText& t : m_layout.notes)
        text(t);
    text({3600, m_layout.signatureY, 10, signature(input.today)});
}

// Counts are matched to columns by index, and the shorter of the two lists ends the loop, so an
// empty list leaves the row blank.
void ReportPages::drawCounts(print::PrintSurface& s, int y, const QList<int>& counts) const
{
    for (int i = 0; i < counts.size() && i < m_layout.countX.size(); ++i) {
        // Centred in its column, clear of the rules on both sides; a count too long for it (a
        // large total) is set smaller, never over the next one.
        constexpr int kClear = 40;
        const int x = m_layout.countX.at(i);
        // The distance to the next position serves as the column's width; the last column has no
        // successor and is measured to the table's right edge.
        const int span = (i + 1 < m_layout.countX.size() ? m_layout.countX.at(i + 1) : kRight) - x;
        const int room = span - 2 * kClear;
        const QString text = QString::number(counts.at(i));
        double points = 10;
        // Rounding down to a tenth of a point keeps the text within the room: one 400 wide at 10
        // points in a room of 350 gives 8.75, set as 8.7.
        if (print::twipsWide(text, points) > room && room > 0)
            points = std::floor(points * room / print::twipsWide(text, points) * 10) / 10;
        const int width = int(std::ceil(print::twipsWide(text, points)));
        s.PrintText(x + std::max(kClear, (span - width) / 2), y, kKeepFace, points, 0, 0, 0, 0, 0, text);
    }
}

void ReportPages::drawUnit(print::PrintSurface& s, int y, const QString& unit) const
{
    // A row's rules lie 100 above its text line and 300 below it; keep clear of them and of the
    // table's left edge.
    constexpr int kClear = 40;
    const int right = m_layout.unitRight - kClear;
    // With the cell's edge at 1790 the limit is 1750, which leaves a name 950 twips from kUnitX. A
    // wider one starts at 540 instead and gains the space on the left.
    if (kUnitX + print::twipsWide(unit, 10) <= right) {
        s.PrintText(kUnitX, y, kKeepFace, 10, 0, 0, 0, 0, 0, unit);
        return;
    }
    const int left = kLeft + kClear;
    const int height = kRowHeight - 2 * kClear;
    const print::FittedText fitted = print::fitIntoBox(unit, right - left, height, 10, kUnitMinPoints, 2);
    const double block = fitted.pitch() * fitted.lines.size();
    // Centres the block of lines in the row's clear height of 320. For the row at y = 3700 that
    // height starts at 3640, so a block 200 high begins at 3700.
    double top = y - 100 + kClear + (height - block) / 2;
    for (const QString& line : fitted.lines) {
        s.PrintText(left, int(std::floor(top)), kKeepFace, fitted.points, 0, 0, 0, 0, 0, line);
        top += fitted.pitch();
    }
}

void ReportPages::drawPages(print::PrintSurface& s, const PageInput& input, const QStringList& units,
                            const CountTable& counts) const
{
    for (int i = 0; i < units.size(); ++i) {
        // Unit 0 opens the first page and unit 15 the second, so sixteen units take two pages
        // while fifteen stay on one. The page must exist before the frame, and the frame's rows
        // before the texts set in them.
        if (i % kUnitsPerPage == 0) {
            s.NewPage();
            drawFrame(s, input);
        }
        const int y = kFirstRowY + kRowHeight * (i % kUnitsPerPage);
        // An index without a row of counts yields an empty list, so the unit's name still prints.
        drawCounts(s, y, counts.rows.value(i));
        drawUnit(s, y, units.at(i));
    }
    if (units.isEmpty()) {
        // No reporting units yet: the form still prints, with its 合计 row, as the sheet exports it.
        s.NewPage();
        drawFrame(s, input);
        // When there are no totals either, the row gets a zero in every column of this form.
        drawCounts(s, kTotalsY,
                   counts.totals.isEmpty() ? QList<int>(m_layout.countX.size(), 0) : counts.totals);
        return;
    }
    // The current page is the last one here, so the totals of all units appear once, below its
    // rows, even when that page is only partly filled.
    drawCounts(s, kTotalsY, counts.totals);
}

} // namespace reports
