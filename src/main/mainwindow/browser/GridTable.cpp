#include "GridTable.h"

#include "RecordPreview.h"

#include "platform/Dialogs.h"
#include "platform/Formats.h"
#include "print/Fit.h"
#include "print/Paper.h"
#include "print/PrintSurface.h"
#include "store/Error.h"
#include "store/Vocabulary.h"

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

QString printedValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate && !value.isNull())
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("yyyy-M-d")) : QString();
    return valueText(value);
}

GridTableLayout::GridTableLayout(QList<GridColumn> columns, double scale)
    : m_columns(std::move(columns)), m_scale(scale)
{
    // Ten characters and the cell's margin: 2024-12-31 whole, never cut to 2024-12-3.
    constexpr int kDateWidth = (10 + 1) * kCellTwips;
    for (GridColumn& c : m_columns) {
        if (c.date && c.shown)
            c.width = std::max(c.width, kDateWidth);
    }
    for (int j = 0; j < m_columns.size(); ++j) {
        m_x.append(m_width);
        m_width += printedWidth(j);
    }
}

int GridTableLayout::printedWidth(int j) const
{
    const GridColumn& c = m_columns.at(j);
    const int width = c.shown ? c.width / kCellTwips * kPrintTwips : 0;
    return m_scale == 1 ? width : int(std::floor(width * m_scale));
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

QList<QList<int>> columnBands(const QList<GridColumn>& columns, int width)
{
    const GridTableLayout all(columns);
    QList<int> keys;
    QList<int> rest;
    for (int j = 0; j < columns.size(); ++j) {
        if (!columns.at(j).shown)
            continue;
        rest.append(j);
        const QString caption = columns.at(j).caption.trimmed();
        if (caption == store::cardColumn::kGoldCard || caption == store::cardColumn::kName)
            keys.append(j);
    }
    QList<QList<int>> bands;
    while (!rest.isEmpty()) {
        QList<int> band;
        int used = 0;
        // Key columns already printed open every further band, in their order.
        if (!bands.isEmpty()) {
            for (int k : keys) {
                if (!rest.contains(k) && used + all.printedWidth(k) <= width) {
                    band.append(k);
                    used += all.printedWidth(k);
                }
            }
        }
        const qsizetype keysInBand = band.size();
        while (!rest.isEmpty() &&
               (band.size() == keysInBand || used + all.printedWidth(rest.first()) <= width)) {
            used += all.printedWidth(rest.first());
            band.append(rest.takeFirst());
        }
        std::sort(band.begin(), band.end());
        bands.append(band);
    }
    if (bands.isEmpty())
        bands.append(QList<int>());
    return bands;
}

namespace {

struct Sheet
{
    int width = 0;
    int height = 0;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;

    int printableWidth() const { return width - left - right; }
    bool tooLow() const { return height - top - bottom <= 5000; }
};

Sheet sheetOf(const print::PageSetup& s)
{
    const QSize size = print::paperSizeTwips(s.paper, s.orientation);
    return {size.width(),
            size.height(),
            GridTableLayout::marginTwips(s.top),
            GridTableLayout::marginTwips(s.bottom),
            GridTableLayout::marginTwips(s.left),
            GridTableLayout::marginTwips(s.right)};
}

void refuseTooLow(platform::Dialogs& dialogs)
{
    dialogs.message(QStringLiteral("没有足够的尺寸按排此表格！"), platform::Dialogs::Icon::Warning,
                    platform::Dialogs::Buttons::Ok, QStringLiteral("警告！"));
}

} // namespace

QString marginProblem(const GridPrintSettings& settings, const QString& advice)
{
    const QString boxes[4] = {QStringLiteral("上边距(mm)"), QStringLiteral("下边距(mm)"),
                              QStringLiteral("左边距(mm)"), QStringLiteral("右边距(mm)")};
    const QString texts[4] = {settings.top, settings.bottom, settings.left, settings.right};
    double mm[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString text = texts[i].trimmed();
        if (text.isEmpty())
            continue;
        const std::optional<double> n = platform::Formats::number(text);
        if (!n || !std::isfinite(*n))
            return boxes[i] + QStringLiteral("“") + text + QStringLiteral("”不是数字，") + advice;
        if (*n < 0)
            return boxes[i] + QStringLiteral("不能小于0，") + advice;
        mm[i] = *n;
    }
    const print::PageSetup setup = storedPageSetup(settings);
    const QSize sheet = print::paperSizeTwips(setup.paper, setup.orientation);
    if ((mm[0] + mm[1]) * print::kTwipsPerMm >= sheet.height())
        return boxes[0] + QStringLiteral("与") + boxes[1] + QStringLiteral("之和超出了纸张的高度，") + advice;
    if ((mm[2] + mm[3]) * print::kTwipsPerMm >= sheet.width())
        return boxes[2] + QStringLiteral("与") + boxes[3] + QStringLiteral("之和超出了纸张的宽度，") + advice;
    return {};
}

std::optional<WideTable> askGridTable(const GridTableJob& job, platform::Dialogs& dialogs)
{
    using Icon = platform::Dialogs::Icon;
    const Sheet sheet = sheetOf(job.storedSetup);
    if (sheet.tooLow()) {
        refuseTooLow(dialogs);
        return std::nullopt;
    }
    if (sheet.printableWidth() >= GridTableLayout(job.columns).tableWidth())
        return WideTable::Continue;
    if (!dialogs.ask(QStringLiteral("可用宽度不足，是否继续生成表格？"), Icon::Question,
                     QStringLiteral("警告！")))
        return std::nullopt;
    return dialogs.ask(QStringLiteral("是否将表格缩小到纸张的可用宽度？\r\n"
                                      "选“否”则放不下的列接续打印在后面的页上，每页重复金卡号和姓名。"),
                       Icon::Question, QStringLiteral("警告！"))
               ? WideTable::FitToWidth
               : WideTable::Continue;
}

void renderGridTable(print::PrintSurface& surface, int reason, const GridTableJob& job,
                     platform::Dialogs& dialogs)
{
    if (reason == 0) {
        const print::PageSetup& s = job.storedSetup;
        surface.SetupPage(s.paper, s.orientation, s.top, s.bottom, s.left, s.right, 0, 0);
    }
    const Sheet sheet = sheetOf(surface.pageSetup());
    const int pageHeight = sheet.height;
    const int top = sheet.top, bottom = sheet.bottom, left = sheet.left;
    if (sheet.tooLow()) {
        surface.StartDocument();
        refuseTooLow(dialogs);
        return;
    }

    // The sheets across: one band of columns each, or the whole table narrowed to the width.
    const int room = std::max(sheet.printableWidth(), 1);
    const int fullWidth = GridTableLayout(job.columns).tableWidth();
    const bool narrow = job.wide == WideTable::FitToWidth && fullWidth > room;
    QList<QList<int>> bands;
    QList<GridTableLayout> layouts;
    QList<double> sizes; // the text size of each band
    if (fullWidth <= room) {
        // The table as the grid has it, hidden columns and all.
        QList<int> all;
        for (int j = 0; j < job.columns.size(); ++j)
            all.append(j);
        bands.append(all);
        layouts.append(GridTableLayout(job.columns));
        sizes.append(10);
    } else {
        bands = columnBands(job.columns, narrow ? fullWidth : room);
        for (const QList<int>& band : bands) {
            QList<GridColumn> columns;
            for (int j : band)
                columns.append(job.columns.at(j));
            // A band still wider than the sheet (one very wide column) is narrowed to it.
            const int width = GridTableLayout(columns).tableWidth();
            const double scale = width > room ? double(room) / width : 1;
            layouts.append(GridTableLayout(columns, scale));
            sizes.append(10 * scale);
        }
    }

    surface.StartDocument();
    const int n = job.records;
    const int rows = GridTableLayout::rowsPerPage(pageHeight, top, bottom);
    const int chunks = GridTableLayout::pageCount(n, rows);
    const int pages = chunks * int(bands.size());
    surface.expectPages(pages);
    const QString face = QStringLiteral(" ");
    int first = 0; // the first card of the sheets being drawn
    int p = 0;

    for (int chunk = 1; chunk <= chunks && !surface.cancelled(); ++chunk) {
        const int y0 = chunk == 1 ? top + 800 : top;
        const int r = GridTableLayout::rowsOnPage(pageHeight, bottom, y0, n - first);
        for (qsizetype b = 0; b < bands.size() && !surface.cancelled(); ++b) {
            const GridTableLayout& layout = layouts.at(b);
            const QList<int>& band = bands.at(b);
            const int w = layout.tableWidth();
            const double points = sizes.at(b);
            ++p;
            surface.NewPage();
            surface.PrintText(2300, 1100, face, 40, 0, 1, 0, 0, 0, QStringLiteral(" "));
            if (p == 1) {
                const QString title = dialogs
                                          .input(QStringLiteral("请输入打印标题："), {},
                                                 QString::number(job.today.year()) + QStringLiteral("年") +
                                                     QStringLiteral("儿童建卡数据库"))
                                          .value_or(QString());
                // Centred on the sheet, set smaller when wider than the printable width.
                double size = 24;
                if (print::twipsWide(title, size) > room)
                    size = std::floor(size * room / print::twipsWide(title, size) * 10) / 10;
                const int x = int((sheet.width - print::twipsWide(title, size)) / 2);
                surface.PrintText(x, top + 20, face, size, 0, 0, 0, 0, 0, title);
            }

            surface.DrawBox(left, y0, left + w, y0 + GridTableLayout::kRowHeight * r, kBlack, 20, 0, 13, 1,
                            kBlack);
            for (int j = 0; j < layout.columnCount(); ++j) {
                const QString heading =
                    print::PrintSurface::FitCentre(layout.column(j).caption.trimmed(), layout.cells(j));
                if (!heading.trimmed().isEmpty())
                    surface.PrintText(layout.x(j, left), y0 + 100, face, points, 0, 0, 0, 0, 0, heading);
            }
            surface.DrawLine(left, y0 + 400, left + w, y0 + 400, kBlack, 20, 0, 13);

            int y = y0;
            for (int i = 1; i < r; ++i) {
                y += GridTableLayout::kRowHeight;
                QVariantList values;
                try {
                    values = job.row ? job.row(first + i - 1) : QVariantList();
                } catch (const store::Error&) {
                    // A card that cannot be read prints as an empty row; the table goes on.
                }
                for (int j = 0; j < layout.columnCount(); ++j) {
                    const QString cell = cformat(printedValue(values.value(band.at(j))), layout.cells(j),
                                                 layout.column(j).alignment);
                    if (!cell.trimmed().isEmpty())
                        surface.PrintText(layout.x(j, left), y + 100, face, points, 0, 0, 0, 0, 0, cell);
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
        first += std::max(r - 1, 0);
    }
}

} // namespace browser
