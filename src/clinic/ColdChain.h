#pragma once
// The fridge log: the clinic's fridges (kept as versions like the products) and a reading each
// morning and afternoon. A reading outside 2–8 °C must say what was done, and the stock kept in
// that fridge then waits for a decision: keep it, or move it to damaged (a 冷链损坏 move of each
// lot's whole stock, written with the decision in one transaction). Rows are appended only.

#include "clinic/Rights.h"
#include "store/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace clinic::coldchain {

struct Fridge
{
    int id = 0; ///< 冰箱号; 0 for a fridge not stored yet
    QString name;
    QString place;
    bool retired = false;
    QDate added; ///< the day its first version was stored
};

/// The fridges as they stand, retired ones left out, in the order first stored.
QList<Fridge> fridges(store::Database& records);
/// Stores a fridge as a new version; returns its 冰箱号. Throws store::Error.
int saveFridge(store::Database& records, Fridge fridge, const Session& session, const QDateTime& now);

inline const QString kKeep = QStringLiteral("保留");
inline const QString kDamaged = QStringLiteral("报损");

struct Reading
{
    qint64 rowid = 0;
    int fridge = 0;
    QDateTime time;
    double celsius = 0;
    QString action; ///< what was done, for a reading outside 2–8 °C
    QString by;
    QDateTime at;
};

/// Whether a temperature lies outside the 2–8 °C a vaccine is kept at.
bool outOfRange(double celsius);
/// A typed temperature ("4.5", "-1", "８"): nothing when it is no number between −40 and 60.
std::optional<double> parseCelsius(const QString& text);
/// Why this reading may not be recorded, in Chinese; empty when it may.
QString readingProblem(const Reading& reading, const QDateTime& now);
/// Records a reading by the session's account. Throws store::Error.
qint64 recordReading(store::Database& records, Reading reading, const Session& session, const QDateTime& now);
/// The readings of a period, in stored order (decisions left out).
QList<Reading> readings(store::Database& records, const QDate& from, const QDate& to);
/// The readings outside 2–8 °C that wait for a decision on the fridge's stock.
QList<Reading> undecided(store::Database& records);
/// Decides on the stock of the reading's fridge: kKeep, or kDamaged, which moves every lot kept
/// there off the stock as 冷链损坏. Throws store::Error.
void decide(store::Database& records, const Reading& reading, const QString& decision, const QString& reason,
            const Session& session, const QDateTime& now);

/// The days from `from` to `to` on which a fridge lacks its morning (before noon) or afternoon
/// reading, as texts for the login's reminder; days before a fridge was added are not counted.
QStringList missingReadings(store::Database& records, const QDate& from, const QDate& to);

/// What the login tells of the stock and the fridges, a line each: the stock's warnings, readings
/// outside 2–8 °C still waiting for a decision, and the days of the past week lacking a reading.
/// Nothing for a register that cannot be read or lacks the stock's tables: never throws.
QStringList loginWarnings(const store::AppFolder& folder, const QDate& today);

} // namespace clinic::coldchain
