#pragma once
// The benchmark groups of pelv-bench, registered for the clinic sizes of a run. Each benchmark is
// named "<action>/<variant>/<cards>" or "<action>/<cards>"; the variants of a count are the
// program's own code ("program"), one hand-written statement through the SQLite C API on the same
// file ("floor") and one query per vaccine, unit and column ("straightforward").

#include <QList>
#include <QString>

#include <memory>

namespace bench {

class Clinics;

/// What a group keeps open for the whole run (its windows); released before the application ends.
class Kept
{
public:
    virtual ~Kept() = default;
};

/// The main window: saving and looking up a card, the database page's queries, the grid and its print.
std::unique_ptr<Kept> registerCardBenchmarks(Clinics& clinics, const QList<int>& sizes);
/// The same on a clinic kept on a PostgreSQL server: saving a card with one desk saving and with
/// twenty at once (the other nineteen are `self` run as desks, each saving ten cards a second, or
/// as fast as it can), and looking one up.
std::unique_ptr<Kept> registerServerCardBenchmarks(Clinics& clinics, const QList<int>& sizes,
                                                   const QString& self);
/// A desk of a clinic on a server: the main window saving cards numbered first up to end, one
/// line "saved" per card, until the last or a failure (exit code 1); a card every `everyMs` ms,
/// or one after another when it is 0.
int runDesk(const QString& dir, qlonglong first, qlonglong end, int everyMs);
/// The statistics window's counts and missed list, and the count tables of the three reports.
std::unique_ptr<Kept> registerCountBenchmarks(Clinics& clinics, const QList<int>& sizes);
/// The counts of the statistics window and the reports' count tables on a clinic kept on a
/// PostgreSQL server, each beside one statement written for the server.
std::unique_ptr<Kept> registerServerCountBenchmarks(Clinics& clinics, const QList<int>& sizes);
/// The grid's first rows, in a process of its own.
void registerGridFirstRows(Clinics& clinics, const QList<int>& sizes, const QString& memoryTool);
/// The rebuild of the card file, writing the shipped files, and the grid's memory and its table
/// printed as a PDF, each in a process of its own.
void registerFileBenchmarks(Clinics& clinics, const QList<int>& sizes, const QString& memoryTool,
                            const QString& printTool);
/// The tools' runs that a county's clinic makes large, each in a process of its own with its peak
/// memory: `pelv-export cards` of every card as CSV, 50,000 of them as XLSX, and on a server the
/// `pelv-data --to-server` that moved each clinic there.
void registerToolBenchmarks(Clinics& clinics, const QList<int>& sizes);
/// 操作记录 listing this month's log, on a file or a server.
void registerAuditBenchmarks(Clinics& clinics, const QList<int>& sizes);

} // namespace bench
