#include "GridTable.h"

#include "RecordPreview.h"

#include "platform/Dialogs.h"
#include "platform/Formats.h"
#include "print/Paper.h"
#include "print/PrintSurface.h"
#include "store/Error.h"

#include <algorithm>
#include <cmath>

namespace browser {

namespace {

constexpr int kCellTwips = 88;   // a character cell of the grid's font on the screen
constexpr int kPrintTwips = 102; // the same cell on paper
const QColor kBlack(Qt::black);

int wholeNumber(const QString& text)
{
    // A margin typed as "1e308" is only a margin far too wide for the sheet; held to a million
    // millimetres it stays one, and its twips still fit the sums of the layout.
    const double n = std::clamp(platform::Formats::leadingNumber(text), -1e6, 1e6);
    return int(std::nearbyint(n));
}

} // namespace

QString cformat(const QString& mmxxch, int mmxxchnum, int mmxxchalig)
{
    switch (mmxxchalig) {
    case AlignLeft: {
        QString s = print::PrintSurface::FitLeft(mmxxch, mmxxchnum);
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    }
    case AlignRight:
        return print::PrintSurface::FitRight(mmxxch, mmxxchnum);
    default:
        return print::PrintSurface::FitCentre(mmxxch, mmxxchnum);
    }
}

GridTableLayout::GridTableLayout(QList<GridColumn> columns) : m_columns(std::move(columns))
{
    for (int j = 0; j < m_columns.size(); ++j) {
        m_x.append(m_width);
        m_width += printedWidth(j);
    }
}

int GridTableLayout::printedWidth(int j) const
{
    const GridColumn& c = m_columns.at(j);
    return c.shown ? c.width / kCellTwips * kPrintTwips : 0;
}

int GridTableLayout::cells(int j) const
{
    const GridColumn& c = m_columns.at(j);
    return c.shown ? c.width / kCellTwips - 1 : 0;
}

int GridTableLayout::x(int j, int left) const
{
    // Kept as whole numbers: a wide table runs off the sheet rather than wrapping back over it.
    return j == 0 ? left + 50 : left + m_x.at(j);
}

int GridTableLayout::marginTwips(int millimetres)
{
    return int(std::nearbyint(millimetres * print::kTwipsPerMm));
}

int GridTableLayout::rowsPerPage(int pageHeight, int top, int bottom)
{
    return (pageHeight - top - bottom) / kRowHeight;
}

int GridTableLayout::pageCount(int records, int rowsPerPage)
{
    const int perPage = rowsPerPage - 2;
    return (records + 2 + perPage - 1) / perPage;
}

int GridTableLayout::rowsOnPage(int pageHeight, int bottom, int y0, int remaining)
{
    return std::min((pageHeight - bottom - y0 - kRowHeight) / kRowHeight, remaining + 1);
}

print::PageSetup storedPageSetup(const GridPrintSettings& s)
{
    return print::PageSetup{wholeNumber(s.paper),
                            wholeNumber(s.orientation),
                            wholeNumber(s.top),
                            wholeNumber(s.bottom),
                            wholeNumber(s.left),
                            wholeNumber(s.right),
                            0,
                            0};
}

void renderGridTable(print::PrintSurface& surface, int reason, const GridTableJob& job,
                     platform::Dialogs& dialogs)
{
    using Icon = platform::Dialogs::Icon;
    const GridTableLayout layout(job.columns);
    const int n = job.records;
    const int w = layout.tableWidth();

    if (reason == 0) {
        const print::PageSetup& s = job.storedSetup;
        surface.SetupPage(s.paper, s.orientation, s.top, s.bottom, s.left, s.right, 0, 0);
    }
    const int pageWidth = surface.pageWidth();
    const int pageHeight = surface.pageHeight();
    const int top = GridTableLayout::marginTwips(surface.PageSetting(2));
    const int bottom = GridTableLayout::marginTwips(surface.PageSetting(3));
    const int left = GridTableLayout::marginTwips(surface.PageSetting(4));
    const int right = GridTableLayout::marginTwips(surface.PageSetting(5));

    if (pageHeight - top - bottom <= 5000) {
        dialogs.message(QStringLiteral("没有足够的尺寸按排此表格！"), Icon::Warning,
                        platform::Dialogs::Buttons::Ok, QStringLiteral("警告！"));
        return;
    }
    if (pageWidth - left - right < w && !dialogs.ask(QStringLiteral("可用宽度不足，是否继续生成表格？"),
                                                     Icon::Question, QStringLiteral("警告！")))
        return;

    surface.StartDocument();
    const int rows = GridTableLayout::rowsPerPage(pageHeight, top, bottom);
    const int pages = GridTableLayout::pageCount(n, rows);
    const QString face = QStringLiteral(" ");
    int next = 0; // the next card to print

    for (int p = 1; p <= pages; ++p) {
        surface.NewPage();
        surface.PrintText(2300, 1100, face, 40, 0, 1, 0, 0, 0, QStringLiteral(" "));

        int y0 = top;
        if (p == 1) {
            const QString title = dialogs
                                      .input(QStringLiteral("请输入打印标题："), {},
                                             QString::number(job.today.year()) + QStringLiteral("年") +
                                                 QStringLiteral("儿童建卡数据库"))
                                      .value_or(QString());
            surface.PrintText(left + w / 2 - 1400, top + 20, face, 24, 0, 0, 0, 0, 0, title);
            y0 = top + 800;
        }

        const int r = GridTableLayout::rowsOnPage(pageHeight, bottom, y0, n - next);
        surface.DrawBox(left, y0, left + w, y0 + GridTableLayout::kRowHeight * r, kBlack, 20, 0, 13, 1,
                        kBlack);

        for (int j = 0; j < layout.columnCount(); ++j) {
            const QString heading =
                print::PrintSurface::FitCentre(layout.column(j).caption.trimmed(), layout.cells(j));
            if (!heading.trimmed().isEmpty())
                surface.PrintText(layout.x(j, left), y0 + 100, face, 10, 0, 0, 0, 0, 0, heading);
        }
        surface.DrawLine(left, y0 + 400, left + w, y0 + 400, kBlack, 20, 0, 13);

        int y = y0;
        for (int i = 1; i < r; ++i, ++next) {
            y += GridTableLayout::kRowHeight;
            QVariantList values;
            try {
                values = job.row ? job.row(next) : QVariantList();
            } catch (const store::Error&) {
                // A card that cannot be read prints as an empty row; the table goes on.
            }
            for (int j = 0; j < layout.columnCount(); ++j) {
                const QString cell =
                    cformat(valueText(values.value(j)), layout.cells(j), layout.column(j).alignment);
                if (!cell.trimmed().isEmpty())
                    surface.PrintText(layout.x(j, left), y + 100, face, 10, 0, 0, 0, 0, 0, cell);
            }
            surface.DrawLine(left, y + 400, left + w, y + 400, kBlack, 10, 0, 13);
        }

        const int footer = y0 + GridTableLayout::kRowHeight * (r - 1) + 500;
        surface.PrintText(left + 1000, footer, face, 10, 0, 0, 0, 0, 0,
                          QStringLiteral("打印日期：") + platform::Formats::isoDate(job.today));
        surface.PrintText(left + 5000, footer, face, 10, 0, 0, 0, 0, 0,
                          QStringLiteral("第：") + platform::Formats::blankNumber(p) +
                              QStringLiteral(" 页 / 共：") + platform::Formats::blankNumber(pages) +
                              QStringLiteral(" 页  "));

        for (int j = 1; j < layout.columnCount(); ++j) {
            const int x = layout.x(j, left) - 30;
            surface.DrawLine(x, y0, x, y0 + GridTableLayout::kRowHeight * r, kBlack, 10, 0, 13);
        }
    }
}

} // namespace browser
