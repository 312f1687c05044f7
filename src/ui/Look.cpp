/*
 * Colours and dresses single widgets, widens the dropped lists of combo boxes, and enlarges
 * finished windows as a whole. The style functions change one widget's palette, style sheet or
 * font, whereas the widening hangs on an event filter of the application and reaches each box when
 * it is polished. scaleWindow first reads the fonts and table sections, then changes fonts,
 * sections, places and the window's size in that order. It keeps its factor as a property of the
 * window, which windowScale reads and which stops a second scaling.
 */
#include "Look.h"

#include "print/PrintFaces.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui::look {

QColor gradientColor(int row, int height)
{
    // Multiplies before dividing, as whole numbers would otherwise give 0 until the last row: row
    // 50 of 100 gives 60 + 66 = 126, row 100 gives 192. A height of 0 or less gives 60.
    const int c = height > 0 ? 60 + 132 * row / height : 60;
    return QColor(c, c, 255);
}

void paintGradient(QPainter& painter, const QRect& area)
{
    const int h = area.height();
    // The strips are 3 pixels high and overlap, each later one covering the last two rows of the
    // one before. They reach one pixel above the area and two below it, so clip the painter where
    // that matters.
    for (int i = 0; i <= h; ++i)
        painter.fillRect(QRect(area.left(), area.top() + i - 1, area.width(), 3), gradientColor(i, h));
}

void installFontSubstitutions()
{
    print::installChineseFaces();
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
    // A button already in 宋体 keeps its size, so a caller may set its font before or after this
    // call.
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
    // The mark keeps a box that is polished again from being connected twice.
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
    // The box is the context of these connections, so they end with it and the captured pointer is
    // not used afterwards.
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
            // Only looks on: the event still goes to the box, since the base class's filter
            // returns false.
            if (auto* box = qobject_cast<QComboBox*>(watched))
                widenDroppedList(box);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void widenDroppedLists(QApplication& app)
{
    // The application is the filter's parent and deletes it.
    app.installEventFilter(new DroppedListWidener(&app));
}

namespace {

constexpr const char* kScaleProperty = "pelvWindowScale";

// Controls whose inner widgets (scroll bars, viewports, headers, edit fields) the control places
// itself whenever it is resized: only the control is scaled, never its inner widgets.
bool placesItsOwnChildren(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) || w->layout();
}

// Scales the children's places and goes down into those that do not place their own. Places are
// relative to the parent, so the same factor holds at every depth. Child windows are left out.
void scalePlaces(QWidget* parent, double factor)
{
    const auto s = [factor](int v) { return int(std::lround(v * factor)); };
    for (QObject* object : parent->children()) {
        auto* w = qobject_cast<QWidget*>(object);
        if (!w || w->isWindow())
            continue;
        // Equal limits mean a fixed size. They are scaled before setGeometry, which would
        // otherwise be held to the old size; they also hold a width already enlarged here: 100 at
        // 1.5 becomes 150, and the 225 then asked for stays 150.
        if (w->minimumSize() == w->maximumSize())
            w->setFixedSize(s(w->minimumWidth()), s(w->minimumHeight()));
        const QRect r = w->geometry();
        // A picture the size of its box grows with it.
        if (auto* label = qobject_cast<QLabel*>(w);
            label && !label->pixmap().isNull() &&
            label->pixmap().deviceIndependentSize().toSize() == r.size())
            label->setScaledContents(true);
        w->setGeometry(s(r.x()), s(r.y()), s(r.width()), s(r.height()));
        if (!placesItsOwnChildren(w))
            scalePlaces(w, factor);
    }
}

} // namespace

void scaleWindow(QWidget* window, double factor)
{
    // Written as a negation so that a factor that is not a number is turned away too.
    if (!(factor > 0) || factor == 1 || windowScale(window) != 1)
        return;
    window->setProperty(kScaleProperty, factor);

    // Every font, each from its own size before any was changed, the dropped lists' too: a
    // child window (a combo box's list) does not take its parent's font.
    QList<QWidget*> all{window};
    all += window->findChildren<QWidget*>();
    for (QComboBox* box : window->findChildren<QComboBox*>())
        all.append(box->view());
    // A list's view can stand in the collection twice. With all fonts read beforehand, the second
    // setting merely repeats the first: 9 pt at 1.5 is 13.5 pt both times.
    QList<QFont> fonts;
    for (const QWidget* w : all)
        fonts.append(w->font());
    // A table's rows and columns as they are now: a header takes its row height from its new
    // font of its own accord, and would then be scaled twice.
    struct Sections
    {
        QHeaderView* header;
        int minimum;
        int standard;
        QList<int> sizes;
    };
    QList<Sections> sections;
    for (QTableView* table : window->findChildren<QTableView*>()) {
        for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
            Sections kept{header, header->minimumSectionSize(), header->defaultSectionSize(), {}};
            for (int i = 0; i < header->count(); ++i)
                kept.sizes.append(header->sectionSize(i));
            sections.append(kept);
        }
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        QFont f = fonts.at(i);
        // A font is sized in points or in pixels, and the measure not in use reads -1.
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * factor);
        else if (f.pixelSize() > 0)
            f.setPixelSize(int(std::lround(f.pixelSize() * factor)));
        all.at(i)->setFont(f);
    }

    const auto s = [factor](int v) { return int(std::lround(v * factor)); };
    for (const Sections& kept : sections) {
        // The minimum comes first because it bounds the default size, and the default before the
        // single sizes because setting it resizes the sections.
        kept.header->setMinimumSectionSize(s(kept.minimum));
        kept.header->setDefaultSectionSize(s(kept.standard));
        for (int i = 0; i < kept.sizes.size() && i < kept.header->count(); ++i)
            kept.header->resizeSection(i, s(kept.sizes.at(i)));
    }

    // Where the window has a layout, that layout places the children once the window is resized
    // below.
    if (!window->layout())
        scalePlaces(window, factor);
    // Taken before the resize, which keeps the top left corner and so shifts the centre.
    const QPoint centre = window->geometry().center();
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(s(window->minimumWidth()), s(window->minimumHeight()));
    else
        window->resize(s(window->width()), s(window->height()));
    // A window not yet given a place is left for the window system to position.
    if (window->isWindow() && window->testAttribute(Qt::WA_Moved)) {
        QPoint topLeft = centre - QPoint(window->width() / 2, window->height() / 2);
        if (const QScreen* screen = window->screen()) {
            const QRect room = screen->availableGeometry();
            // The left edge wins when the window is wider than the screen: 2000 pixels on a screen
            // from 0 to 1919 gives min(x, -81), then max(0, -81) = 0. The top edge works likewise.
            topLeft.setX(std::max(room.left(), std::min(topLeft.x(), room.right() - window->width())));
            topLeft.setY(std::max(room.top(), std::min(topLeft.y(), room.bottom() - window->height())));
        }
        window->move(topLeft);
    }
}

// The tighter direction decides: 1000 × 800 in 1920 × 1040 with 2 wanted allows 1.92 across and
// 1.3 down, so 1.3. A direction with a size of 0 or less sets no limit, and a window too large
// even unscaled still gets 1.
double fittingScale(QSize size, QSize room, double wanted)
{
    double factor = wanted;
    if (size.width() > 0 && room.width() > 0)
        factor = std::min(factor, double(room.width()) / size.width());
    if (size.height() > 0 && room.height() > 0)
        factor = std::min(factor, double(room.height()) / size.height());
    return std::max(factor, 1.0);
}

double windowScale(const QWidget* widget)
{
    // Asks the top-level window, so any control inside it learns the same factor; a null widget
    // gives 1.
    const QWidget* window = widget ? widget->window() : nullptr;
    const QVariant factor = window ? window->property(kScaleProperty) : QVariant();
    return factor.isValid() && factor.toDouble() > 0 ? factor.toDouble() : 1.0;
}

} // namespace ui::look
