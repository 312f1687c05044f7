// The schedule's printer: lines from the top-left corner of the printable area, new pages when a
// page is full, long lines carried on. Printed into a PDF file and read back with pdftotext.

#include "platform/QtTextPrinter.h"
#include "ui/Look.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Printed
{
    QString text;
    int pages = 0;
};

Printed printToPdf(const QString& path, const QStringList& lines, int points = 10)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A5));
    if (!platform::QtTextPrinter::printOn(printer, QStringLiteral("宋体"), points, lines))
        return {};
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished();
    Printed printed;
    // The CJK font maps some characters to their Kangxi radicals (日 to ⽇); compatibility
    // normalisation folds them back, so texts are compared after it.
    printed.text = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    printed.pages = int(printed.text.count(QLatin1Char('\f')));
    return printed;
}

QString folded(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC);
}

} // namespace

class TestTextPrinter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ui::look::installFontSubstitutions();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    void shortTextOnOnePage()
    {
        QTemporaryDir dir;
        const Printed p = printToPdf(
            dir.filePath(QStringLiteral("a.pdf")),
            {QStringLiteral("出生日期：2004年3月1日"), QString(), QStringLiteral("2004年5月3日：乙肝1")});
        QCOMPARE(p.pages, 1);
        const QStringList lines = p.text.split(QLatin1Char('\n'));
        // The first line stands at the top of the page, the empty line keeps its place.
        QCOMPARE(lines.at(0).trimmed(), folded(QStringLiteral("出生日期：2004年3月1日")));
        QCOMPARE(lines.at(1).trimmed(), QString());
        QCOMPARE(lines.at(2).trimmed(), folded(QStringLiteral("2004年5月3日：乙肝1")));
    }

    void startsAtTheTopLeftOfThePrintableAreaInTheSize()
    {
        // The box of the one word printed, in points: left, top and height.
        const auto wordBox = [](int points) -> QList<double> {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("c.pdf"));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            printer.setPageMargins(QMarginsF(20, 30, 20, 20), QPageLayout::Millimeter);
            if (!platform::QtTextPrinter::printOn(printer, QStringLiteral("宋体"), points,
                                                  {QStringLiteral("WORD")}))
                return {};
            QProcess box;
            box.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
            box.waitForFinished();
            const QRegularExpressionMatch m =
                QRegularExpression(
                    QStringLiteral(
                        R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">WORD)re"))
                    .match(QString::fromUtf8(box.readAllStandardOutput()));
            if (!m.hasMatch())
                return {};
            return {m.captured(1).toDouble(), m.captured(2).toDouble(),
                    m.captured(3).toDouble() - m.captured(2).toDouble()};
        };
        const QList<double> small = wordBox(8);
        const QList<double> large = wordBox(12);
        QCOMPARE(small.size(), 3);
        QCOMPARE(large.size(), 3);
        const double mm = 72 / 25.4;
        QVERIFY(qAbs(large.at(0) - 20 * mm) < 2);
        QVERIFY(qAbs(large.at(1) - 30 * mm) < 4);
        QVERIFY2(qAbs(large.at(2) / small.at(2) - 1.5) < 0.1,
                 qPrintable(QString::number(large.at(2) / small.at(2))));
    }

    void longTextBreaksPagesAndLines()
    {
        QStringList lines;
        for (int i = 1; i <= 120; ++i)
            lines.append(QStringLiteral("第%1行").arg(i));
        lines.append(QString(80, QChar(u'接')) + QStringLiteral("尾"));
        QTemporaryDir dir;
        const Printed p = printToPdf(dir.filePath(QStringLiteral("b.pdf")), lines);
        QVERIFY2(p.pages > 1, qPrintable(QString::number(p.pages)));
        // Every line once, in order, over the pages.
        int from = 0;
        for (int i = 1; i <= 120; ++i) {
            const int at =
                int(p.text.indexOf(QRegularExpression(folded(QStringLiteral("第%1行\\s").arg(i))), from));
            QVERIFY2(at >= from, qPrintable(QStringLiteral("line %1").arg(i)));
            from = at;
        }
        // The line wider than the page goes on below instead of being cut off.
        QString rest = p.text.mid(from);
        rest.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY(rest.endsWith(folded(QString(80, QChar(u'接')) + QStringLiteral("尾"))));
    }
};

QTEST_MAIN(TestTextPrinter)
#include "tst_textprinter.moc"
