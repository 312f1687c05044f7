#pragma once
// Character cells, as on the printers the clinic's forms were made for: a Chinese character (any
// East Asian wide or fullwidth character) takes two cells, every other character one. A cell is
// half an em of the text's size, and the painter lays every text out on these cells, so texts
// fitted into the same number of cells line up on paper.
//
// Fitting lays a text into a field of n cells, padded with blanks to exactly n cells. A text
// longer than the field is cut at the field's end, whatever the alignment: a value never spills
// into the next column of a table. A wide character that would be split by the cut is left out
// and its one remaining cell becomes a blank. A field of 0 or fewer cells gives "".

#include <QString>
#include <QStringList>
#include <QStringView>

namespace print {

/// Cells of one character (a Unicode code point): 2 for East Asian wide or fullwidth, else 1.
int cellsOf(char32_t codePoint);

/// Cells of a text.
int cellWidth(QStringView text);

/// The longest start of the text that takes at most n cells.
QString cutToCells(QStringView text, int n);

/// The text left-aligned in n cells: the text, then blanks.
QString fitLeft(QStringView text, int n);
/// The text right-aligned in n cells: blanks, then the text.
QString fitRight(QStringView text, int n);
/// The text centred in n cells; of an odd number of blanks the extra one goes to the right.
QString fitCentre(QStringView text, int n);

/// Twips a text takes across at a size: a cell is half an em, 10 twips to the point.
double twipsWide(QStringView text, double points);

/// The text broken into lines of at most n cells (at least one character a line), at the last
/// blank that leaves a line at least half full, else at the n-th cell; blanks at a break go.
QStringList wrapToCells(QStringView text, int n);

/// A text set into a box of width × height twips: the size it prints at and its lines.
struct FittedText
{
    double points = 0;
    QStringList lines;
    /// The distance from one line's top to the next one's.
    double pitch() const { return points * 20; }
};

/// The largest size from `points` down to `minPoints`, in half points, at which the text fits
/// the box on one line; failing that on two lines, and so on up to `maxLines`; failing that the
/// size at which it fits on `maxLines` lines, however small. Nothing ever leaves the box.
FittedText fitIntoBox(QStringView text, int width, int height, double points, double minPoints, int maxLines);

} // namespace print
