// The counts: "统计" of the statistics window for one month, its missed list for the same month,
// and the count table of each of the three reports for the clinic's 50 units. Each count is
// measured three ways on the same file: the program's own code, its floor (the fastest of a few
// statements written by hand, each one statement through the SQLite C API) and the
// straightforward way (one query per vaccine, or per unit and column). The floor and the
// straightforward way must give the program's numbers, or the benchmark fails.

#include "BenchRun.h"
#include "Benchmarks.h"
#include "Clinic.h"
#include "Server.h"
#include "Sqlite.h"

#include "Shipped.h"

#include "clinic/DueList.h"
#include "clinic/PeriodCounts.h"
#include "clinic/ReportColumns.h"
#include "clinic/UnitCounts.h"
#include "stats/Form1.h"

#include "store/Database.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

namespace bench {

namespace {

// The statistics window counts and lists the month before the clinics' today.
const reports::Period kMonth{QDate(2024, 5, 1), QDate(2024, 5, 31)};

QString iso(const QDate& d)
{
    // ISO text such as 2024-05-01 sorts in date order, so the period tests on a file can compare
    // the bound texts directly.
    return d.toString(Qt::ISODate);
}

QString cardFile(const QString& dir)
{
    // Gives the path without opening anything. SqliteFile and store::Database are both opened on
    // it, so the compared counts come from the same file.
    return store::AppFolder(dir).path(store::DbFile::New);
}

/// The folder's card table as the programs open it: the file, or the server its connection file names.
std::unique_ptr<store::Database> openCards(const QString& dir)
{
    // The mere presence of the connection file decides; its contents are not looked at here.
    if (QFile::exists(QDir(dir).filePath(store::kServerIni)))
        return std::make_unique<store::Database>(store::AppFolder(dir), store::DbFile::New);
    return std::make_unique<store::Database>(cardFile(dir));
}

/// The server database a folder's connection file names.
QString serverDatabase(const QString& dir)
{
    QString problem;
    // Unlike openCards(), this has no file to fall back on: when no server settings can be read,
    // the benchmark stops with an exception.
    const auto server = store::readServerIni(QDir(dir).filePath(store::kServerIni), &problem);
    if (!server)
        throw std::runtime_error("no connection file in " + dir.toStdString());
    return server->database;
}

/// The statistics window open on a clinic.
struct StatsWindow
{
    explicit StatsWindow(const QString& dir) : context(dir)
    {
        window = std::make_unique<Form1>(context.context());
        window->show();
        // The first layout and paint happen here, so a benchmark that fetches its window before
        // its loop does not time them.
        QApplication::processEvents();
    }
    // Declared before window, so it is built first and destroyed last; the window is made from it.
    WindowContext context;
    std::unique_ptr<Form1> window;
};

// Keeps one statistics window per clinic size, shared by the benchmarks of that size. The
// registered lambdas hold a bare pointer to this object, so whoever receives it from the register
// functions must keep it until the benchmarks have run. The Clinics it refers to must live as
// long.
class CountWindows : public Kept
{
public:
    explicit CountWindows(Clinics& clinics) : m_clinics(clinics) {}

    StatsWindow& stats(int cards)
    {
        // A size not asked for before gets an empty slot, and the reference lets the new window be
        // stored in that slot. If opening throws, the slot stays empty and the next call tries
        // again.
        auto& w = m_stats[cards];
        if (!w)
            w = std::make_unique<StatsWindow>(m_clinics.clinic(cards));
        return *w;
    }
    // Gives the clinic's folder without opening a window, which is all the hand-written statements
    // need.
    QString clinic(int cards) { return m_clinics.clinic(cards); }

private:
    Clinics& m_clinics;
    std::map<int, std::unique_ptr<StatsWindow>> m_stats;
};

// ---- 统计 ----

QStringList countedColumns()
{
    // For n vaccines the list has 2n names: dose k has its due column at index k - 1 and its 接种(k)
    // column at n + k - 1. With 3 vaccines, the second would be at 1 and 4. programPeriodCounts()
    // joins its two halves in this order, and the comparisons of whole vectors depend on it.
    QStringList columns = data::defaultScheduleNames();
    // Taken before the loop, which lengthens the list being measured.
    const int n = int(columns.size());
    for (int k = 1; k <= n; ++k)
        columns.append(QStringLiteral("接种(%1)").arg(k));
    return columns;
}

/// The program's numbers: due counts, then given counts, in schedule order.
std::vector<qint64> programPeriodCounts(const QString& dir)
{
    // Opens a connection of its own on each call, on the file or the server as the folder says.
    // The benchmarks call it after their timed loops, so neither the opening nor the program's
    // count enters their figures.
    const std::unique_ptr<store::Database> db = openCards(dir);
    const stats::PeriodCounts counts =
        stats::countPeriod(*db, stats::vaccineNames(*db), kMonth.start, kMonth.end);
    std::vector<qint64> all(counts.due.begin(), counts.due.end());
    all.insert(all.end(), counts.given.begin(), counts.given.end());
    return all;
}

void statsProgram(benchmark::State& state, CountWindows& windows, int cards)
{
    // Fetching the window and setting the dates stay outside the loop. What is timed is the
    // button's whole handler, including whatever the window does around the counting.
    StatsWindow& w = windows.stats(cards);
    Form1& form = *w.window;
    form.DTPicker1->setDate(kMonth.start);
    form.DTPicker2->setDate(kMonth.end);
    for (auto _ : state)
        form.Command1_Click();
    // Checks just the number of lines, one per vaccine of the schedule. The numbers are compared
    // in the floor and straightforward benchmarks, which call countPeriod() without the window.
    if (form.List1->count() != data::defaultScheduleNames().size())
        state.SkipWithError("统计 gave no count lines");
}

/// A statement written by hand for the floor, with its binds.
struct Candidate
{
    // Becomes the benchmark's label, so the output tells which statement was the quickest.
    const char* name;
    QString sql;
    QStringList binds;
};

/// The floor is the fastest of the statements one could write by hand for the file: run each once
/// and keep the quickest.
template <typename File>
const Candidate& fastest(File& file, const std::vector<Candidate>& candidates, bool keyed)
{
    // The list must not be empty. The result points into it, so the caller has to keep the list
    // alive while using the statement. File can be any type with a matching rows(); SqliteFile and
    // ServerFile both serve.
    const Candidate* best = &candidates.front();
    // Starting from the largest value lets the first candidate take the lead. The strict
    // comparison below keeps the earlier one on a tie.
    qint64 bestTime = std::numeric_limits<qint64>::max();
    for (const Candidate& c : candidates) {
        QElapsedTimer timer;
        timer.start();
        // The rows are dropped because just the time matters here; the callers check the winner's
        // numbers later.
        file.rows(c.sql, c.binds, keyed);
        if (timer.nsecsElapsed() < bestTime) {
            bestTime = timer.nsecsElapsed();
            best = &c;
        }
    }
    return *best;
}

// Every 住址 once, then NULL for the cards without one, one index step each.
const QString kEveryAddress = QStringLiteral(
    "WITH RECURSIVE u(a) AS (SELECT (SELECT min(\"住址\") FROM \"儿童建卡数据库\") UNION ALL "
    "SELECT (SELECT min(\"住址\") FROM \"儿童建卡数据库\" WHERE \"住址\" > a) FROM u WHERE a IS NOT NULL) ");

void statsFloor(benchmark::State& state, CountWindows& windows, int cards)
{
    const QString dir = windows.clinic(cards);
    SqliteFile file(cardFile(dir));
    QStringList scan;
    QStringList byAddress;
    for (const QString& c : countedColumns()) {
        // BETWEEN gives 1 or 0 in SQLite, so sum() counts the matching cards. An empty date gives
        // NULL, which sum() skips.
        scan.append(QStringLiteral("sum(%1 BETWEEN ?1 AND ?2)").arg(sqlName(c)));
        // For addresses A and B, u holds A, B and NULL: after B, min() finds nothing greater and
        // its NULL ends the recursion. IS instead of = lets that last row count the cards that
        // have no 住址, which = would lose.
        byAddress.append(
            QStringLiteral("sum((SELECT count(*) FROM \"儿童建卡数据库\" WHERE \"住址\" IS u.a AND "
                           "%1 BETWEEN ?1 AND ?2))")
                .arg(sqlName(c)));
    }
    // The statements name their parameters ?1 and ?2, so these two texts serve all columns at
    // once.
    const QStringList binds{iso(kMonth.start), iso(kMonth.end)};
    const std::vector<Candidate> candidates{
        {"one scan", QStringLiteral("SELECT %1 FROM \"儿童建卡数据库\"").arg(scan.join(QStringLiteral(", "))),
         binds},
        {"per address",
         kEveryAddress + QStringLiteral("SELECT %1 FROM u").arg(byAddress.join(QStringLiteral(", "))), binds},
    };
    // Refers into candidates, which has to stay in scope through the loop.
    const Candidate& floor = fastest(file, candidates, false);
    std::vector<qint64> numbers;
    // Both statements aggregate without GROUP BY and so give exactly one row, even on an empty
    // table; front() relies on that.
    for (auto _ : state)
        numbers = file.rows(floor.sql, floor.binds).front().numbers;
    state.SetLabel(floor.name);
    // Equality covers the number and order of the columns as well as the counts.
    if (numbers != programPeriodCounts(dir))
        state.SkipWithError("the floor's counts differ from the program's");
}

void statsStraightforward(benchmark::State& state, CountWindows& windows, int cards)
{
    const QString dir = windows.clinic(cards);
    SqliteFile file(cardFile(dir));
    const QStringList binds{iso(kMonth.start), iso(kMonth.end)};
    std::vector<qint64> numbers;
    for (auto _ : state) {
        // Without this, a second iteration would append its numbers to those of the first, and the
        // comparison after the loop would fail.
        numbers.clear();
        // number() prepares, runs and finalizes a statement per column, so a schedule of n
        // vaccines costs 2n statements an iteration. Both ends of the month are included, as with
        // BETWEEN.
        for (const QString& c : countedColumns())
            numbers.push_back(file.number(
                QStringLiteral("SELECT count(*) FROM \"儿童建卡数据库\" WHERE %1 >= ?1 AND %1 <= ?2")
                    .arg(sqlName(c)),
                binds));
    }
    if (numbers != programPeriodCounts(dir))
        state.SkipWithError("the straightforward counts differ from the program's");
}

// ---- The missed list ----

void missedProgram(benchmark::State& state, CountWindows& windows, int cards)
{
    StatsWindow& w = windows.stats(cards);
    Form1& form = *w.window;
    // missedStraightforward() makes the same three settings before it compares, so both benchmarks
    // are about the same list.
    form.Option4->setChecked(true);
    form.DTPicker5->setDate(kMonth.start);
    form.DTPicker6->setDate(kMonth.end);
    for (auto _ : state)
        form.Command2_Click();
    // Taken from the last click; the lines themselves are compared in missedStraightforward().
    state.counters["lines"] = form.list3Lines().size();
}

void missedStraightforward(benchmark::State& state, CountWindows& windows, int cards)
{
    const QString dir = windows.clinic(cards);
    SqliteFile file(cardFile(dir));
    const QStringList vaccines = data::defaultScheduleNames();
    const QStringList binds{iso(kMonth.start), iso(kMonth.end)};
    // Lives outside the loop so that the last iteration's list is still there to compare.
    QStringList lines;
    for (auto _ : state) {
        lines.clear();
        // One query per vaccine for the cards due in the month; a dose already given drops out.
        for (int k = 0; k < vaccines.size(); ++k) {
            // In the result, column 5 is the due date and column 6 the 接种 column of the same dose.
            // Vaccines count from 0 and those columns from 1, so vaccines.at(0) goes with 接种(1).
            const QString sql =
                QStringLiteral(
                    "SELECT \"编号\", \"父名\", \"姓名\", \"住址\", \"电话\", %1, %2 FROM \"儿童建卡数据库\" "
                    "WHERE %1 >= ?1 AND %1 <= ?2")
                    .arg(sqlName(vaccines.at(k)), sqlName(QStringLiteral("接种(%1)").arg(k + 1)));
            for (const QStringList& r : file.texts(sql, binds)) {
                // The query also returns doses already given, and they are dropped here. SQL NULL
                // arrives as a null QString and isEmpty() is true for it as well as for an empty
                // text.
                if (!r.at(6).isEmpty())
                    continue;
                // The line is put into words by the program's own listLine(), so a difference
                // found later points to which doses were picked, not to how they are written.
                lines.append(stats::listLine({r.at(0), r.at(1), r.at(2), r.at(3), r.at(4), {}, {}},
                                             vaccines.at(k), QDate::fromString(r.at(5), Qt::ISODate),
                                             stats::ListKind::Missed));
            }
        }
        // The lines were gathered vaccine by vaccine, while the comparison goes position by
        // position and needs the window's order. Sorting belongs to producing the list, so it is
        // timed too.
        stats::sortAsText(lines);
    }
    // The window is fetched after the timed loop and clicked once, to get the list to compare
    // with.
    Form1& form = *windows.stats(cards).window;
    form.Option4->setChecked(true);
    form.DTPicker5->setDate(kMonth.start);
    form.DTPicker6->setDate(kMonth.end);
    form.Command2_Click();
    if (lines != form.list3Lines())
        state.SkipWithError("the straightforward missed list differs from the program's");
    state.counters["lines"] = lines.size();
}

// ---- The reports' count tables ----

struct Report
{
    // First part of the benchmark's name, as in report_annual/floor/10000.
    const char* name;
    reports::Kind kind;
    std::array<reports::Period, 2> periods; // the report period, and the cumulative one
};

// Must keep static storage: the registered lambdas refer to these elements and run long after the
// register function has returned. The first two reports leave their second period empty. For the
// booster report, a column with period index 0 counts May 2024 and one with index 1 counts January
// to June 2024.
const Report kReports[] = {
    {"report_bimonthly", reports::Kind::Bimonthly, {{{QDate(2024, 3, 1), QDate(2024, 4, 30)}, {}}}},
    {"report_annual", reports::Kind::Annual, {{{QDate(2023, 1, 1), QDate(2023, 12, 31)}, {}}}},
    {"report_booster",
     reports::Kind::Booster,
     {{{QDate(2024, 5, 1), QDate(2024, 5, 31)}, {QDate(2024, 1, 1), QDate(2024, 6, 30)}}}},
};

/// What the report window counts with: its units and the vaccines chosen in its mapping lists,
/// as the shipped report settings hold them.
struct ReportInput
{
    // The order matters: row u of the program's count table is taken to belong to units.at(u).
    QStringList units;
    // Looked up by ColumnDef::mapping, so positions must stay as they are in the settings row.
    QStringList choices;
    // Kept in the card table's own order, from which plainColumns() finds the neighbour of a due
    // column.
    QStringList cardColumns;
};

ReportInput reportInput(const QString& dir, reports::Kind kind)
{
    const store::AppFolder folder(dir);
    store::Database settings(folder, store::DbFile::Baobiao);
    ReportInput input;
    for (const store::Row& row : settings.select(QStringLiteral("baobiao2danwei")).rows)
        input.units.append(row.value(0).toString());
    // The booster report has a mapping table of its own; the other two share one. A single row
    // holds all choices, its values from left to right becoming choices 0, 1, 2 and so on.
    const store::Row mapping = settings.first(
        kind == reports::Kind::Booster ? QStringLiteral("baobiao3") : QStringLiteral("baobiao2yimiao"));
    for (const QVariant& v : mapping.values)
        input.choices.append(v.toString());
    store::Database cards(folder, store::DbFile::New);
    input.cardColumns = cards.columnNames(store::kCardTable);
    return input;
}

reports::CountTable programCounts(store::Database& cards, const ReportInput& input, const Report& report)
{
    // Resolving the columns is repeated on each call and so counts towards the program's time.
    // Reading the settings and opening the database are not, as the caller hands both in ready.
    const reports::ResolvedColumns resolved =
        reports::resolveColumns(report.kind, input.choices, input.cardColumns, report.periods);
    return reports::countUnits(cards, input.units, resolved.columns);
}

void reportProgram(benchmark::State& state, CountWindows& windows, int cards, const Report& report)
{
    const QString dir = windows.clinic(cards);
    const ReportInput input = reportInput(dir, report.kind);
    const std::unique_ptr<store::Database> db = openCards(dir);
    // Run once untimed, as fastest() runs the floor's statements before timing the floor. A new
    // server connection's first count maps the pages it reads into its process: at a million
    // cards that alone cost 300 to 450 ms, which only the program's figure used to carry.
    reports::CountTable table = programCounts(*db, input, report);
    for (auto _ : state)
        table = programCounts(*db, input, report);
    state.counters["units"] = table.rows.size();
    // value() gives 0 where the table has no totals, instead of failing on the index.
    state.counters["total"] = table.totals.value(0);
}

/// The report's columns as the floor and the straightforward way count them: the card column, the
/// period and whether the date must be the birth date. Written out from the report forms.
struct PlainColumn
{
    QString column;
    reports::Period period;
    bool onBirthDay;
};

QList<PlainColumn> plainColumns(const ReportInput& input, const Report& report)
{
    QList<PlainColumn> columns;
    for (const reports::ColumnDef& def : reports::columnsOf(report.kind)) {
        // A column definition names its vaccine by position among the choices, so the same choice
        // can serve several columns, due or given.
        const QString due = input.choices.at(def.mapping);
        // Relies on the card table's layout: the column of the given date stands directly after
        // the due column. With the due column at index 12, say, the given dates are read from
        // index 13.
        const QString column = def.given ? input.cardColumns.at(input.cardColumns.indexOf(due) + 1) : due;
        columns.append({column, report.periods.at(def.period), def.onBirthDay});
    }
    return columns;
}

QString plainTest(const PlainColumn& c, int bind)
{
    // bind is the number of the first of two parameters: with 3, the test reads BETWEEN ?3 AND ?4.
    // The caller binds the start and the end of the period under those numbers.
    QString test = QStringLiteral("%1 BETWEEN ?%2 AND ?%3").arg(sqlName(c.column)).arg(bind).arg(bind + 1);
    // Compares two columns of the same card and needs no further parameter, so a test always uses
    // two.
    if (c.onBirthDay)
        test += QStringLiteral(" AND %1 = \"出生日期\"").arg(sqlName(c.column));
    return test;
}

bool sameCounts(const reports::CountTable& table, const QStringList& units,
                const std::map<QString, std::vector<qint64>>& counts)
{
    // The table must have been counted from this same list of units, as rows are matched by
    // position. Entries of counts that are not in units, such as the group of cards without a 住址,
    // are never looked at.
    for (int u = 0; u < units.size(); ++u) {
        const auto it = counts.find(units.at(u));
        if (it == counts.end())
            continue; // a unit the straightforward way left out
        if (std::vector<qint64>(table.rows.at(u).begin(), table.rows.at(u).end()) != it->second)
            return false;
    }
    return true;
}

void reportFloor(benchmark::State& state, CountWindows& windows, int cards, const Report& report)
{
    const QString dir = windows.clinic(cards);
    const ReportInput input = reportInput(dir, report.kind);
    QStringList sums;
    QStringList perUnit;
    QStringList binds;
    QStringList units;
    // The names go into the statement's VALUES list as literals, so single quotes are doubled: a'b
    // becomes ('a''b').
    for (const QString& u : input.units)
        units.append(
            QStringLiteral("('%1')").arg(QString(u).replace(QLatin1Char('\''), QStringLiteral("''"))));
    for (const PlainColumn& c : plainColumns(input, report)) {
        // The next free parameter number: the first column gets ?1 and ?2, the second ?3 and ?4.
        // This holds because each pass appends exactly two binds, after the test is built.
        const QString test = plainTest(c, int(binds.size()) + 1);
        sums.append(QStringLiteral("sum(%1)").arg(test));
        perUnit.append(QStringLiteral("(SELECT count(*) FROM \"儿童建卡数据库\" WHERE \"住址\" = v.u AND %1)")
                           .arg(test));
        binds << iso(c.period.start) << iso(c.period.end);
    }
    // Both statements put the unit first and the counts after it, as keyed rows need. They differ
    // for a unit without cards: the scan has no group for it, while the other returns a row of
    // zeros.
    const std::vector<Candidate> candidates{
        {"one scan",
         QStringLiteral("SELECT \"住址\", %1 FROM \"儿童建卡数据库\" GROUP BY \"住址\"")
             .arg(sums.join(QStringLiteral(", "))),
         binds},
        {"per unit",
         QStringLiteral("WITH v(u) AS (VALUES %1) SELECT u, %2 FROM v")
             .arg(units.join(QStringLiteral(", ")), perUnit.join(QStringLiteral(", "))),
         binds},
    };
    SqliteFile file(cardFile(dir));
    const Candidate& floor = fastest(file, candidates, true);
    std::map<QString, std::vector<qint64>> counts;
    for (auto _ : state) {
        counts.clear();
        // The reference is not const so that the numbers can be moved out of the temporary result
        // instead of copied.
        for (SqlRow& row : file.rows(floor.sql, floor.binds, true))
            counts[row.key] = std::move(row.numbers);
    }
    state.SetLabel(floor.name);
    store::Database db(cardFile(dir));
    const reports::CountTable table = programCounts(db, input, report);
    for (const QString& u : input.units) {
        // Gives a unit without cards a row of zeros as wide as the table. sameCounts() skips units
        // it cannot find, so without this a wrong count for such a unit would go unnoticed.
        if (counts.find(u) == counts.end())
            counts[u] = std::vector<qint64>(table.totals.size(), 0);
    }
    if (!sameCounts(table, input.units, counts))
        state.SkipWithError("the floor's counts differ from the program's");
}

void reportStraightforward(benchmark::State& state, CountWindows& windows, int cards, const Report& report)
{
    const QString dir = windows.clinic(cards);
    const ReportInput input = reportInput(dir, report.kind);
    const QList<PlainColumn> columns = plainColumns(input, report);
    SqliteFile file(cardFile(dir));
    std::map<QString, std::vector<qint64>> counts;
    for (auto _ : state) {
        counts.clear();
        for (const QString& unit : input.units) {
            // Creates the unit's row on first use, so every unit has an entry and no zeros need
            // filling in afterwards, unlike in reportFloor().
            std::vector<qint64>& row = counts[unit];
            // Costs units times columns statements an iteration: 50 units and 10 columns would
            // make 500.
            for (const PlainColumn& c : columns) {
                // ?1 is the unit, so the period's parameters start at ?2, in the order of the list
                // bound below.
                row.push_back(file.number(
                    QStringLiteral("SELECT count(*) FROM \"儿童建卡数据库\" WHERE \"住址\" = ?1 AND %1")
                        .arg(plainTest(c, 2)),
                    {unit, iso(c.period.start), iso(c.period.end)}));
            }
        }
    }
    store::Database db(cardFile(dir));
    // The program counts once here, after the timing, on the same file.
    if (!sameCounts(programCounts(db, input, report), input.units, counts))
        state.SkipWithError("the straightforward counts differ from the program's");
}

// ---- The same counts on a server ----

// The server's floors: the same statements as on a file, in the server's words. Dates are typed
// on the server, so the bound texts are cast once each; every 住址 comes from the index one step
// at a time, as on a file.
const QString kServerCardTable = QStringLiteral("\"儿童建卡数据库\"");
// Both halves are cast to text because PostgreSQL refuses a recursive query whose column type
// differs between its first and its recursive part. As on a file, the last row of u is NULL.
const QString kServerEveryAddress = QStringLiteral(
    "WITH RECURSIVE u(a) AS (SELECT CAST((SELECT min(\"住址\") FROM \"儿童建卡数据库\") AS text) UNION ALL "
    "SELECT CAST((SELECT min(\"住址\") FROM \"儿童建卡数据库\" WHERE \"住址\" > a) AS text) FROM u "
    "WHERE a IS NOT NULL) ");

QString serverTest(const QString& column, bool onBirthDay = false)
{
    // The placeholders carry no numbers, so each test takes the next two binds in the order of the
    // statement's text. Callers must append a start and an end for each test they write.
    QString test = QStringLiteral("%1 BETWEEN CAST(? AS date) AND CAST(? AS date)").arg(sqlName(column));
    // Adds no placeholder, so the two binds per test still hold.
    if (onBirthDay)
        test += QStringLiteral(" AND %1 = \"出生日期\"").arg(sqlName(column));
    return test;
}

void statsFloorServer(benchmark::State& state, CountWindows& windows, int cards)
{
    const QString dir = windows.clinic(cards);
    // The server is reached by the database name alone, taken from the folder's connection file.
    ServerFile file(serverDatabase(dir));
    QStringList scan;
    QStringList byAddress;
    QStringList binds;
    for (const QString& c : countedColumns()) {
        // PostgreSQL's BETWEEN gives a boolean, which sum() does not accept, so the matching rows
        // are counted through FILTER.
        scan.append(QStringLiteral("count(*) FILTER (WHERE %1)").arg(serverTest(c)));
        // The generated cards all have a 住址, so the NULL that ends u counts nothing.
        byAddress.append(QStringLiteral("sum((SELECT count(*) FROM %1 WHERE \"住址\" = u.a AND %2))")
                             .arg(kServerCardTable, serverTest(c)));
        // Both statements contain each column's test once and in the same order, so one list of
        // binds fits either.
        binds << iso(kMonth.start) << iso(kMonth.end);
    }
    const std::vector<Candidate> candidates{
        {"one scan",
         QStringLiteral("SELECT %1 FROM %2").arg(scan.join(QStringLiteral(", ")), kServerCardTable), binds},
        {"per address",
         kServerEveryAddress + QStringLiteral("SELECT %1 FROM u").arg(byAddress.join(QStringLiteral(", "))),
         binds},
    };
    const Candidate& floor = fastest(file, candidates, false);
    std::vector<qint64> numbers;
    // One row comes back from either statement, as they aggregate without grouping.
    for (auto _ : state)
        numbers = file.rows(floor.sql, floor.binds).front().numbers;
    state.SetLabel(floor.name);
    // The folder has a connection file, or serverDatabase() would have thrown, so the program's
    // counts come from the server too.
    if (numbers != programPeriodCounts(dir))
        state.SkipWithError("the floor's counts differ from the program's");
}

void reportFloorServer(benchmark::State& state, CountWindows& windows, int cards, const Report& report)
{
    const QString dir = windows.clinic(cards);
    const ReportInput input = reportInput(dir, report.kind);
    QStringList sums;
    QStringList perUnit;
    QStringList binds;
    QStringList units;
    for (const QString& u : input.units)
        units.append(
            QStringLiteral("('%1')").arg(QString(u).replace(QLatin1Char('\''), QStringLiteral("''"))));
    for (const PlainColumn& c : plainColumns(input, report)) {
        // Used once in each of the two statements, which lets them share the binds appended at the
        // end of this pass.
        const QString test = serverTest(c.column, c.onBirthDay);
        sums.append(QStringLiteral("count(*) FILTER (WHERE %1)").arg(test));
        perUnit.append(QStringLiteral("(SELECT count(*) FROM %1 WHERE \"住址\" = v.u AND %2)")
                           .arg(kServerCardTable, test));
        binds << iso(c.period.start) << iso(c.period.end);
    }
    // As on a file, the scan leaves out units without cards and the other statement returns them
    // with zeros.
    const std::vector<Candidate> candidates{
        {"one scan",
         QStringLiteral("SELECT \"住址\", %1 FROM %2 GROUP BY \"住址\"")
             .arg(sums.join(QStringLiteral(", ")), kServerCardTable),
         binds},
        {"per unit",
         QStringLiteral("WITH v(u) AS (VALUES %1) SELECT u, %2 FROM v")
             .arg(units.join(QStringLiteral(", ")), perUnit.join(QStringLiteral(", "))),
         binds},
    };
    ServerFile file(serverDatabase(dir));
    const Candidate& floor = fastest(file, candidates, true);
    std::map<QString, std::vector<qint64>> counts;
    for (auto _ : state) {
        counts.clear();
        for (SqlRow& row : file.rows(floor.sql, floor.binds, true))
            counts[row.key] = std::move(row.numbers);
    }
    state.SetLabel(floor.name);
    // Opened through openCards() and not by the file's path as in reportFloor(), so that the
    // program counts on the server.
    const std::unique_ptr<store::Database> db = openCards(dir);
    const reports::CountTable table = programCounts(*db, input, report);
    for (const QString& u : input.units) {
        // Zeros for the units the scan had no group for, so that sameCounts() checks them instead
        // of passing over them.
        if (counts.find(u) == counts.end())
            counts[u] = std::vector<qint64>(table.totals.size(), 0);
    }
    if (!sameCounts(table, input.units, counts))
        state.SkipWithError("the floor's counts differ from the program's");
}

} // namespace

std::unique_ptr<Kept> registerServerCountBenchmarks(Clinics& clinics, const QList<int>& sizes)
{
    auto kept = std::make_unique<CountWindows>(clinics);
    // Stays valid after kept is returned, since moving a unique_ptr leaves the object where it is.
    CountWindows* windows = kept.get();
    for (int cards : sizes) {
        // cards is captured by value because the loop variable is gone by the time the benchmarks
        // run.
        const auto add = [cards](const char* stem, const char* variant, auto fn) {
            const std::string name = QStringLiteral("%1/%2/%3")
                                         .arg(QLatin1String(stem), QLatin1String(variant))
                                         .arg(cards)
                                         .toStdString();
            benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("stats_counts", "program", [=](benchmark::State& s) { statsProgram(s, *windows, cards); });
        add("stats_counts", "floor", [=](benchmark::State& s) { statsFloorServer(s, *windows, cards); });
        for (const Report& r : kReports) {
            // r is captured by reference and refers to the element of kReports itself, which
            // outlives the loop; the rest is copied.
            add(r.name, "program", [=, &r](benchmark::State& s) { reportProgram(s, *windows, cards, r); });
            add(r.name, "floor", [=, &r](benchmark::State& s) { reportFloorServer(s, *windows, cards, r); });
        }
    }
    // The caller must hold on to this until the benchmarks have run, as the lambdas use the
    // windows inside it.
    return kept;
}

std::unique_ptr<Kept> registerCountBenchmarks(Clinics& clinics, const QList<int>& sizes)
{
    auto kept = std::make_unique<CountWindows>(clinics);
    CountWindows* windows = kept.get();
    for (int cards : sizes) {
        const auto add = [cards](const char* stem, const char* variant, auto fn) {
            const std::string name = QStringLiteral("%1/%2/%3")
                                         .arg(QLatin1String(stem), QLatin1String(variant))
                                         .arg(cards)
                                         .toStdString();
            // Kept in a variable so that the run can be limited below. Exactly 10,000 cards is not
            // limited. The string_view makes == compare the text, where two plain pointers would
            // compare addresses.
            auto* b =
                benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
            // The straightforward way runs once on the larger clinics: it shows the order of what it costs.
            if (cards > 10000 && std::string_view(variant) == "straightforward")
                b->Iterations(1)->Repetitions(1);
            return b;
        };
        add("stats_counts", "program", [=](benchmark::State& s) { statsProgram(s, *windows, cards); });
        add("stats_counts", "floor", [=](benchmark::State& s) { statsFloor(s, *windows, cards); });
        add("stats_counts", "straightforward",
            [=](benchmark::State& s) { statsStraightforward(s, *windows, cards); });
        // The missed list has no floor variant; its straightforward version alone checks the
        // program's lines.
        add("missed_list", "program", [=](benchmark::State& s) { missedProgram(s, *windows, cards); });
        add("missed_list", "straightforward",
            [=](benchmark::State& s) { missedStraightforward(s, *windows, cards); });
        // Three reports in three variants add nine benchmarks per clinic size.
        for (const Report& r : kReports) {
            add(r.name, "program", [=, &r](benchmark::State& s) { reportProgram(s, *windows, cards, r); });
            add(r.name, "floor", [=, &r](benchmark::State& s) { reportFloor(s, *windows, cards, r); });
            add(r.name, "straightforward",
                [=, &r](benchmark::State& s) { reportStraightforward(s, *windows, cards, r); });
        }
    }
    return kept;
}

} // namespace bench
