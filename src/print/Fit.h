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

} // namespace print
