#include "LunarEphemeris.h"

#include "store/Error.h"

#include <QTimeZone>

#include <libnova/dynamical_time.h>
#include <libnova/lunar.h>
#include <libnova/nutation.h>
#include <libnova/solar.h>

#include <cmath>
#include <iterator>
#include <numbers>

namespace data {

namespace {

constexpr double kJ2000 = 2451545.0;
constexpr double kUnixEpoch = 2440587.5; // 1970-01-01 00:00 UTC
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr double kArcsecond = 1.0 / 3600.0; // in degrees
constexpr double kSynodicMonth = 29.530588861;
constexpr double kDailyElongation = 360.0 / kSynodicMonth; // degrees a day, on average
constexpr double kDailySolarMotion = 360.0 / 365.2422;
constexpr int kChinaOffsetSeconds = 8 * 3600;

// Truncation of the lunar series: 1e-7 keeps the longitude within 0.3" of the full series (under a
// second of time at a new moon) at a fifteenth of its cost.
constexpr double kLunarPrecision = 1e-7;

double wrap180(double degrees)
{
    return std::remainder(degrees, 360.0);
}

double wrap360(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

/// Rotates an ecliptic longitude of the J2000 ecliptic and equinox to the ecliptic and mean
/// equinox of date (the IAU 1976 precession, as given for ecliptic coordinates). The library's own
/// ecliptic precession returns a zero position in the version we build on.
double precessFromJ2000(double lambda, double beta, double jde)
{
    const double t = (jde - kJ2000) / 36525.0;
    const double eta = (47.0029 * t - 0.03302 * t * t + 0.000060 * t * t * t) * kArcsecond * kDegree;
    const double bigPi = (174.876384 - (869.8089 * t - 0.03536 * t * t) * kArcsecond) * kDegree;
    const double p = (5029.0966 * t + 1.11113 * t * t - 0.000006 * t * t * t) * kArcsecond * kDegree;
    const double l = lambda * kDegree;
    const double b = beta * kDegree;
    const double a = std::cos(eta) * std::cos(b) * std::sin(bigPi - l) - std::sin(eta) * std::sin(b);
    const double c = std::cos(b) * std::cos(bigPi - l);
    return wrap360((p + bigPi - std::atan2(a, c)) / kDegree);
}

/// Aberration shifts the apparent sun back along the ecliptic by this much (degrees).
double solarAberration(double radiusAu)
{
    return 20.4898 * kArcsecond / radiusAu;
}

/// The sun's apparent longitude referred to the true equinox of date. The library's geometric
/// position is in the J2000 frame; a solar term is defined on the equinox of date, and the two
/// differ by hours of the sun's motion within this century.
double apparentSolarLongitude(double jde)
{
    ln_helio_posn sun{};
    ln_get_solar_geom_coords(jde, &sun);
    ln_nutation nutation{};
    ln_get_nutation(jde, &nutation);
    return wrap360(precessFromJ2000(sun.L, sun.B, jde) + nutation.longitude - solarAberration(sun.R));
}

/// Apparent longitude of the moon minus that of the sun. Both positions come in the same J2000
/// frame, so the difference needs neither precession nor nutation; the moon's own aberration is
/// under a second of arc and left out.
double elongation(double jde)
{
    ln_lnlat_posn moon{};
    ln_get_lunar_ecl_coords(jde, &moon, kLunarPrecision);
    ln_helio_posn sun{};
    ln_get_solar_geom_coords(jde, &sun);
    return wrap180(moon.lng - (sun.L - solarAberration(sun.R)));
}

/// Finds t with f(t) = 0 from a first guess: one step along the typical slope, then secant steps.
/// The curves are smooth enough that a secant step of under five minutes leaves an error of a
/// tenth of a second or less (checked over the whole range against a solution to 1e-9 days), so
/// the step is taken without evaluating f again.
template <typename F> double solve(F f, double t, double typicalSlope)
{
    constexpr double kLastStep = 0.003; // days
    double y = f(t);
    if (y == 0.0)
        return t;
    double next = t - y / typicalSlope;
    for (int i = 0; i < 30; ++i) {
        const double yNext = f(next);
        if (yNext == 0.0)
            return next;
        const double slope = (yNext - y) / (next - t);
        t = next;
        y = yNext;
        const double step = y / slope;
        next = t - step;
        if (std::abs(step) < kLastStep)
            return next;
    }
    throw store::Error(store::Error::Generic, QStringLiteral("农历表计算出错：天文时刻不收敛"));
}

/// The mean new moon of lunation k (0 the one of 6 January 2000) with its two largest periodic
/// terms (the moon's and the sun's equation of centre): within about an hour of the true one.
double roughNewMoon(int k)
{
    const double kk = k;
    const double t = kk / 1236.85;
    const double e = 1.0 - 0.002516 * t - 0.0000074 * t * t;
    const double sunAnomaly = (2.5534 + 29.10535670 * kk) * kDegree;
    const double moonAnomaly = (201.5643 + 385.81693528 * kk) * kDegree;
    return 2451550.09766 + kSynodicMonth * kk + 0.00015437 * t * t - 0.40720 * std::sin(moonAnomaly) +
           0.17241 * e * std::sin(sunAnomaly);
}

/// The sun's apparent longitude from its mean motion and equation of centre: within about a
/// hundredth of a degree, a quarter of an hour of its motion.
double roughSolarLongitude(double jde)
{
    const double t = (jde - kJ2000) / 36525.0;
    const double meanLongitude = 280.46646 + 36000.76983 * t;
    const double m = (357.52911 + 35999.05029 * t) * kDegree;
    const double centre =
        (1.914602 - 0.004817 * t) * std::sin(m) + 0.019993 * std::sin(2 * m) + 0.000289 * std::sin(3 * m);
    const double node = (125.04 - 1934.136 * t) * kDegree;
    return wrap360(meanLongitude + centre - 0.00569 - 0.00478 * std::sin(node));
}

/// Days of TT ahead of UT. The library's values follow the observed record up to 2000; after it
/// the library extrapolates, and from 2011 runs nearly a minute ahead of what was observed, which
/// moves every computed moment that much. From 2000 on this uses the observed values (start of
/// each year, seconds), and past them the mean rise of the last thirty years.
double deltaTDays(double jd)
{
    constexpr double kObservedFrom = 2451544.5; // 2000-01-01
    constexpr double kObserved[] = {63.83, 64.09, 64.30, 64.47, 64.57, 64.69, 64.85, 65.15, 65.46,
                                    65.78, 66.07, 66.32, 66.60, 66.91, 67.28, 67.64, 68.10, 68.59,
                                    68.97, 69.22, 69.36, 69.36, 69.29, 69.20, 69.18};
    constexpr int kLast = int(std::size(kObserved)) - 1;
    constexpr double kRisePerYear = 0.42;
    if (jd < kObservedFrom)
        return ln_get_dynamical_time_diff(jd) / 86400.0;
    const double years = (jd - kObservedFrom) / 365.2425;
    double seconds = 0;
    if (years >= kLast) {
        seconds = kObserved[kLast] + kRisePerYear * (years - kLast);
    } else {
        const int i = int(years);
        seconds = kObserved[i] + (kObserved[i + 1] - kObserved[i]) * (years - i);
    }
    return seconds / 86400.0;
}

} // namespace

double newMoonNear(double jde)
{
    const int k = int(std::lround((jde - roughNewMoon(0)) / kSynodicMonth));
    return solve(elongation, roughNewMoon(k), kDailyElongation);
}

double solarLongitudeReached(double degrees, double jde)
{
    double guess = jde;
    for (int i = 0; i < 3; ++i)
        guess -= wrap180(roughSolarLongitude(guess) - degrees) / kDailySolarMotion;
    return solve([degrees](double t) { return wrap180(apparentSolarLongitude(t) - degrees); }, guess,
                 kDailySolarMotion);
}

double julianEphemerisDay(const QDateTime& moment)
{
    const double jd = kUnixEpoch + double(moment.toMSecsSinceEpoch()) / 86400000.0;
    return jd + deltaTDays(jd);
}

QDateTime chinaTime(double jde)
{
    const double jd = jde - deltaTDays(jde);
    const auto msecs = static_cast<qint64>(std::llround((jd - kUnixEpoch) * 86400000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone(kChinaOffsetSeconds));
}

} // namespace data
