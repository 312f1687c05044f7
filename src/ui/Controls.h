#pragma once
// The controls every window makes the same way: a button in the buttons' look at its place, and a
// window centred on its screen.

#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace ui {

/// A flat button in the buttons' colour and 9 pt 宋体, named for the tests and placed in pixels.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& place);

/// Moves a top-level window to the middle of the primary screen.
void centreOnScreen(QWidget* window);

} // namespace ui
