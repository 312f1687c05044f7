#pragma once
// Generated clinics for benchmarks and for looking at the programs with realistic data. A card
// carries the due dates the due-date engine gives for the default schedule, an address among the
// clinic's reporting units, a birth date within the seven years before the clinic's "today", and
// a given date for most doses already due by then. The same shape and seed give the same cards.
// The card file's audit trail holds the two months before "today": a row for each card made and
// each dose given then, as the desks would have logged them.
//
// A benchmark clinic is a whole application folder (the shipped files as the data tool writes
// them, the units in the address list and in the reports' unit list, the cards), generated once
// per size and kept on disk: a million cards take a while to write.

#include <QDate>
#include <QString>
#include <QStringList>

namespace bench {

struct ClinicShape
{
    int cards = 0;
    qlonglong firstNumber = 1001; ///< 金卡号 of the first card; 编号 is 20000000 above it
    unsigned seed = 1;
    QDate today; ///< births lie in the seven years before; doses due by then are mostly given
    int units = 50;
};

/// The names of a clinic's reporting units: villages and streets, each a valid 住址.
QStringList unitNames(int units);

/// Appends the cards of this shape to the card table of the card file at `path`, in one
/// transaction. Throws store::Error.
void addCards(const QString& path, const ClinicShape& shape);

/// The same for `cards` cards born in the seven years before the current date, as the tool
/// pelv-clinic makes them.
void addCards(const QString& path, int cards, qlonglong firstNumber = 1001, unsigned seed = 1);

/// The day the benchmark clinics take as today; their counts and lists ask about the month before.
QDate benchToday();

/// The application folder of a benchmark clinic of this many cards under `root`, generated on the
/// first call and reused afterwards. A folder left unfinished by an interrupted run is made anew.
/// Throws store::Error.
QString cachedClinic(const QString& root, int cards);

} // namespace bench
