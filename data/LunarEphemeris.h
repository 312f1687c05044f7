#pragma once
// The moments the lunar calendar is built from: new moons and the sun reaching a given apparent
// longitude (the solar terms), found with the library's ephemeris and given in China Standard
// Time. Moments are Julian Ephemeris Days (dynamical time); only chinaTime turns one into a clock
// time, so the step from dynamical to universal time is made in one place.

#include <QDateTime>

namespace data {

/// The new moon (apparent geocentric conjunction in longitude) nearest to the moment given.
double newMoonNear(double jde);

/// The moment nearest to the one given at which the sun's apparent longitude of date reaches the
/// angle, in degrees (0 the March equinox, 270 the winter solstice).
double solarLongitudeReached(double degrees, double jde);

/// The Julian Ephemeris Day of a moment given in China Standard Time.
double julianEphemerisDay(const QDateTime& moment);

/// The moment in China Standard Time (UTC+8 all year).
QDateTime chinaTime(double jde);

} // namespace data
