#pragma once
// The Windows paper codes 1 to 41 that the clinic's page setups store, and the real sheets they
// stand for. Sizes are width × height in portrait as Windows gives them (a few, such as 4 ledger
// and 35 B6 envelope, are wider than high); landscape swaps them.

#include <QPageLayout>
#include <QPageSize>
#include <QSize>
#include <QStringList>

namespace print {

constexpr int kFirstPaper = 1;
constexpr int kLastPaper = 41;
constexpr int kA4 = 9;
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
/// Twips to a millimetre, as the callers convert margins.
constexpr double kTwipsPerMm = 56.7;

bool isPaperCode(int code);

/// The sheet of a paper code; an unknown code gives A4.
QPageSize paperSize(int code);

/// The full sheet in twips (rounded to whole twips) for a code and an orientation (2 landscape,
/// anything else portrait); an unknown code gives A4.
QSize paperSizeTwips(int code, int orientation);

/// The page layout for a printer or PDF writer: the full sheet, no margins, so that the
/// document's twips count from the sheet's corner.
QPageLayout pageLayout(int code, int orientation);

/// The 41 paper items of the settings page, each the code, a blank and a description
/// ("9 A4 210 x 297 毫米"); item i has code i + 1.
const QStringList& paperItems();

/// The two orientation items ("1-纵向", "2-横向").
const QStringList& orientationItems();

} // namespace print
