// The main window on a generated clinic, driven through its own handlers as a clerk drives it:
// saving a card ("输入数据库"), looking one up by 金卡号 ("查询"), the database page's queries on
// 住址 and on a range of birth dates, "全部数据" down to the last row, a screenful at a random
// place, and the grid table print of 10,000 cards. One window per clinic size serves them all;
// it works on a copy of the clinic, since saving adds cards.

#include "BenchRun.h"
#include "Benchmarks.h"
#include "Clinic.h"

#include "browser/BrowserPage.h"
#include "browser/CardGrid.h"
#include "browser/CardTableModel.h"
#include "mainwindow/FrmGen.h"
#include "schedule/SchedulePage.h"

#include "store/Database.h"
#include "store/Statements.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace bench {

namespace {

/// The main window open on a copy of a clinic.
struct MainWindow
{
    explicit MainWindow(const QString& dir) : context(dir)
    {
        window = std::make_unique<FrmGen>(context.context());
        window->show();
        window->Form_Activate();
        QApplication::processEvents();
    }

    SchedulePage& schedule() { return *window->schedulePage(); }
    BrowserPage& browser() { return *window->browserPage(); }

    /// Shows a page as its tab does, and lets the window settle.
    void showPage(int tab)
    {
        if (window->selectedTab() != tab)
            window->LabSel_Click(tab);
        QApplication::processEvents();
    }

    /// What the clerk sees after an action: pending layouts done, the grid painted.
    void settle()
    {
        QApplication::processEvents();
        benchmark::DoNotOptimize(browser().DBGView->viewport()->grab());
    }

    WindowContext context;
    std::unique_ptr<FrmGen> window;
    qlonglong nextNumber = 90000000; // saved cards are numbered clear of the generated ones
};

class MainWindows : public Kept
{
public:
    explicit MainWindows(Clinics& clinics) : m_clinics(clinics) {}

    MainWindow& at(int cards)
    {
        auto& w = m_windows[cards];
        if (!w)
            w = std::make_unique<MainWindow>(m_clinics.workingCopy(cards));
        return *w;
    }

private:
    Clinics& m_clinics;
    std::map<int, std::unique_ptr<MainWindow>> m_windows;
};

/// One query of the database page: a condition, or two joined by AND.
void query(MainWindow& w, const QString& field, const QString& op, const QString& value,
           const QString& field2 = {}, const QString& op2 = {}, const QString& value2 = {})
{
    BrowserPage& page = w.browser();
    page.CobFind->setCurrentText(field);
    page.CobBj->setCurrentText(op);
    page.TxtFind->setText(value);
    page.CobZh->setCurrentIndex(field2.isEmpty() ? 0 : 1);
    page.CobZh_Click();
    if (!field2.isEmpty()) {
        page.CobFind2->setCurrentText(field2);
        page.CobBj2->setCurrentText(op2);
        page.TxtFind2->setText(value2);
    }
    page.CmdFind_Click();
}

void saveCard(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    w.showPage(0);
    SchedulePage& page = w.schedule();
    page.Txtborn->setText(QStringLiteral("24-6-1"));
    page.CmdPrview_Click();
    const QString unit = unitNames(1).constFirst();
    for (auto _ : state) {
        state.PauseTiming();
        const qlonglong number = w.nextNumber++;
        page.TxtSR[4]->setText(QString::number(number));
        page.TxtSR[0]->setText(QString::number(number));
        page.TxtSR[1]->setText(QStringLiteral("张伟"));
        page.CmbDiZi->setCurrentText(unit);
        page.CmbSex->setCurrentIndex(0);
        w.context.dialogs.last.clear();
        state.ResumeTiming();
        page.CmdIn_Click();
        state.PauseTiming();
        if (w.context.dialogs.last != u"数据输入成功。") {
            state.SkipWithError(("the card was not saved: " + w.context.dialogs.last).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    // Durable on return: every connection of the store commits with a full sync into its journal.
    store::Database db(store::AppFolder(w.context.dir), store::DbFile::New);
    QSqlQuery mode = store::Statements::run(db, QStringLiteral("PRAGMA journal_mode"));
    QSqlQuery sync = store::Statements::run(db, QStringLiteral("PRAGMA synchronous"));
    state.counters["wal"] = mode.next() && mode.value(0).toString() == u"wal";
    state.counters["synchronous_full"] = sync.next() && sync.value(0).toInt() == 2;
}

void lookupCard(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    w.showPage(0);
    SchedulePage& page = w.schedule();
    std::mt19937 random(3);
    for (auto _ : state) {
        state.PauseTiming();
        page.TxtSR[4]->setText(QString::number(1001 + random() % unsigned(cards)));
        state.ResumeTiming();
        page.Command4_Click();
        state.PauseTiming();
        if (w.context.dialogs.last != u"查询结果：此金卡号的数据查询成功！") {
            state.SkipWithError("the card was not found");
            break;
        }
        state.ResumeTiming();
    }
}

void queryAddress(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    w.showPage(1);
    const QString unit = unitNames(50).at(17);
    for (auto _ : state) {
        query(w, QStringLiteral("住址"), QStringLiteral("="), unit);
        w.settle();
    }
    state.counters["rows"] = w.browser().model()->rowCount();
}

void queryBirthRange(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    w.showPage(1);
    for (auto _ : state) {
        query(w, QStringLiteral("出生日期"), QStringLiteral(">="), QStringLiteral("2023-5-1"),
              QStringLiteral("出生日期"), QStringLiteral("<="), QStringLiteral("2023-5-31"));
        w.settle();
    }
    state.counters["rows"] = w.browser().model()->rowCount();
}

void gridToLastRow(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    w.showPage(1);
    BrowserPage& page = w.browser();
    for (auto _ : state) {
        page.Cmdallot_Click();
        w.settle();
        page.DBGView->scrollToBottom();
        w.settle();
    }
    state.counters["rows"] = page.model()->rowCount();
}

void gridScreenAtRandom(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    w.showPage(1);
    BrowserPage& page = w.browser();
    page.Cmdallot_Click();
    w.settle();
    std::mt19937 random(7);
    for (auto _ : state) {
        page.DBGView->scrollTo(page.model()->index(int(random() % unsigned(page.model()->rowCount())), 0));
        w.settle();
    }
}

void printGridTable(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    w.showPage(1);
    // The first 10,000 generated cards.
    query(w, QStringLiteral("金卡号"), QStringLiteral("<="), QString::number(1000 + 10000));
    const int rows = w.browser().model()->rowCount();
    for (auto _ : state)
        w.browser().popPrint_Click();
    state.counters["rows"] = rows;
    state.counters["pages"] = w.context.preview.pages;
}

} // namespace

std::unique_ptr<Kept> registerCardBenchmarks(Clinics& clinics, const QList<int>& sizes)
{
    // A window per size, opened by the first benchmark that needs it and kept for the run.
    auto kept = std::make_unique<MainWindows>(clinics);
    MainWindows* windows = kept.get();
    using Fn = void (*)(benchmark::State&, MainWindows&, int);
    const std::pair<const char*, Fn> actions[] = {
        {"save_card", saveCard},
        {"lookup_card", lookupCard},
        {"query_address", queryAddress},
        {"query_birth_range", queryBirthRange},
        {"grid_to_last_row", gridToLastRow},
        {"grid_screen_at_random", gridScreenAtRandom},
    };
    for (int cards : sizes) {
        for (const auto& [name, fn] : actions) {
            benchmark::RegisterBenchmark(
                QStringLiteral("%1/%2").arg(QLatin1String(name)).arg(cards).toStdString().c_str(),
                [fn, windows, cards](benchmark::State& s) { fn(s, *windows, cards); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        if (cards >= 10000) {
            benchmark::RegisterBenchmark(
                QStringLiteral("print_grid_table/%1").arg(cards).toStdString().c_str(),
                [windows, cards](benchmark::State& s) { printGridTable(s, *windows, cards); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
    }
    return kept;
}

} // namespace bench
