// The counts of the report forms: cards whose numbers are worked out by hand, the one-scan count
// table against counting each unit and column on its own, the mapping that names no vaccine, and
// counts beyond what 16 bits hold.

#include "AppFixture.h"
#include "CardIndexes.h"
#include "CardRows.h"

#include "clinic/ReportColumns.h"
#include "clinic/UnitCounts.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Filter.h"
#include "store/Statements.h"

#include <QRandomGenerator>
#include <QTest>
#include <numeric>

using reports::Kind;
using reports::Period;
using reporttest::Card;
using reporttest::Dose;

using Expected = QMap<int, int>; // report column (from 1) → count; every other column counts 0
// The alias is needed here: written out, the comma in QMap<int, int> would split the macro's
// argument in two. With the type declared, a data row can carry an Expected through
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Expected)

namespace {

// The address of the hand-worked cards. A card belongs to a unit when its 住址 equals the unit's
// name in full, so cards and unit lists share this constant.
const QString kUnit = QStringLiteral("东村");
// Both end days belong to the period: 1 March and 30 April still count, 28 February and 1 May do
// not.
const Period kMarchApril{QDate(2005, 3, 1), QDate(2005, 4, 30)};

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// Spreads the few expected counts over a full row, so that a comparison also catches a count in a
// column that should be 0. Keys run from 1 to columns: {3, 1} with 23 columns sets index 2 to 1. A
// key outside that range would write past the list.
QList<int> row(const Expected& expected, int columns)
{
    // The parentheses matter: QList<int>{columns, 0} would be a list of two elements.
    QList<int> out(columns, 0);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        out[it.key() - 1] = it.value();
    return out;
}

/// Counting one unit and one column on its own, through the store's filters.
int countOne(store::Database& db, const QString& unit, const reports::CountColumn& c)
{
    // An item without a usable mapping leaves the column name empty. There is nothing to filter
    // on, and the count table gives 0 for such a column too.
    if (c.column.isEmpty())
        return 0;
    store::Filter f = store::Filter::where(QStringLiteral("住址"), store::Op::Eq, unit);
    // Ge and Le include both end days. The dates come from the column's own period, since the
    // columns of one form may count over different periods.
    f.and_(c.column, store::Op::Ge, c.period.start).and_(c.column, store::Op::Le, c.period.end);
    // This condition compares two columns of the same card, so the value is left empty and the
    // other column's name is given instead. It is added to the period's limits: a dose given at
    // birth still has to fall within the period.
    if (c.onBirthDay)
        f.add(store::Conj::And, store::Condition{c.column, store::Op::Eq, {}, QStringLiteral("出生日期")});
    return int(db.count(store::kCardTable, f));
}

// Goes the way of a real report: mapping to columns by the table's actual column names, then one
// count over all units. The list of missing items is dropped here, so a wrong mapping shows only
// as zeros; tests that care about it call resolveColumns themselves.
reports::CountTable countsOf(store::Database& db, Kind kind, const QStringList& units,
                             const QStringList& mapping, const std::array<Period, 2>& periods)
{
    const auto resolved = reports::resolveColumns(kind, mapping, db.columnNames(store::kCardTable), periods);
    return reports::countUnits(db, units, resolved.columns);
}

} // namespace

// Each test opens a new card file in its own AppFixture folder, so no cards carry over between
// tests or data rows. The fixture is declared before the database and therefore outlives it. A
// slot ending in _data feeds the slot of the same name.
class TestReportCounts : public QObject
{
    Q_OBJECT

private slots:
    // A dose lists the vaccine, the due day and the given day. Columns 1 to 11 count due days and
    // 12 to 23 given days: up to HepB 1 the given column is the due column plus 11 (OPV 2: 3 and
    // 14), then 21 holds HepB 1 given on the birth day.
    void primaryCountsByHand_data()
    {
        QTest::addColumn<QList<Card>>("cards");
        QTest::addColumn<Period>("period");
        QTest::addColumn<Expected>("expected");

        const QString opv2 = QStringLiteral("脊灰2");
        const QString hepb1 = QStringLiteral("乙肝1");
        // Due and given days are judged apart. 10 March lies in the period and counts in column 3;
        // 20 February does not, so column 14 stays 0.
        QTest::newRow("OPV 2 due within, given before")
            << QList<Card>{{kUnit, d(2004, 12, 1), {{opv2, d(2005, 3, 10), d(2005, 2, 20)}}}} << kMarchApril
            << Expected{{3, 1}};
        // The reverse case: a dose that was due on 20 February still counts as given on 5 March,
        // in column 14 alone.
        QTest::newRow("OPV 2 given within, due before")
            << QList<Card>{{kUnit, d(2004, 12, 1), {{opv2, d(2005, 2, 20), d(2005, 3, 5)}}}} << kMarchApril
            << Expected{{14, 1}};
        // An exclusive comparison at either end would lose one of these: 1 March for column 5, 30
        // April for column 16.
        QTest::newRow("due on the first day, given on the last")
            << QList<Card>{{kUnit,
                            d(2004, 12, 1),
                            {{QStringLiteral("百白破1"), d(2005, 3, 1), d(2005, 4, 30)}}}}
            << kMarchApril << Expected{{5, 1}, {16, 1}};
        // 28 February is one day too early and 1 May one day too late, so neither BCG column
        // counts.
        QTest::newRow("a day outside either end")
            << QList<Card>{{kUnit,
                            d(2004, 12, 1),
                            {{QStringLiteral("卡介苗"), d(2005, 2, 28), d(2005, 5, 1)}}}}
            << kMarchApril << Expected{};
        // One dose counts three times: due (9), given (20), and given on the day of birth (21),
        // which is a part of column 20 and not taken out of it.
        QTest::newRow("HepB 1 given on the day of birth")
            << QList<Card>{{kUnit, d(2005, 3, 7), {{hepb1, d(2005, 3, 7), d(2005, 3, 7)}}}} << kMarchApril
            << Expected{{9, 1}, {20, 1}, {21, 1}};
        // Only the calendar day is compared, so a dose on 8 March for a birth on 7 March leaves
        // column 21 at 0 while column 20 still counts it.
        QTest::newRow("HepB 1 given the next day")
            << QList<Card>{{kUnit, d(2005, 3, 7), {{hepb1, d(2005, 3, 7), d(2005, 3, 8)}}}} << kMarchApril
            << Expected{{9, 1}, {20, 1}};
        // Given on the birth day, but on 27 February: column 21 needs the given day inside the
        // period as well.
        QTest::newRow("HepB 1 on the day of birth before the period")
            << QList<Card>{{kUnit, d(2005, 2, 27), {{hepb1, d(2005, 2, 27), d(2005, 2, 27)}}}} << kMarchApril
            << Expected{};
        // The birth on 7 March lies in the period, yet no column counts births; without doses the
        // whole row stays 0.
        QTest::newRow("empty dates count nowhere")
            << QList<Card>{{kUnit, d(2005, 3, 7), {}}} << kMarchApril << Expected{};
        // The first address merely begins with the unit's name and the second has a space after
        // it. Both would count if addresses were matched by prefix or trimmed.
        QTest::newRow("an address that is no unit")
            << QList<Card>{{QStringLiteral("东村一组"),
                            d(2005, 3, 7),
                            {{hepb1, d(2005, 3, 7), d(2005, 3, 7)}}},
                           {QStringLiteral("东村 "), d(2005, 3, 7), {{hepb1, d(2005, 3, 7), d(2005, 3, 7)}}}}
            << kMarchApril << Expected{};
        const QString mv = QStringLiteral("麻腮风1");
        // Due days 28 February, 1, 15 and 16 March: the middle two count, so column 8 is 2. Given
        // days 1, 15, 16 and 31 March: the first two count, so column 19 is 2.
        QTest::newRow("1 to 15 March counts only those days")
            << QList<Card>{{kUnit, d(2004, 7, 1), {{mv, d(2005, 2, 28), d(2005, 3, 1)}}},
                           {kUnit, d(2004, 7, 1), {{mv, d(2005, 3, 1), d(2005, 3, 15)}}},
                           {kUnit, d(2004, 7, 1), {{mv, d(2005, 3, 15), d(2005, 3, 16)}}},
                           {kUnit, d(2004, 7, 1), {{mv, d(2005, 3, 16), d(2005, 3, 31)}}}}
            << Period{d(2005, 3, 1), d(2005, 3, 15)} << Expected{{8, 2}, {19, 2}};
        // Due in 2004 are the second and third card, so column 9 is 2. The third was given on 1
        // January 2005 and the first in 2003, which leaves one dose for column 20, given on its
        // birth day and so in 21 too.
        QTest::newRow("a whole year, both ends included")
            << QList<Card>{{kUnit, d(2003, 12, 31), {{hepb1, d(2003, 12, 31), d(2003, 12, 31)}}},
                           {kUnit, d(2004, 1, 1), {{hepb1, d(2004, 1, 1), d(2004, 1, 1)}}},
                           {kUnit, d(2004, 12, 31), {{hepb1, d(2004, 12, 31), d(2005, 1, 1)}}}}
            << Period{d(2004, 1, 1), d(2004, 12, 31)} << Expected{{9, 2}, {20, 1}, {21, 1}};
    }

    void primaryCountsByHand()
    {
        QFETCH(QList<Card>, cards);
        QFETCH(Period, period);
        QFETCH(Expected, expected);
        testsupport::AppFixture app;
        store::Database db(app.folder(), store::DbFile::New);
        reporttest::addCards(db, cards);

        // A second unit without children, and the same numbers for both forms that count them.
        const QStringList units{kUnit, QStringLiteral("西村")};
        // Both periods are the same, so the expected numbers hold whichever of the two a column
        // takes.
        for (Kind kind : {Kind::Bimonthly, Kind::Annual}) {
            const reports::CountTable t =
                countsOf(db, kind, units, reporttest::primaryMapping(), {period, period});
            QCOMPARE(t.rows.size(), 2);
            QCOMPARE(t.rows.at(0), row(expected, 23));
            // A unit without cards keeps its row of zeros, in the order of the unit list; the
            // totals below then equal the first unit's row.
            QCOMPARE(t.rows.at(1), QList<int>(23, 0));
            QCOMPARE(t.totals, row(expected, 23));
        }
    }

    // The form has four blocks of four columns: due and given in the report period (1 to 4, 5 to
    // 8), then due and given in the cumulative one (9 to 12, 13 to 16). A vaccine keeps its place
    // in each block, so 百白破5 has 4, 8, 12 and 16.
    void boosterPeriodsCountedApart_data()
    {
        QTest::addColumn<QList<Card>>("cards");
        QTest::addColumn<Period>("report");
        QTest::addColumn<Period>("cumulative");
        QTest::addColumn<Expected>("expected");

        const QString dt = QStringLiteral("百白破5");
        const Period march{d(2005, 3, 1), d(2005, 3, 31)};
        QTest::newRow("due and given within both")
            << QList<Card>{{kUnit, d(1999, 3, 10), {{dt, d(2005, 3, 10), d(2005, 3, 12)}}}} << march
            << Period{d(2005, 1, 1), d(2005, 12, 31)} << Expected{{4, 1}, {8, 1}, {12, 1}, {16, 1}};
        // Given on 20 March: inside March, so column 8 counts it, but after the cumulative end on
        // 15 March, so column 16 does not.
        QTest::newRow("given after the cumulative period ends")
            << QList<Card>{{kUnit, d(1999, 3, 10), {{dt, d(2005, 3, 10), d(2005, 3, 20)}}}} << march
            << Period{d(2005, 1, 1), d(2005, 3, 15)} << Expected{{4, 1}, {8, 1}, {12, 1}};
        // Neither period contains the other. The first card counts only in March (4 and 8), the
        // second only in January (12 and 16), so swapped or merged periods would go unnoticed
        // here; the other rows tell them apart.
        QTest::newRow("report period outside the cumulative one")
            << QList<Card>{{kUnit, d(1999, 3, 10), {{dt, d(2005, 3, 10), d(2005, 3, 12)}}},
                           {kUnit, d(1999, 1, 10), {{dt, d(2005, 1, 10), d(2005, 1, 31)}}}}
            << march << Period{d(2005, 1, 1), d(2005, 1, 31)} << Expected{{4, 1}, {8, 1}, {12, 1}, {16, 1}};
        // Both doses are given on an end day of March and due outside it, so only the given blocks
        // count: 脊灰4 in 5 and 13, 麻腮风2 in 7 and 15.
        QTest::newRow("given within, due outside, on the ends")
            << QList<Card>{{kUnit, d(2001, 3, 1), {{QStringLiteral("脊灰4"), d(2005, 2, 1), d(2005, 3, 1)}}},
                           {kUnit,
                            d(2003, 9, 1),
                            {{QStringLiteral("麻腮风2"), d(2005, 4, 1), d(2005, 3, 31)}}}}
            << march << march << Expected{{5, 1}, {7, 1}, {13, 1}, {15, 1}};
    }

    void boosterPeriodsCountedApart()
    {
        QFETCH(QList<Card>, cards);
        QFETCH(Period, report);
        QFETCH(Period, cumulative);
        QFETCH(Expected, expected);
        testsupport::AppFixture app;
        store::Database db(app.folder(), store::DbFile::New);
        reporttest::addCards(db, cards);
        // The order of the pair matters: the report period first, the cumulative one second.
        const reports::CountTable t =
            countsOf(db, Kind::Booster, {kUnit}, reporttest::boosterMapping(), {report, cumulative});
        // value(0) gives an empty list when there is no row, so the comparison fails instead of
        // reading out of range.
        QCOMPARE(t.rows.value(0), row(expected, 16));
        QCOMPARE(t.totals, row(expected, 16));
    }

    // The one scan must give exactly what counting each unit and column on its own gives, for
    // every form, also for a unit with an apostrophe, a unit named twice and one without cards.
    // With the card file's date indexes and without them (a file made before they existed).
    void oneScanEqualsSeparateCounts_data()
    {
        QTest::addColumn<bool>("indexed");
        QTest::newRow("date indexes") << true;
        QTest::newRow("no date indexes") << false;
    }

    void oneScanEqualsSeparateCounts()
    {
        QFETCH(bool, indexed);
        testsupport::AppFixture app;
        store::Database db(app.folder(), store::DbFile::New);
        if (!indexed)
            testsupport::dropDateIndexes(db);
        // Makes sure the data row tests what its name says: the list of indexes is empty exactly
        // when they were dropped.
        QCOMPARE(store::addressDateIndexed(db).isEmpty(), !indexed);
        // 北村 has cards but is not among the counted units, so its cards must not leak into any row
        // or into the totals.
        const QStringList addresses{QStringLiteral("东村"), QStringLiteral("西村"),
                                    QStringLiteral("O'Brien路"), QStringLiteral("北村")};
        const QStringList vaccines = reporttest::primaryMapping() + reporttest::boosterMapping();
        // The fixed seed gives the same cards on every run, so a failure can be repeated.
        QRandomGenerator random(20050301);
        // Days run from 1 December 2004 to 18 June 2005. December lies before every period below,
        // so each has days to leave out.
        const auto someDay = [&random] { return QDate(2004, 12, 1).addDays(random.bounded(200)); };
        QList<Card> cards;
        for (int i = 0; i < 300; ++i) {
            Card card{addresses.at(random.bounded(int(addresses.size()))), someDay(), {}};
            for (const QString& v : vaccines) {
                const int kind =
                    random.bounded(4); // nothing, due only, due and given, given on the birth day
                if (kind == 0)
                    continue;
                Dose dose{v, someDay(), {}};
                if (kind == 2)
                    dose.given = someDay();
                // Chance alone would seldom put a given day on the birth day, and the birth-day
                // column would hardly be tested. Kind 1 passes both conditions and keeps an empty
                // given day.
                if (kind == 3)
                    dose.given = card.birth;
                card.doses.append(dose);
            }
            cards.append(card);
        }
        reporttest::addCards(db, cards);

        const QStringList units{QStringLiteral("东村"), QStringLiteral("O'Brien路"), QStringLiteral("南村"),
                                QStringLiteral("东村"), QStringLiteral("西村")};
        const std::array<Period, 2> months{Period{d(2005, 3, 1), d(2005, 4, 30)},
                                           Period{d(2005, 1, 1), d(2005, 6, 30)}};
        // A whole year, as the yearly report counts it.
        const std::array<Period, 2> year{Period{d(2005, 1, 1), d(2005, 12, 31)}, Period{}};
        for (const auto& [kind, periods] :
             {std::pair{Kind::Bimonthly, months}, std::pair{Kind::Booster, months},
              std::pair{Kind::Annual, year}}) {
            const QStringList mapping =
                kind == Kind::Booster ? reporttest::boosterMapping() : reporttest::primaryMapping();
            const auto resolved =
                reports::resolveColumns(kind, mapping, db.columnNames(store::kCardTable), periods);
            // A missing item would count 0 on both sides and agree without testing anything, so
            // every item must have its column.
            QVERIFY(resolved.missing.isEmpty());
            const reports::CountTable t = reports::countUnits(db, units, resolved.columns);
            QCOMPARE(t.rows.size(), units.size());
            // Added up per named unit, so 东村, which is named twice, enters the totals twice.
            QList<int> totals(resolved.columns.size(), 0);
            int nonzero = 0;
            for (int u = 0; u < units.size(); ++u) {
                for (int c = 0; c < resolved.columns.size(); ++c) {
                    const int expected = countOne(db, units.at(u), resolved.columns.at(c));
                    QVERIFY2(t.rows.at(u).at(c) == expected,
                             qPrintable(QStringLiteral("unit %1, column %2: %3 instead of %4")
                                            .arg(units.at(u))
                                            .arg(c + 1)
                                            .arg(t.rows.at(u).at(c))
                                            .arg(expected)));
                    totals[c] += expected;
                    nonzero += expected > 0 ? 1 : 0;
                }
            }
            QCOMPARE(t.totals, totals);
            // Guards against an empty success: two ways of counting that both find nothing would
            // also agree.
            QVERIFY(nonzero > 0);
            QVERIFY(std::accumulate(t.rows.at(1).cbegin(), t.rows.at(1).cend(), 0) > 0); // the apostrophe
            QCOMPARE(t.rows.at(2), QList<int>(resolved.columns.size(), 0)); // 南村 has no cards
            QCOMPARE(t.rows.at(0), t.rows.at(3));
        }
    }

    void givenColumnIsTheNextColumn()
    {
        // Each vaccine's due column is followed by its numbered given column. The four lookups
        // below cover a vaccine, an unknown name, a given column itself, which is also the last
        // one, and an empty name; the last three must give an empty string.
        const QStringList columns{QStringLiteral("住址"), QStringLiteral("甲"), QStringLiteral("接种(1)"),
                                  QStringLiteral("乙"), QStringLiteral("接种(2)")};
        QCOMPARE(reports::givenColumnOf(columns, QStringLiteral("乙")), QStringLiteral("接种(2)"));
        QCOMPARE(reports::givenColumnOf(columns, QStringLiteral("丙")), QString());
        QCOMPARE(reports::givenColumnOf(columns, QStringLiteral("接种(2)")), QString());
        QCOMPARE(reports::givenColumnOf(columns, QString()), QString());
    }

    // A list without a choice, or a name that is no vaccine of the card table, counts 0 and is
    // named in one message; a given column never falls back on the column found before it.
    void missingMappingCountsZero()
    {
        testsupport::AppFixture app;
        store::Database db(app.folder(), store::DbFile::New);
        // Every dose is due and given within the period, so a wrongly resolved column would show
        // up as a count instead of passing as 0.
        reporttest::addCards(db, {{kUnit,
                                   d(2001, 3, 1),
                                   {{QStringLiteral("脊灰3"), d(2005, 3, 2), d(2005, 3, 3)},
                                    {QStringLiteral("麻腮风1"), d(2005, 3, 2), d(2005, 3, 3)},
                                    {QStringLiteral("百白破4"), d(2005, 3, 2), d(2005, 3, 3)},
                                    {QStringLiteral("麻腮风2"), d(2005, 3, 2), d(2005, 3, 3)}}}});
        const QStringList columns = db.columnNames(store::kCardTable);

        QStringList primary = reporttest::primaryMapping();
        primary[3] = QString();              // OPV3: no choice
        primary[7] = QStringLiteral("麻疹"); // MV: no longer a vaccine of the card table
        const auto resolved =
            reports::resolveColumns(Kind::Bimonthly, primary, columns, {kMarchApril, kMarchApril});
        // Each item is named once, in the form's order, although it feeds both a due and a given
        // column.
        QCOMPARE(resolved.missing, (QStringList{QStringLiteral("OPV3"), QStringLiteral("MV")}));
        QCOMPARE(reports::missingMessage(resolved.missing),
                 QStringLiteral("以下报表项目没有对应的疫苗，按0统计：OPV3、MV"));
        // The missing items keep their places as zero columns: the row still has 23 counts, so
        // nothing after them shifts.
        QCOMPARE(reports::countUnits(db, {kUnit}, resolved.columns).rows.at(0), QList<int>(23, 0));

        QStringList booster = reporttest::boosterMapping();
        booster[2] = QStringLiteral("姓名"); // MV: a card column, but no vaccine's
        const auto b = reports::resolveColumns(Kind::Booster, booster, columns, {kMarchApril, kMarchApril});
        QCOMPARE(b.missing, QStringList{QStringLiteral("MV")});
        // 百白破4 still counts in the second place of all four blocks, as both periods are the same.
        // The card's 麻腮风2 dose stays out, so 3, 7, 11 and 15 are 0.
        QCOMPARE(reports::countUnits(db, {kUnit}, b.columns).rows.at(0),
                 row(Expected{{2, 1}, {6, 1}, {10, 1}, {14, 1}}, 16));

        QVERIFY(reports::missingMessage({}).isEmpty());
        QCOMPARE(reports::resolveColumns(Kind::Annual, reporttest::primaryMapping(), columns,
                                         {kMarchApril, kMarchApril})
                     .missing,
                 QStringList());
    }

    void countsBeyondSixteenBits()
    {
        testsupport::AppFixture app;
        store::Database db(app.folder(), store::DbFile::New);
        // 34,000 cards, above 32,767, the largest signed 16-bit number. Each unit gets half, so
        // the total passes the limit while the single rows do not.
        const int n = 2 * 17000;
        // One statement makes all the cards from the numbers 1 to n. The values are bound in the
        // order of the question marks: n, the address for even numbers, the one for odd numbers,
        // and the due day. 金卡号 and 编号 both take the number, so they differ from card to card.
        store::Statements::run(
            db,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO %1 (%2, %3, %4, %5) "
                           "SELECT i, i, CASE WHEN i % 2 = 0 THEN ? ELSE ? END, ? FROM n")
                .arg(store::quoteIdent(store::kCardTable), store::quoteIdent(QStringLiteral("金卡号")),
                     store::quoteIdent(QStringLiteral("编号")), store::quoteIdent(QStringLiteral("住址")),
                     store::quoteIdent(QStringLiteral("卡介苗"))),
            {n, QStringLiteral("东村"), QStringLiteral("西村"), QStringLiteral("2005-03-10")});
        const reports::CountTable t =
            countsOf(db, Kind::Bimonthly, {QStringLiteral("东村"), QStringLiteral("西村")},
                     reporttest::primaryMapping(), {kMarchApril, kMarchApril});
        QCOMPARE(t.rows.at(0).at(0), 17000);
        QCOMPARE(t.rows.at(1).at(0), 17000);
        QCOMPARE(t.totals.at(0), n);
    }
};

// Counting needs no window or font, so the test runs on a QCoreApplication. The moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReportCounts)
#include "tst_report_counts.moc"
