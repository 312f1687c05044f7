#pragma once
// A school's class list as the clinic receives it: a CSV (UTF-8, UTF-16 or the GB18030 of older
// spreadsheets) or the first sheet of an XLSX workbook. The columns are found by their headers, so
// a school may order them as it likes; a row that cannot be read is named in a message of its own
// and the other rows are still taken.

#include "platform/Formats.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace school {

/// One child of the list, as the school wrote it.
struct ClassChild
{
    int line = 0; ///< the row in the file, counting the header as row 1
    QString name;
    QString sex;
    QDate birth;
    QString guardian;
    QString phone;
    QString goldCard; ///< 金卡号, when the school has it
};

/// The fields a list may hold, and which header each was found under (empty: not in the list).
struct ListColumns
{
    QString name, sex, birth, guardian, phone, goldCard;
};

struct ClassList
{
    QStringList headers;     ///< the first row as written
    QList<QStringList> rows; ///< the rows below it, as written (for the preview before import)
    ListColumns columns;     ///< the headers chosen for the fields
    QList<ClassChild> children;
    QStringList problems; ///< one message per row not taken, with its row number
};

/// The cell texts of a file: the rows of a CSV, or of an XLSX workbook's first sheet. Throws
/// store::Error with a message for the clerk when the file cannot be read at all.
QList<QStringList> readTable(const QString& path);
/// The same from the bytes of a CSV.
QList<QStringList> readCsv(const QByteArray& bytes);
/// The same from the bytes of an XLSX workbook. Throws store::Error.
QList<QStringList> readXlsx(const QByteArray& bytes);

/// A birth date as schools type it: the typed forms of the main page, "2019.3.5", "2019年3月5日",
/// "20190305", or a spreadsheet's day number.
std::optional<QDate> listDate(const QString& text, const platform::Formats& formats);

/// The children of a table whose first non-empty row holds the headers. Rows after checkDate's
/// children (born after it) or without a name or a date are named in problems; a row that repeats
/// an earlier child (same name, birth date and guardian) is named and taken once. Throws
/// store::Error when the name or the birth date column is missing.
ClassList classList(const QList<QStringList>& table, const platform::Formats& formats,
                    const QDate& checkDate);

} // namespace school
