// pelv-grid-print <clinic folder> <pdf> [--held]: opens the main window on a clinic in a process of
// its own, shows every card on the database page and prints the grid table with the shipped
// columns (the columns that do not fit continue on following sheets) as a PDF, page by page as
// the preview's 另存为PDF writes it, then prints on one line:
//
//   rows=… pages=… first_page_ms=… total_ms=… rss_before_mb=… peak_mb=…
//
// first_page_ms is from 打印(O) to the first sheet in the file. With --held the document is drawn
// whole in memory first and then painted, as the print surface did before it streamed, for
// comparison. Peak memory is getrusage's maxrss: a process of its own, so it is the print's.

#include "BenchRun.h"

#include "browser/BrowserPage.h"
#include "browser/CardTableModel.h"
#include "mainwindow/FrmGen.h"

#include "print/PageStream.h"
#include "print/Painter.h"
#include "print/PrintSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QTextStream>

#include <sys/resource.h>

namespace {

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024; // kilobytes on Linux
}

/// Says 否 to narrowing a wide table, so its columns continue on following sheets.
class PrintDialogs : public bench::YesDialogs
{
public:
    Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title) override
    {
        if (text.startsWith(QStringLiteral("是否将表格缩小")))
            return Answer::No;
        return YesDialogs::message(text, icon, buttons, title);
    }
};

/// Notes when the first page is done.
class Timing : public print::NoProgress
{
public:
    explicit Timing(const QElapsedTimer& clock) : m_clock(clock) {}
    bool pageDone(int done, int) override
    {
        if (firstMs < 0)
            firstMs = double(m_clock.nsecsElapsed()) / 1e6;
        pages = done;
        return true;
    }
    double firstMs = -1;
    int pages = 0;

private:
    const QElapsedTimer& m_clock;
};

/// The preview's place taken by a PDF file, streamed or drawn whole first.
class PdfHost : public print::PreviewHost
{
public:
    PdfHost(QString path, bool held, const QElapsedTimer& clock)
        : m_path(std::move(path)), m_held(held), timing(clock)
    {
    }
    void showPreview(print::PrintSurface& surface) override
    {
        if (!m_held) {
            ok = print::saveRenderingAsPdf(surface, 0, m_path, timing) == print::Outcome::Done;
            return;
        }
        surface.render(0);
        QPdfWriter writer(m_path);
        timing.pages = surface.pageCount();
        ok = print::paintDocument(surface.document(), writer);
        timing.firstMs = -1; // a held document has no first page before the last is drawn
    }
    bool ok = false;

private:
    QString m_path;
    bool m_held;

public:
    Timing timing;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args.size() == 4 && args.at(3) != QStringLiteral("--held")) || args.size() > 4) {
        QTextStream(stderr) << "usage: pelv-grid-print <clinic folder> <pdf> [--held]\n";
        return 2;
    }
    bench::WindowContext context(args.at(1));
    PrintDialogs dialogs;
    QElapsedTimer clock;
    PdfHost host(args.at(2), args.size() == 4, clock);
    const AppContext base = context.context();
    const AppContext windowContext{base.folder,  dialogs,      base.clock, base.formats, base.shell,
                                   base.printer, base.layouts, host,       base.session};

    FrmGen window(windowContext);
    window.show();
    window.Form_Activate();
    window.LabSel_Click(1);
    BrowserPage& page = *window.browserPage();
    page.Cmdallot_Click();
    QApplication::processEvents();
    const int rows = page.model()->rowCount();
    const double before = peakMb();

    clock.start();
    page.popPrint_Click();
    const double totalMs = double(clock.nsecsElapsed()) / 1e6;
    if (!host.ok) {
        QTextStream(stderr) << "the PDF was not written\n";
        return 1;
    }
    out << "rows=" << rows << " pages=" << host.timing.pages << " first_page_ms=" << host.timing.firstMs
        << " total_ms=" << totalMs << " rss_before_mb=" << before << " peak_mb=" << peakMb() << "\n";
    return 0;
}
