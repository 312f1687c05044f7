// The grid table print without a window: column widths and cells, margins, rows per page and
// page count, the pages as drawn, the title asked at every rendering and the two refusals.

#include "FakeDialogs.h"
#include "FakeProgress.h"
#include "PdfText.h"
#include "browser/GridTable.h"

#include "print/Fit.h"
#include "print/PageStream.h"
#include "print/PreviewHost.h"
#include "print/PrintSurface.h"
#include "store/Error.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Icon = platform::Dialogs::Icon;

/// A table printed through a headless preview, as the database page prints it.
struct Printing
{
    testsupport::FakeDialogs dialogs;
    print::HeadlessPreviewHost host;
    print::PrintSurface surface{host};
    browser::GridTableJob job;

    Printing()
    {
        job.columns = {{QStringLiteral("金卡号"), 1000, true, browser::AlignGeneral},
                       {QStringLiteral("编号"), 1000, false, browser::AlignGeneral},
                       {QStringLiteral(" 父名 "), 1300, true, browser::AlignLeft},
                       {QStringLiteral("出生日期"), 1100, true, browser::AlignRight}};
        // A4 portrait, 40 mm above and below: 16838 − 2 × 2268 = 12302 twips, 30 rows.
        job.storedSetup = print::PageSetup{9, 1, 40, 40, 20, 20, 0, 0};
        job.today = QDate(2004, 5, 3);
        QObject::connect(&surface, &print::PrintSurface::RenderPages, &surface,
                         [this](int reason) { browser::renderGridTable(surface, reason, job, dialogs); });
    }

    /// Wide enough for two sheets across, with 金卡号 and 姓名 repeated on the second.
    void makeWide()
    {
        job.columns.insert(2, {QStringLiteral("姓名"), 1000, true, browser::AlignGeneral});
        job.columns.append({QStringLiteral("住址"), 7000, true, browser::AlignLeft});
        job.wide = browser::WideTable::Continue;
        job.row = [this](int i) {
            ++read;
            return QVariantList{qlonglong(1000 + i),    qlonglong(20040000 + i),
                                QStringLiteral("李娜"), QStringLiteral("张伟"),
                                QDate(2004, 3, 1),      QStringLiteral("城关镇东街%1号").arg(i)};
        };
    }

    int read = 0;

    void setRecords(int n)
    {
        job.records = n;
        job.row = [](int i) {
            return QVariantList{qlonglong(1000 + i), qlonglong(20040000 + i), QStringLiteral("张伟"),
                                QDate(2004, 3, 1)};
        };
    }

    const print::Document& print()
    {
        surface.ShowPreview();
        return host.lastDocument();
    }

    /// Record rows of a page: the thin horizontal rules, one under each record.
    static int recordRows(const print::Page& page)
    {
        int n = 0;
        for (const print::Line& l : page.lines())
            n += l.y1 == l.y2 && l.width == 10;
        return n;
    }
};

} // namespace

class TestGridTable : public QObject
{
    Q_OBJECT

private slots:
    void columns()
    {
        const browser::GridTableLayout layout({{QStringLiteral("a"), 1000, true, 3},
                                               {QStringLiteral("b"), 2000, false, 3},
                                               {QStringLiteral("c"), 87, true, 3},
                                               {QStringLiteral("d"), 176, true, 3}});
        // 1000 twips on the screen: 11 whole steps of 88, printed 1122 wide with 10 cells.
        QCOMPARE(layout.printedWidth(0), 1122);
        QCOMPARE(layout.cells(0), 10);
        // A hidden column takes no room and no cells, whatever its width.
        QCOMPARE(layout.printedWidth(1), 0);
        QCOMPARE(layout.cells(1), 0);
        QCOMPARE(layout.printedWidth(2), 0);
        QCOMPARE(layout.printedWidth(3), 204);
        QCOMPARE(layout.cells(3), 1);
        QCOMPARE(layout.tableWidth(), 1122 + 204);
        QCOMPARE(layout.x(0, 1134), 1134 + 50);
        QCOMPARE(layout.x(1, 1134), 1134 + 1122);
        QCOMPARE(layout.x(2, 1134), 1134 + 1122);
        QCOMPARE(layout.x(3, 1134), 1134 + 1122);
    }

    void margins_data()
    {
        QTest::addColumn<int>("mm");
        QTest::addColumn<int>("twips");
        QTest::newRow("20 mm") << 20 << 1134;
        QTest::newRow("a half up to even") << 25 << 1418;  // 1417.5
        QTest::newRow("a half down to even") << 15 << 850; // 850.5
        QTest::newRow("none") << 0 << 0;
    }

    void margins()
    {
        QFETCH(int, mm);
        QFETCH(int, twips);
        QCOMPARE(browser::GridTableLayout::marginTwips(mm), twips);
    }

    void cformat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("fitted");
        QTest::newRow("left, trailing blanks gone") << u"张伟"_s << 8 << 0 << u"张伟"_s;
        QTest::newRow("right") << u"1001"_s << 8 << 1 << u"    1001"_s;
        QTest::newRow("centre") << u"1001"_s << 8 << 2 << u"  1001  "_s;
        QTest::newRow("general centres") << u"张伟"_s << 8 << 3 << u"  张伟  "_s;
        QTest::newRow("no cells") << u"1001"_s << 0 << 1 << QString();
    }

    void cformat()
    {
        QFETCH(QString, text);
        QFETCH(int, cells);
        QFETCH(int, alignment);
        QFETCH(QString, fitted);
        QCOMPARE(browser::cformat(text, cells, alignment), fitted);
    }

    void storedSetup()
    {
        const print::PageSetup s = browser::storedPageSetup(
            {u"8 A3 297 x 420 毫米"_s, u"2-横向"_s, u"15"_s, u"12.5"_s, u"abc"_s, QString()});
        QCOMPARE(s, (print::PageSetup{8, 2, 15, 12, 0, 0, 0, 0}));
    }

    void noRecords()
    {
        Printing p;
        p.setRecords(0);
        p.dialogs.typeNext(u"全镇儿童"_s);
        const print::Document& doc = p.print();
        QCOMPARE(doc.setup, p.job.storedSetup);
        QCOMPARE(int(doc.pages.size()), 1);
        const print::Page& page = doc.pages.front();

        const int left = 1134, top = 2268, w = 1122 + 1428 + 1224;
        // The page opener, then the title over the table's middle.
        const print::Text opener = page.texts().at(0);
        QCOMPARE(opener.text, u" "_s);
        QCOMPARE(QPoint(opener.x, opener.y), QPoint(2300, 1100));
        QCOMPARE(opener.points, 40.0);
        QVERIFY(opener.italic() && !opener.bold());
        const print::Text* title = page.findText(u"全镇儿童"_s);
        QVERIFY(title);
        // Centred on the sheet, whatever the table's width.
        QCOMPARE(QPoint(title->x, title->y),
                 QPoint(int((11906 - print::twipsWide(u"全镇儿童"_s, 24)) / 2), top + 20));
        QCOMPARE(title->points, 24.0);

        // The heading row alone: the box one row high, captions trimmed and centred in their cells.
        const int y0 = top + 800;
        QCOMPARE(page.boxes().size(), 1);
        const print::Box box = page.boxes().at(0);
        QCOMPARE(QRect(QPoint(box.x1, box.y1), QPoint(box.x2, box.y2)),
                 QRect(QPoint(left, y0), QPoint(left + w, y0 + 400)));
        QCOMPARE(box.width, 20);
        const print::Text* heading = page.findText(print::fitCentre(u"父名"_s, 13));
        QVERIFY(heading);
        QCOMPARE(QPoint(heading->x, heading->y), QPoint(left + 1122, y0 + 100));
        QVERIFY(!page.findText(u"编号"_s));
        QCOMPARE(Printing::recordRows(page), 0);

        // The footer, 500 below the heading row's top.
        const print::Text* date = page.findText(u"打印日期：2004-05-03"_s);
        QVERIFY(date);
        QCOMPARE(QPoint(date->x, date->y), QPoint(left + 1000, y0 + 500));
        const print::Text* number = page.findText(u"第： 1 页 / 共： 1 页  "_s);
        QVERIFY(number);
        QCOMPARE(QPoint(number->x, number->y), QPoint(left + 5000, y0 + 500));
        QCOMPARE(number->points, 10.0);
        QCOMPARE(p.dialogs.prompts(), QStringList{u"请输入打印标题："_s});
        QCOMPARE(p.dialogs.shown().at(0).defaultText, u"2004年儿童建卡数据库"_s);
    }

    void pages()
    {
        Printing p;
        p.setRecords(60);
        const print::Document& doc = p.print();
        QCOMPARE(int(doc.pages.size()), 3);
        QCOMPARE(Printing::recordRows(doc.pages.at(0)), 26);
        QCOMPARE(Printing::recordRows(doc.pages.at(1)), 28);
        QCOMPARE(Printing::recordRows(doc.pages.at(2)), 6);
        QVERIFY(doc.pages.at(2).findText(u"第： 3 页 / 共： 3 页  "_s));

        // Records run on from page to page in order; a date prints with its four-digit year.
        const print::Page& second = doc.pages.at(1);
        QVERIFY(doc.pages.at(0).findText(print::fitCentre(u"1025"_s, 10)));
        QVERIFY(second.findText(print::fitCentre(u"1026"_s, 10)));
        QVERIFY(second.findText(print::fitCentre(u"1053"_s, 10)));
        QVERIFY(doc.pages.at(2).findText(print::fitCentre(u"1059"_s, 10)));
        QVERIFY(second.findText(u"张伟"_s)); // left-aligned, trailing blanks gone
        QVERIFY(second.findText(print::fitRight(u"2004-3-1"_s, 11)));

        // Later pages start at the top margin; the footer lies under the last row.
        const print::Box box = second.boxes().at(0);
        QCOMPARE(box.y1, 2268);
        QCOMPARE(box.y2, 2268 + 29 * 400);
        QCOMPARE(second.findText(u"打印日期：2004-05-03"_s)->y, 2268 + 28 * 400 + 500);
        // A column rule left of every column but the first, the hidden one's on its neighbour's.
        QList<int> rules;
        for (const print::Line& l : second.lines()) {
            if (l.x1 == l.x2)
                rules.append(l.x1);
        }
        QCOMPARE(rules, (QList<int>{1134 + 1122 - 30, 1134 + 1122 - 30, 1134 + 1122 + 1428 - 30}));
        // Only the first page asks for a title.
        QCOMPARE(p.dialogs.prompts().size(), 1);
    }

    // Drawn sheet by sheet into a stream, the table is the one drawn whole: the same sheets, item
    // for item, across and down.
    void streamedTableIsTheHeldTable()
    {
        Printing held;
        held.makeWide();
        held.job.records = 70;
        const print::Document whole = held.print();
        QCOMPARE(int(whole.pages.size()), 6);

        Printing streamed;
        streamed.makeWide();
        streamed.job.records = 70;
        print::PageSpool spool;
        testsupport::FakeProgress progress;
        QCOMPARE(print::renderInto(streamed.surface, 0, spool, progress), print::Outcome::Done);
        QCOMPARE(spool.pageCount(), 6);
        for (int p = 0; p < 6; ++p) {
            const print::Page page = spool.page(p);
            QCOMPARE(page.strings(), whole.pages[std::size_t(p)].strings());
            QVERIFY(page.items == whole.pages[std::size_t(p)].items);
        }
        QCOMPARE(progress.lastTotal, 6);
        QCOMPARE(streamed.dialogs.prompts().size(), 1);
    }

    // 取消 after sheet k: no file, and no card read beyond the sheets drawn.
    void cancelledPrintLeavesNoFile()
    {
        Printing p;
        p.makeWide();
        p.job.records = 1000;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"表.pdf"_s);
        testsupport::FakeProgress progress;
        progress.cancelAfter(3);
        QCOMPARE(print::saveRenderingAsPdf(p.surface, 0, path, progress), print::Outcome::Cancelled);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Sheets 1 and 2 hold cards 0 to 25 across, sheet 3 starts cards 26 to 53 and sheet 4 is the
        // last begun.
        QCOMPARE(p.read, 2 * (26 + 28));
        QCOMPARE(progress.lastTotal, browser::GridTableLayout::pageCount(1000, 30) * 2);

        // Not cancelled, the file has every sheet.
        p.job.records = 60;
        testsupport::FakeProgress on;
        QCOMPARE(print::saveRenderingAsPdf(p.surface, 0, path, on), print::Outcome::Done);
        QCOMPARE(testsupport::pdfPageCount(path), 6);
        QVERIFY(testsupport::pdfText(path, 6).contains(u"城关镇东街59号"_s));
    }

    void titleAskedAtEveryRendering()
    {
        Printing p;
        p.setRecords(3);
        print::PageSetup landscape = p.job.storedSetup;
        landscape.orientation = 2;
        p.host.renderAgain(1, landscape);
        p.dialogs.typeNext(u"第一次"_s);
        p.dialogs.typeNext(u"第二次"_s);
        const print::Document& doc = p.print();
        QCOMPARE(p.dialogs.prompts(), (QStringList{u"请输入打印标题："_s, u"请输入打印标题："_s}));
        // Rendering again keeps the setup changed in the preview.
        QCOMPARE(doc.setup.orientation, 2);
        QVERIFY(doc.pages.front().findText(u"第二次"_s));
        QVERIFY(!doc.pages.front().findText(u"第一次"_s));
    }

    void tooLow()
    {
        Printing p;
        p.setRecords(3);
        p.job.storedSetup = print::PageSetup{11, 1, 70, 70, 10, 10, 0, 0}; // A5: 11906 − 7938 twips
        QVERIFY(p.print().pages.empty());
        QCOMPARE(p.dialogs.shown().size(), 1);
        const testsupport::FakeDialogs::Shown& refusal = p.dialogs.shown().at(0);
        QCOMPARE(refusal.text, u"没有足够的尺寸按排此表格！"_s);
        QCOMPARE(refusal.icon, Icon::Warning);
        QCOMPARE(refusal.buttons, platform::Dialogs::Buttons::Ok);
        QCOMPARE(refusal.title, u"警告！"_s);
    }

    void tooWide_data()
    {
        QTest::addColumn<QList<platform::Dialogs::Answer>>("answers");
        QTest::addColumn<int>("sheets");
        using A = platform::Dialogs::Answer;
        QTest::newRow("No: nothing opens") << QList<A>{A::No} << 0;
        QTest::newRow("Yes, narrowed to the width") << QList<A>{A::Yes, A::Yes} << 1;
        QTest::newRow("Yes, columns on following sheets") << QList<A>{A::Yes, A::No} << 2;
    }

    // The questions come before the preview; after 是 the table is either narrowed to the width or
    // continued on following sheets, and nothing passes the right margin either way.
    void tooWide()
    {
        QFETCH(QList<platform::Dialogs::Answer>, answers);
        QFETCH(int, sheets);
        Printing p;
        p.setRecords(2);
        p.job.columns.append({QStringLiteral("住址"), 9000, true, browser::AlignGeneral});
        for (platform::Dialogs::Answer a : answers)
            p.dialogs.answerNext(a);
        const std::optional<browser::WideTable> wide = browser::askGridTable(p.job, p.dialogs);
        const testsupport::FakeDialogs::Shown& question = p.dialogs.shown().at(0);
        QCOMPARE(question.text, u"可用宽度不足，是否继续生成表格？"_s);
        QCOMPARE(question.icon, Icon::Question);
        QCOMPARE(question.buttons, platform::Dialogs::Buttons::YesNo);
        QCOMPARE(question.title, u"警告！"_s);
        QCOMPARE(p.dialogs.shown().size(), answers.size());
        QCOMPARE(wide.has_value(), sheets > 0);
        if (!wide)
            return;
        p.job.wide = *wide;
        const print::Document& doc = p.print();
        QCOMPARE(int(doc.pages.size()), sheets);
        for (const print::Page& page : doc.pages)
            QVERIFY(page.boxes().at(0).x2 <= 11906 - 1134);
        if (sheets == 1)
            QVERIFY(doc.pages.front().findText(print::fitCentre(u"住址"_s, 101))->points < 10);
        else // the address on the second sheet, after the card number again
            QCOMPARE(doc.pages.at(1).strings().mid(1, 2),
                     (QStringList{print::fitCentre(u"金卡号"_s, 10), print::fitCentre(u"住址"_s, 101)}));
    }

    // The shipped column setting: all 53 columns shown. Continued on following sheets, every
    // column is on some sheet, every sheet starts with 金卡号 and 姓名 and stays inside the
    // margins, and the title stands on the first sheet.
    void fiftyThreeColumns()
    {
        Printing p;
        p.job.columns.clear();
        const QStringList fixed{u"金卡号"_s, u"编号"_s, u"父名"_s,     u"母名"_s, u"姓名"_s,
                                u"住址"_s,   u"性别"_s, u"出生日期"_s, u"电话"_s};
        for (const QString& c : fixed)
            p.job.columns.append({c, c == u"住址"_s ? 3000 : 1200, true, browser::AlignGeneral});
        for (int k = 1; k <= 22; ++k) {
            p.job.columns.append({u"疫苗%1"_s.arg(k), 1100, true, browser::AlignGeneral});
            p.job.columns.append({u"接种(%1)"_s.arg(k), 1100, true, browser::AlignGeneral});
        }
        QCOMPARE(p.job.columns.size(), 53);
        p.job.records = 80;
        p.job.row = [](int i) {
            QVariantList v;
            for (int j = 0; j < 53; ++j)
                v.append(j == 0 ? QVariant(qlonglong(5000 + i)) : QVariant(u"值%1"_s.arg(j)));
            return v;
        };
        p.dialogs.answerNext(platform::Dialogs::Answer::Yes);
        p.dialogs.answerNext(platform::Dialogs::Answer::No);
        p.job.wide = *browser::askGridTable(p.job, p.dialogs);
        p.dialogs.typeNext(u"2004年儿童建卡数据库"_s);
        const print::Document& doc = p.print();
        const QList<QList<int>> bands = browser::columnBands(p.job.columns, 11906 - 2 * 1134);
        QVERIFY(bands.size() > 3);
        QCOMPARE(int(doc.pages.size()) % bands.size(), 0);
        const print::Text* title = doc.pages.front().findText(u"2004年儿童建卡数据库"_s);
        QVERIFY(title && title->x > 1134 &&
                title->x + print::twipsWide(title->text, title->points) < 11906 - 1134);
        QSet<QString> headings;
        for (const print::Page& page : doc.pages) {
            QVERIFY(page.boxes().at(0).x2 <= 11906 - 1134);
            for (const print::Text& t : page.texts()) {
                QVERIFY(t.x + print::twipsWide(t.text, t.points) <= 11906 - 1134 + 50);
                if (t.y == page.boxes().at(0).y1 + 100)
                    headings.insert(t.text.trimmed());
            }
            const QStringList strings = page.strings();
            QVERIFY(strings.contains(print::fitCentre(u"金卡号"_s, 12)));
            QVERIFY(strings.contains(print::fitCentre(u"姓名"_s, 12)));
        }
        for (const browser::GridColumn& c : p.job.columns)
            QVERIFY2(headings.contains(c.caption), qPrintable(c.caption));
        // The first sheets across hold cards 5000 to 5025, the next ones go on from 5026.
        QVERIFY(doc.pages.at(bands.size()).findText(print::fitCentre(u"5026"_s, 12)));
        QVERIFY(doc.pages.at(1).findText(print::fitCentre(u"5000"_s, 12)));
    }

    void marginProblems_data()
    {
        QTest::addColumn<QStringList>("margins"); // top, bottom, left, right
        QTest::addColumn<QString>("problem");
        QTest::newRow("all fine") << QStringList{u"25"_s, u"25"_s, u"20.5"_s, u" 20 "_s} << QString();
        QTest::newRow("empty counts as 0")
            << QStringList{QString(), u"0"_s, QString(), QString()} << QString();
        QTest::newRow("letters") << QStringList{u"abc"_s, u"25"_s, u"25"_s, u"25"_s}
                                 << u"上边距(mm)“abc”不是数字，请在设置项中改正！"_s;
        QTest::newRow("number then letters") << QStringList{u"25"_s, u"25"_s, u"25"_s, u"2五"_s}
                                             << u"右边距(mm)“2五”不是数字，请在设置项中改正！"_s;
        QTest::newRow("negative") << QStringList{u"25"_s, u"25"_s, u"-5"_s, u"25"_s}
                                  << u"左边距(mm)不能小于0，请在设置项中改正！"_s;
        QTest::newRow("higher than the sheet")
            << QStringList{u"200"_s, u"100"_s, u"25"_s, u"25"_s}
            << u"上边距(mm)与下边距(mm)之和超出了纸张的高度，请在设置项中改正！"_s;
        QTest::newRow("wider than the sheet")
            << QStringList{u"25"_s, u"25"_s, u"1e9"_s, u"0"_s}
            << u"左边距(mm)与右边距(mm)之和超出了纸张的宽度，请在设置项中改正！"_s;
    }

    // A margin that cannot be printed with is refused before anything is printed, naming its box.
    void marginProblems()
    {
        QFETCH(QStringList, margins);
        QFETCH(QString, problem);
        const browser::GridPrintSettings settings{u"9 A4 210 x 297 毫米"_s,
                                                  u"1-纵向"_s,
                                                  margins.at(0),
                                                  margins.at(1),
                                                  margins.at(2),
                                                  margins.at(3)};
        QCOMPARE(browser::marginProblem(settings), problem);
    }

    // A date prints with its four-digit year, in a column made wide enough for one: the screen's
    // 1100 twips hold 11 cells, fewer than 2004-12-31 takes with the cell's margin.
    void datesPrintWithTheirYear()
    {
        Printing p;
        p.job.columns[3].date = true;
        p.job.columns[3].width = 700;
        p.setRecords(1);
        p.job.row = [](int) {
            return QVariantList{qlonglong(1000), qlonglong(1), u"张伟"_s, QDate(2004, 12, 31)};
        };
        const print::Page& page = p.print().pages.front();
        QVERIFY(page.findText(print::PrintSurface::FitRight(u"2004-12-31"_s, 10)));
        const browser::GridTableLayout layout(p.job.columns);
        QCOMPARE(layout.cells(3), 10);
    }

    // Every heading and value sits between its column's rules, clear of both, whatever its
    // alignment, width or script; a band narrowed to the sheet keeps that too.
    void textStaysBetweenTheRules_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QVariant>("value");
        const QVariant name(u"欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜"_s);
        const QVariant digits(u"13912345678901234567"_s);
        for (int width : {400, 1000, 1300, 7000, 30000}) {
            for (int alignment : {browser::AlignGeneral, browser::AlignLeft, browser::AlignRight}) {
                const QByteArray tag = QByteArray::number(width) + '/' + QByteArray::number(alignment);
                QTest::newRow((tag + "/name").constData()) << width << alignment << name;
                QTest::newRow((tag + "/digits").constData()) << width << alignment << digits;
                QTest::newRow((tag + "/date").constData())
                    << width << alignment << QVariant(QDate(2024, 12, 31));
            }
        }
    }

    void textStaysBetweenTheRules()
    {
        QFETCH(int, width);
        QFETCH(int, alignment);
        QFETCH(QVariant, value);
        Printing p;
        p.job.columns = {{u"金卡号"_s, 1000, true, browser::AlignGeneral},
                         {u"姓名及其他很长的标题"_s, width, true, browser::AlignGeneral},
                         {u"住址"_s, 1300, true, browser::AlignLeft}};
        p.job.columns[1].alignment = alignment;
        p.job.columns[1].date = value.typeId() == QMetaType::QDate;
        p.job.records = 3;
        p.job.row = [value](int i) {
            return QVariantList{qlonglong(1000 + i), value, u"城关镇东街一百号"_s};
        };
        p.dialogs.typeNext(u"标题"_s);
        const print::Page& page = p.print().pages.front();
        const QList<print::Box> boxes = page.boxes();
        const auto table =
            std::find_if(boxes.begin(), boxes.end(), [](const print::Box& b) { return b.y2 > b.y1; });
        QVERIFY(table != boxes.end());
        const print::Box frame = *table;
        QList<int> rules{frame.x1, frame.x2};
        for (const print::Line& l : page.lines())
            if (l.x1 == l.x2)
                rules.append(l.x1);
        std::sort(rules.begin(), rules.end());
        int inside = 0;
        for (const print::Text& t : page.texts()) {
            if (t.y <= frame.y1 || t.y >= frame.y2 || t.text.trimmed().isEmpty())
                continue;
            ++inside;
            const auto right = std::upper_bound(rules.begin(), rules.end(), t.x);
            QVERIFY2(right != rules.begin() && right != rules.end(), qPrintable(t.text));
            const int end = t.x + int(print::twipsWide(t.text, t.points));
            QVERIFY2(t.x - *(right - 1) >= 20, qPrintable(t.text));
            QVERIFY2(*right - end >= 20,
                     qPrintable(u"%1: ends at %2, rule at %3"_s.arg(t.text).arg(end).arg(*right)));
        }
        QCOMPARE(inside, (rules.size() - 1) * 4); // each column's heading and three cards
    }

    void unreadableCardPrintsEmpty()
    {
        Printing p;
        p.setRecords(2);
        p.job.row = [](int i) -> QVariantList {
            if (i == 0)
                throw store::Error(store::Error::Corrupt, QStringLiteral("坏了"));
            return {qlonglong(2000), qlonglong(1), QString(), QVariant()};
        };
        const print::Page& page = p.print().pages.front();
        QCOMPARE(Printing::recordRows(page), 2);
        QVERIFY(page.findText(print::fitCentre(u"2000"_s, 10)));
    }
};

QTEST_MAIN(TestGridTable)
#include "tst_gridtable.moc"
