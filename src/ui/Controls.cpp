#include "Controls.h"

#include "Look.h"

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
    b->setFont(look::song(9));
    return b;
}

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() -
                     QPoint(window->width() / 2, window->height() / 2));
}

} // namespace ui
