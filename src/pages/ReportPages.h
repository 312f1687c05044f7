#pragma once
// The printed pages of the three report forms (表3--1, 表3--2, 表3--3): the page frame of each
// form as a table of texts and rules at fixed twips positions, and the pages themselves, fifteen
// units to a page, each row with its counts and the unit's name, and the totals of all units once,
// in the totals row of the last page. Only the title names a face (黑体); every other text keeps it.

#include "clinic/ReportColumns.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace print {
class PrintSurface;
}

namespace reports {

struct FrameText
{
    int x = 0;
    int y = 0;
    double points = 11;
    QString text;
};

struct FrameRule
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

/// What distinguishes the frames of the three forms.
struct FrameLayout
{
    QString number;            ///< "表3--1"
    QString titleEnding;       ///< what follows the end month in the title
    int addressY = 0;          ///< the fill-in line of the address and its four texts
    QList<FrameText> unitLine; ///< the line of units and reporting rate (bimonthly form only)
    QList<FrameRule> headerRules;
    QList<FrameText> captions;
    QList<FrameText> notes; ///< "填表说明:" and the notes under it
    int signatureY = 0;
    QList<int> countX; ///< where each column's count stands
    int unitRight = 0; ///< the rule at the right of the unit name's cell
};

const FrameLayout& layoutOf(Kind kind);

/// What a form prints besides its counts.
struct PageInput
{
    Period period;                  ///< the report period; the title names its months
    std::array<QString, 4> address; ///< province, city, county, township
    QDate today;                    ///< the date of the signature line
};

class ReportPages
{
public:
    static constexpr int kUnitsPerPage = 15;
    static constexpr int kFirstRowY = 3700;
    static constexpr int kRowHeight = 400;
    static constexpr int kTotalsY = 9700;
    static constexpr int kUnitX = 800;
    /// The smallest size a long unit name is set in before it takes a second line.
    static constexpr double kUnitMinPoints = 6;

    explicit ReportPages(Kind kind) : m_layout(layoutOf(kind)) {}

    /// " 2005年 3月至 2005年 4月常规免疫接种情况统计汇总表(1)": each number after a blank.
    QString title(const Period& period) const;
    /// The signature line with the date in long form.
    static QString signature(const QDate& today);

    /// One page's frame, drawn on the surface's current page.
    void drawFrame(print::PrintSurface& surface, const PageInput& input) const;
    /// Every page: a new page and its frame before each fifteenth unit, the first included, the
    /// rows, and the totals after the last unit. No units give no pages.
    void drawPages(print::PrintSurface& surface, const PageInput& input, const QStringList& units,
                   const CountTable& counts) const;

private:
    void drawCounts(print::PrintSurface& surface, int y, const QList<int>& counts) const;
    /// The unit's name in its cell of the row whose text line is y: at kUnitX in 10 points when it
    /// fits there, else across the whole cell, smaller and then on two lines, never past the cell.
    void drawUnit(print::PrintSurface& surface, int y, const QString& unit) const;

    const FrameLayout& m_layout;
};

} // namespace reports
