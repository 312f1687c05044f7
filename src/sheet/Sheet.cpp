#include "sheet/Sheet.h"
#include "platform/Failure.h"

#include "platform/Dialogs.h"
#include "store/Error.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exporting {

namespace {

/// Closes a workbook, which writes the file. The library reports a failure on stderr in English,
/// besides its result: the caller says it once, in Chinese, so the library's words are dropped.
lxw_error closeQuietly(lxw_workbook* book)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0)
        ::dup2(null, STDERR_FILENO);
    if (null >= 0)
        ::close(null);
    const lxw_error error = workbook_close(book);
    std::fflush(stderr);
    if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    return error;
}

QByteArray csvField(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate).toUtf8();
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::Double)
        return value.toString().toUtf8();
    QString text = value.toString();
    // A text a spreadsheet would run as a formula (a name typed as "=HYPERLINK(…)") is kept a text.
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text.toUtf8();
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + doubled.toUtf8() + '"';
}

void appendRow(QByteArray& out, const QVariantList& row)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += ',';
        out += csvField(row.at(i));
    }
    out += "\r\n";
}

QVariantList asRow(const QStringList& texts)
{
    QVariantList row;
    for (const QString& t : texts)
        row << t;
    return row;
}

} // namespace

void makeOwnerOnlyFile(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw store::Error(
            store::Error::CantOpen,
            QStringLiteral("无法写入 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::fchmod(fd, 0600);
    ::close(fd);
}

QVariant cell(const QVariant& stored)
{
    if (stored.isNull())
        return QString();
    switch (stored.typeId()) {
    case QMetaType::QDate:
        return stored.toDate().isValid() ? stored : QVariant(QString());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return stored;
    case QMetaType::Bool:
        return qlonglong(stored.toBool() ? 1 : 0);
    default:
        return stored.toString();
    }
}

QByteArray csv(const Sheet& sheet)
{
    QByteArray out("\xEF\xBB\xBF");
    const QStringList header = !sheet.csvHeader.isEmpty() ? sheet.csvHeader
                               : sheet.headers.isEmpty()  ? QStringList()
                                                          : sheet.headers.last();
    if (!header.isEmpty())
        appendRow(out, asRow(header));
    for (const QVariantList& row : sheet.rows)
        appendRow(out, row);
    return out;
}

void writeXlsx(const Sheet& sheet, const QString& path)
{
    // The workbook may hold children's records: the file is made owner-only before it is written.
    makeOwnerOnlyFile(path);
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        throw store::Error(store::Error::CantOpen, QStringLiteral("无法写入 %1").arg(path));
    const QByteArray name = sheet.name.left(31).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    lxw_format* head = workbook_add_format(book);
    format_set_bold(head);
    format_set_align(head, LXW_ALIGN_CENTER);
    format_set_align(head, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");

    for (int r = 0; r < sheet.headers.size(); ++r) {
        const QStringList& cells = sheet.headers.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            const QByteArray text = cells.at(c).toUtf8();
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.constData(), head);
        }
    }
    for (const Merge& m : sheet.merges) {
        const QByteArray text = sheet.headers.value(m.firstRow).value(m.firstColumn).toUtf8();
        worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn), lxw_row_t(m.lastRow),
                              lxw_col_t(m.lastColumn), text.constData(), head);
    }
    const int first = int(sheet.headers.size());
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QVariant& v = row.at(c);
            if (v.typeId() == QMetaType::QDate) {
                // A date cell, so that a health office can sort and filter by it.
                const QDate d = v.toDate();
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(ws, lxw_row_t(first + r), lxw_col_t(c), &when, dateFormat);
            } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
                       v.typeId() == QMetaType::Double) {
                worksheet_write_number(ws, lxw_row_t(first + r), lxw_col_t(c), v.toDouble(), nullptr);
            } else {
                const QByteArray text = v.toString().toUtf8();
                worksheet_write_string(ws, lxw_row_t(first + r), lxw_col_t(c), text.constData(), nullptr);
            }
        }
    }
    if (first > 0)
        worksheet_freeze_panes(ws, lxw_row_t(first), 0);
    const lxw_error error = closeQuietly(book);
    if (error != LXW_NO_ERROR) {
        QFile::remove(path);
        // The library's own words are English: the clerk is told what usually lies behind them.
        throw store::Error(store::Error::CantOpen,
                           QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(path));
    }
}

void writeReplacing(const QString& path, const std::function<void(const QString& temp)>& write)
{
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(path);
    QByteArray temp =
        QFile::encodeName(QDir(target.absolutePath())
                              .filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    const int fd = ::mkstemp(temp.data()); // owner-only
    if (fd < 0)
        throw store::Error(
            store::Error::CantOpen,
            QStringLiteral("无法写入 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    const QString tempPath = QFile::decodeName(temp);
    try {
        write(tempPath);
        const int sync = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = sync >= 0 && ::fsync(sync) == 0;
        const int error = errno;
        if (sync >= 0)
            ::close(sync);
        if (!synced)
            throw store::Error(store::Error::Full,
                               QStringLiteral("无法写入 %1：%2")
                                   .arg(shown, error == ENOSPC
                                                   ? QStringLiteral("磁盘已满")
                                                   : QString::fromLocal8Bit(std::strerror(error))));
        if (::rename(temp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw store::Error(
                store::Error::CantOpen,
                QStringLiteral("无法写入 %1：%2").arg(shown, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const store::Error& e) {
        ::unlink(temp.constData());
        // The clerk knows the file by the name asked for, not by the hidden one it was written as.
        throw store::Error(e.number(), QString(e.description()).replace(tempPath, shown));
    } catch (...) {
        ::unlink(temp.constData());
        throw;
    }
}

struct SheetStream::Xlsx
{
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* head = nullptr;
    lxw_format* date = nullptr;
};

SheetStream::SheetStream(const QString& path, Format format, const QString& name, const QStringList& header)
    : m_path(path), m_format(format)
{
    if (format == Format::Csv) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw store::Error(store::Error::CantOpen, QStringLiteral("无法写入 %1").arg(path));
        m_csv = std::move(file);
        QByteArray start("\xEF\xBB\xBF");
        appendRow(start, asRow(header));
        if (m_csv->write(start) != start.size())
            throw store::Error(store::Error::Full,
                               QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(path));
        return;
    }
    m_xlsx = std::make_unique<Xlsx>();
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // each row goes to disk once the next begins
    m_xlsx->book = workbook_new_opt(file.constData(), &options);
    if (!m_xlsx->book)
        throw store::Error(store::Error::CantOpen, QStringLiteral("无法写入 %1").arg(path));
    const QByteArray sheetName = name.left(31).toUtf8();
    m_xlsx->sheet =
        workbook_add_worksheet(m_xlsx->book, sheetName.isEmpty() ? nullptr : sheetName.constData());
    m_xlsx->head = workbook_add_format(m_xlsx->book);
    format_set_bold(m_xlsx->head);
    m_xlsx->date = workbook_add_format(m_xlsx->book);
    format_set_num_format(m_xlsx->date, "yyyy-mm-dd");
    for (int c = 0; c < header.size(); ++c) {
        const QByteArray text = header.at(c).toUtf8();
        worksheet_write_string(m_xlsx->sheet, 0, lxw_col_t(c), text.constData(), m_xlsx->head);
    }
    m_row = 1;
}

SheetStream::~SheetStream()
{
    if (m_xlsx && m_xlsx->book)
        closeQuietly(m_xlsx->book); // a file that failed is removed by its caller
}

void SheetStream::add(const QList<QVariantList>& rows)
{
    if (m_csv) {
        QByteArray bytes;
        for (const QVariantList& row : rows)
            appendRow(bytes, row);
        if (m_csv->write(bytes) != bytes.size())
            throw store::Error(store::Error::Full,
                               QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(m_path));
        return;
    }
    for (const QVariantList& row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            const QVariant& v = row.at(c);
            if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(m_xlsx->sheet, lxw_row_t(m_row), lxw_col_t(c), &when, m_xlsx->date);
            } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
                       v.typeId() == QMetaType::Double) {
                worksheet_write_number(m_xlsx->sheet, lxw_row_t(m_row), lxw_col_t(c), v.toDouble(), nullptr);
            } else {
                const QByteArray text = v.toString().toUtf8();
                worksheet_write_string(m_xlsx->sheet, lxw_row_t(m_row), lxw_col_t(c), text.constData(),
                                       nullptr);
            }
        }
        ++m_row;
    }
}

void SheetStream::finish()
{
    if (m_csv) {
        const bool ok = static_cast<QFile*>(m_csv.get())->flush();
        m_csv->close();
        if (!ok)
            throw store::Error(store::Error::Full,
                               QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(m_path));
        return;
    }
    worksheet_freeze_panes(m_xlsx->sheet, 1, 0);
    const lxw_error error = closeQuietly(m_xlsx->book);
    m_xlsx->book = nullptr;
    if (error != LXW_NO_ERROR)
        throw store::Error(store::Error::CantOpen,
                           QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(m_path));
}

void save(const Sheet& sheet, const QString& path)
{
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        writeReplacing(path, [&sheet](const QString& temp) { writeXlsx(sheet, temp); });
        return;
    }
    const QByteArray bytes = csv(sheet);
    writeReplacing(path, [&bytes, &path](const QString& temp) {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
            !file.flush())
            throw store::Error(store::Error::Full,
                               QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(path));
    });
}

QString exportWithDialogs(platform::Dialogs& dialogs, const Sheet& sheet, const QString& suggestedName)
{
    // ~/Documents is offered only where there is one: a home without it gets the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested =
        QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath()).filePath(suggestedName);
    const std::optional<QString> typed =
        dialogs.input(QStringLiteral("导出到文件（以 .csv 结尾为 CSV，以 .xlsx 结尾为 Excel 工作簿）："),
                      QStringLiteral("导出"), suggested);
    if (!typed || typed->trimmed().isEmpty())
        return {};
    QString path = QDir::cleanPath(typed->trimmed());
    if (path.startsWith(QStringLiteral("~/")))
        path = QDir::home().filePath(path.mid(2));
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
        !path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    if (QFileInfo::exists(path) &&
        !dialogs.ask(QStringLiteral("文件 %1 已经存在，要替换它吗？").arg(QDir::toNativeSeparators(path)),
                     platform::Dialogs::Icon::Question, QStringLiteral("导出"))) {
        return {};
    }
    try {
        save(sheet, path);
    } catch (const store::Error& e) {
        platform::tellFailure(dialogs, e, platform::Failure::step(QStringLiteral("导出失败：")),
                              QStringLiteral("导出"));
        return {};
    }
    dialogs.message(QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)),
                    platform::Dialogs::Icon::Information, platform::Dialogs::Buttons::Ok,
                    QStringLiteral("导出"));
    return path;
}

} // namespace exporting
