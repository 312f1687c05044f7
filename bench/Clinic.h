#pragma once
// Generated clinics for benchmarks and for looking at the programs with realistic data: a card
// file holding any number of plausible cards (names, addresses, sexes, birth dates, telephone
// numbers, a due date for every vaccine and some given dates), written in one transaction.

#include <QString>

namespace bench {

/// Appends `cards` generated cards to the card table of the card file at `path`, numbered on
/// from `firstNumber`. The same seed gives the same cards. Throws store::Error.
void addCards(const QString& path, int cards, qlonglong firstNumber = 1001, unsigned seed = 1);

} // namespace bench
