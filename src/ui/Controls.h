#pragma once
// The controls every window makes the same way: a button in the buttons' look at its place, and a
// window centred on its screen.

#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

class QComboBox;

namespace ui {

/// A flat button in the buttons' colour and 9 pt 宋体, named for the tests and placed in pixels.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& place);

/// Moves a top-level window to the middle of the primary screen.
void centreOnScreen(QWidget* window);

/// An editable list box whose list only proposes: what is typed is what it holds, and an entry of
/// the list that begins with it is shown below, taken only when the clerk chooses it.
void proposeFromList(QComboBox* box);

} // namespace ui
