#pragma once
// A table as it is exported: header rows (with merged cells for the report forms), then rows
// of texts and numbers. The same sheet is written as CSV or XLSX, so both carry the same values.

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {
class Dialogs;
}

namespace exporting {

struct Merge
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
};

struct Sheet
{
    QString name;               ///< the worksheet's name (at most 31 characters)
    QList<QStringList> headers; ///< the header rows; the CSV takes only the last, made whole
    QList<Merge> merges;        ///< merged header cells, rows counted from the first header row
    QStringList csvHeader;      ///< the one header row of the CSV; the last header row when empty
    QList<QVariantList> rows;   ///< texts (QString) and numbers (integers)
};

/// A stored value as a cell: a date as a date (ISO text in a CSV, a date cell in a workbook, the
/// year whole unlike the grid's short date), numbers as numbers, yes/no as 1 or 0, nothing as an
/// empty text.
QVariant cell(const QVariant& stored);

/// UTF-8 with a byte order mark, CRLF line ends, every field quoted when it holds a comma, a
/// quote, a line break or leading or trailing blanks; a quote inside is doubled. A text beginning
/// with =, +, -, @, a tab or a carriage return gets a leading ' so no spreadsheet runs it.
QByteArray csv(const Sheet& sheet);

/// Makes `path` an empty owner-only file (or empties it and makes it owner-only), so that what is
/// written there next is never readable by others. Throws store::Error.
void makeOwnerOnlyFile(const QString& path);

/// Writes the workbook to `path`. Throws store::Error when it cannot be written.
void writeXlsx(const Sheet& sheet, const QString& path);

/// Has `write` make the file under a hidden temporary name beside `path`, owner-only, and puts it
/// in place of `path` only when it is complete and on disk: a full disk or any other failure
/// leaves no file, or the file that was there. Whatever stood at `path` (a file of another mode,
/// a second name of another file) is replaced, never written into. Throws store::Error.
void writeReplacing(const QString& path, const std::function<void(const QString& temp)>& write);

/// A sheet written a block of rows at a time, for exports too large to hold: CSV straight to the
/// file, XLSX in libxlsxwriter's constant-memory mode. Header rows first, then the rows in order.
class SheetStream
{
public:
    enum class Format { Csv, Xlsx };
    /// Opens `path` (a temporary file of writeReplacing) for the sheet. Throws store::Error.
    SheetStream(const QString& path, Format format, const QString& name, const QStringList& header);
    ~SheetStream();
    SheetStream(const SheetStream&) = delete;
    SheetStream& operator=(const SheetStream&) = delete;
    void add(const QList<QVariantList>& rows);
    /// Completes the file. Throws store::Error.
    void finish();

private:
    struct Xlsx;
    QString m_path;
    Format m_format;
    std::unique_ptr<QIODevice> m_csv;
    std::unique_ptr<Xlsx> m_xlsx;
    int m_row = 0;
};

/// Writes the sheet as XLSX when the path ends in ".xlsx", else as CSV. Throws store::Error.
void save(const Sheet& sheet, const QString& path);

/// The 导出 button of a window: asks for the file (CSV, or XLSX by its ending), writes it and
/// says where, or why not. Returns the path written, empty when cancelled or failed.
QString exportWithDialogs(platform::Dialogs& dialogs, const Sheet& sheet, const QString& suggestedName);

} // namespace exporting
