// The due-date engine, the schedule text, the print size rule and the card record: everything the
// main page computes without a widget.

#include "clinic/CardRecord.h"
#include "clinic/CardRules.h"
#include "clinic/DueDates.h"
#include "clinic/ScheduleText.h"

#include <QTest>

using schedule::ClinicDays;
using schedule::Due;
using schedule::DueDateEngine;
using schedule::DueList;
using schedule::ScheduleRow;

using namespace Qt::StringLiterals;

namespace {

// Builds a schedule row from UTF-16 literals. The arguments fill the aggregate by position, so
// their order must match the first four fields of ScheduleRow. Left out, the rule is 无, which
// moves no date. Who the dose is for is not set here; eligibility() fills in forSex and bornFrom
// afterwards.
ScheduleRow row(const char16_t* name, const char16_t* reference, const char16_t* interval,
                const char16_t* rule = u"无")
{
    return ScheduleRow{QString::fromUtf16(name), QString::fromUtf16(reference), QString::fromUtf16(interval),
                       QString::fromUtf16(rule)};
}

// Turns readable day numbers into the flags the engine takes. Weekdays run from 1 for Monday to 7
// for Sunday and days from 1 to 31; each is stored one place lower, so {3} sets weekdays[2]. A 0
// in either list would index before the start. Two empty lists set no flag, which leaves the
// dose's own rule in force.
ClinicDays clinicDays(const QList<int>& weekdays, const QList<int>& days)
{
    ClinicDays c;
    for (int w : weekdays)
        c.weekdays[w - 1] = true;
    for (int d : days)
        c.days[d - 1] = true;
    return c;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as which doses
// are present.
QStringList names(const DueList& list)
{
    QStringList n;
    for (const Due& d : list)
        n.append(d.name);
    return n;
}

// Takes the names from the table definition itself, so the tests that look up or index columns
// follow the layout the store uses for these vaccines.
QStringList cardColumns(const QStringList& vaccines)
{
    QStringList c;
    for (const store::Column& col : store::cardTable(vaccines).columns)
        c.append(col.name);
    return c;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without the suffix. Rename both together, or the QFETCH calls find no
// data. The schedule functions get today's date or the year as an argument, so results don't
// depend on the day the tests run.
class TestDueDates : public QObject
{
    Q_OBJECT

private slots:
    // Each row asks for the date of one imaginary dose, given by reference, interval and rule,
    // against a schedule that holds just dose A. Most rows use the same birth and card date, so
    // that the floor at the card date can't hide what the interval or rule did.
    void xDate_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("card");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QList<int>>("weekdays"); // 1 Monday … 7 Sunday
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<QDate>("givenA"); // the given date of dose A (出生时, 零个月, 无)
        QTest::addColumn<QDate>("expected");

        const QString birth = QStringLiteral("出生时");
        const QString none = QStringLiteral("无");
        const QList<int> no;
        const QDate notGiven;
        // Fixes the order of the streamed values in one place; it must match the addColumn calls
        // above, since QFETCH reads by name but the row is filled by position.
        auto add = [&](const char* name, QDate b, QDate k, const QString& ref, const char16_t* interval,
                       const QString& rule, QList<int> w, QList<int> d, QDate g, QDate expected) {
            QTest::newRow(name) << b << k << ref << QString::fromUtf16(interval) << rule << w << d << g
                                << expected;
        };
        const auto s = [](const char16_t* t) { return QString::fromUtf16(t); };

        // Months keep the day and clamp it to the month's end; years keep month and day.
        add("31 Aug + 6 months, common year", QDate(2005, 8, 31), QDate(2005, 8, 31), birth, u"六个月", none,
            no, no, notGiven, QDate(2006, 2, 28));
        // The clamp looks at the target month's real length: 31 February becomes the 29th in 2004
        // but the 28th in 2006.
        add("31 Aug + 6 months, leap year", QDate(2003, 8, 31), QDate(2003, 8, 31), birth, u"六个月", none,
            no, no, notGiven, QDate(2004, 2, 29));
        add("29 Feb + 12 months", QDate(2004, 2, 29), QDate(2004, 2, 29), birth, u"十二个月", none, no, no,
            notGiven, QDate(2005, 2, 28));
        add("一岁半 from 31 Aug", QDate(2004, 8, 31), QDate(2004, 8, 31), birth, u"一岁半", none, no, no,
            notGiven, QDate(2006, 2, 28));
        // The order of the two steps shows here: 29 Feb 2004 plus a year is clamped to 28 Feb
        // 2005, and six months on is 28 August. Adding eighteen months at once would give 29
        // August.
        add("一岁半 from 29 Feb is a year, then six months", QDate(2004, 2, 29), QDate(2004, 2, 29), birth,
            u"一岁半", none, no, no, notGiven, QDate(2005, 8, 28));
        add("七岁 from 29 Feb", QDate(2004, 2, 29), QDate(2004, 2, 29), birth, u"七岁", none, no, no,
            notGiven, QDate(2011, 2, 28));
        add("十一个月 from 31 Mar", QDate(2004, 3, 31), QDate(2004, 3, 31), birth, u"十一个月", none, no, no,
            notGiven, QDate(2005, 2, 28));
        // An interval text the engine doesn't know counts as zero, so the date stays at the birth
        // date instead of becoming invalid.
        add("unknown interval adds nothing", QDate(2004, 3, 5), QDate(2004, 3, 5), birth, u"八岁", none, no,
            no, notGiven, QDate(2004, 3, 5));

        // The card-date floor, then the day rule.
        add("before the card date: due on the card date", QDate(2004, 1, 1), QDate(2004, 5, 3), birth,
            u"二个月", none, no, no, notGiven, QDate(2004, 5, 3));
        // Two months from birth is 1 March, which the floor lifts to Monday 3 May, and the rule
        // then moves that to Sunday 9 May. With the rule first, the result would be 7 March lifted
        // to 3 May, which is no Sunday.
        add("card-date floor, then the day rule", QDate(2004, 1, 1), QDate(2004, 5, 3), birth, u"二个月",
            s(u"星期天"), no, no, notGiven, QDate(2004, 5, 9));

        // Day rules move forward, a date that fits stays.
        add("15日 on the 15th stays", QDate(2004, 3, 15), QDate(2004, 3, 15), birth, u"零个月", s(u"15日"),
            no, no, notGiven, QDate(2004, 3, 15));
        add("15日 on the 16th: next month", QDate(2004, 3, 16), QDate(2004, 3, 16), birth, u"零个月",
            s(u"15日"), no, no, notGiven, QDate(2004, 4, 15));
        // A start inside February aims at the 28th for this rule, even in a leap year. The 29th is
        // already past it, and the step to the next month keeps the 28, so March gives the 28th
        // and not the 30th.
        add("30日 on 29 Feb: the 28th of March", QDate(2004, 2, 29), QDate(2004, 2, 29), birth, u"零个月",
            s(u"30日"), no, no, notGiven, QDate(2004, 3, 28));
        // February 2004 has no 30th, so from 31 January the date passes over it to March. Compare
        // the 29日 row from 30 January below, which stops at 29 February because that day exists.
        add("30日 on 31 Jan: 30 March", QDate(2004, 1, 31), QDate(2004, 1, 31), birth, u"零个月", s(u"30日"),
            no, no, notGiven, QDate(2004, 3, 30));
        add("30日 on 28 Feb stays", QDate(2005, 2, 28), QDate(2005, 2, 28), birth, u"零个月", s(u"30日"), no,
            no, notGiven, QDate(2005, 2, 28));
        // The same February target as for 30日: 28, although 2004 has a 29th. Starting in January
        // gives the 29th instead, so the month the date starts in matters.
        add("29日 in February of a leap year takes the 28th", QDate(2004, 2, 1), QDate(2004, 2, 1), birth,
            u"零个月", s(u"29日"), no, no, notGiven, QDate(2004, 2, 28));
        add("29日 from January reaches 29 Feb", QDate(2004, 1, 30), QDate(2004, 1, 30), birth, u"零个月",
            s(u"29日"), no, no, notGiven, QDate(2004, 2, 29));
        add("星期天 on a Sunday stays", QDate(2004, 5, 9), QDate(2004, 5, 9), birth, u"零个月", s(u"星期天"),
            no, no, notGiven, QDate(2004, 5, 9));
        add("星期天 on a Monday: six days on", QDate(2004, 5, 3), QDate(2004, 5, 3), birth, u"零个月",
            s(u"星期天"), no, no, notGiven, QDate(2004, 5, 9));
        // As a dose's rule, 31日 has no effect: 15 April stays. As a clinic day, 31 does count, and
        // the same start then goes to 31 May.
        add("31日 changes nothing", QDate(2004, 4, 15), QDate(2004, 4, 15), birth, u"零个月", s(u"31日"), no,
            no, notGiven, QDate(2004, 4, 15));

        // The clinic's days win over the dose's rule.
        add("Wednesday clinic ignores 1日", QDate(2004, 5, 3), QDate(2004, 5, 3), birth, u"零个月", s(u"1日"),
            {3}, no, notGiven, QDate(2004, 5, 5));
        add("day 15 clinic", QDate(2004, 5, 3), QDate(2004, 5, 3), birth, u"零个月", none, no, {15}, notGiven,
            QDate(2004, 5, 15));
        // Friday comes first and gives 7 May, then day 10 moves that to 10 May, a Monday: the
        // final date needn't fall on a clinic weekday. The other order would end on Friday 14 May,
        // and the dose's Sunday rule on 9 May.
        add("weekdays first, then days", QDate(2004, 5, 3), QDate(2004, 5, 3), birth, u"零个月", s(u"星期天"),
            {5}, {10}, notGiven, QDate(2004, 5, 10));
        // April has no 31st, so the search goes on to the next month that has one rather than
        // clamping to 30 April.
        add("day 31 clinic skips short months", QDate(2004, 4, 15), QDate(2004, 4, 15), birth, u"零个月",
            none, no, {31}, notGiven, QDate(2004, 5, 31));
        // One month from birth is 1 February, itself a Sunday. Choosing the clinic day before the
        // floor would keep it there, and the floor would then leave the dose on Monday 3 May.
        add("clinic days after the card-date floor", QDate(2004, 1, 1), QDate(2004, 5, 3), birth, u"一个月",
            none, {7}, no, notGiven, QDate(2004, 5, 9));

        // References.
        add("counted from another dose's due date", QDate(2004, 1, 31), QDate(2004, 1, 31), s(u"A"),
            u"一个月", none, no, no, notGiven, QDate(2004, 2, 29));
        add("counted from another dose's given date", QDate(2004, 1, 31), QDate(2004, 1, 31), s(u"A"),
            u"一个月", none, no, no, QDate(2004, 3, 10), QDate(2004, 4, 10));
        add("a reference naming no dose: the card date", QDate(2004, 1, 1), QDate(2004, 5, 3), s(u"无此疫苗"),
            u"零个月", none, no, no, notGiven, QDate(2004, 5, 3));
        // The three months are not added to the card date, which would lead into August; the rule
        // still applies and moves Monday 3 May to Sunday 9 May.
        add("a reference naming no dose, then the rule", QDate(2004, 1, 1), QDate(2004, 5, 3), s(u"无此疫苗"),
            u"三个月", s(u"星期天"), no, no, notGiven, QDate(2004, 5, 9));
    }

    void xDate()
    {
        QFETCH(QDate, birth);
        QFETCH(QDate, card);
        QFETCH(QString, reference);
        QFETCH(QString, interval);
        QFETCH(QString, rule);
        QFETCH(QList<int>, weekdays);
        QFETCH(QList<int>, days);
        QFETCH(QDate, givenA);
        QFETCH(QDate, expected);

        // The list of given dates runs parallel to the schedule rows, and a null QDate stands for
        // a dose not given yet. The tested dose is not a row itself: xDate() works it out from its
        // three texts, looking up A where the reference names it.
        const DueDateEngine engine({row(u"A", u"出生时", u"零个月")}, birth, card, {givenA},
                                   clinicDays(weekdays, days));
        QCOMPARE(engine.xDate(reference, interval, rule), expected);
    }

    // Q and S fall on 1 January, P and R on 1 March. Equal dates must keep the order of the
    // schedule, so a sort that isn't stable could swap S before Q or R before P.
    void dateOutSortsWithTiesInScheduleOrder()
    {
        const DueDateEngine engine({row(u"P", u"出生时", u"二个月"), row(u"Q", u"出生时", u"零个月"),
                                    row(u"R", u"出生时", u"二个月"), row(u"S", u"Q", u"零个月")},
                                   QDate(2004, 1, 1), QDate(2004, 1, 1));
        const DueList due = engine.DateOut();
        QCOMPARE(names(due), (QStringList{QStringLiteral("Q"), QStringLiteral("S"), QStringLiteral("P"),
                                          QStringLiteral("R")}));
        QCOMPARE(due.at(0).date, QDate(2004, 1, 1));
        QCOMPARE(due.at(3).date, QDate(2004, 3, 1));
    }

    void dateOutTakesAGivenDateAsItIs()
    {
        // A dose's own given date is neither floored at the card date nor moved to a clinic day.
        const DueDateEngine engine({row(u"A", u"出生时", u"零个月", u"星期天"), row(u"B", u"A", u"一个月")},
                                   QDate(2004, 3, 1), QDate(2004, 5, 3), {QDate(2004, 4, 1), QDate()},
                                   clinicDays({3}, {}));
        const DueList due = engine.DateOut();
        // 1 April 2004 is a Thursday before the card date, so the floor, the Sunday rule and the
        // Wednesday clinic would each have changed it.
        QCOMPARE(due.at(0), (Due{QStringLiteral("A"), QDate(2004, 4, 1)}));
        // B counts from A's given date: 1 May, floored to the card date, then the next Wednesday.
        QCOMPARE(due.at(1), (Due{QStringLiteral("B"), QDate(2004, 5, 5)}));
    }

    void referenceCycleEnds()
    {
        // A and B name each other and D names itself: they count as naming no dose. C counts
        // from A, which lies in the cycle but is not in one with C.
        const DueDateEngine engine({row(u"A", u"B", u"一个月"), row(u"B", u"A", u"二个月"),
                                    row(u"C", u"A", u"一个月"), row(u"D", u"D", u"三个月")},
                                   QDate(2004, 1, 1), QDate(2004, 1, 10));
        const DueList due = engine.DateOut();
        // A, B and D tie on the card date and keep schedule order; C is a month later and moves
        // behind D, although its row comes before D's.
        QCOMPARE(names(due), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D"),
                                          QStringLiteral("C")}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(due.at(i).date, QDate(2004, 1, 10));
        // C adds its month to A's date, 10 January, in the normal way. Only the doses inside a
        // cycle lose their interval: A, B and D stay on the card date in spite of one, two and
        // three months.
        QCOMPARE(due.at(3).date, QDate(2004, 2, 10));
        // Asking from outside the schedule must end too, and gives B the same date that DateOut()
        // does.
        QCOMPARE(engine.xDate(QStringLiteral("B"), QStringLiteral("零个月"), QStringLiteral("无")),
                 QDate(2004, 1, 10));
    }

    // The limit is counted in days, with 365 still accepted, not in calendar years. From 3 May
    // 2003 the span crosses 29 February 2004, so the first birthday is day 366 and already
    // refused.
    void cardDateRange_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("card");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same day") << QDate(2004, 5, 3) << QDate(2004, 5, 3) << true;
        QTest::newRow("365 days") << QDate(2003, 5, 3) << QDate(2004, 5, 2) << true;
        QTest::newRow("366 days") << QDate(2003, 5, 3) << QDate(2004, 5, 3) << false;
        QTest::newRow("365 days across 29 Feb") << QDate(2004, 1, 1) << QDate(2004, 12, 31) << true;
        QTest::newRow("366 days across 29 Feb") << QDate(2004, 1, 1) << QDate(2005, 1, 1) << false;
        QTest::newRow("card before birth") << QDate(2004, 5, 3) << QDate(2004, 5, 2) << false;
    }

    void cardDateRange()
    {
        QFETCH(QDate, birth);
        QFETCH(QDate, card);
        QFETCH(bool, accepted);
        QCOMPARE(schedule::cardDateInRange(birth, card), accepted);
    }

    // Lines end in CR LF, the header's own break is kept, and months and days have no leading
    // zero. A blank line stands before the doses and another before the footer.
    void previewText()
    {
        const DueList due{{QStringLiteral("乙肝1"), QDate(2004, 5, 3)},
                          {QStringLiteral("乙肝2"), QDate(2004, 6, 3)}};
        QCOMPARE(schedule::previewText(QStringLiteral("门诊\r\n日程表"), QStringLiteral("谢谢"),
                                       QDate(2004, 3, 1), QDate(2004, 5, 3), due),
                 QStringLiteral("门诊\r\n日程表\r\n出生日期：2004年3月1日\r\n建卡日期：2004年5月3日\r\n\r\n"
                                "2004年5月3日：乙肝1\r\n2004年6月3日：乙肝2\r\n\r\n谢谢"));
        // Empty header and footer keep their line breaks.
        QCOMPARE(schedule::previewText({}, {}, QDate(2004, 3, 1), QDate(2004, 5, 3), {}),
                 QStringLiteral("\r\n出生日期：2004年3月1日\r\n建卡日期：2004年5月3日\r\n\r\n\r\n"));
    }

    // Accepted sizes are 8 to 12 points; anything else falls back to 9. Halves round to the even
    // number, so 8.5 gives 8 but 9.5 gives 10.
    void noticeFontSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("points");
        QTest::newRow("8 with its blank") << QStringLiteral("8 ") << 8;
        QTest::newRow("12") << QStringLiteral("12") << 12;
        QTest::newRow("8.5 to even") << QStringLiteral("8.5") << 8;
        QTest::newRow("9.5 to even") << QStringLiteral("9.5") << 10;
        QTest::newRow("11.5 to even") << QStringLiteral("11.5") << 12;
        QTest::newRow("10.6 up") << QStringLiteral("10.6") << 11;
        QTest::newRow("8.4 down") << QStringLiteral("8.4") << 8;
        // The range is checked before rounding. 12.4 would round to 12 and 7.9 to 8, both allowed
        // sizes, yet both give the fallback.
        QTest::newRow("12.4 is beyond 12") << QStringLiteral("12.4") << 9;
        QTest::newRow("7.9 is below 8") << QStringLiteral("7.9") << 9;
        QTest::newRow("14") << QStringLiteral("14") << 9;
        QTest::newRow("blank") << QStringLiteral(" ") << 9;
        QTest::newRow("word") << QStringLiteral("大") << 9;
        // The whole text has to be a number: digits followed by a word aren't read as 10, while
        // the trailing blank in the first row does no harm.
        QTest::newRow("number then word") << QStringLiteral("10号") << 9;
    }

    void noticeFontSize()
    {
        QFETCH(QString, text);
        QFETCH(int, points);
        QCOMPARE(schedule::noticeFontSize(text), points);
    }

    // Without a last number, counting starts at 0001 behind the year. With one, the result is
    // simply one more: the year 2005 doesn't restart the count or change the 2004 prefix. Both
    // results carry a leading blank.
    void nextRunningNumber()
    {
        QCOMPARE(schedule::nextRunningNumber(std::nullopt, 2004), QStringLiteral(" 20040001"));
        QCOMPARE(schedule::nextRunningNumber(20040057, 2005), QStringLiteral(" 20040058"));
    }

    void cardRecordPlacesEveryDate()
    {
        // 乙肝1 is the first vaccine column and 卡介苗 the second, while the due list below names them
        // the other way round, so that dates placed by list position would land in the wrong
        // columns.
        const QStringList columns = cardColumns({QStringLiteral("乙肝1"), QStringLiteral("卡介苗")});
        const schedule::CardFields fields{QStringLiteral("1001"),
                                          QStringLiteral(" 20040001"),
                                          QStringLiteral("张伟"),
                                          QString(),
                                          QString(),
                                          QStringLiteral("城关镇"),
                                          QStringLiteral("男"),
                                          QString()};
        const store::Values values = schedule::cardRecord(
            fields, QDate(2004, 3, 1),
            {{QStringLiteral("卡介苗"), QDate(2004, 5, 3)}, {QStringLiteral("乙肝1"), QDate(2004, 5, 4)}},
            {{QStringLiteral("卡介苗"), QDate(2004, 5, 1)}}, columns);
        // Number texts become integers, the leading blank of the running number included. The
        // empty mother's name and child's name are stored as No, the empty telephone as 无. The
        // given date of 卡介苗 goes to 接种(2), numbered by the vaccine's place in the table; 乙肝1 has
        // no given date and so no 接种(1) entry.
        const store::Values expected{{QStringLiteral("金卡号"), qlonglong(1001)},
                                     {QStringLiteral("编号"), qlonglong(20040001)},
                                     {QStringLiteral("父名"), QStringLiteral("张伟")},
                                     {QStringLiteral("母名"), QStringLiteral("No")},
                                     {QStringLiteral("姓名"), QStringLiteral("No")},
                                     {QStringLiteral("住址"), QStringLiteral("城关镇")},
                                     {QStringLiteral("性别"), QStringLiteral("男")},
                                     {QStringLiteral("出生日期"), QDate(2004, 3, 1)},
                                     {QStringLiteral("电话"), QStringLiteral("无")},
                                     {QStringLiteral("卡介苗"), QDate(2004, 5, 3)},
                                     {QStringLiteral("乙肝1"), QDate(2004, 5, 4)},
                                     {QStringLiteral("接种(2)"), QDate(2004, 5, 1)}};
        QCOMPARE(values, expected);
    }

    void cardRecordRefusesADoseWithoutColumn()
    {
        const QStringList columns = cardColumns({QStringLiteral("乙肝1")});
        // A dose named like a fixed column is no due-date column either.
        for (const QString& dose : {QStringLiteral("乙肝2"), QStringLiteral("电话")}) {
            try {
                schedule::givenDateValues({{dose, QDate(2004, 5, 1)}}, columns);
                QFAIL("a dose without a column was accepted");
            } catch (const store::Error& e) {
                QCOMPARE(e.number(), int(store::Error::NoSuchColumn));
                // The message must quote the dose, so that the user can tell which one has no
                // column. The second argument prints the real text when the check fails.
                QVERIFY2(e.description().contains(QStringLiteral("“%1”").arg(dose)),
                         qPrintable(e.description()));
            }
        }
    }

    void givenDateMovesTheDosesCountingFromIt()
    {
        // A chain A → B → C, D from the birth, and a circle E ↔ F that must not hang.
        const QList<ScheduleRow> rows{row(u"A", u"出生时", u"二个月"), row(u"B", u"A", u"一个月"),
                                      row(u"C", u"B", u"一个月"),      row(u"D", u"出生时", u"四岁"),
                                      row(u"E", u"F", u"一个月"),      row(u"F", u"E", u"一个月")};
        // Dependents are found through the whole chain: C counts from B, not from A, and is still
        // listed. The starting row is left out unless the chain leads back to it, which is why row
        // 4 appears in its own result in the circle.
        QCOMPARE(schedule::dependentRows(rows, {0}), (QList<int>{1, 2}));
        QCOMPARE(schedule::dependentRows(rows, {4}), (QList<int>{4, 5}));

        const QStringList columns = cardColumns({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s});
        // One null cell per column. In this layout the birth date is at 7 and each dose takes two
        // cells from 9 on, due then given: row i has its due date at 9 + 2i and its given date at
        // 10 + 2i.
        QVariantList card(columns.size());
        card[7] = QDate(2004, 3, 1);
        card[9] = QDate(2004, 5, 1);  // A due
        card[11] = QDate(2004, 6, 1); // B due
        card[13] = QDate(2004, 7, 1); // C due
        card[15] = QDate(2008, 3, 1); // D due
        const QList<QDate> recorded{QDate(2004, 5, 22), {}, {}, {}, {}, {}};
        const store::Values moved =
            schedule::givenDateUpdate(rows, columns, card, recorded, {}, QDate(2004, 6, 15));
        // C counts from B's new date, 22 June, not from the stored 1 June. The result holds just
        // what changes: A's own due date stays 1 May, and D, which counts from the birth, isn't in
        // it.
        const store::Values expected{
            {u"接种(1)"_s, QDate(2004, 5, 22)}, {u"B"_s, QDate(2004, 6, 22)}, {u"C"_s, QDate(2004, 7, 22)}};
        QCOMPARE(moved, expected);

        // B given already: it keeps its dates, and C counts from B's given date.
        card[12] = QDate(2004, 6, 5);
        const store::Values keep =
            schedule::givenDateUpdate(rows, columns, card, recorded, {}, QDate(2004, 6, 15));
        QCOMPARE(keep, (store::Values{{u"接种(1)"_s, QDate(2004, 5, 22)}, {u"C"_s, QDate(2004, 7, 5)}}));

        // Recording the date already stored moves nothing; the clinic's days move what does.
        card[10] = QDate(2004, 5, 22);
        // One entry is left where the call before gave two: C no longer moves, because A's stored
        // given date already equals the recorded one.
        QCOMPARE(schedule::givenDateUpdate(rows, columns, card, recorded, {}, QDate(2004, 6, 15)).size(), 1);
        // Both given dates are cleared before the next call. With A's still stored nothing would
        // move, and with B's still stored entry 1 would be C instead of B.
        card[10] = QVariant();
        card[12] = QVariant();
        const store::Values wednesdays =
            schedule::givenDateUpdate(rows, columns, card, recorded, clinicDays({3}, {}), QDate(2004, 6, 15));
        // B counts to 22 June 2004, a Tuesday, and the Wednesday clinic moves it a day on. Entry 0
        // is the given date itself, so the first moved dose is at 1.
        QCOMPARE(wednesdays.at(1).second, QVariant(QDate(2004, 6, 23)));
    }

    // The schedule has A from the birth and B from A, with the birth on 1 March and today on 15
    // June. Both limits are inclusive. The intervals don't count: B on the same day as A is fine
    // although it is due a month later, and so is A on the day of birth.
    void givenDateProblems_data()
    {
        QTest::addColumn<QDate>("a");
        QTest::addColumn<QDate>("b");
        QTest::addColumn<QString>("problem");
        const QDate birth(2004, 3, 1);
        QTest::newRow("fine") << QDate(2004, 5, 1) << QDate(2004, 6, 1) << QString();
        QTest::newRow("same day as the dose before") << QDate(2004, 5, 1) << QDate(2004, 5, 1) << QString();
        QTest::newRow("on the day of birth") << birth << QDate() << QString();
        QTest::newRow("today") << QDate(2004, 6, 15) << QDate() << QString();
        QTest::newRow("tomorrow") << QDate(2004, 6, 16) << QDate() << u"A 的接种日期晚于今天。"_s;
        QTest::newRow("before birth") << QDate(2004, 2, 29) << QDate() << u"A 的接种日期早于出生日期。"_s;
        QTest::newRow("before its reference")
            << QDate(2004, 5, 2) << QDate(2004, 5, 1) << u"B 的接种日期早于 A 的接种日期。"_s;
        // With no given date for A there is nothing to compare B with, so B is checked against the
        // birth and today alone.
        QTest::newRow("reference not given") << QDate() << QDate(2004, 4, 1) << QString();
    }

    void givenDateProblems()
    {
        QFETCH(QDate, a);
        QFETCH(QDate, b);
        QFETCH(QString, problem);
        const QList<ScheduleRow> rows{row(u"A", u"出生时", u"二个月"), row(u"B", u"A", u"一个月")};
        const std::optional<QString> found =
            schedule::givenDateProblem(rows, QDate(2004, 3, 1), {a, b}, QDate(2004, 6, 15));
        // No problem is an empty optional, which is turned into an empty text to match the table's
        // empty column.
        QCOMPARE(found.value_or(QString()), problem);
    }

    void gridCardCompleted()
    {
        const QList<ScheduleRow> rows{row(u"A", u"出生时", u"二个月"), row(u"B", u"A", u"一个月"),
                                      row(u"C", u"出生时", u"零个月")};
        const QStringList columns = cardColumns({u"A"_s, u"B"_s, u"C"_s});
        const QDate today(2004, 4, 1);
        // Card date today: C (due at birth) is due today; A given, B counts from it; a typed due date stays.
        const store::Values typed{{u"金卡号"_s, 1},
                                  {u"出生日期"_s, QDate(2004, 3, 1)},
                                  {u"接种(1)"_s, QDate(2004, 3, 20)},
                                  {u"C"_s, QDate(2004, 3, 5)}};
        const store::Values done = schedule::completedCard(rows, columns, typed, {}, today);
        // A's missing due date is filled with its given date, 20 March, although that lies before
        // today, and B follows a month later. C would come out as 1 April, but the typed 5 March
        // wins. The typed values come first and unchanged, the added ones behind them in schedule
        // order.
        QCOMPARE(done, (typed + store::Values{{u"A"_s, QDate(2004, 3, 20)}, {u"B"_s, QDate(2004, 4, 20)}}));
        // Without a birth date nothing is added.
        const store::Values bare{{u"金卡号"_s, 1}};
        QCOMPARE(schedule::completedCard(rows, columns, bare, {}, today), bare);
    }

    // Who a dose is for: the HPV doses are for girls born on or after 10 November 2011. A child
    // the row is not for gets no due date for it, nor for the dose counted from it.
    void eligibility_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("hpv1Given");
        QTest::addColumn<QDate>("hpv1");
        QTest::addColumn<QDate>("hpv2");
        // 20 December 2025 is a Saturday: the clinic vaccinates on Wednesdays.
        QTest::newRow("girl of 2012 at 13, on the clinic's day")
            << u"女"_s << QDate(2012, 12, 20) << QDate() << QDate(2025, 12, 24) << QDate(2026, 6, 24);
        // 6 January 2026 is a Tuesday and stays as given. Six months later is Monday 6 July, which
        // moves to Wednesday 8 July.
        QTest::newRow("her second dose six months after the first is given")
            << u"女"_s << QDate(2012, 12, 20) << QDate(2026, 1, 6) << QDate(2026, 1, 6) << QDate(2026, 7, 8);
        // The first birth date allowed is included. Thirteen years on is Sunday 10 November 2024,
        // moved to Wednesday the 13th; six months from there is Tuesday 13 May, moved to the 14th.
        QTest::newRow("girl born on the first day")
            << u"女"_s << QDate(2011, 11, 10) << QDate() << QDate(2024, 11, 13) << QDate(2025, 5, 14);
        QTest::newRow("boy of the same day")
            << u"男"_s << QDate(2012, 12, 20) << QDate() << QDate() << QDate();
        QTest::newRow("girl born before the first day")
            << u"女"_s << QDate(2011, 6, 1) << QDate() << QDate() << QDate();
        // An empty sex excludes nobody, so the dates equal those of the girl in the first row.
        QTest::newRow("sex not chosen yet")
            << QString() << QDate(2012, 12, 20) << QDate() << QDate(2025, 12, 24) << QDate(2026, 6, 24);
    }

    void eligibility()
    {
        QFETCH(QString, sex);
        QFETCH(QDate, birth);
        QFETCH(QDate, hpv1Given);
        QFETCH(QDate, hpv1);
        QFETCH(QDate, hpv2);
        ScheduleRow first = row(u"HPV1", u"出生时", u"十三岁");
        ScheduleRow second = row(u"HPV2", u"HPV1", u"六个月");
        first.forSex = u"女"_s;
        first.bornFrom = QDate(2011, 11, 10);
        second.forSex = u"女"_s; // HPV2 names no birth date: it follows HPV1 all the same
        const QList<ScheduleRow> rows{row(u"乙肝1", u"出生时", u"零个月"), first, second};
        // The birth date serves as the card date too, so the floor never raises a date here.
        const DueDateEngine engine(rows, birth, birth, {QDate(), hpv1Given, QDate()}, clinicDays({3}, {}),
                                   sex);
        QCOMPARE(engine.dueDate(1), hpv1);
        QCOMPARE(engine.dueDate(2), hpv2);
        QCOMPARE(engine.applies(1), hpv1.isValid());
        const DueList list = engine.DateOut();
        // 乙肝1 is for every child, so the list has either all three doses or that one alone. A dose
        // that doesn't apply is dropped from DateOut(), while dueDate() answers for it with an
        // invalid date.
        QCOMPARE(list.size(), hpv1.isValid() ? 3 : 1);
        QVERIFY(!names(list).contains(u"HPV2"_s) || hpv2.isValid());
    }
};

// Starts a QCoreApplication without the GUI, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDueDates)
#include "tst_duedates.moc"
