// Whole files: the setup program's rebuild of a full card file (its checked ".old" copy and the new
// empty file), the data tool writing the shipped files, the grid's first rows and peak memory
// measured by pelv-grid-memory and the grid table printed as a PDF by pelv-grid-print, each in a
// process of its own.

#include "BenchRun.h"
#include "Benchmarks.h"
#include "Clinic.h"

#include "Lunar.h"
#include "Shipped.h"
#include "clinic/ScheduleTable.h"
#include "setup/CardRebuild.h"

#include "store/AppFolder.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

#include <benchmark/benchmark.h>

namespace bench {

namespace {

// Clears the ".old" copies directly inside the folder, leaving subfolders and other files alone.
// On the first call the folder may not exist yet: its entry list is then empty and nothing
// happens.
void removeCopies(const QString& dir)
{
    // entryList gives bare file names, so each is joined to the folder again before it is removed.
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.old")}, QDir::Files))
        QFile::remove(QDir(dir).filePath(name));
}

// Times one CardRebuild run per iteration on a scratch copy, so the generated clinic stays as it
// was for the other benchmarks. The clock handed to the rebuild is fixed at 10:15 on benchToday,
// which keeps runs on different days comparable.
void rebuild(benchmark::State& state, Clinics& clinics, int cards)
{
    // Fetched before the loop, so generating a clinic that does not exist yet is not counted in
    // the time.
    const QString source = clinics.clinic(cards);
    const QString dir = clinics.scratch(QStringLiteral("rebuild-%1").arg(cards));
    const QStringList vaccines = data::defaultScheduleNames();
    const QDateTime now(benchToday(), QTime(10, 15));
    for (auto _ : state) {
        // A rebuild changes its folder, so each iteration needs the clinic as it was before.
        // Clearing and copying happen with the timer stopped, because for a large card file they
        // would swamp the figure.
        state.PauseTiming();
        removeCopies(dir);
        copyFolder(source, dir);
        state.ResumeTiming();
        const setup::CardRebuild::Result result =
            setup::CardRebuild(store::AppFolder(dir)).run(vaccines, now);
        // A failed rebuild is reported as an error with its own message, and the summary reporter
        // leaves out runs with errors, so a quick failure cannot pass for a fast rebuild.
        if (result.outcome != setup::CardRebuild::Outcome::Rebuilt) {
            state.SkipWithError(result.message.toStdString().c_str());
            break;
        }
    }
    // Also reached after a break, so the last iteration's full copy of the card file does not stay
    // on disk.
    removeCopies(dir);
}

// The same rebuild carrying every card over to the schedule as it stands, with its due dates
// computed anew, as the setup program does when the clerk keeps the default answer.
void rebuildCarrying(benchmark::State& state, Clinics& clinics, int cards)
{
    const QString source = clinics.clinic(cards);
    const QString dir = clinics.scratch(QStringLiteral("rebuild-carry-%1").arg(cards));
    const QDateTime now(benchToday(), QTime(10, 15));
    for (auto _ : state) {
        state.PauseTiming();
        removeCopies(dir);
        copyFolder(source, dir);
        state.ResumeTiming();
        // The timer is already running here: reading the schedule and the clinic days counts as
        // part of the carrying rebuild.
        const store::AppFolder folder(dir);
        setup::CardRebuild::Carry carry;
        {
            // The braces end the life of both databases before the rebuild works on the same
            // folder; what it needs from them has been read into carry by then.
            store::Database start(folder, store::DbFile::Start);
            carry.rows = schedule::readSchedule(start);
            store::Database adjust(folder, store::DbFile::Adjust);
            carry.days = schedule::readClinicDays(adjust);
        }
        // The names are taken from the carried rows themselves, in their order, so the vaccine
        // list and the carried schedule cannot disagree.
        QStringList vaccines;
        for (const schedule::ScheduleRow& row : std::as_const(carry.rows))
            vaccines.append(row.name);
        setup::CardRebuild rebuild(folder);
        rebuild.setCarry(carry);
        const setup::CardRebuild::Result result = rebuild.run(vaccines, now);
        // Success alone is not enough: with 100000 cards, a run that carried 99999 counts as
        // failed, since it did less work than the figure claims.
        if (result.outcome != setup::CardRebuild::Outcome::Rebuilt || result.carried != cards) {
            state.SkipWithError(result.message.toStdString().c_str());
            break;
        }
    }
    removeCopies(dir);
}

// The day's copy of the four files that a start of the main program makes before its login.
void dailyCopy(benchmark::State& state, Clinics& clinics, int cards)
{
    const QString source = clinics.clinic(cards);
    const QString dir = clinics.scratch(QStringLiteral("daily-copy-%1").arg(cards));
    // The same day is used in every iteration, which is why the copy made by one must be gone
    // before the next starts.
    QDate day = benchToday();
    copyFolder(source, dir);
    for (auto _ : state) {
        // An empty string means the copy was made; otherwise the text says what went wrong and
        // becomes the benchmark's error.
        const QString problem = store::backupAtStart(store::AppFolder(dir), day);
        if (!problem.isEmpty()) {
            state.SkipWithError(problem.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        // Removes the backup folder with the timer stopped, so the next iteration does not meet a
        // copy already made for that day. The clinic files beside it stay, so one copyFolder
        // before the loop is enough.
        QDir(QDir(dir).filePath(QStringLiteral("备份"))).removeRecursively();
        state.ResumeTiming();
    }
}

void writeShipped(benchmark::State& state, Clinics& clinics)
{
    const QString dir = clinics.scratch(QStringLiteral("shipped"));
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration writes into a new, empty folder, so no file of the previous one is there
        // to be overwritten.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        state.ResumeTiming();
        if (data::writeShippedFiles(dir).size() != 4) {
            state.SkipWithError("the shipped files were not all written");
            break;
        }
    }
}

// The two parts of writing the shipped files that take the time: the lunar table computed from
// the ephemeris, and the hash of the initial password, slow by design.
void lunarTable(benchmark::State& state)
{
    // DoNotOptimize keeps the otherwise unused table alive, so the compiler cannot drop the work
    // being timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(data::lunarTable());
}

void passwordHash(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(store::hashPassword(QString()));
}

// Runs a measuring tool on the clinic and takes the figures of its one line as counters; the
// iteration's time is the figure named `timed`.
void toolFigures(benchmark::State& state, Clinics& clinics, int cards, const QString& tool,
                 const QStringList& extra, const QString& timed)
{
    const QString dir = clinics.clinic(cards);
    for (auto _ : state) {
        QProcess process;
        // The clinic folder is the tool's first argument and extra follows it, such as the path of
        // the PDF.
        process.start(tool, QStringList{dir} + extra);
        // The limit of 1800000 ms is 30 minutes. waitForFinished also returns false when the tool
        // could not be started, so a missing program ends up here too.
        if (!process.waitForFinished(1800000) || process.exitCode() != 0) {
            state.SkipWithError(
                (QFileInfo(tool).fileName().toUtf8() + " failed: " + process.readAllStandardError())
                    .constData());
            break;
        }
        const QString line = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        // Matches name=number pairs: a line "first_rows_ms=152.4 peak_mb=88.0" would give two
        // counters, 152.4 and 88.0. Being static, the pattern is built once.
        static const QRegularExpression pair(QStringLiteral(R"((\w+)=([0-9.]+))"));
        for (auto it = pair.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            state.counters[m.captured(1).toStdString()] = m.captured(2).toDouble();
        }
        // Google Benchmark expects seconds and the tools report milliseconds, so 152.4 becomes
        // 0.1524. This sets the time because the benchmarks using it are registered with
        // UseManualTime.
        state.SetIterationTime(state.counters[timed.toStdString()] / 1000.0);
    }
}

void addGridFirstRows(Clinics* c, int cards, const QString& memoryTool)
{
    // The lambda runs long after registration, so it holds its own copy of the tool's path and a
    // pointer to the clinics, which must outlive the run. Manual time leaves the start of the
    // process out of the figure.
    benchmark::RegisterBenchmark(QStringLiteral("grid_first_rows/%1").arg(cards).toStdString().c_str(),
                                 [c, cards, memoryTool](benchmark::State& s) {
                                     toolFigures(s, *c, cards, memoryTool, {},
                                                 QStringLiteral("first_rows_ms"));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

} // namespace

void registerGridFirstRows(Clinics& clinics, const QList<int>& sizes, const QString& memoryTool)
{
    for (int cards : sizes)
        addGridFirstRows(&clinics, cards, memoryTool);
}

void registerFileBenchmarks(Clinics& clinics, const QList<int>& sizes, const QString& memoryTool,
                            const QString& printTool)
{
    // Captured by value in the lambdas below; capturing the pointer keeps the clinics themselves
    // from being copied.
    Clinics* c = &clinics;
    for (int cards : sizes) {
        // The number after the last slash is read back by the summary as the clinic's size. Real
        // time is used because much of the work is waiting for the disk, which CPU time would
        // miss. A million cards run once, smaller clinics three times.
        benchmark::RegisterBenchmark(QStringLiteral("rebuild/%1").arg(cards).toStdString().c_str(),
                                     [c, cards](benchmark::State& s) { rebuild(s, *c, cards); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(cards >= 1000000 ? 1 : 3);
        benchmark::RegisterBenchmark(QStringLiteral("rebuild_carry/%1").arg(cards).toStdString().c_str(),
                                     [c, cards](benchmark::State& s) { rebuildCarrying(s, *c, cards); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(cards >= 1000000 ? 1 : 3);
        benchmark::RegisterBenchmark(QStringLiteral("daily_copy/%1").arg(cards).toStdString().c_str(),
                                     [c, cards](benchmark::State& s) { dailyCopy(s, *c, cards); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(cards >= 1000000 ? 1 : 3);
        addGridFirstRows(c, cards, memoryTool);
        // Every card of the clinic as a table of all 53 columns; a million cards would take minutes.
        if (cards <= 100000) {
            benchmark::RegisterBenchmark(QStringLiteral("grid_print_pdf/%1").arg(cards).toStdString().c_str(),
                                         [c, cards, printTool](benchmark::State& s) {
                                             // The scratch folder is asked for when the benchmark
                                             // runs, so one that is filtered out does not touch
                                             // it.
                                             const QString pdf = c->scratch(QStringLiteral("grid-print")) +
                                                                 QStringLiteral("/grid.pdf");
                                             toolFigures(s, *c, cards, printTool, {pdf},
                                                         QStringLiteral("total_ms"));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
        }
    }
    benchmark::RegisterBenchmark("write_shipped_files", [c](benchmark::State& s) { writeShipped(s, *c); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    // The summary keeps "write_shipped_files/lunar_table" whole as the action, since lunar_table
    // is neither a variant nor a number. The two parts are therefore listed without a target,
    // while the whole is held to 100 ms.
    benchmark::RegisterBenchmark("write_shipped_files/lunar_table", lunarTable)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("write_shipped_files/password_hash", passwordHash)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

namespace {

/// A tool's run as a benchmark's one iteration: its time, and its peak memory as `peak_mb`.
bool takeRun(benchmark::State& state, const ToolRun& run)
{
    // False tells a looping caller to stop; the tool's own error text becomes the benchmark's
    // error.
    if (run.exitCode != 0) {
        state.SkipWithError(run.error.toStdString().c_str());
        return false;
    }
    state.counters["peak_mb"] = run.peakMb;
    state.SetIterationTime(run.ms / 1000.0);
    return true;
}

// The format serves both as the tool's option and as the file's extension. An upTo of 0 exports
// every card.
void exportCards(benchmark::State& state, Clinics& clinics, int cards, const QString& format, int upTo)
{
    const QString out =
        clinics.scratch(QStringLiteral("export-%1").arg(cards)) + QStringLiteral("/cards.") + format;
    QStringList args{QStringLiteral("--folder"), clinics.clinic(cards), QStringLiteral("cards")};
    // With upTo 50000 the condition is a number below 51001, which takes 1001 to 51000, exactly
    // 50000 cards.
    if (upTo > 0) // the generated cards are numbered from 1001
        args += {QStringLiteral("--where"), QStringLiteral("金卡号"), QStringLiteral("<"),
                 QString::number(1001 + upTo)};
    args += {QStringLiteral("--format"), format, QStringLiteral("--out"), out};
    for (auto _ : state) {
        if (!takeRun(state, runMeasured(buildTool(QStringLiteral("pelv-export")), args)))
            break;
    }
    // Runs after a failure as well, so no large export is left in the scratch folder.
    QFile::remove(out);
}

// Registers a tool run for takeRun, which supplies the time by hand; hence UseManualTime and a
// single iteration.
void addTool(const QString& name, const std::function<void(benchmark::State&)>& fn)
{
    benchmark::RegisterBenchmark(name.toStdString().c_str(), fn)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
}

} // namespace

void registerToolBenchmarks(Clinics& clinics, const QList<int>& sizes)
{
    Clinics* c = &clinics;
    for (int cards : sizes) {
        addTool(QStringLiteral("export_cards_csv/%1").arg(cards),
                [c, cards](benchmark::State& s) { exportCards(s, *c, cards, QStringLiteral("csv"), 0); });
        // Half of the 100000 clinic is exported, and the name carries 50000, so the summary lists
        // the cards written and not the clinic's size.
        if (cards == 100000)
            addTool(QStringLiteral("export_cards_xlsx/50000"),
                    [c](benchmark::State& s) { exportCards(s, *c, 100000, QStringLiteral("xlsx"), 50000); });
        if (c->onServer()) {
            addTool(QStringLiteral("to_server/%1").arg(cards), [c, cards](benchmark::State& s) {
                // The clinic was moved before the benchmarks were registered, so this reports the
                // figures kept from that move and does not repeat it.
                const std::optional<ToolRun> move = c->move(cards);
                if (!move) {
                    s.SkipWithError("the clinic was kept on the server from an earlier run");
                    return;
                }
                // The loop has one iteration and just hands over the recorded time and memory, so
                // takeRun's result is not needed to leave it.
                for (auto _ : s)
                    takeRun(s, *move);
            });
        }
    }
}

} // namespace bench
