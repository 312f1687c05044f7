// The date and number texts of the clinic's machines.

#include "FakeClock.h"

#include "platform/Formats.h"
#include "ui/Look.h"

#include <QTest>

using platform::Formats;

// The tables check writing and reading of dates and numbers. Writing needs no clock, but reading a
// date does, because a short year is placed in a century by today's date. Both date tests fix
// today at 2004-05-03, so the expected years do not change as real time passes.
class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    // Each date is given in its three written forms, and dateForms() reads every form back to the
    // same date. The short form drops the century and leading zeros; the ISO form keeps both.
    void dateForms_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shortForm");
        QTest::addColumn<QString>("longForm");
        QTest::addColumn<QString>("iso");
        QTest::newRow("no padding") << QDate(2002, 4, 3) << "02-4-3"
                                    << "2002年4月3日"
                                    << "2002-04-03";
        QTest::newRow("two-digit parts") << QDate(2005, 12, 31) << "05-12-31"
                                         << "2005年12月31日"
                                         << "2005-12-31";
        QTest::newRow("last century") << QDate(1999, 1, 9) << "99-1-9"
                                      << "1999年1月9日"
                                      << "1999-01-09";
        // A leap day also checks the century: read as 1900, "00-2-29" would be no date at all,
        // since 1900 had no 29 February.
        QTest::newRow("year 2000") << QDate(2000, 2, 29) << "00-2-29"
                                   << "2000年2月29日"
                                   << "2000-02-29";
    }

    void dateForms()
    {
        QFETCH(QDate, date);
        QFETCH(QString, shortForm);
        QFETCH(QString, longForm);
        QFETCH(QString, iso);
        QCOMPARE(Formats::shortDate(date), shortForm);
        QCOMPARE(Formats::longDate(date), longForm);
        QCOMPARE(Formats::isoDate(date), iso);
        // With today in 2004 the two-digit years cover 1925 to 2024, which is why "99-1-9" comes
        // back as 1999 and "05-12-31" as 2005.
        testsupport::FakeClock clock(QDateTime(QDate(2004, 5, 3), QTime(8, 0)));
        Formats formats(clock);
        QCOMPARE(formats.parseDate(shortForm), date);
        QCOMPARE(formats.parseDate(longForm), date);
        QCOMPARE(formats.parseDate(iso), date);
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: not a date
        QTest::newRow("short") << "02-4-3" << QDate(2002, 4, 3);
        QTest::newRow("slashes") << "2004/5/1" << QDate(2004, 5, 1);
        QTest::newRow("blanks around") << "  2004-5-1 " << QDate(2004, 5, 1);
        QTest::newRow("one-digit year") << "5-3-1" << QDate(2005, 3, 1);
        // The window ends twenty years after today's year: 2004 + 20 = 2024. So 24 is still 2024,
        // while 25 falls past the top and becomes 1925 in the next row.
        QTest::newRow("window top: today+20") << "24-1-1" << QDate(2024, 1, 1);
        QTest::newRow("window bottom wraps") << "25-1-1" << QDate(1925, 1, 1);
        // The parts look right but the day does not exist. It must be refused and not carried over
        // to 2 March.
        QTest::newRow("30 February") << "2005-2-30" << QDate();
        QTest::newRow("29 February common year") << "05-2-29" << QDate();
        QTest::newRow("zeros") << "0-0-0" << QDate();
        // Either separator is accepted, but both places must use the same one.
        QTest::newRow("mixed separators") << "2004-5/1" << QDate();
        QTest::newRow("incomplete") << "2004-5" << QDate();
        // A year has one, two or four digits; three are neither a short year nor a full one.
        QTest::newRow("three-digit year") << "204-5-1" << QDate();
        QTest::newRow("blank") << " " << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("words") << "明天" << QDate();
        QTest::newRow("month 13") << "04-13-1" << QDate();
    }

    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        testsupport::FakeClock clock(QDateTime(QDate(2004, 5, 3), QTime(8, 0)));
        Formats formats(clock);
        const auto parsed = formats.parseDate(text);
        // Whether there is a value is compared first. A failed QCOMPARE leaves the test, so the
        // empty result is not dereferenced below.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(*parsed, expected);
    }

    void numbers_data()
    {
        // The two results differ in strictness: isNumber wants the whole text to be a number,
        // blanks around it allowed, while leadingNumber takes what the start offers and gives 0
        // when there is nothing.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("leading");
        QTest::newRow("digits") << "123" << true << 123.0;
        QTest::newRow("blanks around") << " 12 " << true << 12.0;
        QTest::newRow("trailing blank size") << "8 " << true << 8.0;
        QTest::newRow("negative") << "-5" << true << -5.0;
        QTest::newRow("fraction") << "9.5" << true << 9.5;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("year text") << "2005年" << false << 2005.0;
        // Reading stops at the inner blank, so the result is 12 and not 1234.
        QTest::newRow("blank inside") << "12 34" << false << 12.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
        // The hyphen after the year ends the number. It is a sign just at the front, as in "-5".
        QTest::newRow("date") << "2004-5-1" << false << 2004.0;
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, leading);
        QCOMPARE(Formats::isNumber(text), isNumber);
        QCOMPARE(Formats::leadingNumber(text), leading);
    }

    void numberForms()
    {
        // A number that is not negative gets a blank where the minus sign would stand, zero
        // included.
        QCOMPARE(Formats::blankNumber(3), QStringLiteral(" 3"));
        QCOMPARE(Formats::blankNumber(0), QStringLiteral(" 0"));
        QCOMPARE(Formats::blankNumber(-3), QStringLiteral("-3"));
        QCOMPARE(Formats::plainNumber(125), QStringLiteral("125"));
    }

    void gradient()
    {
        using ui::look::gradientColor;
        // Red and green run from 60 to 192 while blue stays at 255, so each step adds 132 x
        // position / total. Halfway, at 250 of 500, that is 60 + 66 = 126.
        QCOMPARE(gradientColor(0, 500), QColor(60, 60, 255));
        QCOMPARE(gradientColor(500, 500), QColor(192, 192, 255));
        QCOMPARE(gradientColor(250, 500), QColor(126, 126, 255));
        QCOMPARE(gradientColor(1, 3), QColor(104, 104, 255)); // 60 + 132 / 3, a whole number
        // From twips to pixels at 96 to the inch: 1440 / 15 = 96, and 15 twips make one pixel.
        QCOMPARE(ui::look::px(1440), 96);
        QCOMPARE(ui::look::px(15), 1);
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
