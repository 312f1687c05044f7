/*
 * Makes the windows' controls as children of the given parent, names them and dresses them through
 * the look functions. A button is placed at once in pixels, while the other kinds come back
 * wrapped in Built, on which the caller chains the placing in twips.
 */
#include "Controls.h"

#include "Look.h"

#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace ui {

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    look::styleButton(b);
    // Set after styleButton, which gives a button not yet in 宋体 a size of 10.5 pt.
    b->setFont(look::song(9));
    return b;
}

Built<QLineEdit> textBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    look::styleInput(box);
    return Built<QLineEdit>(box);
}

Built<QComboBox> dropDown(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    look::styleInput(box);
    return Built<QComboBox>(box);
}

Built<QLabel> caption(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    look::styleLabel(label, Qt::black, look::song(9));
    return Built<QLabel>(label);
}

void centreOnScreen(QWidget* window)
{
    // Uses the window's present size, so size it first; without a screen it stays put.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() -
                     QPoint(window->width() / 2, window->height() / 2));
}

void proposeFromList(QComboBox* box)
{
    // Must come first: a box that is not editable has no completer.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would store 城关镇东街 for a typed 城关镇.
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
    box->completer()->setCaseSensitivity(Qt::CaseSensitive);
}

} // namespace ui
