// The statistics window's logic without the window: the counts of a period, the appointment and
// missed lines, and the layout of the printed notices and summary tables.

#include "CardIndexes.h"
#include "FakeProgress.h"
#include "StatsFixture.h"

#include "clinic/DueList.h"
#include "clinic/PeriodCounts.h"
#include "pages/NoticeLayout.h"
#include "print/Fit.h"
#include "print/PageStream.h"

#include "print/PreviewHost.h"
#include "print/PrintSurface.h"
#include "store/CardFile.h"
#include "store/Filter.h"

#include <QRandomGenerator>
#include <QTest>

using stats::ListKind;
using stats::NoticeLayout;
using statstest::Card;

namespace {

// The position in this list is the vaccine number less one: k = 1 is 乙肝1, 2 is 卡介苗, 3 is 脊灰1.
// Cards name their doses by k, and the counts below are listed in the same order, so reordering
// the names shifts the expected values.
const QStringList kThree{QStringLiteral("乙肝1"), QStringLiteral("卡介苗"), QStringLiteral("脊灰1")};

// The text items of a page as (x, y, text), for comparing layouts.
QList<std::tuple<int, int, QString>> placed(const print::Page& page)
{
    QList<std::tuple<int, int, QString>> out;
    for (const print::Text& t : page.texts())
        out.append({t.x, t.y, t.text});
    return out;
}

// Heights of the items whose text equals the given one exactly, in page order. A missing text
// gives an empty list and a doubled one gives two heights, so comparing with a full list checks
// the number of copies as well as their places.
QList<int> ysOf(const print::Page& page, const QString& text)
{
    QList<int> ys;
    for (const print::Text& t : page.texts()) {
        if (t.text == text)
            ys.append(t.y);
    }
    return ys;
}

// The number is padded to three digits, so the lines differ from one another and each can be found
// on a page by its whole text; numbered(400).at(11) starts with 012.
QStringList numbered(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines.append(QStringLiteral("%1 父名:父 儿童:子 地址:村(电话:)--乙肝1:04-5-3")
                         .arg(i, 3, 10, QLatin1Char('0')));
    return lines;
}

} // namespace

// Qt Test calls each private slot as a test, once for each row of the slot of the same name ending
// in _data, if there is one. Fixtures, databases and surfaces are locals of the test functions, so
// a row starts without the cards or pages of the row before it.
class TestStats : public QObject
{
    Q_OBJECT

private slots:
    // Each expected list holds one count per vaccine, in the order of kThree. For the single day,
    // 乙肝1 is due on cards 1 and 2 and 卡介苗 on card 1, hence 2, 1, 0; of the given dates only card
    // 1's falls on that day.
    void countPeriod_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<qint64>>("due");
        QTest::addColumn<QList<qint64>>("given");
        // Must stay the same day as d in countPeriod(), where the cards are dated relative to it.
        const QDate d(2004, 5, 3);
        QTest::newRow("start after end")
            << d << d.addDays(-1) << QList<qint64>{0, 0, 0} << QList<qint64>{0, 0, 0};
        QTest::newRow("one day") << d << d << QList<qint64>{2, 1, 0} << QList<qint64>{1, 0, 0};
        // Widening by a day at both ends adds card 3's 乙肝1, card 2's 卡介苗 and card 1's 脊灰1 to the
        // due counts, giving 3, 2, 1. The given counts gain card 2's 乙肝1 and card 3's 卡介苗.
        QTest::newRow("ends included")
            << d.addDays(-1) << d.addDays(1) << QList<qint64>{3, 2, 1} << QList<qint64>{2, 1, 0};
        QTest::newRow("nothing in the period")
            << QDate(2010, 1, 1) << QDate(2010, 12, 31) << QList<qint64>{0, 0, 0} << QList<qint64>{0, 0, 0};
    }

    void countPeriod()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<qint64>, due);
        QFETCH(QList<qint64>, given);
        testsupport::AppFixture app;
        // The card file is replaced before the database is opened on the folder, so the connection
        // finds the table with these three vaccines.
        statstest::useSchedule(app, kThree);
        store::Database cards(app.folder(), store::DbFile::New);
        const QDate d(2004, 5, 3);
        // Given dates count by the day they were given, whenever the dose was due.
        statstest::addCard(cards, Card{1, {}, {}, {}, {}, {{1, d}, {2, d}, {3, d.addDays(1)}}, {{1, d}}});
        // Due on d but given the day before: in the one-day row this card adds to the due count of
        // 乙肝1 and not to its given count.
        statstest::addCard(cards,
                           Card{2, {}, {}, {}, {}, {{1, d}, {2, d.addDays(-1)}}, {{1, d.addDays(-1)}}});
        statstest::addCard(
            cards, Card{3, {}, {}, {}, {}, {{1, d.addDays(1)}}, {{2, d.addDays(1)}, {1, d.addDays(30)}}});

        // The names read back from the card table must come in schedule order, because the counts
        // carry no names and are matched to vaccines by position alone.
        QCOMPARE(stats::vaccineNames(cards), kThree);
        const stats::PeriodCounts counts = stats::countPeriod(cards, kThree, from, to);
        QCOMPARE(counts.due, due);
        QCOMPARE(counts.given, given);
    }

    // With the card file's date indexes and without them (a file made before they existed).
    void oneScanEqualsCountingEachColumn_data()
    {
        QTest::addColumn<bool>("indexed");
        QTest::newRow("date indexes") << true;
        QTest::newRow("no date indexes") << false;
    }

    void oneScanEqualsCountingEachColumn()
    {
        QFETCH(bool, indexed);
        testsupport::AppFixture app;
        store::Database cards(app.folder(), store::DbFile::New);
        if (!indexed)
            testsupport::dropDateIndexes(cards);
        // Confirms that the row really runs with or without the indexes; otherwise both rows could
        // test the same way of counting unnoticed.
        QCOMPARE(store::addressDateIndexed(cards).isEmpty(), !indexed);
        const QStringList vaccines = stats::vaccineNames(cards); // the shipped schedule
        QVERIFY(vaccines.size() > 10);
        // The fixed seed gives the same cards and periods on each run, so a failure can be
        // repeated. Adding or removing a draw changes the values that follow it.
        QRandomGenerator random(20040503);
        const QDate base(2004, 1, 1);
        // A null string makes addCard leave the address column out, while the empty literal is not
        // null and is written as an empty text. The last place carries a quote character inside
        // the value.
        const QStringList places{QString(), QStringLiteral(""), QStringLiteral("东村"),
                                 QStringLiteral("西村"), QStringLiteral("O'Brien路")};
        // About one date in four is missing; the others fall 0 to 119 days after the base date.
        auto someDate = [&]() -> QDate {
            return random.bounded(4) == 0 ? QDate() : base.addDays(random.bounded(120));
        };
        {
            store::Database::Transaction tx(cards);
            for (int i = 1; i <= 60; ++i) {
                // Cards without an address, with an empty one and with one of a few shared ones.
                Card card{i, {}, {}, places.at(random.bounded(int(places.size()))), {}, {}, {}};
                for (int k = 1; k <= vaccines.size(); ++k) {
                    // Invalid dates stay out of the map, and addCard writes just the columns found
                    // there, so a missing dose has no value in the new row.
                    if (const QDate due = someDate(); due.isValid())
                        card.due.insert(k, due);
                    if (const QDate given = someDate(); given.isValid())
                        card.given.insert(k, given);
                }
                statstest::addCard(cards, card);
            }
            tx.commit();
        }
        for (int round = 0; round < 8; ++round) {
            // The start lies from 5 days before the base date to 124 days after it, so some
            // periods reach past the dates on the cards.
            const QDate from = base.addDays(random.bounded(130) - 5);
            // The length runs from -5 to 34 days. A negative one gives a period that ends before
            // it starts, for which both ways of counting must give 0.
            const QDate to = from.addDays(random.bounded(40) - 5);
            const stats::PeriodCounts counts = stats::countPeriod(cards, vaccines, from, to);
            for (int k = 1; k <= vaccines.size(); ++k) {
                // The reference value: a separate query on one column with both ends included,
                // independent of how countPeriod gathers its numbers.
                auto inPeriod = [&](const QString& column) {
                    return cards.count(
                        store::kCardTable,
                        store::Filter::where(column, store::Op::Ge, from).and_(column, store::Op::Le, to));
                };
                // Vaccine numbers start at 1 and the lists at 0. The due column bears the
                // vaccine's own name, whereas the given column's name is made from k.
                QCOMPARE(counts.due.at(k - 1), inPeriod(vaccines.at(k - 1)));
                QCOMPARE(counts.given.at(k - 1), inPeriod(store::givenColumnName(k)));
            }
        }
    }

    // The blanks depend on whether the count is zero, not on its number of digits: 0 follows five
    // blanks, 1 and 12 both follow six. Lining the numbers up to the right would break these rows.
    void countLine_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("none: five blanks") << qint64(0) << QStringLiteral("乙肝1     0");
        QTest::newRow("twelve: six blanks") << qint64(12) << QStringLiteral("乙肝1      12");
        QTest::newRow("one") << qint64(1) << QStringLiteral("乙肝1      1");
    }

    void countLine()
    {
        QFETCH(qint64, count);
        QFETCH(QString, line);
        QCOMPARE(stats::countLine(QStringLiteral("乙肝1"), count), line);
    }

    // The expected lines are the same for both rows, so the lists may not depend on the indexes
    // for their content or their order.
    void dueLines_data()
    {
        QTest::addColumn<bool>("indexed");
        QTest::newRow("date indexes") << true;
        QTest::newRow("no date indexes") << false;
    }

    void dueLines()
    {
        QFETCH(bool, indexed);
        testsupport::AppFixture app;
        statstest::useSchedule(app, kThree);
        store::Database cards(app.folder(), store::DbFile::New);
        if (!indexed)
            testsupport::dropDateIndexes(cards);
        const QDate d(2004, 5, 3);
        // Given its first dose on the day: still due in the appointment list, not missed.
        statstest::addCard(cards, Card{999,
                                       QStringLiteral("王大"),
                                       QStringLiteral("王小"),
                                       QStringLiteral("东村"),
                                       QStringLiteral("5551234"),
                                       {{1, d}, {3, d.addDays(2)}},
                                       {{1, d}}});
        // Empty fields are written as nothing; the eight-digit number sorts before 999 as text.
        statstest::addCard(cards, Card{20040001,
                                       QStringLiteral("李父"),
                                       QStringLiteral("李子"),
                                       {},
                                       {},
                                       {{2, d.addDays(1)}, {3, d.addDays(9)}},
                                       {{2, d.addDays(5)}}});

        // The period is 3 to 5 May. Card 999 has two doses due in it and gets a line for each;
        // card 20040001 has 卡介苗 on the 4th, while its 脊灰1 on the 12th falls outside. Dates are
        // written with a two-digit year and without leading zeros in month and day.
        const QStringList appointment =
            stats::dueLines(cards, kThree, d, d.addDays(2), ListKind::Appointment);
        QCOMPARE(appointment,
                 (QStringList{
                     QStringLiteral("20040001 父名:李父 儿童:李子 地址:(电话:)--卡介苗:04-5-4"),
                     QStringLiteral("999 父名:王大 儿童:王小 地址:东村(电话:5551234)--乙肝1:04-5-3"),
                     QStringLiteral("999 父名:王大 儿童:王小 地址:东村(电话:5551234)--脊灰1:04-5-5"),
                 }));
        // A dose with a given date is not missed, even if it was given late: 卡介苗 of card 20040001
        // was due on the 4th and given on the 8th, after the period's end, and still drops out.
        // That leaves 脊灰1 of card 999, with 漏种 added to its line.
        const QStringList missed = stats::dueLines(cards, kThree, d, d.addDays(2), ListKind::Missed);
        QCOMPARE(missed,
                 (QStringList{
                     QStringLiteral("999 父名:王大 儿童:王小 地址:东村(电话:5551234)--脊灰1:04-5-5 漏种"),
                 }));
        // A period in the future: nobody has been given anything yet, so both lists agree.
        const QStringList future =
            stats::dueLines(cards, kThree, d.addDays(3), d.addDays(30), ListKind::Missed);
        QCOMPARE(future, QStringList{QStringLiteral(
                             "20040001 父名:李父 儿童:李子 地址:(电话:)--脊灰1:04-5-12 漏种")});
        // The size is compared and not the text, because appointment lines lack the 漏种 that ends a
        // missed line.
        QCOMPARE(stats::dueLines(cards, kThree, d.addDays(3), d.addDays(30), ListKind::Appointment).size(),
                 1);
        // A period that ends before it starts gives no lines, though doses are due on both of its
        // end days.
        QVERIFY(stats::dueLines(cards, kThree, d.addDays(2), d, ListKind::Appointment).isEmpty());
        // Card 999 has a dose due on this very day, so the empty result comes from the empty
        // vaccine list.
        QVERIFY(stats::dueLines(cards, {}, d, d, ListKind::Appointment).isEmpty());
    }

    // Lines are compared character by character and the list is sorted in place. A blank comes
    // before the digits, and the first digit decides between numbers of different length: 1000,
    // then 20040001, then 999.
    void sortAsText()
    {
        QStringList lines{QStringLiteral("999 父名:"), QStringLiteral("20040001 父名:"),
                          QStringLiteral("1000 父名:"), QStringLiteral(" 父名:")};
        stats::sortAsText(lines);
        QCOMPARE(lines, (QStringList{QStringLiteral(" 父名:"), QStringLiteral("1000 父名:"),
                                     QStringLiteral("20040001 父名:"), QStringLiteral("999 父名:")}));
    }

    void singleNotice_data()
    {
        QTest::addColumn<ListKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("introduction");
        QTest::addColumn<QString>("closing");
        QTest::newRow("appointment")
            << ListKind::Appointment << QStringLiteral("儿童预约接种通知单")
            << QStringLiteral("您的儿童预约接种时间如下：")
            << QStringLiteral("请及时带您的儿童到规定的接种点接种疫苗，以预防相应的传染性疾病。");
        // The closing sentence of a single missed notice speaks of 补种 and differs from the
        // appointment one. The notices drawn by drawEveryLine do not follow this, see
        // noticesForEveryLine().
        QTest::newRow("missed") << ListKind::Missed << QStringLiteral("儿童疫苗漏种通知单")
                                << QStringLiteral("您的儿童某些疫苗没有及时接种：")
                                << QStringLiteral(
                                       "请带您的儿童到规定的接种点及时补种疫苗，以预防相应的传染性疾病。");
    }

    void singleNotice()
    {
        QFETCH(ListKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, introduction);
        QFETCH(QString, closing);
        print::HeadlessPreviewHost host;
        print::PrintSurface surface(host);
        // begin() gives the surface its first page, and drawSingle draws on that page without
        // adding another, as the page count below checks.
        NoticeLayout::begin(surface, 0);
        NoticeLayout(kind, QStringLiteral("东村接种门诊"), QStringLiteral("2004年5月3日"))
            .drawSingle(surface, QStringLiteral("LINE"));
        QCOMPARE(surface.pageCount(), 1);
        const print::Page& page = surface.document().pages[0];
        // The order of the items is compared too, and the font checks below rely on it: item 0 is
        // the title, 5 the signature and 7 the cut line. From the greeting at 1400 to the date at
        // 3650 the lines are 450 apart.
        QCOMPARE(placed(page), (QList<std::tuple<int, int, QString>>{
                                   {4000, 900, title},
                                   {500, 1400, QStringLiteral("尊敬的家长：")},
                                   {1000, 1850, introduction},
                                   {500, 2300, QStringLiteral("LINE")},
                                   {500, 2750, closing},
                                   {6000, 3200, QStringLiteral("东村接种门诊")},
                                   {6000, 3650, QStringLiteral("2004年5月3日")},
                                   {200, 4000, QString(95, QLatin1Char('-'))},
                               }));
        const QList<print::Text> texts = page.texts();
        QCOMPARE(texts.at(0).face, QStringLiteral("黑体"));
        QCOMPARE(texts.at(0).points, 20.0);
        QCOMPARE(texts.at(5).points, 16.0);
        for (int i : {1, 2, 3, 4, 6})
            QCOMPARE(texts.at(i).points, 12.0);
        // The cut line keeps its 95 dashes, set smaller to end within the right margin.
        QVERIFY(texts.at(7).points < 12 && texts.at(7).points >= 10);
        // Value-initialised, the expected array is five zeros: no text on the notice may have a
        // switch set.
        for (const print::Text& t : texts)
            QCOMPARE(t.switches, (std::array<int, 5>{}));
    }

    // A long list printed page by page: the progress knows the sheets, and 取消 stops the notices
    // and the summary at the next sheet.
    void longListsStopWhenCancelled()
    {
        print::HeadlessPreviewHost host;
        print::PrintSurface surface(host);
        const QStringList list = numbered(400);
        NoticeLayout layout(ListKind::Missed, QStringLiteral("落款"), QStringLiteral("2004年5月3日"));
        // The pages are drawn inside the signal handler, which renderInto sets off with its
        // reason. begin() has to come first there, since it empties the surface before the list is
        // drawn again.
        QObject::connect(&surface, &print::PrintSurface::RenderPages, &surface, [&](int reason) {
            NoticeLayout::begin(surface, reason);
            layout.drawEveryLine(surface, list);
        });
        testsupport::FakeProgress progress;
        progress.cancelAfter(3);
        print::PageSpool spool;
        QCOMPARE(print::renderInto(surface, 0, spool, progress), print::Outcome::Cancelled);
        QCOMPARE(spool.pageCount(), 3);
        // The total is known although the run stopped after three sheets: 400 lines at four
        // notices to a sheet make 100.
        QCOMPARE(progress.lastTotal, 100);
        // Index 11 is 2 * 4 + 3, so the line belongs to the last notice of the third sheet, at 3 *
        // 4000 + 2300 = 14300.
        QCOMPARE(ysOf(spool.page(2), list.at(11)), QList<int>{3 * 4000 + 2300});

        // Without this the first handler would stay connected, and the next rendering would run
        // both handlers on the same surface.
        QObject::disconnect(&surface, &print::PrintSurface::RenderPages, nullptr, nullptr);
        QObject::connect(&surface, &print::PrintSurface::RenderPages, &surface, [&](int reason) {
            NoticeLayout::begin(surface, reason);
            NoticeLayout::drawSummary(surface, ListKind::Missed, QStringLiteral("从…至…"), list);
        });
        print::PageSpool summary;
        // The same progress object is used again with its limit of three still set, so the summary
        // stops at three sheets as well.
        QCOMPARE(print::renderInto(surface, 0, summary, progress), print::Outcome::Cancelled);
        QCOMPARE(summary.pageCount(), 3);
        // Zero lifts the limit. The 400 short lines then run to the end, at 37 rows to a sheet.
        progress.cancelAfter(0);
        print::PageSpool whole;
        QCOMPARE(print::renderInto(surface, 0, whole, progress), print::Outcome::Done);
        QVERIFY(whole.pageCount() > 3);
    }

    // Four notices share a sheet, each taking 4000 in height. The rows with 4 and 8 lines check
    // that a full last sheet is not followed by an empty one.
    void noticesForEveryLine_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("perSheet");
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("four fill one sheet") << 4 << QList<int>{4};
        QTest::newRow("five: four and one") << 5 << QList<int>{4, 1};
        QTest::newRow("eight") << 8 << QList<int>{4, 4};
        QTest::newRow("nine") << 9 << QList<int>{4, 4, 1};
    }

    void noticesForEveryLine()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, perSheet);
        print::HeadlessPreviewHost host;
        print::PrintSurface surface(host);
        NoticeLayout::begin(surface, 0);
        const QStringList list = numbered(lines);
        NoticeLayout(ListKind::Missed, QStringLiteral("落款"), QStringLiteral("2004年5月3日"))
            .drawEveryLine(surface, list);
        QCOMPARE(surface.pageCount(), perSheet.size());
        // Runs on across the sheets, while the position within a sheet starts again at 0.
        int line = 0;
        for (int p = 0; p < perSheet.size(); ++p) {
            const print::Page& page = surface.document().pages[std::size_t(p)];
            QList<int> offsets;
            for (int i = 0; i < perSheet.at(p); ++i)
                offsets.append(i * 4000);
            // Turns a height within one notice into its heights for the notices expected on this
            // sheet. With four of them, 900 becomes 900, 4900, 8900 and 12900; on the second sheet
            // of five lines it is just 900, so a surplus notice would fail the comparison.
            auto shifted = [&](int y) {
                QList<int> ys;
                for (int o : offsets)
                    ys.append(o + y);
                return ys;
            };
            QCOMPARE(ysOf(page, QStringLiteral("儿童疫苗漏种通知单")), shifted(900));
            QCOMPARE(ysOf(page, QStringLiteral("您的儿童某些疫苗没有及时接种：")), shifted(1850));
            // Every-line missed notices close with the appointment sentence.
            QCOMPARE(ysOf(page,
                          QStringLiteral("请及时带您的儿童到规定的接种点接种疫苗，以预防相应的传染性疾病。")),
                     shifted(2750));
            // Signature and date stand 100 higher than on the single notice, at 3100 and 3550
            // instead of 3200 and 3650.
            QCOMPARE(ysOf(page, QStringLiteral("落款")), shifted(3100));
            QCOMPARE(ysOf(page, QStringLiteral("2004年5月3日")), shifted(3550));
            QCOMPARE(ysOf(page, QString(95, QLatin1Char('-'))), shifted(4000));
            // Each list line must appear exactly once on its sheet. The ninth of nine lines, index
            // 8, is the first notice of the third sheet, at 2300.
            for (int i = 0; i < perSheet.at(p); ++i, ++line)
                QCOMPARE(ysOf(page, list.at(line)), QList<int>{i * 4000 + 2300});
        }
        QCOMPARE(line, lines);
    }

    void summary_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("perSheet");
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("37 fill one sheet") << 37 << QList<int>{37};
        QTest::newRow("38th starts a second") << 38 << QList<int>{37, 1};
        QTest::newRow("75") << 75 << QList<int>{37, 37, 1};
    }

    void summary()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, perSheet);
        print::HeadlessPreviewHost host;
        print::PrintSurface surface(host);
        NoticeLayout::begin(surface, 0);
        // Two blanks separate the dates from the total, and month and day are written without
        // leading zeros.
        const QString period =
            NoticeLayout::periodLine(QDate(2004, 5, 1), QDate(2004, 5, 31), QStringLiteral("总计：9人。"));
        QCOMPARE(period, QStringLiteral("从2004年5月1日至2004年5月31日  总计：9人。"));
        const QStringList list = numbered(lines);
        NoticeLayout::drawSummary(surface, ListKind::Appointment, period, list);
        QCOMPARE(surface.pageCount(), perSheet.size());
        int line = 0;
        for (int p = 0; p < perSheet.size(); ++p) {
            QList<std::tuple<int, int, QString>> expected;
            // Title and period stand on the first sheet only. The rows of later sheets
            // nevertheless start at 1700 again, so each sheet holds the same 37, the last at 1700
            // + 36 * 400 = 16100.
            if (p == 0)
                expected << std::tuple{4000, 900, QStringLiteral("儿童预约接种通知总表")}
                         << std::tuple{3600, 1300, period};
            for (int i = 0; i < perSheet.at(p); ++i)
                expected << std::tuple{500, 1700 + i * 400, list.at(line++)};
            QCOMPARE(placed(surface.document().pages[std::size_t(p)]), expected);
        }
        QCOMPARE(surface.document().pages[0].texts().at(1).points, 12.0);
        // Starting again empties the surface, so page 0 below belongs to the missed summary and
        // not to the appointment one drawn before.
        NoticeLayout::begin(surface, 0);
        NoticeLayout::drawSummary(surface, ListKind::Missed, period, list);
        QCOMPARE(surface.document().pages[0].strings().first(), QStringLiteral("儿童疫苗漏种通知总表"));
    }

    // The longest lines a list holds stay inside the printable width of A4 portrait with 25 mm
    // margins: on a notice the list line is set smaller and on up to three lines above the closing
    // sentence; in the summary it goes on in indented rows, 37 rows to a sheet; nothing is lost.
    void longLinesStayOnTheSheet()
    {
        const QString longLine = QStringLiteral("1234567890123456 父名:欧阳建国 儿童:欧阳小明明 "
                                                "地址:河北省石家庄市长安区建设北大街道第十二居委会"
                                                "(电话:13912345678)--百白破加强:04-5-3 漏种");
        // In twips, 1440 to the inch: A4 is 11906 wide and 25 mm come to about 1418, which puts
        // the limit at 10488. Only one margin is taken off, as x is counted from the left edge of
        // the sheet.
        const int right = 11906 - 1418;
        // Returns the first text that runs past the limit, measured at its own size, or a null
        // string if there is none. Comparing the result with QString() makes a failure show the
        // text at fault.
        const auto insideSheet = [&](const print::Page& page) {
            for (const print::Text& t : page.texts()) {
                if (t.x + print::twipsWide(t.text, t.points) > right)
                    return t.text;
            }
            return QString();
        };
        print::HeadlessPreviewHost host;
        print::PrintSurface surface(host);
        NoticeLayout::begin(surface, 0);
        NoticeLayout(ListKind::Missed, QStringLiteral("河北省石家庄市长安区预防接种门诊"),
                     QStringLiteral("2004年12月30日"))
            .drawSingle(surface, longLine);
        const print::Page& notice = surface.document().pages[0];
        QCOMPARE(insideSheet(notice), QString());
        QString listed;
        for (const print::Text& t : notice.texts()) {
            // The band between the introduction at 1850 and the closing sentence at 2750 holds
            // just the pieces of the list line, whatever their number.
            if (t.y >= 2300 && t.y < 2750) {
                listed += t.text;
                // A point is 20 twips, so this is the lower edge of the piece; it has to end
                // within the room reserved for the list line.
                QVERIFY(t.y + t.points * 20 <= 2300 + NoticeLayout::kListLineRoom);
                QVERIFY(t.points >= NoticeLayout::kMinPoints);
            }
        }
        // Blanks are left out on both sides, since breaking a line may change those at the break.
        // The constant is copied first because remove() alters the string it is called on.
        QCOMPARE(listed.remove(u' '), QString(longLine).remove(u' '));

        QStringList list;
        // Long and short lines alternate, so continued rows are followed by lines that need a
        // single row and must start at the normal position again.
        for (int i = 0; i < 40; ++i)
            list.append(i % 2 == 0 ? longLine : QStringLiteral("短行%1").arg(i));
        NoticeLayout::begin(surface, 0);
        NoticeLayout::drawSummary(surface, ListKind::Missed,
                                  NoticeLayout::periodLine(QDate(2004, 12, 1), QDate(2004, 12, 31),
                                                           QStringLiteral("共有漏种儿童：12345人次")),
                                  list);
        QString all;
        for (const print::Page& page : surface.document().pages) {
            QCOMPARE(insideSheet(page), QString());
            int rows = 0;
            for (const print::Text& t : page.texts()) {
                // Skips the title and the period line, which stand above the first row.
                if (t.y >= NoticeLayout::kSummaryTop) {
                    // Counts printed rows and not list lines: a continued line uses up several of
                    // the 37 places on its sheet.
                    ++rows;
                    QVERIFY(t.x == 500 || t.x == 500 + NoticeLayout::kSummaryIndent);
                    QCOMPARE(t.points, 12.0);
                    all += t.text;
                }
            }
            QVERIFY(rows <= NoticeLayout::kSummaryLinesPerSheet);
        }
        // The rows were collected sheet by sheet in drawing order, so equality shows that none was
        // lost, doubled or moved, also where a line goes on across a sheet break.
        QCOMPARE(all.remove(u' '), list.join(QString()).remove(u' '));
        QVERIFY(surface.pageCount() >= 2); // 40 lines, half of them taking several rows
    }

    void pageSetupOnFirstRenderingOnly()
    {
        print::HeadlessPreviewHost host;
        print::PrintSurface surface(host);
        NoticeLayout::begin(surface, 0);
        QCOMPARE(surface.pageSetup(), (print::PageSetup{9, 1, 25, 25, 25, 25, 0, 10}));
        // Adds a second page, so that the page count at the end shows whether begin() really
        // emptied the surface.
        surface.NewPage();
        // Differs from the default setup in paper, margins and last value, so a begin() that set
        // the default again would be noticed.
        const print::PageSetup chosen{8, 2, 10, 10, 10, 10, 0, 0};
        surface.setPageSetup(chosen);
        // With a reason other than 0 the setup already on the surface is kept; setting it again
        // would undo a choice made between two renderings.
        NoticeLayout::begin(surface, 1);
        QCOMPARE(surface.pageSetup(), chosen);
        QCOMPARE(surface.pageCount(), 1); // emptied, then its first page
        QVERIFY(surface.document().pages[0].items.empty());
    }
};

// Creates the application object and runs the slots. The moc file has to be included after the
// class, because a class with Q_OBJECT declared in a source file has no header through which its
// generated code could be built.
QTEST_MAIN(TestStats)
#include "tst_stats.moc"
