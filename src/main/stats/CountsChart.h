#pragma once
// The bar chart of the statistics window: for each vaccine of the last count, a green bar for the
// cards due and a blue bar for the doses given in the period, side by side on one scale, so the
// doses still owed show at a glance. The layout is computed apart from the painting, so it can be
// checked without a screen; the dialog only shows it.

#include "clinic/PeriodCounts.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace stats {

class CountsChart
{
public:
    struct Row
    {
        QString name;
        qint64 due = 0;
        qint64 given = 0;
        QRectF label; ///< where the vaccine's name is written
        QRectF dueBar;
        QRectF givenBar;
    };

    CountsChart() = default;
    CountsChart(QStringList vaccines, PeriodCounts counts, QDate from, QDate to);

    /// The size at which every row is readable.
    QSize preferredSize() const;
    /// The highest value of the axis: a round number at or above the largest count.
    qint64 axisMaximum() const;
    /// The step between two marks of the axis.
    qint64 axisStep() const;
    /// The rows laid out in an area of this size; a bar's length is its count on the axis.
    QList<Row> rows(const QSize& size) const;
    /// The left end of the bars and the length of the whole axis, in an area of this size.
    QRectF plotArea(const QSize& size) const;

    void paint(QPainter& painter, const QSize& size) const;

    QString heading() const;

private:
    QStringList m_vaccines;
    PeriodCounts m_counts;
    QDate m_from;
    QDate m_to;
};

/// A small window beside the statistics window showing the chart of the last count.
class ChartDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChartDialog(QWidget* parent = nullptr);
    void setChart(const CountsChart& chart);
    const CountsChart& chart() const;

private:
    class View;
    View* m_view;
};

} // namespace stats
