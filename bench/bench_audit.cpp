// 操作记录: the audit window opened on a clinic, listing this month's log (the window's default
// period), up to its first screen painted. The clinics' card files hold a trail of the two months
// before their today, a row for each card made and each dose given.

#include "BenchRun.h"
#include "Benchmarks.h"

#include "settings/AccountsPanel.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace bench {

namespace {

void auditMonth(benchmark::State& state, Clinics& clinics, int cards)
{
    WindowContext context(clinics.clinic(cards));
    const AppContext app = context.context();
    int rows = 0;
    for (auto _ : state) {
        settings::AuditWindow window(app);
        window.show();
        QApplication::processEvents();
        window.GridLog->viewport()->grab();
        rows = window.log()->rowCount();
        if (context.dialogs.shown > 0) {
            state.SkipWithError(context.dialogs.last.toStdString().c_str());
            break;
        }
    }
    state.counters["rows"] = rows;
}

} // namespace

void registerAuditBenchmarks(Clinics& clinics, const QList<int>& sizes)
{
    Clinics* c = &clinics;
    for (int cards : sizes) {
        benchmark::RegisterBenchmark(QStringLiteral("audit_month/%1").arg(cards).toStdString().c_str(),
                                     [c, cards](benchmark::State& s) { auditMonth(s, *c, cards); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
}

} // namespace bench
