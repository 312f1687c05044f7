#pragma once
// The look shared by every window: twips to pixels, the blue background gradient, the colours
// of inputs and buttons, and the two Chinese faces. 宋体 and 黑体 are mapped to Noto CJK at start.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>

class QPainter;
class QWidget;

class QApplication;
class QComboBox;

namespace ui::look {

/// 15 twips to a pixel at 96 dots per inch.
constexpr int px(int twips)
{
    return (twips * 2 + 15) / 30;
}
inline QRect twips(int x, int y, int w, int h)
{
    return QRect(px(x), px(y), px(w), px(h));
}

/// Row i of an area h pixels high: (c, c, 255) with c = 60 + 132 * i / h.
QColor gradientColor(int row, int height);
void paintGradient(QPainter& painter, const QRect& area);

inline const QColor kInput{192, 247, 175};      // text boxes and lists
inline const QColor kSetupInput{200, 248, 177}; // the same in the setup program
inline const QColor kButton{192, 192, 255};
inline const QColor kOrange{255, 128, 0};
/// The red of a report group's title and of the chosen one of two options, dark enough to read on
/// the blue of the pages.
inline const QColor kDeepRed{160, 0, 0};
/// The orange of a group's title, dark enough to read on the blue of the pages.
inline const QColor kTitleOrange{168, 64, 0};
inline const QColor kDarkGrey{64, 64, 64};
inline const QColor kBlue{0, 0, 255};
inline const QColor kRule{96, 103, 255};

/// Maps the face names 宋体 and 黑体 to the installed Noto CJK faces; call once at start.
void installFontSubstitutions();
QFont song(double points, bool bold = false);
QFont hei(double points, bool bold = false);

/// Flat button with the buttons' background colour.
void styleButton(QWidget* button, const QColor& background = kButton);
/// Text box, list or drop-down list with the inputs' background colour.
void styleInput(QWidget* input, const QColor& background = kInput);
/// A label drawn straight onto the gradient, in a colour of its own.
void styleLabel(QWidget* label, const QColor& text, const QFont& font);

/// Makes the dropped list of every combo box of the application at least as wide as its widest
/// item, however narrow the box: the boxes keep their fixed widths, the lists show whole items.
void widenDroppedLists(QApplication& app);

/// The dropped list of one box as wide as its widest item; it follows later changes of the items.
void widenDroppedList(QComboBox* box);

/// Draws a built window `factor` times as large, as a whole: its size, every control's place and
/// size and every font, so that the twips layout keeps its proportions on a large screen. Call
/// once, after the window is built; the window keeps its centre. Controls that a layout or their
/// own widget places follow it. A factor of 1 (or one that is not positive) changes nothing.
void scaleWindow(QWidget* window, double factor);
/// The largest factor up to `wanted` at which a window of `size` still fits in `room` (the
/// screen less its title bar), never below 1: 200 % of the main window is taller than a
/// 1920 × 1080 screen.
double fittingScale(QSize size, QSize room, double wanted);
/// The factor the window of this widget was drawn at: 1 when it was never scaled.
double windowScale(const QWidget* widget);

} // namespace ui::look
