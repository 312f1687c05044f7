// pelv-bench: the program's own code paths on generated clinics of 10,000, 100,000 and 1,000,000
// cards, each clinic generated once and kept under the clinics folder. After Google Benchmark's
// own table it prints two summaries: every action against its target, and every count against
// its floor and the straightforward way.
//
//   pelv-bench [--sizes=10000,100000] [--clinics=DIR] [--prepare] [--engine=postgresql]
//              [Google Benchmark options]
//
// The sizes may also come from PELV_BENCH_SIZES. --prepare only generates the clinics.
// --engine=postgresql moves each clinic onto the throwaway server of scripts/with-postgres and
// measures there what a clinic on a server changes: saving (alone and beside nineteen other
// desks), looking up, the counts beside a floor written for the server, and the grid's first rows;
// its default sizes are 100,000 and 1,000,000. --desk=DIR --desk-numbers=FIRST,END
// [--desk-every=MS] runs this program as one of those other desks.

#include "BenchRun.h"
#include "Benchmarks.h"

#include "store/Error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

struct Figure
{
    double ms = 0;
    std::map<std::string, double> counters;
};

/// Google Benchmark's console table, plus the two summaries at the end.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    explicit SummaryReporter(const char* kind) : floorKind(kind) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!single && run.aggregate_name != "median")
                continue;
            Figure f;
            f.ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0;
            for (const auto& [name, counter] : run.counters)
                f.counters[name] = counter.value;
            m_figures[QString::fromStdString(run.run_name.function_name)] = f;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        QTextStream out(stdout);
        printTargets(out);
        printRatios(out);
    }

private:
    /// The target of an action at a size, in ms; 0 when it has none.
    static double targetMs(const QString& action, int cards)
    {
        if (action.startsWith(u"save_card"))
            return 20;
        // The tools' runs of every card are held to their memory (peak_mb, 300 MB), not a time.
        if (action == u"rebuild" || action == u"print_grid_table" || action.startsWith(u"export_cards") ||
            action == u"to_server")
            return 0;
        if (action == u"grid_first_rows")
            return 200;
        if (action == u"audit_month")
            return 1000;
        if (action == u"write_shipped_files")
            return 100; // the same for every clinic: held to the strictest

        if (cards >= 1000000)
            return 1000;
        if (cards >= 100000)
            return 100;
        return 0;
    }

    /// A benchmark's name: "<action>[/<variant>][/<cards>]".
    struct Name
    {
        QString action;
        QString variant; ///< program, floor or straightforward; empty for an action without yardsticks
        int cards = 0;   ///< 0 for an action that does not depend on the clinic
    };

    static Name parse(const QString& key)
    {
        QStringList parts = key.split(QLatin1Char('/'));
        Name n;
        bool number = false;
        const int cards = parts.last().toInt(&number);
        if (number && parts.size() > 1) {
            n.cards = cards;
            parts.removeLast();
        }
        if (parts.size() == 2 &&
            (parts.at(1) == u"program" || parts.at(1) == u"floor" || parts.at(1) == u"straightforward")) {
            n.variant = parts.at(1);
            parts.removeLast();
        }
        n.action = parts.join(QLatin1Char('/'));
        return n;
    }

    static QString cardsText(int cards) { return cards > 0 ? QString::number(cards) : u"-"_s; }

    void printTargets(QTextStream& out) const
    {
        out << "\nActions (median real time)\n";
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(u"action"_s, -34)
                   .arg(u"cards"_s, 9)
                   .arg(u"ms"_s, 10)
                   .arg(u"target"_s, 8);
        for (auto it = m_figures.cbegin(); it != m_figures.cend(); ++it) {
            const Name name = parse(it.key());
            if (!name.variant.isEmpty() && name.variant != u"program")
                continue; // a yardstick, shown with the ratios
            const double target = targetMs(name.action, name.cards);
            QString verdict;
            if (target > 0)
                verdict = QStringLiteral("%1 %2")
                              .arg(target, 6, 'f', 0)
                              .arg(it->ms <= target ? u"met"_s : u"MISSED"_s);
            out << QStringLiteral("%1 %2 %3 %4\n")
                       .arg(name.variant.isEmpty() ? name.action : name.action + QStringLiteral("/program"),
                            -34)
                       .arg(cardsText(name.cards), 9)
                       .arg(it->ms, 10, 'f', 2)
                       .arg(verdict);
            for (const auto& [counter, value] : it->counters) {
                if (counter.ends_with("_mb") || counter.ends_with("_ms"))
                    out << QStringLiteral("    %1 = %2\n")
                               .arg(QString::fromStdString(counter))
                               .arg(value, 0, 'f', 1);
            }
        }
    }

    void printRatios(QTextStream& out) const
    {
        out << "\nCounts against their floor (one statement, " << floorKind
            << ") and the straightforward way\n";
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(u"count"_s, -18)
                   .arg(u"cards"_s, 9)
                   .arg(u"program ms"_s, 11)
                   .arg(u"floor ms"_s, 10)
                   .arg(u"straight ms"_s, 12)
                   .arg(u"prog/floor"_s, 11)
                   .arg(u"straight/prog"_s, 14);
        const auto cell = [](double v, int width) {
            return v > 0 ? QStringLiteral("%1").arg(v, width, 'f', 2)
                         : QStringLiteral("%1").arg(u"-"_s, width);
        };
        for (auto it = m_figures.cbegin(); it != m_figures.cend(); ++it) {
            const Name name = parse(it.key());
            if (name.variant != u"program")
                continue;
            const auto other = [&](const char* variant) {
                const auto found = m_figures.constFind(
                    QStringLiteral("%1/%2/%3").arg(name.action, QLatin1String(variant)).arg(name.cards));
                return found != m_figures.cend() ? found->ms : 0.0;
            };
            const double floorMs = other("floor");
            const double straightMs = other("straightforward");
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                       .arg(name.action, -18)
                       .arg(cardsText(name.cards), 9)
                       .arg(cell(it->ms, 11))
                       .arg(cell(floorMs, 10))
                       .arg(cell(straightMs, 12))
                       .arg(cell(floorMs > 0 ? it->ms / floorMs : 0, 11))
                       .arg(cell(straightMs > 0 ? straightMs / it->ms : 0, 14));
        }
        out.flush();
    }

    const char* floorKind;
    QMap<QString, Figure> m_figures;
};

QList<int> parseSizes(const QString& text)
{
    QList<int> sizes;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n <= 0) {
            std::cerr << "not a clinic size: " << part.toStdString() << "\n";
            std::exit(2);
        }
        sizes.append(n);
    }
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString sizesText = qEnvironmentVariable("PELV_BENCH_SIZES");
    QString root = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("clinics"));
    bool prepareOnly = false;
    bool onServer = false;
    QString desk;
    QString deskNumbers;
    int deskEvery = 0;
    // Our own options are taken out before Google Benchmark reads the rest.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--sizes="))
            sizesText = arg.mid(8);
        else if (arg.startsWith(u"--clinics="))
            root = arg.mid(10);
        else if (arg == u"--prepare")
            prepareOnly = true;
        else if (arg == u"--engine=postgresql")
            onServer = true;
        else if (arg == u"--engine=sqlite")
            onServer = false;
        else if (arg.startsWith(u"--engine=")) {
            std::cerr << "not an engine: " << arg.mid(9).toStdString() << " (sqlite or postgresql)\n";
            return 2;
        } else if (arg.startsWith(u"--desk="))
            desk = arg.mid(7);
        else if (arg.startsWith(u"--desk-numbers="))
            deskNumbers = arg.mid(15);
        else if (arg.startsWith(u"--desk-every="))
            deskEvery = arg.mid(13).toInt();
        else
            rest.push_back(argv[i]);
    }
    if (!desk.isEmpty()) {
        const QStringList range = deskNumbers.split(QLatin1Char(','));
        if (range.size() != 2)
            return 2;
        return bench::runDesk(desk, range.at(0).toLongLong(), range.at(1).toLongLong(), deskEvery);
    }
    if (sizesText.isEmpty())
        sizesText = onServer ? QStringLiteral("100000,1000000") : QStringLiteral("10000,100000,1000000");
    const QList<int> sizes = parseSizes(sizesText);

    bench::Clinics clinics(QFileInfo(root).absoluteFilePath());
    if (prepareOnly) {
        try {
            for (int cards : sizes)
                std::cout << "clinic of " << cards << " cards: " << clinics.clinic(cards).toStdString()
                          << std::endl;
        } catch (const store::Error& e) {
            std::cerr << e.description().toStdString() << "\n";
            return 1;
        }
        return 0;
    }

    const QDir tools(QCoreApplication::applicationDirPath());
    std::unique_ptr<bench::Kept> cardWindows;
    std::unique_ptr<bench::Kept> countWindows;
    if (onServer) {
        // Moving the clinics is no part of any figure.
        try {
            clinics.moveToServer(sizes);
        } catch (const store::Error& e) {
            std::cerr << e.description().toStdString() << "\n";
            return 1;
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
        cardWindows =
            bench::registerServerCardBenchmarks(clinics, sizes, QCoreApplication::applicationFilePath());
        countWindows = bench::registerServerCountBenchmarks(clinics, sizes);
        bench::registerGridFirstRows(clinics, sizes, tools.filePath(QStringLiteral("pelv-grid-memory")));
        bench::registerToolBenchmarks(clinics, sizes);
        bench::registerAuditBenchmarks(clinics, sizes);
    } else {
        cardWindows = bench::registerCardBenchmarks(clinics, sizes);
        countWindows = bench::registerCountBenchmarks(clinics, sizes);
        bench::registerFileBenchmarks(clinics, sizes, tools.filePath(QStringLiteral("pelv-grid-memory")),
                                      tools.filePath(QStringLiteral("pelv-grid-print")));
        bench::registerToolBenchmarks(clinics, sizes);
        bench::registerAuditBenchmarks(clinics, sizes);
    }

    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;
    SummaryReporter reporter(onServer ? "PostgreSQL through Qt SQL" : "SQLite C API");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
