// The lunar conversion lookups on the shipped table and on a few rows of a table of our own, and
// the texts the lunar–solar panel prints.

#include "AppFixture.h"

#include "clinic/LunarTable.h"
#include "clinic/LunarText.h"

#include "store/Database.h"
#include "store/Statements.h"

#include <QTest>

using namespace Qt::StringLiterals;

using schedule::CalendarDay;

namespace {

// The append in replaceRows goes through this name while its DELETE spells the table out, so the
// two have to stay the same or the old rows would remain beside the new.
const QString kCtoE = QStringLiteral("CtoE");

// Folds a hit and a miss into one string, so that a single QCOMPARE checks both columns and also
// the absence of a row: the day 2004-05-03 with lunar text 04-3-15 becomes "2004-05-03 04-3-15",
// and an empty optional becomes "none".
QString rowText(const std::optional<CalendarDay>& day)
{
    return day ? day->solar.toString(Qt::ISODate) + QLatin1Char(' ') + day->lunar : QStringLiteral("none");
}

/// Replaces the rows of the shipped table with these, in this stored order.
void replaceRows(store::Database& start, const QList<CalendarDay>& rows)
{
    // Emptying comes first, so the given rows are the whole table; with an empty list the table
    // stays without rows, which emptyOrMissingTable relies on.
    store::Statements::run(start, QStringLiteral("DELETE FROM \"CtoE\""));
    // One append a row, in list order, because firstMatchInStoredOrder depends on which row was
    // stored first.
    for (const CalendarDay& day : rows)
        start.append(kCtoE, {{QStringLiteral("阳历"), day.solar}, {QStringLiteral("阴历"), day.lunar}});
}

} // namespace

class TestLunarTable : public QObject
{
    Q_OBJECT

private slots:
    void rangeAndToday()
    {
        // The fixture is declared before the database and the table because locals are destroyed
        // in reverse: the table, which holds a pointer to the database, goes first and the folder
        // last.
        testsupport::AppFixture app;
        store::Database start(app.folder(), store::DbFile::Start);
        schedule::LunarTable table(&start);
        // Both ends carry the lunar year 50, once for 1950 and once for 2050, so the two-digit
        // lunar year alone does not tell the century.
        QCOMPARE(rowText(table.first()), QStringLiteral("1951-01-01 50-11-24"));
        QCOMPARE(rowText(table.last()), QStringLiteral("2050-12-31 50-11-18"));
        QCOMPARE(rowText(table.bySolarDate(QDate(2004, 5, 3))), QStringLiteral("2004-05-03 04-3-15"));
        // The days just outside either end give an empty result, not the nearest row and not an
        // error.
        QCOMPARE(rowText(table.bySolarDate(QDate(1950, 12, 31))), QStringLiteral("none"));
        QCOMPARE(rowText(table.bySolarDate(QDate(2051, 1, 1))), QStringLiteral("none"));
    }

    // The short form takes a two-digit year with month and day unpadded, and it is matched
    // strictly. The four-digit form is more lenient: it accepts padded months and days.
    void solarText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("short form") << u"02-4-3"_s << u"2002-04-03 02-2-21"_s;
        // The table runs from 1951 to 2050, exactly a hundred years, so a two-digit year names one
        // solar year: 51 is 1951, the first, and 50 is 2050, the last.
        QTest::newRow("first day, of the earlier century") << u"51-1-1"_s << u"1951-01-01 50-11-24"_s;
        QTest::newRow("last day, of the later century") << u"50-12-31"_s << u"2050-12-31 50-11-18"_s;
        QTest::newRow("leap day") << u"04-2-29"_s << u"2004-02-29 04-2-10"_s;
        QTest::newRow("four-digit year") << u"2002-4-3"_s << u"2002-04-03 02-2-21"_s;
        QTest::newRow("four-digit year, leading zeros") << u"1951-01-01"_s << u"1951-01-01 50-11-24"_s;
        // Cut to two digits this would be 51-1-1, which the table has for 1951; "none" shows that
        // a typed century is respected.
        QTest::newRow("four-digit year past the range") << u"2051-1-1"_s << u"none"_s;
        // The same padding is accepted with a four-digit year, as in 1951-01-01 above, but not
        // with a two-digit one.
        QTest::newRow("leading zeros") << u"02-04-03"_s << u"none"_s;
        QTest::newRow("one-digit year") << u"2-4-3"_s << u"none"_s;
        QTest::newRow("blank around") << u" 02-4-3"_s << u"none"_s;
        QTest::newRow("slashes") << u"02/4/3"_s << u"none"_s;
        QTest::newRow("no such day") << u"03-2-29"_s << u"none"_s;
        QTest::newRow("month out of range") << u"02-13-1"_s << u"none"_s;
        QTest::newRow("long form") << u"2002年4月3日"_s << u"none"_s;
        QTest::newRow("empty") << QString() << u"none"_s;
        // The quote must stay part of the value. If the typed text became part of the statement,
        // '1'='1' would hold for every row and some day would be found.
        QTest::newRow("quote") << u"02-4-3' OR '1'='1"_s << u"none"_s;
    }

    void solarText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        // Each data row gets its own fixture and database, so no row can depend on what an earlier
        // one left behind.
        testsupport::AppFixture app;
        store::Database start(app.folder(), store::DbFile::Start);
        QCOMPARE(rowText(schedule::LunarTable(&start).bySolarText(typed)), found);
    }

    // Lunar text is matched exactly as stored, so a padded month or a trailing blank finds
    // nothing. The mark 闰 is part of the text and tells a leap month from the ordinary month of
    // the same number.
    void lunarText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("ordinary month") << u"02-2-21"_s << u"2002-04-03 02-2-21"_s;
        QTest::newRow("leap month with 闰") << u"20-闰4-1"_s << u"2020-05-23 20-闰4-1"_s;
        // Lunar 2020 has a fourth month twice: the ordinary one starts on 23 April and the leap
        // one thirty days later, on 23 May. Without the mark the ordinary one is meant.
        QTest::newRow("leap month without 闰: the month before it") << u"20-4-1"_s << u"2020-04-23 20-4-1"_s;
        QTest::newRow("no such leap month") << u"20-闰5-1"_s << u"none"_s;
        QTest::newRow("first row") << u"50-11-24"_s << u"1951-01-01 50-11-24"_s;
        // The table starts at 50-11-24 (in 1951) and ends at 50-11-18 (in 2050), so days 19 to 23
        // of that month occur at neither end. This is the day before the first row, and 50-11-19
        // below is the day after the last.
        QTest::newRow("before the first row") << u"50-11-23"_s << u"none"_s;
        QTest::newRow("after the last row") << u"50-11-19"_s << u"none"_s;
        QTest::newRow("leading zero") << u"02-02-21"_s << u"none"_s;
        QTest::newRow("trailing blank") << u"02-2-21 "_s << u"none"_s;
        QTest::newRow("empty") << QString() << u"none"_s;
    }

    void lunarText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        testsupport::AppFixture app;
        store::Database start(app.folder(), store::DbFile::Start);
        QCOMPARE(rowText(schedule::LunarTable(&start).byLunarText(typed)), found);
    }

    void firstMatchInStoredOrder()
    {
        // Rows of two centuries, the later one stored first: the short form "01-1-1" names both
        // solar days, and "00-11-7" both lunar ones; the first in stored order is the answer.
        testsupport::AppFixture app;
        store::Database start(app.folder(), store::DbFile::Start);
        replaceRows(start, {{QDate(2001, 1, 1), u"00-12-7"_s},
                            {QDate(1901, 1, 1), u"00-11-11"_s},
                            {QDate(1901, 1, 2), u"00-12-7"_s}});
        schedule::LunarTable table(&start);
        // first() and last() go by stored order and not by date: the answer here is the 2001 row,
        // although both 1901 rows are earlier.
        QCOMPARE(rowText(table.first()), QStringLiteral("2001-01-01 00-12-7"));
        QCOMPARE(rowText(table.last()), QStringLiteral("1901-01-02 00-12-7"));
        QCOMPARE(rowText(table.bySolarText(u"01-1-1"_s)), QStringLiteral("2001-01-01 00-12-7"));
        // Only the third row fits this short form, so the century comes from the rows present and
        // not from a fixed rule about two-digit years.
        QCOMPARE(rowText(table.bySolarText(u"01-1-2"_s)), QStringLiteral("1901-01-02 00-12-7"));
        // The lunar text stands in the first and the third row; the one stored first wins.
        QCOMPARE(rowText(table.byLunarText(u"00-12-7"_s)), QStringLiteral("2001-01-01 00-12-7"));
    }

    void emptyOrMissingTable()
    {
        testsupport::AppFixture app;
        store::Database start(app.folder(), store::DbFile::Start);
        // With nothing to append this only empties the table, so the lookups below meet an
        // existing table without rows and must return empty results, not throw.
        replaceRows(start, {});
        schedule::LunarTable table(&start);
        QVERIFY(!table.first() && !table.last());
        QVERIFY(!table.bySolarText(u"02-4-3"_s));

        // Constructing on a null database is accepted, since this line stands outside the try; the
        // error comes with the first lookup.
        schedule::LunarTable missing(nullptr);
        try {
            // The result is dropped because only the throw matters; if none comes, QFAIL ends the
            // test.
            missing.first();
            QFAIL("a missing file must be reported");
        } catch (const store::Error& e) {
            QCOMPARE(e.description(), QStringLiteral("找不到数据库文件：Start.sjk"));
        }
    }

    // ---- The texts ----

    void lunarDisplay_data()
    {
        QTest::addColumn<QString>("lunar");
        QTest::addColumn<QString>("display");
        QTest::newRow("one-digit month") << u"02-3-21"_s << u"02年3月21号"_s;
        QTest::newRow("leap month") << u"01-闰4-3"_s << u"01年闰4月3号"_s;
        QTest::newRow("two-digit month") << u"50-11-24"_s << u"50年11月24号"_s;
        // The mark belongs in front of the whole month number, so 闰11 must not be split or
        // shortened.
        QTest::newRow("leap two-digit month") << u"33-闰11-1"_s << u"33年闰11月1号"_s;
    }

    void lunarDisplay()
    {
        QFETCH(QString, lunar);
        QFETCH(QString, display);
        QCOMPARE(schedule::lunarDisplay(lunar), display);
    }

    void weekdayNames()
    {
        // 2 May 2004 was a Sunday.
        const QStringList names{u"星期天"_s, u"星期一"_s, u"星期二"_s, u"星期三"_s,
                                u"星期四"_s, u"星期五"_s, u"星期六"_s};
        // The names count from Sunday, whereas QDate::dayOfWeek() counts Monday as 1 and Sunday as
        // 7. Seven days in a row cover the wrap: i = 0 is Sunday 2 May and i = 6 is Saturday 8
        // May.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(schedule::weekdayName(QDate(2004, 5, 2).addDays(i)), names.at(i));
    }

    void panelTexts()
    {
        // The help, the result and the error text all open with these four line breaks; the
        // caption for today does not.
        const QString blank4 = QStringLiteral("\r\n\r\n\r\n\r\n");
        const QString help = blank4 + u" 阳历换阴历：输入如“02-4-3”的格式；\r\n"
                                      u" 阴历换阳历：输入如“02-3-21”的格式；\r\n"
                                      u" 阴历为闰月：输入如“01-闰4-3”格式。"_s;
        const CalendarDay first{QDate(1951, 1, 1), u"50-11-24"_s};
        const CalendarDay last{QDate(2050, 12, 31), u"50-11-18"_s};
        // The solar bounds are written out in long form, while the lunar bounds are printed just
        // as stored.
        QCOMPARE(schedule::lunarHelpText(first, last),
                 help +
                     u"\r\n 阳历从1951年1月1日到2050年12月31日有效。\r\n 阴历从50-11-24到50-11-18有效。"_s);
        // Without a first and a last day, as with an empty table, the two range lines are left out
        // altogether and the help itself is unchanged.
        QCOMPARE(schedule::lunarHelpText(std::nullopt, std::nullopt), help);

        QCOMPARE(schedule::outDateText({QDate(2002, 4, 3), u"02-2-21"_s}),
                 blank4 + u" 阳历为：2002年4月3日\r\n 阴历为：02年2月21号\r\n 星期三"_s);
        QCOMPARE(schedule::outDateText({QDate(2020, 5, 23), u"20-闰4-1"_s}),
                 blank4 + u" 阳历为：2020年5月23日\r\n 阴历为：20年闰4月1号\r\n 星期六"_s);
        QCOMPARE(schedule::lunarErrorText(), blank4 + u" 日期输入出错或日期超出查询范围。"_s);
        QCOMPARE(schedule::todayLunarCaption(u"04-3-15"_s), u"今天阴历为：04-3-15"_s);
    }
};

QTEST_GUILESS_MAIN(TestLunarTable)
#include "tst_lunartable.moc"
