#pragma once
// The controls every window makes the same way: a button in the buttons' look at its place, the
// text boxes, captions and drop-down lists of one builder, and a window centred on its screen.

#include "Look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>

class QPushButton;
class QWidget;

namespace ui {

/// A flat button in the buttons' colour and 9 pt 宋体, named for the tests and placed in pixels.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& place);

/// The one builder of the windows' text boxes, captions and drop-down lists: each is named as on
/// the form (the tests and the staff's instructions find it so), in the look of its kind and placed
/// in twips; the setters add what a control needs beyond that, and it hands over the control.
template <class W> class Built
{
public:
    explicit Built(W* widget) : m_widget(widget) {}

    /// Its place and size in twips.
    Built& at(int x, int y, int width, int height)
    {
        m_widget->setGeometry(look::twips(x, y, width, height));
        return *this;
    }
    /// Its place in twips; it takes the size of its text.
    Built& at(int x, int y)
    {
        m_widget->move(look::px(x), look::px(y));
        m_widget->adjustSize();
        return *this;
    }
    Built& font(const QFont& font)
    {
        m_widget->setFont(font);
        return *this;
    }
    /// A caption: the title of a group, bold in its colour.
    Built& heading(const QColor& colour = look::kTitleOrange)
    {
        look::styleLabel(m_widget, colour, look::song(9, true));
        return *this;
    }
    /// A text box: the most characters it takes.
    Built& maxLength(int characters)
    {
        m_widget->setMaxLength(characters);
        return *this;
    }
    /// A drop-down list: its entries, none of them chosen.
    Built& items(const QStringList& entries)
    {
        m_widget->addItems(entries);
        m_widget->setCurrentIndex(-1);
        return *this;
    }
    /// A drop-down list that takes typed text too, never adding it to its entries.
    Built& editable()
    {
        m_widget->setEditable(true);
        m_widget->setInsertPolicy(QComboBox::NoInsert);
        return *this;
    }
    Built& visibleItems(int count)
    {
        m_widget->setMaxVisibleItems(count);
        return *this;
    }

    operator W*() const { return m_widget; }

private:
    W* m_widget;
};

/// A text box in the inputs' colour.
Built<QLineEdit> textBox(QWidget* parent, const QString& name);
/// A drop-down list in the inputs' colour.
Built<QComboBox> dropDown(QWidget* parent, const QString& name);
/// A caption drawn straight onto the page, black in 9 pt 宋体.
Built<QLabel> caption(QWidget* parent, const QString& name, const QString& text);

/// Moves a top-level window to the middle of the primary screen.
void centreOnScreen(QWidget* window);

/// An editable list box whose list only proposes: what is typed is what it holds, and an entry of
/// the list that begins with it is shown below, taken only when the clerk chooses it.
void proposeFromList(QComboBox* box);

} // namespace ui
