#pragma once
// Reads a PDF back as text with poppler's pdftotext, for tests that check a printed document.
// The text comes back exactly as the file holds it, so a test sees what a user searching or
// copying from the file would get.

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

/// Every ideograph whose glyph in one of the Noto CJK faces also stands for a CJK radical
/// (月 and ⽉, 黄 and ⻩): the characters a PDF writer may name wrongly.
QString ideographsSharingRadicalGlyphs();

} // namespace testsupport
