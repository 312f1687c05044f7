#include "Paper.h"

#include <QMarginsF>

#include <array>
#include <cmath>

namespace print {

namespace {

struct Sheet
{
    double width;
    double height;
    QPageSize::Unit unit;
};

// The sheets of the Windows paper codes 1 to 41, width × height in portrait. Where a settings
// item's description rounds a size (7 executive, 22 #12 envelope) the real sheet is taken.
constexpr std::array<Sheet, kLastPaper> kSheets{{
    {8.5, 11, QPageSize::Inch},        // 1 letter
    {8.5, 11, QPageSize::Inch},        // 2 letter small
    {11, 17, QPageSize::Inch},         // 3 tabloid
    {17, 11, QPageSize::Inch},         // 4 ledger
    {8.5, 14, QPageSize::Inch},        // 5 legal
    {5.5, 8.5, QPageSize::Inch},       // 6 statement
    {7.25, 10.5, QPageSize::Inch},     // 7 executive
    {297, 420, QPageSize::Millimeter}, // 8 A3
    {210, 297, QPageSize::Millimeter}, // 9 A4
    {210, 297, QPageSize::Millimeter}, // 10 A4 small
    {148, 210, QPageSize::Millimeter}, // 11 A5
    {250, 354, QPageSize::Millimeter}, // 12 B4
    {182, 257, QPageSize::Millimeter}, // 13 B5
    {8.5, 13, QPageSize::Inch},        // 14 folio
    {215, 275, QPageSize::Millimeter}, // 15 quarto
    {10, 14, QPageSize::Inch},         // 16
    {11, 17, QPageSize::Inch},         // 17
    {8.5, 11, QPageSize::Inch},        // 18 note
    {3.875, 8.875, QPageSize::Inch},   // 19 #9 envelope
    {4.125, 9.5, QPageSize::Inch},     // 20 #10 envelope
    {4.5, 10.375, QPageSize::Inch},    // 21 #11 envelope
    {4.75, 11, QPageSize::Inch},       // 22 #12 envelope
    {5, 11.5, QPageSize::Inch},        // 23 #14 envelope
    {17, 22, QPageSize::Inch},         // 24 C sheet
    {22, 34, QPageSize::Inch},         // 25 D sheet
    {34, 44, QPageSize::Inch},         // 26 E sheet
    {110, 220, QPageSize::Millimeter}, // 27 DL envelope
    {162, 229, QPageSize::Millimeter}, // 28 C5 envelope
    {324, 458, QPageSize::Millimeter}, // 29 C3 envelope
    {229, 324, QPageSize::Millimeter}, // 30 C4 envelope
    {114, 162, QPageSize::Millimeter}, // 31 C6 envelope
    {114, 229, QPageSize::Millimeter}, // 32 C65 envelope
    {250, 353, QPageSize::Millimeter}, // 33 B4 envelope
    {176, 250, QPageSize::Millimeter}, // 34 B5 envelope
    {176, 125, QPageSize::Millimeter}, // 35 B6 envelope
    {110, 230, QPageSize::Millimeter}, // 36 Italian envelope
    {3.875, 7.5, QPageSize::Inch},     // 37 monarch envelope
    {3.625, 6.5, QPageSize::Inch},     // 38 personal envelope
    {14.875, 11, QPageSize::Inch},     // 39 US standard fanfold
    {8.5, 12, QPageSize::Inch},        // 40 German standard fanfold
    {8.5, 13, QPageSize::Inch},        // 41 German legal fanfold
}};

const Sheet& sheet(int code)
{
    return kSheets[std::size_t((isPaperCode(code) ? code : kA4) - 1)];
}

int twips(double length, QPageSize::Unit unit)
{
    return int(std::lround(unit == QPageSize::Inch ? length * 1440 : length * 1440 / 25.4));
}

} // namespace

bool isPaperCode(int code)
{
    return code >= kFirstPaper && code <= kLastPaper;
}

QPageSize paperSize(int code)
{
    const Sheet& s = sheet(code);
    const int index = (isPaperCode(code) ? code : kA4) - 1;
    // An exact match keeps the standard name (A4, Letter) that printer drivers know the media by.
    return QPageSize(QSizeF(s.width, s.height), s.unit, paperItems().at(index), QPageSize::ExactMatch);
}

QSize paperSizeTwips(int code, int orientation)
{
    const Sheet& s = sheet(code);
    const QSize portrait(twips(s.width, s.unit), twips(s.height, s.unit));
    return orientation == kLandscape ? portrait.transposed() : portrait;
}

QPageLayout pageLayout(int code, int orientation)
{
    return QPageLayout(paperSize(code),
                       orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
}

const QStringList& paperItems()
{
    static const QStringList items{
        QStringLiteral("1 letter 8 1/2 x 11 英寸"),
        QStringLiteral("2 letterTra 8 1/2 x 11 英寸"),
        QStringLiteral("3 小型报 11 x 17 英寸"),
        QStringLiteral("4 分类帐 17 x 11 英寸"),
        QStringLiteral("5 法律文件 8 1/2 x 14 英寸"),
        QStringLiteral("6 声明书 5 1/2 x 8 1/2 英寸"),
        QStringLiteral("7 行政文件 7 1/2 x 10 1/2 英寸"),
        QStringLiteral("8 A3 297 x 420 毫米"),
        QStringLiteral("9 A4 210 x 297 毫米"),
        QStringLiteral("10 A4小号 210 x 297 毫米"),
        QStringLiteral("11 A5 148 x 210 毫米"),
        QStringLiteral("12 B4 250 x 354 毫米"),
        QStringLiteral("13 B5 182 x 257 毫米"),
        QStringLiteral("14 对开本 8 1/2 x 13 英寸"),
        QStringLiteral("15 四开本 215 x 275 毫米"),
        QStringLiteral("16 10 x 14 英寸"),
        QStringLiteral("17 11 x 17 英寸"),
        QStringLiteral("18 便条 8 1/2 x 11 英寸"),
        QStringLiteral("19 #9 信封 3 7/8 x 8 7/8 英寸"),
        QStringLiteral("20 #10 信封 4 1/8 x 9 1/2 英寸"),
        QStringLiteral("21 #11 信封 4 1/2 x 10 3/8 英寸"),
        QStringLiteral("22 #12 信封 4 1/2 x 11 英寸"),
        QStringLiteral("23 #14 信封 5 x 11 1/2 英寸"),
        QStringLiteral("24 C 尺寸工作单"),
        QStringLiteral("25 D 尺寸工作单"),
        QStringLiteral("26 E 尺寸工作单"),
        QStringLiteral("27 DL 型信封 110 x 220 毫米"),
        QStringLiteral("28 C5 型信封 162 x 229 毫米"),
        QStringLiteral("29 C3 型信封 324 x 458 毫米"),
        QStringLiteral("30 C4 型信封 229 x 324 毫米"),
        QStringLiteral("31 C6 型信封 114 x 162 毫米"),
        QStringLiteral("32 C65 型信封 114 x 229 毫米"),
        QStringLiteral("33 B4 型信封 250 x 353 毫米"),
        QStringLiteral("34 B5 型信封 176 x 250 毫米"),
        QStringLiteral("35 B6 型信封 176 x 125 毫米"),
        QStringLiteral("36 信封 110 x 230 毫米"),
        QStringLiteral("37 信封 3 7/8 x 7 1/2 英寸"),
        QStringLiteral("38 信封 3 5/8 x 6 1/2 英寸"),
        QStringLiteral("39 美国标准复写簿 14 7/8 x 11 英寸"),
        QStringLiteral("40 德国标准复写簿 8 1/2 x 12 英寸"),
        QStringLiteral("41 德国法律复写簿 8 1/2 x 13 英寸"),
    };
    return items;
}

const QStringList& orientationItems()
{
    static const QStringList items{QStringLiteral("1-纵向"), QStringLiteral("2-横向")};
    return items;
}

} // namespace print
