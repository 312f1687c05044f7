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
/// The statistics window's counts and missed list, and the count tables of the three reports.
std::unique_ptr<Kept> registerCountBenchmarks(Clinics& clinics, const QList<int>& sizes);
/// The rebuild of the card file, writing the shipped files, and the grid's memory and its table
/// printed as a PDF, each in a process of its own.
void registerFileBenchmarks(Clinics& clinics, const QList<int>& sizes, const QString& memoryTool,
                            const QString& printTool);

} // namespace bench
