#pragma once
// The one drawing routine for every output: the preview, the printer, a PDF and an image all get
// the document's items painted at 1440 twips to the inch from the sheet's top-left corner, so
// they show the same thing.
//
// Texts are laid out on character cells (see Fit.h): a run of wide characters is drawn in the
// text's face, a run of other characters in a monospaced face whose characters are exactly one
// cell wide, so blanks, digits and Latin letters keep to their cells and fitted columns line up.
// A run that would still come out wider than its cells is narrowed to them.

#include "Document.h"

#include <QImage>

class QPagedPaintDevice;
class QPainter;

namespace print {

/// The face of the narrow (one-cell) characters.
QString narrowFace();

/// Scales the painter so that one unit is one twip on its device.
void useTwips(QPainter& painter);

/// Paints one page's items onto a painter whose unit is a twip and whose origin is the sheet's
/// top-left corner.
void paintPage(QPainter& painter, const Page& page);

/// Sets the device to the document's sheet (full page, no margins) and paints every page on
/// its own sheet. An empty document gives one blank sheet. False when painting could not start
/// (for instance a PDF file that cannot be written).
bool paintDocument(const Document& document, QPagedPaintDevice& device);

/// One page as a picture on white at the given resolution; a null image for a page that does
/// not exist.
QImage renderPage(const Document& document, int page, int dotsPerInch);

} // namespace print
