#include "QtTextPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace platform {

namespace {

/// The pieces of a line that fit the width, broken between characters: the schedule's lines are
/// mostly Chinese, which breaks anywhere.
QStringList fitLine(const QString& line, const QFontMetricsF& metrics, qreal width)
{
    QStringList pieces;
    QString piece;
    for (auto it = line.cbegin(); it != line.cend(); ++it) {
        QString next = piece + *it;
        if (it->isHighSurrogate() && it + 1 != line.cend())
            next += *++it;
        if (!piece.isEmpty() && metrics.horizontalAdvance(next) > width) {
            pieces.append(piece);
            piece = next.mid(piece.size());
        } else {
            piece = next;
        }
    }
    pieces.append(piece);
    return pieces;
}

} // namespace

bool QtTextPrinter::print(const QString& face, int points, const QStringList& lines)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("儿童免疫接种日程表"));
    if (!info.isNull()) {
        printer.setPrinterName(info.printerName());
    } else {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString file = QFileDialog::getSaveFileName(
            QApplication::activeWindow(), QStringLiteral("没有安装打印机：把日程表保存为 PDF 文件"),
            QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath())
                .filePath(QStringLiteral("日程表.pdf")),
            QStringLiteral("PDF 文件 (*.pdf)"));
        if (file.isEmpty())
            return false;
        // The schedule names a child: the file is the clerk's alone, made so before it is written.
        QFile made(file);
        if (!made.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !made.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
        made.close();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // A PDF has no printer's margins of its own: the text keeps clear of the sheet's edge.
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    }
    return printOn(printer, face, points, lines);
}

bool QtTextPrinter::printOn(QPrinter& printer, const QString& face, int points, const QStringList& lines)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font(face);
    font.setPointSize(points);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    // The painter's origin is the top-left corner of the printable area.
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const qreal step = metrics.lineSpacing();
    qreal y = 0;
    for (const QString& line : lines) {
        for (const QString& piece : fitLine(line, metrics, page.width())) {
            if (y > 0 && y + step > page.height()) {
                printer.newPage();
                y = 0;
            }
            painter.drawText(QPointF(0, y + metrics.ascent()), piece);
            y += step;
        }
    }
    return painter.end();
}

} // namespace platform
