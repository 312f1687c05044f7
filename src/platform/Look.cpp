#include "Look.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include <algorithm>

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
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("黑体"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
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
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #6067ff; padding: 2px; }"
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

void widenDroppedList(QComboBox* box)
{
    if (!box || box->property("pelvWidened").toBool())
        return;
    box->setProperty("pelvWidened", true);
    const auto fit = [box] {
        QAbstractItemView* view = box->view();
        const QFontMetrics metrics(view->font());
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
        // Room for the item's margins, the list's frame and a scroll bar.
        const int extra = 4 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) +
                          2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                          12;
        view->setMinimumWidth(widest + extra);
    };
    fit();
    QAbstractItemModel* model = box->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box, fit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, box, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, box, fit);
}

namespace {

// Catches every combo box as it is first polished, whichever window made it.
class DroppedListWidener : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* box = qobject_cast<QComboBox*>(watched))
                widenDroppedList(box);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void widenDroppedLists(QApplication& app)
{
    app.installEventFilter(new DroppedListWidener(&app));
}

} // namespace platform::look
