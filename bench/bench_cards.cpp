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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>

#include <signal.h>
#include <sys/prctl.h>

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

/// Saves a new card per iteration through "输入数据库", timing only the save; false when one fails.
bool saveCards(benchmark::State& state, MainWindow& w)
{
    w.showPage(0);
    SchedulePage& page = w.schedule();
    page.Txtborn->setText(QStringLiteral("24-6-1"));
    const QString unit = unitNames(1).constFirst();
    for (auto _ : state) {
        state.PauseTiming();
        // Each new child is previewed first: after a save the page shows the saved card.
        page.CmdPrview_Click();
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
            return false;
        }
        state.ResumeTiming();
    }
    return true;
}

/// Whether a save is durable when it returns: on a file, the journal and its sync; on the server,
/// its fsync and synchronous commit.
void durability(benchmark::State& state, MainWindow& w)
{
    store::Database db(store::AppFolder(w.context.dir), store::DbFile::New);
    if (db.onServer()) {
        QSqlQuery q = store::Statements::run(
            db, QStringLiteral("SELECT current_setting('fsync'), current_setting('synchronous_commit')"));
        state.counters["fsync_on"] = q.next() && q.value(0).toString() == u"on";
        state.counters["synchronous_commit_on"] = q.value(1).toString() == u"on";
        return;
    }
    // Durable on return: every connection of the store commits with a full sync into its journal.
    QSqlQuery mode = store::Statements::run(db, QStringLiteral("PRAGMA journal_mode"));
    QSqlQuery sync = store::Statements::run(db, QStringLiteral("PRAGMA synchronous"));
    state.counters["wal"] = mode.next() && mode.value(0).toString() == u"wal";
    state.counters["synchronous_full"] = sync.next() && sync.value(0).toInt() == 2;
}

void saveCard(benchmark::State& state, MainWindows& windows, int cards)
{
    MainWindow& w = windows.at(cards);
    if (saveCards(state, w))
        durability(state, w);
}

// The other desks of a clinic saving while one desk's save is timed: each a process of its own,
// this program run as a desk, with its own main window and connection. Each saves ten cards a
// second, 190 between them, far beyond any clinic's clerks; or as fast as it can. Flat out, the
// nineteen windows keep this machine's two cores busy, which desks on machines of their own would
// not, and the timed save mostly waits for its turns on a processor.
constexpr int kOtherDesks = 19;
constexpr int kDeskEveryMs = 100;
// Their cards are numbered in blocks of their own, clear of the generated cards and of this
// window's; every run of the benchmark takes new blocks.
constexpr qlonglong kDeskNumbers = 91000000;
constexpr qlonglong kDeskBlock = 4000;

void saveCardBesideDesks(benchmark::State& state, MainWindows& windows, int cards, const QString& self,
                         int everyMs)
{
    static int round = 0;
    MainWindow& w = windows.at(cards);
    std::vector<std::unique_ptr<QProcess>> desks;
    const auto stop = [&] {
        for (auto& p : desks) {
            p->kill();
            p->waitForFinished();
        }
    };
    for (int d = 0; d < kOtherDesks; ++d) {
        auto p = std::make_unique<QProcess>();
        const qlonglong first = kDeskNumbers + (qlonglong(round) * kOtherDesks + d) * kDeskBlock;
        p->start(self, {QStringLiteral("--desk=") + w.context.dir,
                        QStringLiteral("--desk-numbers=%1,%2").arg(first).arg(first + kDeskBlock),
                        QStringLiteral("--desk-every=%1").arg(everyMs)});
        desks.push_back(std::move(p));
    }
    ++round;
    // Timing starts once every desk has saved a card.
    for (auto& p : desks) {
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(300000)) {
                const QByteArray why = p->readAllStandardError();
                stop();
                state.SkipWithError(("a desk did not start saving: " + why).constData());
                return;
            }
        }
    }
    const auto savedByDesks = [&] {
        qint64 lines = 0;
        for (auto& p : desks) {
            p->waitForReadyRead(0);
            lines += p->readAll().count('\n');
        }
        return lines;
    };
    savedByDesks();
    QElapsedTimer timer;
    timer.start();
    const bool saved = saveCards(state, w);
    const qint64 deskSaves = savedByDesks();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    bool desksSaving = true;
    for (auto& p : desks)
        desksSaving = desksSaving && p->state() == QProcess::Running;
    stop();
    if (!saved)
        return;
    if (!desksSaving) {
        state.SkipWithError("a desk stopped saving while the save was timed");
        return;
    }
    state.counters["desk_saves_per_s"] = double(deskSaves) / seconds;
    durability(state, w);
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

int runDesk(const QString& dir, qlonglong first, qlonglong end, int everyMs)
{
    // A desk never outlives the benchmark that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    MainWindow w(dir);
    w.nextNumber = first;
    w.showPage(0);
    SchedulePage& page = w.schedule();
    page.Txtborn->setText(QStringLiteral("24-6-1"));
    const QString unit = unitNames(2).constLast();
    // Paced desks save at moments of their own, not all at once: each starts at a point of the
    // period set by its numbers, after a first card at once.
    QElapsedTimer clock;
    clock.start();
    const qint64 phase = everyMs > 0 ? (first / kDeskBlock) * 7919 % everyMs : 0;
    for (qint64 saved = 0; w.nextNumber < end; ++saved) {
        if (everyMs > 0 && saved > 0) {
            const qint64 wait = phase + saved * everyMs - clock.elapsed();
            if (wait > 0)
                QThread::msleep(static_cast<unsigned long>(wait));
        }
        page.CmdPrview_Click();
        const qlonglong number = w.nextNumber++;
        page.TxtSR[4]->setText(QString::number(number));
        page.TxtSR[0]->setText(QString::number(number));
        page.TxtSR[1]->setText(QStringLiteral("李明"));
        page.CmbDiZi->setCurrentText(unit);
        page.CmbSex->setCurrentIndex(1);
        w.context.dialogs.last.clear();
        page.CmdIn_Click();
        if (w.context.dialogs.last != u"数据输入成功。") {
            fprintf(stderr, "card %lld not saved: %s\n", number, qPrintable(w.context.dialogs.last));
            return 1;
        }
        fputs("saved\n", stdout);
        fflush(stdout);
    }
    return 0;
}

std::unique_ptr<Kept> registerServerCardBenchmarks(Clinics& clinics, const QList<int>& sizes,
                                                   const QString& self)
{
    auto kept = std::make_unique<MainWindows>(clinics);
    MainWindows* windows = kept.get();
    for (int cards : sizes) {
        benchmark::RegisterBenchmark(QStringLiteral("save_card/%1").arg(cards).toStdString().c_str(),
                                     [windows, cards](benchmark::State& s) { saveCard(s, *windows, cards); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const auto& [name, everyMs] :
             {std::pair{"save_card_20_desks", kDeskEveryMs}, std::pair{"save_card_20_desks_flat_out", 0}})
            benchmark::RegisterBenchmark(
                QStringLiteral("%1/%2").arg(QLatin1StringView(name)).arg(cards).toStdString().c_str(),
                [windows, cards, self, everyMs](benchmark::State& s) {
                    saveCardBesideDesks(s, *windows, cards, self, everyMs);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(30);
        benchmark::RegisterBenchmark(
            QStringLiteral("lookup_card/%1").arg(cards).toStdString().c_str(),
            [windows, cards](benchmark::State& s) { lookupCard(s, *windows, cards); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return kept;
}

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
