#pragma once
// Reads a PDF back as text with poppler's pdftotext, for tests that check a printed document.
// The Noto CJK faces draw some ideographs with the glyph of a CJK radical (儿 and ⼉, 页 and ⻚),
// and a PDF's text map names the radical for such a glyph; the text is given back with the
// ideographs, as it was printed.

#include <QSizeF>
#include <QString>

namespace testsupport {

/// The text of page `page` (the first is 1; 0 for every page), laid out as on the sheet. Empty
/// when pdftotext could not read the file.
QString pdfText(const QString& pdfPath, int page = 0);

/// Pages of the PDF as pdfinfo counts them; -1 when it could not read the file.
int pdfPageCount(const QString& pdfPath);

/// The first page's size in points (72 to the inch); invalid when unreadable.
QSizeF pdfPageSize(const QString& pdfPath);

/// The text with every CJK radical that shares its glyph with an ideograph in the Noto CJK faces
/// replaced by that ideograph.
QString withIdeographs(const QString& text);

} // namespace testsupport
