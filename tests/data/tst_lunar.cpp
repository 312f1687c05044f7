// The lunar conversion table against the published Chinese calendar, and the astronomical moments
// it rests on against published times.

#include "AppFixture.h"
#include "Lunar.h"
#include "LunarEphemeris.h"

#include "store/Database.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

namespace {

// One row of reference data, entered by hand and independent of the computed table, so that the
// two can be compared.
struct LunarYear
{
    // The Gregorian year in which the new year's day falls; its last two digits are also the lunar
    // year written in the table.
    int year;
    int month; // of the new year's day (正月初一)
    int day;
    // The number of the month that is repeated: 6 means a leap month follows the ordinary month 6.
    int leapMonth; // 0: none
};

// New year's day and leap month of every lunar year of the range, as printed in published calendars.
const LunarYear kYears[] = {
    {1951, 2, 6, 0},  {1952, 1, 27, 5}, {1953, 2, 14, 0},  {1954, 2, 3, 0},  {1955, 1, 24, 3},
    {1956, 2, 12, 0}, {1957, 1, 31, 8}, {1958, 2, 18, 0},  {1959, 2, 8, 0},  {1960, 1, 28, 6},
    {1961, 2, 15, 0}, {1962, 2, 5, 0},  {1963, 1, 25, 4},  {1964, 2, 13, 0}, {1965, 2, 2, 0},
    {1966, 1, 21, 3}, {1967, 2, 9, 0},  {1968, 1, 30, 7},  {1969, 2, 17, 0}, {1970, 2, 6, 0},
    {1971, 1, 27, 5}, {1972, 2, 15, 0}, {1973, 2, 3, 0},   {1974, 1, 23, 4}, {1975, 2, 11, 0},
    {1976, 1, 31, 8}, {1977, 2, 18, 0}, {1978, 2, 7, 0},   {1979, 1, 28, 6}, {1980, 2, 16, 0},
    {1981, 2, 5, 0},  {1982, 1, 25, 4}, {1983, 2, 13, 0},  {1984, 2, 2, 10}, {1985, 2, 20, 0},
    {1986, 2, 9, 0},  {1987, 1, 29, 6}, {1988, 2, 17, 0},  {1989, 2, 6, 0},  {1990, 1, 27, 5},
    {1991, 2, 15, 0}, {1992, 2, 4, 0},  {1993, 1, 23, 3},  {1994, 2, 10, 0}, {1995, 1, 31, 8},
    {1996, 2, 19, 0}, {1997, 2, 7, 0},  {1998, 1, 28, 5},  {1999, 2, 16, 0}, {2000, 2, 5, 0},
    {2001, 1, 24, 4}, {2002, 2, 12, 0}, {2003, 2, 1, 0},   {2004, 1, 22, 2}, {2005, 2, 9, 0},
    {2006, 1, 29, 7}, {2007, 2, 18, 0}, {2008, 2, 7, 0},   {2009, 1, 26, 5}, {2010, 2, 14, 0},
    {2011, 2, 3, 0},  {2012, 1, 23, 4}, {2013, 2, 10, 0},  {2014, 1, 31, 9}, {2015, 2, 19, 0},
    {2016, 2, 8, 0},  {2017, 1, 28, 6}, {2018, 2, 16, 0},  {2019, 2, 5, 0},  {2020, 1, 25, 4},
    {2021, 2, 12, 0}, {2022, 2, 1, 0},  {2023, 1, 22, 2},  {2024, 2, 10, 0}, {2025, 1, 29, 6},
    {2026, 2, 17, 0}, {2027, 2, 6, 0},  {2028, 1, 26, 5},  {2029, 2, 13, 0}, {2030, 2, 3, 0},
    {2031, 1, 23, 3}, {2032, 2, 11, 0}, {2033, 1, 31, 11}, {2034, 2, 19, 0}, {2035, 2, 8, 0},
    {2036, 1, 28, 6}, {2037, 2, 15, 0}, {2038, 2, 4, 0},   {2039, 1, 24, 5}, {2040, 2, 12, 0},
    {2041, 2, 1, 0},  {2042, 1, 22, 2}, {2043, 2, 10, 0},  {2044, 1, 30, 7}, {2045, 2, 17, 0},
    {2046, 2, 6, 0},  {2047, 1, 26, 5}, {2048, 2, 14, 0},  {2049, 2, 2, 0},  {2050, 1, 23, 3},
};

// "02-3-21", "01-闰4-3": year, optional leap mark, month, day.
const QRegularExpression kLunarText(QStringLiteral("^(\\d\\d)-(闰?)(\\d{1,2})-(\\d{1,2})$"));

// The defaults double as the failure value: a day of 0 cannot occur in a real date, so callers
// test the day to see whether the text was understood.
struct LunarDate
{
    // Two digits are ambiguous across the range: 50 stands for 1950 at the table's start and for
    // 2050 at its end. Only the solar date tells them apart.
    int year = 0; // two digits
    bool leap = false;
    int month = 0;
    int day = 0;
};

// Turns "20-闰4-1" into year 20, leap, month 4, day 1. The pattern checks only the shape of the
// text, so a month of 13 would pass here and has to be caught by the caller.
LunarDate parse(const QString& text)
{
    const QRegularExpressionMatch m = kLunarText.match(text);
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt(), !m.captured(2).isEmpty(), m.captured(3).toInt(), m.captured(4).toInt()};
}

// Reads a printed time as China Standard Time, whatever zone the test machine is in.
QDateTime chinaTime(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    // Setting the zone keeps the clock reading and changes which instant it names. The fixed
    // offset applies no daylight saving rule, so the 1987 row is read at eight hours too.
    t.setTimeZone(QTimeZone(8 * 3600));
    return t;
}

} // namespace

class TestLunar : public QObject
{
    Q_OBJECT

private:
    // Kept in table order, because the order test and the comparison with the shipped file both go
    // by index.
    QList<data::LunarDay> m_table;
    QHash<QDate, QString> m_byDate;

    // A date outside the table gives an empty string, which parse turns into day 0.
    QString lunarOf(const QDate& day) const { return m_byDate.value(day); }

private slots:
    // Qt Test runs this once before the other slots, so they share one computed table and its
    // index by date. They only read both, which leaves them independent of each other's order.
    void initTestCase()
    {
        m_table = data::lunarTable();
        for (const data::LunarDay& d : m_table)
            m_byDate.insert(d.solar, d.lunar);
    }

    // Walks the table once and compares each day with the one before it. This checks the rules of
    // the calendar without any reference data.
    void everyDayOnceInOrder()
    {
        // A hundred years of 365 days plus the 25 leap days from 1952 to 2048 make 36525.
        QCOMPARE(m_table.size(), 36525);
        QCOMPARE(m_table.first().solar, QDate(1951, 1, 1));
        QCOMPARE(m_table.last().solar, QDate(2050, 12, 31));
        LunarDate previous = parse(m_table.first().lunar);
        // The loop starts at the second entry and trusts the previous one, so the first has to be
        // readable before it begins.
        QVERIFY2(previous.day > 0, qPrintable(m_table.first().lunar));
        for (int i = 1; i < m_table.size(); ++i) {
            const data::LunarDay& d = m_table.at(i);
            const QString where = d.solar.toString(Qt::ISODate) + QLatin1Char(' ') + d.lunar;
            // Steps of exactly one day rule out gaps and repeats at once, which the count alone
            // would not.
            QVERIFY2(d.solar == m_table.at(i - 1).solar.addDays(1), qPrintable(where));
            const LunarDate l = parse(d.lunar);
            QVERIFY2(l.day > 0 && l.month >= 1 && l.month <= 12, qPrintable(where));
            if (l.day != 1) {
                // Within a month: the same month, the next day.
                QVERIFY2(l.year == previous.year && l.leap == previous.leap && l.month == previous.month &&
                             l.day == previous.day + 1,
                         qPrintable(where));
            } else {
                // A new month after a month of 29 or 30 days: the next number, or a leap month that
                // repeats it; the year turns on the first day of month 1 only.
                QVERIFY2(previous.day == 29 || previous.day == 30, qPrintable(where));
                // A leap month takes the number and year of the month before it, and two leap
                // months may not follow each other. For an ordinary month the remainder turns 12
                // into 1, and after a leap 6 it still gives 7, since the leap month carries the
                // number 6.
                if (l.leap)
                    QVERIFY2(l.month == previous.month && !previous.leap && l.year == previous.year,
                             qPrintable(where));
                else
                    QVERIFY2(l.month == previous.month % 12 + 1, qPrintable(where));
                // The remainder carries the two-digit year over the century: 99 is followed by 00.
                QVERIFY2(l.year == (l.month == 1 && !l.leap ? (previous.year + 1) % 100 : previous.year),
                         qPrintable(where));
            }
            previous = l;
        }
    }

    void newYearAndLeapMonth_data()
    {
        QTest::addColumn<QDate>("newYear");
        QTest::addColumn<int>("leapMonth");
        for (const LunarYear& y : kYears)
            QTest::newRow(qPrintable(QString::number(y.year)))
                << QDate(y.year, y.month, y.day) << y.leapMonth;
    }

    void newYearAndLeapMonth()
    {
        QFETCH(QDate, newYear);
        QFETCH(int, leapMonth);
        // Padded to two digits, so 2001 becomes 01 and the text matches the table's spelling.
        const QString yy = QStringLiteral("%1").arg(newYear.year() % 100, 2, 10, QLatin1Char('0'));
        QCOMPARE(lunarOf(newYear), yy + QStringLiteral("-1-1"));
        QVERIFY(parse(lunarOf(newYear.addDays(-1))).month == 12);

        // The leap months met from this new year's day to the next one (or the table's end).
        QSet<int> leapMonths;
        // Lunar 2050 has no next new year in the table, so its walk ends when the dates run out on
        // 31 December. Its leap third month has already passed by then.
        for (QDate d = newYear; m_byDate.contains(d); d = d.addDays(1)) {
            const LunarDate l = parse(lunarOf(d));
            // The first condition keeps the starting day from ending the walk at once. The leap
            // test keeps the first day of a leap month 1 from being mistaken for a new year.
            if (d > newYear && l.month == 1 && l.day == 1 && !l.leap)
                break;
            // The set folds the 29 or 30 days of one leap month into a single number, while a
            // second leap month with another number would still show.
            if (l.leap)
                leapMonths.insert(l.month);
        }
        // Comparing whole sets also fails a year that should have no leap month but has one.
        QCOMPARE(leapMonths, leapMonth ? QSet<int>{leapMonth} : QSet<int>{});
    }

    void knownDays_data()
    {
        QTest::addColumn<QDate>("solar");
        QTest::addColumn<QString>("lunar");
        QTest::newRow("new year 2001") << QDate(2001, 1, 24) << "01-1-1";
        QTest::newRow("new year 2020") << QDate(2020, 1, 25) << "20-1-1";
        QTest::newRow("new year 2023") << QDate(2023, 1, 22) << "23-1-1";
        QTest::newRow("leap 4th month 2020") << QDate(2020, 5, 23) << "20-闰4-1";
        QTest::newRow("leap 2nd month 2023") << QDate(2023, 3, 22) << "23-闰2-1";
        QTest::newRow("leap 4th month 2001, 3rd day") << QDate(2001, 5, 25) << "01-闰4-3";
        QTest::newRow("mid-month 2002") << QDate(2002, 4, 3) << "02-2-21";
        // 1987's 处暑 came minutes after midnight on 24 August, so the month before holds no
        // principal term and is the leap one.
        QTest::newRow("leap 6th month 1987") << QDate(1987, 7, 26) << "87-闰6-1";
        // The 29th is the last day of this month. With the principal term on the 24th, that day
        // already belongs to month 7, as the next row expects.
        QTest::newRow("last day of leap 6th 1987") << QDate(1987, 8, 23) << "87-闰6-29";
        QTest::newRow("7th month 1987") << QDate(1987, 8, 24) << "87-7-1";
        // New moons minutes before and after midnight, China Standard Time.
        QTest::newRow("new moon 23:56, 2027") << QDate(2027, 2, 6) << "27-1-1";
        // The day that contains the new moon is day 1 of the month. An error of eight minutes
        // towards earlier would move this new year to 2 February.
        QTest::newRow("new moon 00:07, 2030") << QDate(2030, 2, 3) << "30-1-1";
        QTest::newRow("day before 2030") << QDate(2030, 2, 2) << "29-12-30";
        QTest::newRow("new moon 00:02, 2018") << QDate(2018, 11, 8) << "18-10-1";
        // Thirteen months between the solstices of 2033 and 2034: the leap month follows month 11.
        QTest::newRow("leap 11th month 2033") << QDate(2033, 12, 22) << "33-闰11-1";
        // On 1 January 1951 the lunar year is still 1950, because the new year comes only on 6
        // February.
        QTest::newRow("first day") << QDate(1951, 1, 1) << "50-11-24";
        QTest::newRow("last day") << QDate(2050, 12, 31) << "50-11-18";
    }

    void knownDays()
    {
        QFETCH(QDate, solar);
        QFETCH(QString, lunar);
        QCOMPARE(lunarOf(solar), lunar);
    }

    // These moments decide on which day a month begins and which month is the leap one. Several
    // rows lie within minutes of midnight, where a small error would change the date.
    void moments_data()
    {
        // Negative degrees: a new moon; otherwise the sun's apparent longitude.
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("published");
        QTest::newRow("new moon 2027-02") << -1.0 << "2027-02-06 23:56";
        QTest::newRow("new moon 2030-02") << -1.0 << "2030-02-03 00:07";
        QTest::newRow("new moon 2018-11") << -1.0 << "2018-11-08 00:02";
        QTest::newRow("处暑 1987") << 150.0 << "1987-08-24 00:09";
        QTest::newRow("winter solstice 2020") << 270.0 << "2020-12-21 18:02";
        QTest::newRow("winter solstice 2021") << 270.0 << "2021-12-21 23:59";
        // Zero degrees is a real solar longitude, which is why only values below zero select the
        // new moon.
        QTest::newRow("March equinox 2023") << 0.0 << "2023-03-21 05:24";
    }

    void moments()
    {
        QFETCH(double, degrees);
        QFETCH(QString, published);
        // Published times are cut to the minute. Aiming at its middle gives equal room on both
        // sides: for 23:56, results from 23:55:30 to 23:57:30 pass.
        const QDateTime expected = chinaTime(published).addSecs(30); // the middle of the printed minute
        // Start the search half a day off, so it has something to find.
        const double guess = data::julianEphemerisDay(expected) - 0.5;
        const double found =
            degrees < 0 ? data::newMoonNear(guess) : data::solarLongitudeReached(degrees, guess);
        const QDateTime actual = data::chinaTime(found);
        // The difference in seconds compares instants and would be the same in any zone, so the
        // offset needs a check of its own.
        QCOMPARE(actual.offsetFromUtc(), 8 * 3600);
        QVERIFY2(qAbs(expected.secsTo(actual)) <= 60, qPrintable(actual.toString(Qt::ISODate)));
    }

    // Compares the table stored in the Start database with the freshly computed one, so a change
    // to the calculation that is not carried into the file fails here.
    void shippedFileHoldsTheTable()
    {
        testsupport::AppFixture app;
        store::Database start(app.folder(), store::DbFile::Start);
        const store::Rows rows = start.select(QStringLiteral("CtoE"));
        // The checks below read the solar date as value 0 and the lunar text as value 1, so the
        // column order matters as well as the names.
        QCOMPARE(rows.columns, (QStringList{QStringLiteral("阳历"), QStringLiteral("阴历")}));
        QCOMPARE(rows.rows.size(), 36525);
        QCOMPARE(rows.rows.first().value(0).toDate(), QDate(1951, 1, 1));
        QCOMPARE(rows.rows.first().value(1).toString(), QStringLiteral("50-11-24"));
        QCOMPARE(rows.rows.last().value(0).toDate(), QDate(2050, 12, 31));
        QCOMPARE(rows.rows.last().value(1).toString(), QStringLiteral("50-11-18"));
        // Rows are matched by position and not looked up by date, so the stored rows must also
        // come back in date order.
        for (int i = 0; i < rows.rows.size(); ++i) {
            QCOMPARE(rows.rows.at(i).value(0).toDate(), m_table.at(i).solar);
            QCOMPARE(rows.rows.at(i).value(1).toString(), m_table.at(i).lunar);
        }
    }
};

QTEST_GUILESS_MAIN(TestLunar)
#include "tst_lunar.moc"
