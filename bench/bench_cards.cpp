// The database page on generated clinics: opening the whole card table, a screenful of grid rows
// at a random place, painting the grid there, and the memory a clinic of a million cards takes
// once it is open and has been scrolled from end to end.
//
//   build/bench/bench_cards [--benchmark_filter=...]

#include "CardSource.h"
#include "CardTableModel.h"
#include "Clinic.h"
#include "Shipped.h"

#include "store/Database.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace {

/// A card file of the shipped schedule with this many generated cards, made once per run.
QString clinic(int cards)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[cards];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        store::createCardFile(dir->filePath(QStringLiteral("New.mdb")), data::defaultScheduleNames());
        bench::addCards(dir->filePath(QStringLiteral("New.mdb")), cards);
    }
    return dir->filePath(QStringLiteral("New.mdb"));
}

/// The process's resident memory now and at its peak, in MB.
std::pair<double, double> residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "VmRSS:")
                now = parts.at(1).toDouble() / 1024;
            if (parts.size() >= 2 && parts.at(0) == "VmHWM:")
                peak = parts.at(1).toDouble() / 1024;
        }
    }
    return {now, peak};
}

/// The grid as the database page builds it.
std::unique_ptr<QTableView> grid(browser::CardTableModel& model)
{
    auto view = std::make_unique<QTableView>();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->resize(505, 457);
    view->setModel(&model);
    view->show();
    return view;
}

void openWholeTable(benchmark::State& state)
{
    store::Database db(clinic(int(state.range(0))));
    browser::CardSource sjk(db);
    for (auto _ : state) {
        sjk.select({});
        benchmark::DoNotOptimize(sjk.recordCount());
    }
    state.counters["cards"] = sjk.recordCount();
}
BENCHMARK(openWholeTable)->Arg(100000)->Unit(benchmark::kMillisecond);

void screenOfRows(benchmark::State& state)
{
    store::Database db(clinic(int(state.range(0))));
    browser::CardSource sjk(db);
    sjk.select({});
    browser::CardTableModel model(sjk);
    std::mt19937 random(7);
    for (auto _ : state) {
        const int first = int(random() % unsigned(sjk.recordCount() - 30));
        for (int row = first; row < first + 30; ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
        }
    }
}
BENCHMARK(screenOfRows)->Arg(100000)->Unit(benchmark::kMillisecond);

void paintGridAtRandom(benchmark::State& state)
{
    store::Database db(clinic(int(state.range(0))));
    browser::CardSource sjk(db);
    sjk.select({});
    browser::CardTableModel model(sjk);
    const auto view = grid(model);
    std::mt19937 random(7);
    for (auto _ : state) {
        view->scrollTo(model.index(int(random() % unsigned(sjk.recordCount())), 0));
        benchmark::DoNotOptimize(view->grab());
    }
}
BENCHMARK(paintGridAtRandom)->Arg(100000)->Unit(benchmark::kMillisecond);

void millionCardsMemory(benchmark::State& state)
{
    const QString path = clinic(int(state.range(0)));
    const double before = residentMb().first;
    for (auto _ : state) {
        store::Database db(path);
        browser::CardSource sjk(db);
        sjk.select({});
        browser::CardTableModel model(sjk);
        const auto view = grid(model);
        view->grab();
        // From the first card to the last, as a clerk holding the scroll bar down would.
        for (int row = 0; row < sjk.recordCount(); ++row)
            benchmark::DoNotOptimize(sjk.values(row));
        view->scrollToBottom();
        view->grab();
        const auto [now, peak] = residentMb();
        state.counters["rss_before_mb"] = before;
        state.counters["rss_open_mb"] = now;
        state.counters["rss_peak_mb"] = peak;
    }
}
BENCHMARK(millionCardsMemory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
