// The print surface: character cells and fitting, paper codes, the page setup, the document the
// handlers draw, shared documents, the headless preview's renderings, and the painted output as
// a PDF and as a picture.

#include "FakeDialogs.h"
#include "FakeProgress.h"
#include "PdfText.h"

#include "print/Fit.h"
#include "print/PageStream.h"
#include "print/Painter.h"
#include "print/Paper.h"
#include "print/PreviewDialog.h"
#include "print/PreviewHost.h"
#include "print/PrintSurface.h"
#include "print/QtProgress.h"
#include "ui/Look.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using print::PageSetup;
using print::PrintSurface;

namespace {

// The rightmost column holding ink in a band of rows, or -1.
int rightmostInk(const QImage& image, int top, int bottom)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = top; y < bottom; ++y) {
            if (qGray(image.pixel(x, y)) < 128)
                return x;
        }
    }
    return -1;
}

// A long document drawn as a handler draws it: `pages` sheets with a title, a numbered line of
// names and rules each. Counts the sheets the surface held at once and the sheets drawn.
struct LongDocument
{
    print::HeadlessPreviewHost host;
    PrintSurface surface{host};
    int pages = 5;
    int drawn = 0;
    int mostHeld = 0;

    LongDocument()
    {
        QObject::connect(&surface, &PrintSurface::RenderPages, &surface, [this](int reason) {
            if (reason == 0)
                surface.SetupPage(9, 1, 20, 20, 20, 20, 0, 0);
            surface.StartDocument();
            surface.expectPages(pages);
            for (int p = 1; p <= pages && !surface.cancelled(); ++p) {
                surface.NewPage();
                ++drawn;
                surface.PrintText(3000, 900, QStringLiteral("黑体"), 20, 0, 0, 0, 0, 0,
                                  QStringLiteral("儿童建卡数据库"));
                surface.PrintText(500, 1700, QStringLiteral(" "), 12, 0, 1, 0, 0, 0,
                                  QStringLiteral("第%1页 张三 李四 王五").arg(p));
                surface.DrawLine(500, 2400, 11000, 2400, Qt::black, 10, 0, 13);
                surface.DrawBox(500, 2000, 11000, 3000, Qt::black, 20, 0, 13, 1, Qt::black);
                mostHeld = std::max(mostHeld, surface.pageCount());
            }
        });
    }
};

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::look::installFontSubstitutions(); }

    void cells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cells");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("latin and digits") << "Li 2004-5-3" << 11;
        QTest::newRow("chinese") << "张三丰" << 6;
        QTest::newRow("chinese punctuation") << "，。、“" << 7; // “ is not wide: one cell
        QTest::newRow("fullwidth forms") << "（１）" << 6;
        QTest::newRow("halfwidth katakana") << "ｱｲ" << 2;
        QTest::newRow("hangul") << "한국" << 4;
        QTest::newRow("beyond the basic plane") << "𠀀a" << 3;
    }

    void cells()
    {
        QFETCH(QString, text);
        QFETCH(int, cells);
        QCOMPARE(print::cellWidth(text), cells);
    }

    void fitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("centre");
        QTest::newRow("latin") << "ab" << 5 << "ab   "
                               << "   ab"
                               << " ab  ";
        QTest::newRow("chinese") << "张三" << 6 << "张三  "
                                 << "  张三"
                                 << " 张三 ";
        QTest::newRow("mixed") << "3号" << 6 << "3号   "
                               << "   3号"
                               << " 3号  ";
        QTest::newRow("odd padding goes right") << "a" << 4 << "a   "
                                                << "   a"
                                                << " a  ";
        QTest::newRow("exact fit") << "2004-05-03" << 10 << "2004-05-03"
                                   << "2004-05-03"
                                   << "2004-05-03";
        QTest::newRow("latin too long keeps its start") << "1234567890123" << 10 << "1234567890"
                                                        << "1234567890"
                                                        << "1234567890";
        QTest::newRow("wide character not split") << "欧阳娜娜" << 5 << "欧阳 "
                                                  << " 欧阳"
                                                  << "欧阳 ";
        QTest::newRow("mixed too long") << "a张三" << 4 << "a张 "
                                        << " a张"
                                        << "a张 ";
        QTest::newRow("surrogate pair not split") << "a𠀀b" << 2 << "a "
                                                  << " a"
                                                  << "a ";
        QTest::newRow("empty") << "" << 3 << "   "
                               << "   "
                               << "   ";
        QTest::newRow("zero cells") << "abc" << 0 << ""
                                    << ""
                                    << "";
        QTest::newRow("negative cells") << "张" << -2 << ""
                                        << ""
                                        << "";
    }

    void fitting()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, centre);
        QCOMPARE(PrintSurface::FitLeft(text, n), left);
        QCOMPARE(PrintSurface::FitRight(text, n), right);
        QCOMPARE(PrintSurface::FitCentre(text, n), centre);
        // Whatever the text, the field is exactly n cells: a column never pushes the next one.
        for (const QString& fitted : {left, right, centre})
            QCOMPARE(print::cellWidth(fitted), std::max(n, 0));
    }

    void paperSizes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<int>("pageSizeId");
        QTest::newRow("1 letter") << 1 << 1 << QSize(12240, 15840) << int(QPageSize::Letter);
        QTest::newRow("4 ledger is wider than high")
            << 4 << 1 << QSize(24480, 15840) << int(QPageSize::Ledger);
        QTest::newRow("7 executive") << 7 << 1 << QSize(10440, 15120) << int(QPageSize::ExecutiveStandard);
        QTest::newRow("8 A3 landscape") << 8 << 2 << QSize(23811, 16838) << int(QPageSize::A3);
        QTest::newRow("9 A4 portrait") << 9 << 1 << QSize(11906, 16838) << int(QPageSize::A4);
        QTest::newRow("9 A4 landscape") << 9 << 2 << QSize(16838, 11906) << int(QPageSize::A4);
        QTest::newRow("12 B4 250 x 354") << 12 << 1 << QSize(14173, 20069) << int(QPageSize::Custom);
        QTest::newRow("14 folio 8.5 x 13 in")
            << 14 << 1 << QSize(12240, 18720) << int(QPageSize::FanFoldGermanLegal);
        QTest::newRow("24 C sheet") << 24 << 1 << QSize(24480, 31680) << int(QPageSize::AnsiC);
        QTest::newRow("25 D sheet landscape") << 25 << 2 << QSize(48960, 31680) << int(QPageSize::AnsiD);
        QTest::newRow("26 E sheet") << 26 << 1 << QSize(48960, 63360) << int(QPageSize::AnsiE);
        QTest::newRow("35 B6 envelope") << 35 << 1 << QSize(9978, 7087) << int(QPageSize::EnvelopeB6);
        QTest::newRow("41 German legal fanfold")
            << 41 << 2 << QSize(18720, 12240) << int(QPageSize::FanFoldGermanLegal);
        QTest::newRow("0 unknown is A4") << 0 << 1 << QSize(11906, 16838) << int(QPageSize::A4);
        QTest::newRow("42 unknown is A4") << 42 << 2 << QSize(16838, 11906) << int(QPageSize::A4);
    }

    void paperSizes()
    {
        QFETCH(int, code);
        QFETCH(int, orientation);
        QFETCH(QSize, twips);
        QFETCH(int, pageSizeId);
        QCOMPARE(print::paperSizeTwips(code, orientation), twips);
        QCOMPARE(int(print::paperSize(code).id()), pageSizeId);
        // The layout a printer gets is the same sheet, with nothing taken off for margins.
        const QPageLayout layout = print::pageLayout(code, orientation);
        // Qt keeps sizes to tenths of a millimetre or less.
        const QSizeF sheet = layout.fullRect(QPageLayout::Millimeter).size() - QSizeF(twips) * (25.4 / 1440);
        QVERIFY(qAbs(sheet.width()) < 0.5 && qAbs(sheet.height()) < 0.5);
        QCOMPARE(layout.paintRectPoints(), layout.fullRectPoints());
    }

    void paperItemsCarryTheirCodes()
    {
        const QStringList& items = print::paperItems();
        QCOMPARE(items.size(), print::kLastPaper);
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i).section(u' ', 0, 0).toInt(), i + 1);
        QCOMPARE(items.at(8), QStringLiteral("9 A4 210 x 297 毫米"));
        QCOMPARE(print::orientationItems(),
                 QStringList({QStringLiteral("1-纵向"), QStringLiteral("2-横向")}));
    }

    void pageSetting_data()
    {
        QTest::addColumn<QList<int>>("given");
        QTest::addColumn<QList<int>>("read");
        QTest::addColumn<QSize>("sheet");
        QTest::newRow("B4 landscape") << QList<int>{12, 2, 10, 20, 30, 40, 0, 10}
                                      << QList<int>{12, 2, 10, 20, 30, 40, 0, 10} << QSize(20069, 14173);
        QTest::newRow("unknown paper and orientation")
            << QList<int>{99, 3, 25, 25, 25, 25, 0, 0} << QList<int>{9, 1, 25, 25, 25, 25, 0, 0}
            << QSize(11906, 16838);
    }

    void pageSetting()
    {
        QFETCH(QList<int>, given);
        QFETCH(QList<int>, read);
        QFETCH(QSize, sheet);
        print::HeadlessPreviewHost host;
        PrintSurface surface(host);
        surface.SetupPage(given[0], given[1], given[2], given[3], given[4], given[5], given[6], given[7]);
        for (int i = 0; i < read.size(); ++i)
            QCOMPARE(surface.PageSetting(i), read.at(i));
        QCOMPARE(surface.PageSetting(-1), 0);
        QCOMPARE(surface.PageSetting(8), 0);
        QCOMPARE(QSize(surface.pageWidth(), surface.pageHeight()), sheet);
    }

    void documentHoldsWhatWasDrawn()
    {
        print::HeadlessPreviewHost host;
        PrintSurface surface(host);
        surface.SetupPage(9, 2, 25, 25, 25, 25, 0, 10);
        surface.StartDocument();
        // Drawing before the first NewPage is not lost: it starts the first page.
        surface.PrintText(100, 200, QStringLiteral(" "), 10, 0, 0, 0, 0, 0, QStringLiteral("宋体起"));
        surface.PrintText(4000, 900, QStringLiteral("黑体"), 20, 0, 0, 0, 0, 0, QStringLiteral("标题"));
        surface.PrintText(500, 1400, QStringLiteral(" "), 12, 1, 0, 1, 0, 0, QStringLiteral("尊敬的家长："));
        surface.NewPage();
        surface.PrintText(2300, 1100, QStringLiteral(" "), 40, 0, 1, 0, 0, 0, QStringLiteral(" "));
        surface.DrawLine(500, 3600, 15740, 3600, Qt::black, 10, 0, 13);
        surface.DrawBox(500, 2400, 15740, 10000, Qt::black, 20, 0, 13, 1, Qt::black);

        const print::Document& doc = surface.document();
        QCOMPARE(doc.pages.size(), std::size_t(2));
        const QList<print::Text> first = doc.pages[0].texts();
        QCOMPARE(first.size(), 3);
        QCOMPARE(first[0].face, QStringLiteral("宋体"));
        QCOMPARE(first[1].face, QStringLiteral("黑体"));
        // " " keeps the face last named.
        QCOMPARE(first[2].face, QStringLiteral("黑体"));
        QVERIFY(first[2].bold() && first[2].underline() && !first[2].italic());
        QCOMPARE(first[2].points, 12.0);
        QCOMPARE(QPoint(first[2].x, first[2].y), QPoint(500, 1400));

        const print::Page& second = doc.pages[1];
        QCOMPARE(second.texts().first().face, QStringLiteral("黑体")); // across pages too
        QCOMPARE(second.texts().first().switches, (std::array<int, 5>{0, 1, 0, 0, 0}));
        QCOMPARE(second.lines(), QList<print::Line>({{500, 3600, 15740, 3600, Qt::black, 10, 0, 13}}));
        QCOMPARE(second.boxes(),
                 QList<print::Box>({{500, 2400, 15740, 10000, Qt::black, 20, 0, 13, 1, Qt::black}}));
        QCOMPARE(second.items.size(), std::size_t(3));
        QVERIFY(std::holds_alternative<print::Box>(second.items.back())); // drawing order kept

        // A new document is empty, starts again in 宋体, and keeps the page setup.
        surface.StartDocument();
        QCOMPARE(surface.pageCount(), 0);
        QCOMPARE(surface.PageSetting(1), 2);
        surface.NewPage();
        surface.PrintText(0, 0, QStringLiteral(" "), 10, 0, 0, 0, 0, 0, QStringLiteral("x"));
        QCOMPARE(surface.document().pages[0].texts().first().face, QStringLiteral("宋体"));
    }

    void surfacesShareTheFirstSurfacesDocument()
    {
        // As in the statistics window: each button previews its own surface, every handler
        // draws through the first.
        print::HeadlessPreviewHost host;
        PrintSurface vbnprn1(host), vbnprn2(host), vbnprn3(host), other(host);
        vbnprn2.shareDocumentOf(vbnprn1);
        vbnprn3.shareDocumentOf(vbnprn1);
        connect(&vbnprn2, &PrintSurface::RenderPages, this, [&](int reason) {
            if (reason == 0)
                vbnprn1.SetupPage(9, 1, 25, 25, 25, 25, 0, 10);
            vbnprn1.StartDocument();
            vbnprn1.NewPage();
            vbnprn1.PrintText(4000, 900, QStringLiteral("黑体"), 20, 0, 0, 0, 0, 0, QStringLiteral("通知单"));
        });
        other.SetupPage(8, 2, 0, 0, 0, 0, 0, 0);

        vbnprn2.ShowPreview();
        QCOMPARE(host.previewCount(), 1);
        QCOMPARE(host.previews().front().surface, &vbnprn2);
        QCOMPARE(host.lastDocument().pages.size(), std::size_t(1));
        QCOMPARE(host.lastDocument().pages[0].strings(), QStringList{QStringLiteral("通知单")});
        QCOMPARE(vbnprn3.pageCount(), 1);
        QCOMPARE(vbnprn2.PageSetting(7), 10);
        QVERIFY(vbnprn3.sharesDocumentWith(vbnprn1));
        QVERIFY(!other.sharesDocumentWith(vbnprn1));
        QCOMPARE(other.pageCount(), 0);
        QCOMPARE(other.PageSetting(0), 8);

        // Emptying through any of them empties the one document.
        vbnprn3.StartDocument();
        QCOMPARE(vbnprn1.pageCount(), 0);
    }

    void headlessHostRendersWithReasons()
    {
        print::HeadlessPreviewHost host;
        PrintSurface surface(host);
        QList<int> reasons;
        int titlesAsked = 0;
        connect(&surface, &PrintSurface::RenderPages, this, [&](int reason) {
            reasons.append(reason);
            if (reason == 0)
                surface.SetupPage(9, 1, 20, 20, 20, 20, 0, 0);
            surface.StartDocument();
            surface.NewPage();
            ++titlesAsked; // a handler that asks for its title on every rendering
            surface.PrintText(0, 0, QStringLiteral(" "), 10, 0, 0, 0, 0, 0,
                              QStringLiteral("纸张 %1").arg(surface.PageSetting(0)));
        });

        surface.ShowPreview();
        QCOMPARE(reasons, QList<int>{0});
        QCOMPARE(host.lastDocument().setup, (PageSetup{9, 1, 20, 20, 20, 20, 0, 0}));

        // The user changes the page setup in the preview: the handler keeps the new setup.
        host.renderAgain(1, PageSetup{8, 2, 10, 10, 10, 10, 0, 0});
        surface.ShowPreview();
        QCOMPARE(reasons, (QList<int>{0, 0, 1}));
        QCOMPARE(titlesAsked, 3);
        const auto& renderings = host.previews().back().renderings;
        QCOMPARE(renderings.size(), std::size_t(2));
        QCOMPARE(renderings[0].reason, 0);
        QCOMPARE(renderings[0].document.pages[0].strings(), QStringList{QStringLiteral("纸张 9")});
        QCOMPARE(renderings[1].reason, 1);
        QCOMPARE(renderings[1].document.setup.paper, 8);
        QCOMPARE(renderings[1].document.pages[0].strings(), QStringList{QStringLiteral("纸张 8")});

        // The copies outlive the caller emptying its surface once the preview is closed.
        surface.StartDocument();
        QCOMPARE(host.lastDocument().pages.size(), std::size_t(1));
    }

    void documentPaintedToPdf()
    {
        print::HeadlessPreviewHost host;
        PrintSurface surface(host);
        surface.SetupPage(9, 2, 25, 25, 25, 25, 0, 0);
        surface.StartDocument();
        for (int p = 1; p <= 3; ++p) {
            surface.NewPage();
            surface.PrintText(3500, 900, QStringLiteral("黑体"), 20, 0, 0, 0, 0, 0,
                              QStringLiteral("儿童预约接种通知总表"));
            surface.PrintText(500, 1700, QStringLiteral(" "), 12, 0, 0, 0, 0, 0,
                              QStringLiteral("第%1页 张三 2004-05-03 金卡号 1234").arg(p));
            surface.DrawBox(500, 2400, 15740, 10000, Qt::black, 20, 0, 13, 1, Qt::black);
            surface.DrawLine(500, 3600, 15740, 3600, Qt::black, 10, 0, 13);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("表.pdf"));
        QPdfWriter writer(path);
        QVERIFY(print::paintDocument(surface.document(), writer));

        QCOMPARE(testsupport::pdfPageCount(path), 3);
        const QSizeF points = testsupport::pdfPageSize(path);
        QVERIFY2(qAbs(points.width() - 841.89) < 1 && qAbs(points.height() - 595.28) < 1, "A4 landscape");
        for (int p = 1; p <= 3; ++p) {
            const QString text = testsupport::pdfText(path, p);
            QVERIFY2(text.contains(QStringLiteral("儿童预约接种通知总表")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("第%1页 张三 2004-05-03 金卡号 1234").arg(p)),
                     qPrintable(text));
            QCOMPARE(text.count(QStringLiteral("页 张三")), 1);
        }
    }

    void pdfTextIsWhatWasPrinted_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("bold");
        QTest::newRow("宋体") << QStringLiteral("宋体") << 0;
        QTest::newRow("黑体") << QStringLiteral("黑体") << 0;
        QTest::newRow("宋体 bold") << QStringLiteral("宋体") << 1;
    }

    // Every Chinese character the programs print (the shipped schedule and print texts, the
    // report forms, the notices), the ideographs whose glyph a radical shares, and common names
    // and places must come back from the PDF as they were printed, not as look-alike radicals.
    void pdfTextIsWhatWasPrinted()
    {
        QFETCH(QString, face);
        QFETCH(int, bold);
        QString all = testsupport::ideographsSharingRadicalGlyphs();
        QVERIFY2(all.contains(QStringLiteral("月")) && all.contains(QStringLiteral("黄")), qPrintable(all));
        all += QStringLiteral("王秀英李明张伟刘洋陈静杨帆黄丽赵敏周月吴风徐门孙龙马飞朱青胡长郭齐何高林鹿罗黑"
                              "河北省会石家庄市黑龙江省齐齐哈尔长春龙门黄山风门月湖广东省广州市西藏自治区"
                              "内蒙古呼和浩特新疆维吾尔乌鲁木齐县镇乡村街道门牌号楼单元");
        const QString root = QStringLiteral(PELV_SOURCE_DIR);
        for (const QString& file :
             {QStringLiteral("/data/defaults/schedule.txt"), QStringLiteral("/data/defaults/header.txt"),
              QStringLiteral("/data/defaults/footer.txt"), QStringLiteral("/src/pages/ReportPages.cpp"),
              QStringLiteral("/src/clinic/ReportColumns.cpp"), QStringLiteral("/src/pages/NoticeLayout.cpp"),
              QStringLiteral("/src/main/mainwindow/browser/GridTable.cpp")}) {
            QFile f(root + file);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            all += QString::fromUtf8(f.readAll());
        }
        QList<char32_t> chars;
        for (char32_t c : all.toUcs4()) {
            if (c >= 0x3400 && c <= 0x9FFF && !chars.contains(c))
                chars.append(c);
        }
        QVERIFY(chars.size() > 500);

        print::HeadlessPreviewHost host;
        PrintSurface surface(host);
        surface.SetupPage(9, 1, 0, 0, 0, 0, 0, 0);
        surface.StartDocument();
        QStringList lines;
        for (qsizetype i = 0; i < chars.size(); i += 30)
            lines.append(QString::fromUcs4(chars.constData() + i, std::min<qsizetype>(30, chars.size() - i)));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i % 40 == 0)
                surface.NewPage();
            surface.PrintText(500, 500 + int(i % 40) * 400, face, 12, bold, 0, 0, 0, 0, lines[i]);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("字.pdf"));
        QPdfWriter writer(path);
        QVERIFY(print::paintDocument(surface.document(), writer));
        QStringList read;
        for (const QString& line : testsupport::pdfText(path).split(u'\n')) {
            if (!line.trimmed().isEmpty())
                read.append(line.trimmed());
        }
        QCOMPARE(read, lines);
    }

    void emptyDocumentGivesOneBlankSheet()
    {
        print::Document doc;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.pdf"));
        QPdfWriter writer(path);
        QVERIFY(print::paintDocument(doc, writer));
        QCOMPARE(testsupport::pdfPageCount(path), 1);
        QVERIFY(testsupport::pdfText(path).trimmed().isEmpty());
    }

    void paintedCellsLineUp()
    {
        // At 144 dots per inch a dot is 10 twips and a cell of a 10-point text is 10 dots.
        print::HeadlessPreviewHost host;
        PrintSurface surface(host);
        surface.StartDocument();
        surface.NewPage();
        const int x = 1440;
        const QStringList values{QStringLiteral("7"), QStringLiteral("12345"), QStringLiteral("张三"),
                                 QStringLiteral("WWWW"), QStringLiteral("iiii")};
        for (int i = 0; i < values.size(); ++i)
            surface.PrintText(x, 1440 + 400 * i, QStringLiteral(" "), 10, 0, 0, 0, 0, 0,
                              PrintSurface::FitRight(values.at(i), 8));
        surface.DrawLine(1440, 4000, 2880, 4000, Qt::black, 20, 0, 13);
        const QImage page = print::renderPage(surface.document(), 0, 144);
        QCOMPARE(page.size(), QSize(1191, 1684));

        // Right-aligned values end at the field's end, whatever their characters.
        const int fieldEnd = (x + 8 * 100) / 10;
        for (int i = 0; i < values.size(); ++i) {
            const int top = (1440 + 400 * i) / 10;
            const int right = rightmostInk(page, top, top + 20);
            QVERIFY2(
                right > fieldEnd - 8 && right <= fieldEnd + 1,
                qPrintable(
                    QStringLiteral("%1 ends at %2, field at %3").arg(values.at(i)).arg(right).arg(fieldEnd)));
        }
        // The rule is where it was drawn, 2 dots thick.
        QVERIFY(qGray(page.pixel(200, 400)) < 128);
        QVERIFY(qGray(page.pixel(200, 397)) > 200);
        QVERIFY(qGray(page.pixel(200, 403)) > 200);
        QVERIFY(print::renderPage(surface.document(), 1, 144).isNull());
    }

    void streamedPagesAreTheHeldPages()
    {
        // The whole document held, as the handler drew it.
        LongDocument held;
        held.surface.ShowPreview();
        const print::Document whole = held.host.lastDocument();
        QCOMPARE(int(whole.pages.size()), 5);

        // The same handler streamed into a spool: the same pages, item for item, never more than
        // the page being drawn held on the surface.
        LongDocument streamed;
        print::PageSpool spool;
        testsupport::FakeProgress progress;
        QCOMPARE(print::renderInto(streamed.surface, 0, spool, progress), print::Outcome::Done);
        QCOMPARE(streamed.mostHeld, 1);
        QCOMPARE(streamed.surface.pageCount(), 0);
        QCOMPARE(spool.pageCount(), 5);
        for (int p = 0; p < 5; ++p)
            QVERIFY2(spool.page(p).items == whole.pages[std::size_t(p)].items,
                     qPrintable(QString::number(p)));
        QCOMPARE(progress.done, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(progress.lastTotal, 5);
        QVERIFY(progress.ended);

        // Written out page by page, the PDF holds every page's text.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("表.pdf"));
        LongDocument saved;
        QCOMPARE(print::saveRenderingAsPdf(saved.surface, 0, path, progress), print::Outcome::Done);
        QCOMPARE(testsupport::pdfPageCount(path), 5);
        QVERIFY(testsupport::pdfText(path, 5).contains(QStringLiteral("第5页 张三 李四 王五")));
        QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void cancelledJobLeavesNothing_data()
    {
        QTest::addColumn<int>("cancelAfter");
        QTest::addColumn<bool>("fileBefore");
        QTest::newRow("after the first page") << 1 << false;
        QTest::newRow("after page 3") << 3 << false;
        QTest::newRow("after page 3, a file already there") << 3 << true;
    }

    void cancelledJobLeavesNothing()
    {
        QFETCH(int, cancelAfter);
        QFETCH(bool, fileBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("表.pdf"));
        if (fileBefore) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        const auto untouched = [&] {
            const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            if (!fileBefore)
                return files.isEmpty();
            QFile f(path);
            return files == QStringList{QStringLiteral("表.pdf")} && f.open(QIODevice::ReadOnly) &&
                   f.readAll() == "earlier";
        };

        // Streamed straight into a PDF: the handler stops at the next page, no file is left.
        LongDocument doc;
        doc.pages = 50;
        testsupport::FakeProgress progress;
        progress.cancelAfter(cancelAfter);
        QCOMPARE(print::saveRenderingAsPdf(doc.surface, 0, path, progress), print::Outcome::Cancelled);
        QCOMPARE(progress.done.size(), cancelAfter);
        QCOMPARE(doc.drawn, cancelAfter + 1);
        QVERIFY(progress.ended);
        QVERIFY(untouched());
        QVERIFY(!doc.surface.cancelled()); // the next job starts afresh

        // Saved from the preview's pages: the same.
        print::PageSpool spool;
        testsupport::FakeProgress none;
        QCOMPARE(print::renderInto(doc.surface, 0, spool, none), print::Outcome::Done);
        spool.setup = doc.surface.pageSetup();
        QCOMPARE(print::savePagesAsPdf(spool, path, progress), print::Outcome::Cancelled);
        QVERIFY(untouched());

        // A rendering for the preview cancelled: no page is left on the surface either.
        print::PageSpool cut;
        QCOMPARE(print::renderInto(doc.surface, 0, cut, progress), print::Outcome::Cancelled);
        QCOMPARE(cut.pageCount(), cancelAfter);
        QCOMPARE(doc.surface.pageCount(), 0);
    }

    // The programs' progress: nothing for a moment, then a dialog whose 取消 cancels the job.
    void progressDialogAppearsAndCancels()
    {
        QWidget window;
        window.show();
        print::QtProgress progress(&window);
        progress.begin(QStringLiteral("生成"));
        QVERIFY(progress.pageDone(1, 40));
        QVERIFY(!window.findChild<QProgressDialog*>());

        QTest::qWait(print::QtProgress::kMinimumDuration + 100);
        QVERIFY(progress.pageDone(2, 40));
        auto* dialog = window.findChild<QProgressDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->labelText(), QStringLiteral("正在生成第 2 页，共 40 页……"));
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!progress.pageDone(3, 40));
        progress.end();
        QVERIFY(!window.findChild<QProgressDialog*>());

        // The next job starts without the dialog and is not cancelled.
        progress.begin(QStringLiteral("保存"));
        QVERIFY(progress.pageDone(1, 0));
        progress.end();
    }

    void previewDialogRendersAgainAndSaves()
    {
        testsupport::FakeDialogs dialogs;
        print::HeadlessPreviewHost host;
        PrintSurface surface(host);
        QList<int> reasons;
        connect(&surface, &PrintSurface::RenderPages, this, [&](int reason) {
            reasons.append(reason);
            if (reason == 0)
                surface.SetupPage(9, 1, 25, 25, 25, 25, 0, 0);
            surface.StartDocument();
            const int pages = surface.PageSetting(1) == 2 ? 3 : 2;
            for (int p = 1; p <= pages; ++p) {
                surface.NewPage();
                surface.PrintText(1000, 1000, QStringLiteral(" "), 12, 0, 0, 0, 0, 0,
                                  QStringLiteral("页%1").arg(p));
            }
        });
        surface.render(0);
        print::PreviewDialog dialog(surface, dialogs);
        QCOMPARE(dialog.pageCount(), 2);
        QCOMPARE(dialog.shownPage().strings(), QStringList{QStringLiteral("页1")});
        dialog.showPage(2);
        QCOMPARE(dialog.shownPage().strings(), QStringList{QStringLiteral("页2")});

        dialog.applyPageSetup(PageSetup{9, 2, 10, 10, 10, 10, 0, 0});
        QCOMPARE(reasons, (QList<int>{0, print::kReasonPageSetup}));
        QVERIFY(print::kReasonPageSetup != 0);
        QCOMPARE(surface.PageSetting(1), 2);
        QCOMPARE(dialog.pageCount(), 3);
        QCOMPARE(dialog.currentPage(), 1);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("预览.pdf"));
        QVERIFY(dialog.savePdf(path));
        QCOMPARE(testsupport::pdfPageCount(path), 3);
        QVERIFY(testsupport::pdfText(path, 3).contains(QStringLiteral("页3")));
        QVERIFY(dialogs.messages().isEmpty());

        QVERIFY(!dialog.savePdf(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.lastMessage().startsWith(QStringLiteral("无法保存文件：")));
    }
};

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
