#pragma once
// The grid table print of the database page: the cards of the result as a ruled table, its columns
// following the grid's. A shown column prints 102 twips for every whole 88 twips of its width on
// the screen and holds one character cell fewer than those 88-twip steps; a hidden column takes no
// room. Rows are 400 twips high; the first page carries the title, every page a heading row, the
// print date and "第： p 页 / 共： P 页". The layout is plain arithmetic, tested without a window.

#include "print/Document.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace platform {
class Dialogs;
}
namespace print {
class PrintSurface;
}

namespace browser {

/// The grid's alignments as the print numbers them.
enum GridAlignment { AlignLeft = 0, AlignRight = 1, AlignCentre = 2, AlignGeneral = 3 };

/// One grid column as the print reads it.
struct GridColumn
{
    QString caption;
    int width = 0; ///< on the screen, in twips
    bool shown = true;
    int alignment = AlignGeneral;
    /// A date column prints its dates with the four-digit year, and is at least wide enough for
    /// one (2024-12-31) whatever its width on the screen.
    bool date = false;
};

/// The text a value prints as in the table: a date with its four-digit year (2024-1-10), which the
/// screen's two-digit year leaves open on a sheet kept for years.
QString printedValue(const QVariant& value);

/// The text laid into a field of `mmxxchnum` cells: left-aligned without its trailing blanks
/// (alignment 0), right-aligned (1) or centred (any other value).
QString cformat(const QString& mmxxch, int mmxxchnum, int mmxxchalig);

class GridTableLayout
{
public:
    static constexpr int kRowHeight = 400;

    /// scale < 1 narrows every printed width (a table fitted to the sheet's width).
    explicit GridTableLayout(QList<GridColumn> columns, double scale = 1);

    int columnCount() const { return int(m_columns.size()); }
    const GridColumn& column(int j) const { return m_columns.at(j); }
    /// W: the summed printed widths.
    int tableWidth() const { return m_width; }
    int printedWidth(int j) const;
    /// Character cells of a column: (width ÷ 88) − 1 when shown, 0 when hidden.
    int cells(int j) const;
    /// Where the text of column j starts: left + 50 for the first, else left + the widths before it.
    int x(int j, int left) const;

    /// A margin in millimetres as twips: × 56.7, rounded to the nearest (a half to even).
    static int marginTwips(int millimetres);
    /// R: whole rows in the printable height.
    static int rowsPerPage(int pageHeight, int top, int bottom);
    /// P: (N + 2) ÷ (R − 2), rounded up.
    static int pageCount(int records, int rowsPerPage);
    /// Rows on a page whose table starts at y0, the heading row included, at most remaining + 1.
    static int rowsOnPage(int pageHeight, int bottom, int y0, int remaining);

private:
    QList<GridColumn> m_columns;
    QList<int> m_x; // offsets from the left margin
    int m_width = 0;
    double m_scale = 1;
};

/// The page setup typed on the settings page: the chosen paper and orientation items and the four
/// margins, as texts.
struct GridPrintSettings
{
    QString paper;
    QString orientation;
    QString top;
    QString bottom;
    QString left;
    QString right;
};

/// The setup the first rendering starts from: the leading numbers of the paper and orientation
/// items, each margin's number (0 when it is none), and 0, 0.
print::PageSetup storedPageSetup(const GridPrintSettings& settings);

/// How a table wider than the printable width prints: the columns that do not fit go on
/// following sheets, each beginning with the 金卡号 and 姓名 columns again; or the whole table is
/// narrowed, its text with it, to the width.
enum class WideTable { Continue, FitToWidth };

/// The shown columns of the table split into the bands that each fit the width (every column of a
/// band that is not a repeated key column is new); a single band when the table fits.
QList<QList<int>> columnBands(const QList<GridColumn>& columns, int width);

/// Why the typed margins cannot be printed with, naming the box, or empty when they can: a margin
/// that is not a number, a negative one, or two opposite margins that leave nothing of the sheet.
/// An empty box counts as 0.
QString marginProblem(const GridPrintSettings& settings,
                      const QString& advice = QStringLiteral("请在设置项中改正！"));

/// What one rendering of the table needs.
struct GridTableJob
{
    WideTable wide = WideTable::Continue;
    QList<GridColumn> columns;
    print::PageSetup storedSetup;
    int records = 0;
    /// The values of card i of the result in column order; it may throw store::Error, and a card
    /// that cannot be read prints empty.
    std::function<QVariantList(int)> row;
    QDate today;
};

/// Asked before the preview opens, on the stored setup: refuses a sheet too low for the table;
/// before a table wider than the printable width asks whether to go on and, if so, whether to
/// narrow it to the width. Empty: nothing is printed and no preview opens.
std::optional<WideTable> askGridTable(const GridTableJob& job, platform::Dialogs& dialogs);

/// The RenderPages handler of the table: with reason 0 it first puts the stored setup on the
/// surface. It refuses a sheet too low for the table, asks for the title, centres it on the sheet
/// and draws every sheet, a table wider than the printable width as the job says. Sheets are drawn
/// one after another, each card read as its row is drawn, so a surface that streams its pages
/// holds one sheet at a time; a cancelled stream stops it at the next sheet.
void renderGridTable(print::PrintSurface& surface, int reason, const GridTableJob& job,
                     platform::Dialogs& dialogs);

} // namespace browser
