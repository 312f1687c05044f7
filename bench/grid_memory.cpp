// pelv-grid-memory <clinic folder>: opens the main window on a clinic in a process of its own,
// shows the database page, presses "全部数据" and browses the grid from the first card to the
// last, then prints on one line how long the first rows took to show and the process's memory:
//
//   open_ms=… first_rows_ms=… rss_start_mb=… rss_open_mb=… rss_end_mb=… peak_mb=…
//
// A process of its own, so the peak is the grid's and nothing else's.

#include "BenchRun.h"

#include "browser/BrowserPage.h"
#include "browser/CardGrid.h"
#include "browser/CardTableModel.h"
#include "mainwindow/FrmGen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <random>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: pelv-grid-memory <clinic folder>\n";
        return 2;
    }
    bench::WindowContext context(app.arguments().at(1));
    const double start = bench::residentMb().first;

    QElapsedTimer timer;
    timer.start();
    FrmGen window(context.context());
    window.show();
    window.Form_Activate();
    window.LabSel_Click(1);
    BrowserPage& page = *window.browserPage();
    QApplication::processEvents();
    page.DBGView->viewport()->grab();
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    const double open = bench::residentMb().first;

    // "全部数据": the whole table again, up to the first rows painted.
    timer.restart();
    page.Cmdallot_Click();
    QApplication::processEvents();
    page.DBGView->viewport()->grab();
    const double firstRowsMs = double(timer.nsecsElapsed()) / 1e6;

    // From the first card to the last, a row of every block the grid reads, then screens here and
    // there, and the last one.
    browser::CardTableModel& model = *page.model();
    const int rows = model.rowCount();
    for (int row = 0; row < rows; row += 64)
        model.index(row, 0).data();
    std::mt19937 random(11);
    for (int i = 0; i < 200 && rows > 0; ++i) {
        page.DBGView->scrollTo(model.index(int(random() % unsigned(rows)), 0));
        QApplication::processEvents();
        page.DBGView->viewport()->grab();
    }
    page.DBGView->scrollToBottom();
    QApplication::processEvents();
    page.DBGView->viewport()->grab();

    const auto [end, peak] = bench::residentMb();
    out << "rows=" << rows << " open_ms=" << openMs << " first_rows_ms=" << firstRowsMs
        << " rss_start_mb=" << start << " rss_open_mb=" << open << " rss_end_mb=" << end
        << " peak_mb=" << peak << "\n";
    return 0;
}
