/*
 * Lays out and paints a horizontal bar chart with two bars per vaccine, and shows it in a
 * scrolling dialog. The axis is derived from the largest count, plotArea fixes where the bars
 * start and how long the axis is, and rows turns counts into rectangles from both. paint uses
 * these same results, so marks and bars share one scale. ChartDialog hands a copy of the chart to
 * its inner view, which paints it at whatever size the scroll area gives it.
 */
#include "CountsChart.h"

#include "platform/Formats.h"
#include "ui/Look.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace stats {

namespace {

constexpr int kMargin = 12;
constexpr int kHeading = 62;   // title and legend above the panel
constexpr int kAxisBelow = 24; // the axis numbers under the panel
constexpr int kRowHeight = 24;
// A row uses 3 pixels above the first bar, 8 for each bar and 1 between them, 20 of its 24; a
// higher bar needs a higher row.
constexpr int kBarHeight = 8;
constexpr int kCountRoom = 44; // room right of the longest bar for its number
constexpr int kPreferredWidth = 600;

const QColor kDueFill = ui::look::kInput;
const QColor kDueEdge{60, 140, 50};
const QColor kGivenFill = ui::look::kButton;
const QColor kGivenEdge = ui::look::kRule;

// plotArea measures the names in this font and paint writes them in it; the two must stay the same
// or long names no longer fit their column.
QFont labelFont()
{
    return ui::look::song(10);
}

} // namespace

CountsChart::CountsChart(QStringList vaccines, PeriodCounts counts, QDate from, QDate to)
    : m_vaccines(std::move(vaccines)), m_counts(std::move(counts)), m_from(from), m_to(to)
{
}

QString CountsChart::heading() const
{
    // A default-constructed chart has no dates, so its title leaves the period out.
    if (!m_from.isValid())
        return QStringLiteral("应种与实种人数");
    return QStringLiteral("应种与实种人数：") + platform::Formats::longDate(m_from) + QStringLiteral("至") +
           platform::Formats::longDate(m_to);
}

qint64 CountsChart::axisStep() const
{
    // Starting at 1 keeps the axis above zero when all counts are 0 or there are none; rows and
    // paint divide by its maximum.
    qint64 largest = 1;
    for (qint64 n : m_counts.due)
        largest = std::max(largest, n);
    for (qint64 n : m_counts.given)
        largest = std::max(largest, n);
    // 1, 2 or 5 times a power of ten, so that at most five steps cover the largest count.
    for (qint64 power = 1;; power *= 10) {
        // For a largest count of 37 the steps 1, 2 and 5 reach just 5, 10 and 25; the next
        // candidate, 10, reaches 50 and is taken.
        for (qint64 f : {1, 2, 5}) {
            if (largest <= 5 * f * power)
                return f * power;
        }
    }
}

qint64 CountsChart::axisMaximum() const
{
    qint64 largest = 1;
    for (qint64 n : m_counts.due)
        largest = std::max(largest, n);
    for (qint64 n : m_counts.given)
        largest = std::max(largest, n);
    const qint64 step = axisStep();
    // Rounds up to a whole number of steps: 37 with step 10 gives (37 + 9) / 10 * 10 = 40, and 40
    // itself stays 40.
    return (largest + step - 1) / step * step;
}

QSize CountsChart::preferredSize() const
{
    // Ten vaccines need 62 + 12 + 240 + 12 + 24 = 350 pixels of height; the width does not depend
    // on the data.
    return QSize(kPreferredWidth,
                 kHeading + kMargin + int(m_vaccines.size()) * kRowHeight + kMargin + kAxisBelow);
}

QRectF CountsChart::plotArea(const QSize& size) const
{
    const QFontMetrics fm(labelFont());
    // The name column is as wide as the widest vaccine name, but no narrower than this sample.
    int labelWidth = fm.horizontalAdvance(QStringLiteral("乙肝1"));
    for (const QString& v : m_vaccines)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(v));
    const double left = 2 * kMargin + labelWidth + 8;
    const double top = kHeading + kMargin;
    const double right = size.width() - 2 * kMargin - kCountRoom;
    const double bottom = top + double(m_vaccines.size()) * kRowHeight;
    // In a very narrow area the right edge would fall left of the bars; one pixel of width is kept
    // so that the scale stays positive. At width 600 the right edge is 600 - 24 - 44 = 532.
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), bottom));
}

QList<CountsChart::Row> CountsChart::rows(const QSize& size) const
{
    const QRectF area = plotArea(size);
    // Pixels per card. The largest count may end short of the right edge, since the axis maximum
    // is rounded up.
    const double scale = area.width() / double(axisMaximum());
    QList<Row> out;
    for (int k = 0; k < m_vaccines.size(); ++k) {
        Row row;
        row.name = m_vaccines.at(k);
        // value() gives 0 where the counts are shorter than the list of vaccines, as at() would
        // not.
        row.due = m_counts.due.value(k);
        row.given = m_counts.given.value(k);
        const double y = area.top() + k * kRowHeight;
        // The name ends 8 pixels before the bars, the same gap plotArea adds to the label width.
        row.label = QRectF(2 * kMargin, y, area.left() - 8 - 2 * kMargin, kRowHeight);
        row.dueBar = QRectF(area.left(), y + 3, double(row.due) * scale, kBarHeight);
        row.givenBar = QRectF(area.left(), y + 3 + kBarHeight + 1, double(row.given) * scale, kBarHeight);
        out.append(row);
    }
    return out;
}

// Paints from back to front: gradient, title and legend, light panel, axis lines, then the rows,
// so the bars cover the axis lines. The painter's state is saved and restored, leaving the
// caller's pen, brush and font as they were.
void CountsChart::paint(QPainter& painter, const QSize& size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    ui::look::paintGradient(painter, QRect(QPoint(0, 0), size));

    // Title and legend on the dark top of the gradient, in white.
    painter.setPen(Qt::white);
    painter.setFont(ui::look::hei(12, true));
    painter.drawText(QRect(kMargin, 6, size.width() - 2 * kMargin, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     heading());
    painter.setFont(labelFont());
    int x = kMargin;
    for (const auto& [name, fill, edge] : {std::tuple{QStringLiteral("应种"), kDueFill, kDueEdge},
                                           std::tuple{QStringLiteral("实种"), kGivenFill, kGivenEdge}}) {
        const QRect swatch(x, 38, 22, 12);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(fill);
        painter.drawRect(swatch);
        painter.setPen(Qt::white);
        painter.drawText(QRect(swatch.right() + 6, 32, 60, 24), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += 96;
    }

    const QRectF area = plotArea(size);
    // The panel reaches 6 pixels above and below the rows, and the axis numbers are placed from
    // its lower edge.
    const QRectF panel(kMargin, area.top() - 6, size.width() - 2 * kMargin, area.height() + 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRoundedRect(panel, 6, 6);

    // Marks of the axis across the panel, numbered under it.
    const qint64 top = axisMaximum();
    const qint64 step = axisStep();
    // The maximum is a multiple of the step, so the last mark falls exactly on the right end of
    // the plot: 40 with step 10 gives marks at 0, 10, 20, 30 and 40.
    for (qint64 v = 0; v <= top; v += step) {
        const double gx = area.left() + area.width() * double(v) / double(top);
        painter.setPen(QPen(QColor(200, 200, 235), 1));
        painter.drawLine(QPointF(gx, panel.top() + 3), QPointF(gx, panel.bottom() - 3));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(gx - 30, panel.bottom() + 2, 60, kAxisBelow - 4), Qt::AlignCenter,
                         QString::number(v));
    }

    const QFontMetrics fm(labelFont());
    const QFont countFont = ui::look::song(8.5);
    for (const Row& row : rows(size)) {
        // Pen and font are set anew for each row, because the counts of the row before have
        // changed both.
        painter.setPen(Qt::black);
        painter.setFont(labelFont());
        painter.drawText(row.label, Qt::AlignRight | Qt::AlignVCenter, row.name);
        painter.setFont(countFont);
        if (row.due == 0 && row.given == 0) {
            // One "0" for the row reads better than two stacked ones.
            painter.drawText(QRectF(area.left() + 4, row.dueBar.top(), kCountRoom,
                                    row.givenBar.bottom() - row.dueBar.top()),
                             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("0"));
            continue;
        }
        for (const auto& [bar, count, fill, edge] :
             {std::tuple{row.dueBar, row.due, kDueFill, kDueEdge},
              std::tuple{row.givenBar, row.given, kGivenFill, kGivenEdge}}) {
            // A rectangle of no width would still leave its outline at the axis, so a zero count
            // gets its number alone.
            if (count > 0) {
                painter.setPen(QPen(edge, 1));
                painter.setBrush(fill);
                painter.drawRect(bar);
            }
            painter.setPen(edge.darker(150));
            // The text box is 8 pixels higher than the bar and centred on it, since the digits
            // need more height than the bar has. It may run past the count room into the margin.
            painter.drawText(QRectF(bar.right() + 4, bar.top() - 4, kCountRoom + kMargin, bar.height() + 8),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::number(count));
        }
    }
    painter.restore();
}

// Keeps its own copy of the chart and lays it out again on each paint, so a change of size needs
// no further handling.
class ChartDialog::View : public QWidget
{
public:
    using QWidget::QWidget;
    CountsChart chart;

    QSize sizeHint() const override { return chart.preferredSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        chart.paint(painter, size());
    }
};

ChartDialog::ChartDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartDialog"));
    setWindowTitle(QStringLiteral("图表"));
    m_view = new View;
    m_view->setObjectName(QStringLiteral("ChartView"));
    auto* scroll = new QScrollArea(this);
    // The scroll area takes ownership of the view, which is why the view is created without a
    // parent.
    scroll->setWidget(m_view);
    // The view follows the width of the scroll area, so the bars stretch with the window and no
    // horizontal scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void ChartDialog::setChart(const CountsChart& chart)
{
    m_view->chart = chart;
    const QSize preferred = chart.preferredSize();
    // Without a minimum height the resizable scroll area would squeeze the view into its viewport
    // instead of scrolling.
    m_view->setMinimumHeight(preferred.height());
    // Small beside the window; long schedules scroll.
    resize(preferred.width() + 20, std::min(preferred.height(), 640));
    m_view->update();
}

// The reference points into the view: it lives as long as the dialog and shows the new chart after
// the next setChart.
const CountsChart& ChartDialog::chart() const
{
    return m_view->chart;
}

} // namespace stats
