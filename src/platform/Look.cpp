#include "Look.h"

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace platform::look {

QColor gradientColor(int row, int height)
{
    const int c = height > 0 ? 60 + 132 * row / height : 60;
    return QColor(c, c, 255);
}

void paintGradient(QPainter& painter, const QRect& area)
{
    const int h = area.height();
    for (int i = 0; i <= h; ++i)
        painter.fillRect(QRect(area.left(), area.top() + i - 1, area.width(), 3), gradientColor(i, h));
}

void installFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("黑体"), {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
}

QFont song(double points, bool bold)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont hei(double points, bool bold)
{
    QFont f(QStringLiteral("黑体"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void styleButton(QWidget* button, const QColor& background)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #6067ff; padding: 2px; }"
                                         "QPushButton:hover { background-color: #d8d8ff; }"
                                         "QPushButton:pressed { background-color: #a0a0f0; }"
                                         "QPushButton:disabled { color: #8080a0; background-color: #d0d0e8; }")
                              .arg(background.name()));
    if (button->font().family() != QStringLiteral("宋体"))
        button->setFont(song(10.5));
}

void styleInput(QWidget* input, const QColor& background)
{
    QPalette p = input->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Button, background);
    input->setPalette(p);
    input->setAutoFillBackground(true);
}

void styleLabel(QWidget* label, const QColor& text, const QFont& font)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text);
    label->setPalette(p);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace platform::look
