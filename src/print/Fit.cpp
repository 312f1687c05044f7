#include "Fit.h"

#include <QList>

#include <algorithm>
#include <array>

namespace print {

namespace {

struct Range
{
    char32_t first;
    char32_t last;
};

// The East Asian wide and fullwidth code points: Hangul jamo, CJK radicals and punctuation, kana,
// ideographs, Yi, Hangul syllables, compatibility ideographs, vertical and small forms, fullwidth
// forms, and the emoji that terminals and printers show two cells wide. Sorted.
constexpr std::array<Range, 59> kWide{{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F200, 0x1F2FF}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
}};

QString blanks(int n)
{
    return QString(std::max(n, 0), u' ');
}

} // namespace

int cellsOf(char32_t codePoint)
{
    const auto it = std::upper_bound(kWide.begin(), kWide.end(), codePoint,
                                     [](char32_t c, const Range& r) { return c < r.first; });
    return it != kWide.begin() && codePoint <= std::prev(it)->last ? 2 : 1;
}

int cellWidth(QStringView text)
{
    int cells = 0;
    for (const char32_t c : text.toUcs4())
        cells += cellsOf(c);
    return cells;
}

QString cutToCells(QStringView text, int n)
{
    int cells = 0;
    qsizetype end = 0;
    for (const char32_t c : text.toUcs4()) {
        cells += cellsOf(c);
        if (cells > n)
            return text.first(end).toString();
        end += c > 0xFFFF ? 2 : 1; // a character beyond the basic plane is a surrogate pair
    }
    return text.toString();
}

QString fitLeft(QStringView text, int n)
{
    const QString cut = cutToCells(text, n);
    return cut + blanks(n - cellWidth(cut));
}

QString fitRight(QStringView text, int n)
{
    const QString cut = cutToCells(text, n);
    return blanks(n - cellWidth(cut)) + cut;
}

QString fitCentre(QStringView text, int n)
{
    const QString cut = cutToCells(text, n);
    const int pad = n - cellWidth(cut);
    return blanks(pad / 2) + cut + blanks(pad - pad / 2);
}

double twipsWide(QStringView text, double points)
{
    return cellWidth(text) * points * 10;
}

QStringList wrapToCells(QStringView text, int n)
{
    QStringList lines;
    QString rest = text.toString();
    n = std::max(n, 2);
    while (cellWidth(rest) > n) {
        QString head = cutToCells(rest, n);
        if (head.isEmpty())
            head = rest.left(rest.at(0).isHighSurrogate() ? 2 : 1);
        const qsizetype blank = head.lastIndexOf(u' ');
        if (blank > 0 && cellWidth(QStringView(head).left(blank)) * 2 >= n && blank + 1 < rest.size())
            head = head.left(blank + 1);
        rest = rest.mid(head.size());
        lines.append(head.trimmed());
        while (rest.startsWith(u' '))
            rest.remove(0, 1);
    }
    if (!rest.isEmpty() || lines.isEmpty())
        lines.append(rest);
    return lines;
}

FittedText fitIntoBox(QStringView text, int width, int height, double points, double minPoints, int maxLines)
{
    maxLines = std::max(maxLines, 1);
    const auto fits = [&](double p, int lines, QStringList* out) {
        if (lines * p * 20 > height)
            return false;
        const QStringList wrapped = wrapToCells(text, int(width / (p * 10)));
        if (wrapped.size() > lines)
            return false;
        for (const QString& line : wrapped) {
            if (twipsWide(line, p) > width)
                return false;
        }
        *out = wrapped;
        return true;
    };
    FittedText fitted;
    for (int lines = 1; lines <= maxLines; ++lines) {
        for (double p = points; p >= minPoints; p -= 0.5) {
            if (fits(p, lines, &fitted.lines)) {
                fitted.points = p;
                return fitted;
            }
        }
    }
    for (double p = std::min(minPoints, points); p > 0.5; p -= 0.25) {
        if (fits(p, maxLines, &fitted.lines)) {
            fitted.points = p;
            return fitted;
        }
    }
    fitted.points = 0.5;
    fitted.lines = wrapToCells(text, int(width / 5));
    return fitted;
}

} // namespace print
