// pelv-grid-memory <clinic folder>: opens the main window on a clinic in a process of its own,
// shows the database page, presses "全部数据" and browses the grid from the first card to the
// last, then prints on one line how long the main window took to open, the database page to show
// with every card, the first rows to show, and the process's memory:
//
//   window_ms=… open_ms=… first_rows_ms=… all_rows_ms=…
//   rss_start_mb=… rss_open_mb=… rss_end_mb=… peak_mb=…   (on one line)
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

#include <optional>
#include <random>

namespace {

/// When a widget first painted after start().
class FirstPaint : public QObject
{
public:
    void start()
    {
        m_timer.start();
        m_ms.reset();
    }
    std::optional<double> ms() const { return m_ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_timer.isValid() && !m_ms)
            m_ms = double(m_timer.nsecsElapsed()) / 1e6;
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_timer;
    std::optional<double> m_ms;
};

} // namespace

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
    const double windowMs = double(timer.nsecsElapsed()) / 1e6;
    window.LabSel_Click(1);
    BrowserPage& page = *window.browserPage();
    QApplication::processEvents();
    page.DBGView->viewport()->grab();
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    const double open = bench::residentMb().first;

    // "全部数据": the whole table again, up to the first rows painted, and up to every row read.
    FirstPaint firstPaint;
    page.DBGView->viewport()->installEventFilter(&firstPaint);
    timer.restart();
    firstPaint.start();
    page.Cmdallot_Click();
    QApplication::processEvents();
    page.DBGView->viewport()->grab();
    const double allRowsMs = double(timer.nsecsElapsed()) / 1e6;
    const double firstRowsMs = firstPaint.ms().value_or(allRowsMs);
    page.DBGView->viewport()->removeEventFilter(&firstPaint);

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
    out << "rows=" << rows << " window_ms=" << windowMs << " open_ms=" << openMs
        << " first_rows_ms=" << firstRowsMs << " all_rows_ms=" << allRowsMs
        << " rss_start_mb=" << start << " rss_open_mb=" << open << " rss_end_mb=" << end
        << " peak_mb=" << peak << "\n";
    return 0;
}
