#pragma once
// A printed document as data: the page setup and pages of text, rule and box items at absolute
// positions in twips (1440 to the inch) from the sheet's top-left corner. Tests read these items;
// the painter draws exactly them, so what a test asserts is what the clinic gets on paper.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <variant>
#include <vector>

namespace print {

/// The page setup as the callers pass it: a Windows paper code (1 to 41, 9 = A4), orientation
/// 1 portrait or 2 landscape, the four margins in whole millimetres and two further values that
/// are kept but have no effect. Margins neither move nor clip the drawing; a caller that honours
/// them adds them to its positions itself (56.7 twips to the millimetre).
struct PageSetup
{
    int paper = 9;
    int orientation = 1;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int further1 = 0;
    int further2 = 0;

    bool operator==(const PageSetup&) const = default;
};

/// A text whose em box has its top-left corner at (x, y). The five style switches are kept as
/// given; nonzero means on: switch 0 bold, 1 italic, 2 underline, 3 strikeout, 4 unused.
struct Text
{
    int x = 0;
    int y = 0;
    QString face; ///< the face in effect, never " " (that already resolved to the current face)
    double points = 0;
    std::array<int, 5> switches{};
    QString text;

    bool bold() const { return switches[0] != 0; }
    bool italic() const { return switches[1] != 0; }
    bool underline() const { return switches[2] != 0; }
    bool strikeout() const { return switches[3] != 0; }
    bool operator==(const Text&) const = default;
};

/// Pen styles as the callers number them: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot,
/// 5 none, 6 solid inside. The width is in twips. Every drawing mode paints as mode 13 (copy
/// pen): printers and PDF have no raster operations, and every caller passes 13.
struct Line
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    QColor colour;
    int width = 0;
    int style = 0;
    int mode = 13;

    bool operator==(const Line&) const = default;
};

/// A rectangle with corners (x1, y1) and (x2, y2), outlined like a Line. Fill styles: 0 solid,
/// 1 none, 2 horizontal lines, 3 vertical lines, 4 upward diagonal, 5 downward diagonal,
/// 6 cross, 7 diagonal cross, in the fill colour.
struct Box
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    QColor colour;
    int width = 0;
    int style = 0;
    int mode = 13;
    int fillStyle = 1;
    QColor fillColour;

    bool operator==(const Box&) const = default;
};

using Item = std::variant<Text, Line, Box>;

/// One sheet's items in drawing order (a filled box covers what was drawn before it).
struct Page
{
    std::vector<Item> items;

    QList<Text> texts() const { return itemsOf<Text>(); }
    QList<Line> lines() const { return itemsOf<Line>(); }
    QList<Box> boxes() const { return itemsOf<Box>(); }
    /// The texts' strings in drawing order.
    QStringList strings() const;
    /// The first text item whose string is exactly this, or nullptr.
    const Text* findText(const QString& text) const;

private:
    template <typename T> QList<T> itemsOf() const
    {
        QList<T> out;
        for (const Item& item : items) {
            if (const T* t = std::get_if<T>(&item))
                out.append(*t);
        }
        return out;
    }
};

struct Document
{
    PageSetup setup;
    std::vector<Page> pages;
    /// The face that a font name of " " stands for: the last face named, 宋体 at the start.
    QString currentFace;

    Document();
};

/// The face a fresh document starts with.
QString defaultFace();

} // namespace print
