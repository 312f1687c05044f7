// The vaccine stock and the fridge log in Records.mdb: a month of a generated clinic whose ledger
// closes at receipts − doses − moves for every lot and agrees with the register, the refusals and
// questions before a write, the warnings, the monthly count, the fridge's readings and decisions,
// twenty desks taking doses off one lot at once, and the rows kept by the backups and the rebuild.

#include "AppFixture.h"

#include "clinic/ColdChain.h"
#include "clinic/DoseRegister.h"
#include "clinic/Stock.h"
#include "setup/CardRebuild.h"
#include "store/Backup.h"
#include "store/Cards.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace store;
using clinic::DoseRecord;
using clinic::Product;
namespace stock = clinic::stock;
namespace cold = clinic::coldchain;

namespace {

// The last day of May, late in the day: the whole month can be written as past, and adding one day
// gives a date still to come.
const QDateTime kNow(QDate(2026, 5, 31), QTime(17, 0));

// The default role may record receipts and moves; the tests of refusals pass another role or
// change it afterwards.
clinic::Session nurse(clinic::Role role = clinic::Role::Vaccinator)
{
    return clinic::Session{QStringLiteral("nurse1"), QStringLiteral("李护士"), role};
}

Product product(const QString& name, const QString& prefix, const QStringList& doses)
{
    Product p;
    p.doses = doses;
    p.name = name;
    p.codePrefix = prefix;
    p.route = QStringLiteral("肌内");
    p.kind = QStringLiteral("免疫规划");
    return p;
}

// A receipt that is accepted as it stands, so a test that spoils one field sees the refusal for
// that field. It names no fridge; theFridgeLog sets one where it matters.
stock::Receipt receipt(int product, const QString& lot, int quantity, const QDate& date, const QDate& expiry)
{
    stock::Receipt r;
    r.date = date;
    r.product = product;
    r.lot = lot;
    r.expiry = expiry;
    r.quantity = quantity;
    r.supplier = QStringLiteral("县疾控中心");
    r.temperatureRecord = true;
    return r;
}

// The reason is filled in because recordMove refuses a move of this sort without one, as
// questionsBeforeADoseOrAMove shows by clearing it.
stock::Move move(int product, const QString& lot, const QString& kind, int quantity, const QDate& date)
{
    stock::Move m;
    m.date = date;
    m.product = product;
    m.lot = lot;
    m.kind = kind;
    m.quantity = quantity;
    m.reason = QStringLiteral("摔碎");
    return m;
}

// The code is seven fixed digits and the serial padded to 13, 20 digits together: serial 42 gives
// 81234560000000000042. Different serials therefore give different codes. The source is "scanned"
// because a dose not scanned takes nothing off the stock.
DoseRecord dose(int product, const QString& lot, qlonglong goldCard, const QDate& given, int serial)
{
    DoseRecord d;
    d.goldCard = goldCard;
    d.dose = QStringLiteral("百白破1");
    d.givenDate = given;
    d.product = product;
    d.lot = lot;
    d.expiry = QDate(2027, 12, 31);
    d.code = QStringLiteral("8123456%1").arg(serial, 13, 10, QLatin1Char('0'));
    d.source = clinic::kScanned;
    d.by = QStringLiteral("nurse1");
    return d;
}

// Opens a connection for this one save and closes it on return. The save is dated two months back,
// 2026-03-31, which lies before the earliest receipt and dose of the month test. The number
// returned is what receipts, moves and doses name as their product.
int saveProduct(const AppFolder& folder, const Product& p)
{
    Database records(folder, DbFile::Records);
    return clinic::saveProduct(records, p, QStringLiteral("admin"), kNow.addMonths(-2));
}

// A lot with no line gives a default line and not a failure, so a caller that needs the line to
// exist compares its lot first, as the month test does.
stock::LedgerLine lineOf(const QList<stock::LedgerLine>& lines, int product, const QString& lot)
{
    for (const stock::LedgerLine& l : lines) {
        if (l.product == product && l.lot == lot)
            return l;
    }
    return {};
}

} // namespace

// The stock of a lot is nowhere set directly: the tests write receipts, doses and moves and
// compare what ledger and lotStock work out from them. Each slot has its own AppFixture and starts
// with empty records, which is why some can count the rows of a whole table.
class TestStock : public QObject
{
    Q_OBJECT

private slots:
    void aMonthOfAClinicClosesAtReceiptsLessDosesLessMoves()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        const int dtap = saveProduct(folder, product(QStringLiteral("百白破"), QStringLiteral("8123456"),
                                                     {QStringLiteral("百白破1")}));
        const int hepb = saveProduct(
            folder, product(QStringLiteral("乙肝"), QStringLiteral("8123457"), {QStringLiteral("乙肝1")}));
        const clinic::Session who = nurse();
        Database records(folder, DbFile::Records);
        // The field "received" holds the first delivery only. D2 gets 300 more on 20 May, so the
        // checks below add up the stored receipts again and do not use this figure.
        struct Lot
        {
            int product;
            QString lot;
            int received;
            QDate expiry;
        };
        // The last lot expires mid-month: what is left is moved off as 过期.
        const QList<Lot> lots{{dtap, QStringLiteral("D1"), 1200, QDate(2027, 3, 1)},
                              {dtap, QStringLiteral("D2"), 900, QDate(2027, 6, 1)},
                              {hepb, QStringLiteral("H1"), 1600, QDate(2027, 1, 1)},
                              {hepb, QStringLiteral("H2"), 500, QDate(2026, 5, 15)}};
        // Dated 28 April, so these deliveries belong to the opening stock of May and not to what
        // May received. They are recorded as of 30 April, since a receipt may not be dated later
        // than the day it is recorded.
        for (const Lot& l : lots)
            stock::recordReceipt(records, receipt(l.product, l.lot, l.received, QDate(2026, 4, 28), l.expiry),
                                 who, kNow.addMonths(-1));
        // A second delivery of D2 inside the month.
        stock::recordReceipt(records,
                             receipt(dtap, QStringLiteral("D2"), 300, QDate(2026, 5, 20), QDate(2027, 6, 1)),
                             who, kNow);

        // 3,000 doses scanned over the month, a few taken back by a correction.
        QRandomGenerator random(38);
        QHash<QString, int> doses;
        // Kept with their row ids, because the corrections further down must name the dose they
        // take back.
        QList<DoseRecord> written;
        {
            // The 3,000 doses of May and the 40 of April go in as one transaction, committed
            // before corrections and moves are written on top of them.
            Database::Transaction tx(records);
            for (int i = 0; i < 3000; ++i) {
                // Goes round the 31 days of May: i = 30 falls on the 31st and i = 31 on the 1st
                // again, so both ends of the month have doses.
                const QDate given = QDate(2026, 5, 1).addDays(i % 31);
                // From the 15th on, every fourth i takes lot 2 (H1). Otherwise a draw of 0 to 3 is
                // reduced by % 3 to 0, 1, 2 or 0, so D1 comes up twice as often as D2 or H1. Index
                // 3 (H2) is never chosen: that lot is used by the April doses alone.
                const Lot& l =
                    lots.at(given >= QDate(2026, 5, 15) && i % 4 == 3 ? 2 : int(random.bounded(4)) % 3);
                DoseRecord d = dose(l.product, l.lot, 5000 + i, given, i);
                d.rowid = records.append(table::kDoseRegister, clinic::doseValues(d));
                written.append(d);
            }
            // A few doses of April, before the month.
            for (int i = 0; i < 40; ++i)
                records.append(table::kDoseRegister,
                               clinic::doseValues(
                                   dose(hepb, QStringLiteral("H2"), 9000 + i, QDate(2026, 4, 29), 9000 + i)));
            tx.commit();
        }
        // i = 0, 150 and so on up to 2850 makes 20 doses taken back. Each is voided by a
        // correction appended to the register; the row of the dose itself is not deleted.
        for (int i = 0; i < 3000; i += 150) {
            DoseRecord back;
            back.isVoid = true;
            back.reason = QStringLiteral("登记错误");
            clinic::appendCorrection(records, written.at(i), back, QStringLiteral("nurse1"), kNow);
        }
        stock::recordMove(records,
                          move(dtap, QStringLiteral("D1"), QStringLiteral("破损"), 3, QDate(2026, 5, 7)), who,
                          kNow);
        stock::recordMove(records,
                          move(hepb, QStringLiteral("H1"), QStringLiteral("破损"), 1, QDate(2026, 5, 9)), who,
                          kNow);
        // Read after the doses and before the move, so that the move empties the lot exactly: 500
        // received less the 40 doses of April leaves 460. The move is dated the 16th, the day
        // after the lot expires.
        const qint64 h2Left = stock::lotStock(records, hepb, QStringLiteral("H2")).stock;
        stock::recordMove(
            records,
            move(hepb, QStringLiteral("H2"), QStringLiteral("过期"), int(h2Left), QDate(2026, 5, 16)), who,
            kNow);

        // Both end days count: the doses of 1 May and of 31 May must be in it, or the comparison
        // of "used" below fails.
        const QList<stock::LedgerLine> month = stock::ledger(records, QDate(2026, 5, 1), QDate(2026, 5, 31));
        QCOMPARE(month.size(), lots.size());
        const QList<stock::Move> moved = stock::moves(records);
        for (const Lot& l : lots) {
            const stock::LedgerLine line = lineOf(month, l.product, l.lot);
            // Shows that the ledger has a line for this lot, since lineOf gives an empty one when
            // it finds none.
            QCOMPARE(line.lot, l.lot);
            // Summed over all dates, not only May, because the closing stock rests on everything
            // received so far. For D2 that is 900 + 300 = 1200.
            qint64 received = 0;
            for (const stock::Receipt& r : stock::receipts(records))
                received += r.product == l.product && r.lot == l.lot ? r.quantity : 0;
            qint64 off = 0;
            for (const stock::Move& m : moved)
                off += m.product == l.product && m.lot == l.lot ? m.quantity : 0;
            // The register's own count of the lot's standing doses.
            const QList<DoseRecord> ofLot = clinic::dosesOfLot(records, l.lot);
            // The April doses of H2 lower its closing stock but are not used in May, so they are
            // left out of this count and stay in the size of ofLot.
            qint64 inMonth = 0;
            for (const DoseRecord& d : ofLot)
                inMonth += d.givenDate >= QDate(2026, 5, 1) ? 1 : 0;
            QCOMPARE(line.used, inMonth);
            // Three views of one figure must agree: the sum over the stored rows, the ledger's own
            // line from opening to closing, and the present stock of the lot. The last can equal
            // the closing stock because nothing is dated after 31 May.
            QCOMPARE(line.closing, received - qint64(ofLot.size()) - off);
            QCOMPARE(line.closing, line.opening + line.received - line.used - line.moved);
            QCOMPARE(stock::lotStock(records, l.product, l.lot).stock, line.closing);
        }
        QCOMPARE(lineOf(month, hepb, QStringLiteral("H2")).closing, 0);
        // Of the two deliveries of D2, the one of 28 April is in the opening stock and the one of
        // 20 May is in what the month received.
        QCOMPARE(lineOf(month, dtap, QStringLiteral("D2")).received, 300);
        QCOMPARE(lineOf(month, dtap, QStringLiteral("D2")).opening, 900);

        // Two halves chain into the month.
        const QList<stock::LedgerLine> first = stock::ledger(records, QDate(2026, 5, 1), QDate(2026, 5, 15));
        const QList<stock::LedgerLine> second =
            stock::ledger(records, QDate(2026, 5, 16), QDate(2026, 5, 31));
        // The halves meet without a gap or an overlap, at the 15th and the 16th. A dose counted in
        // both or in neither would break the sum of "used", and a wrong opening would break the
        // chain.
        for (const Lot& l : lots) {
            QCOMPARE(lineOf(second, l.product, l.lot).opening, lineOf(first, l.product, l.lot).closing);
            QCOMPARE(lineOf(first, l.product, l.lot).used + lineOf(second, l.product, l.lot).used,
                     lineOf(month, l.product, l.lot).used);
        }
    }

    // The number in "field" picks what the slot below spoils. The messages may be parts of the
    // full text, since the slot looks for them inside the description.
    void receiptsThatAreRefused_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("no transport temperature record")
            << 0 << QStringLiteral("没有运输温度记录的疫苗不能入库，请拒收。");
        QTest::newRow("no lot") << 1 << QStringLiteral("请填写批号。");
        QTest::newRow("a day to come") << 2 << QStringLiteral("入库日期不对：不能晚于今天。");
        QTest::newRow("no doses") << 3 << QStringLiteral("入库数量应为大于 0 的剂数。");
        QTest::newRow("expired on arrival") << 4 << QStringLiteral("早于入库日期");
        QTest::newRow("no supplier") << 5 << QStringLiteral("请填写供货单位。");
        QTest::newRow("a clerk") << 6 << QStringLiteral("无权登记疫苗入库");
    }
    void receiptsThatAreRefused()
    {
        QFETCH(int, field);
        QFETCH(QString, message);
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        // Nothing is saved as product 1 in this test or in others that use it: recordReceipt takes
        // the number without a stored product.
        stock::Receipt r = receipt(1, QStringLiteral("L1"), 10, kNow.date(), QDate(2027, 1, 1));
        clinic::Session who = nurse();
        switch (field) {
        case 0:
            r.temperatureRecord = false;
            break;
        case 1:
            // Spaces alone count as no lot.
            r.lot = QStringLiteral("  ");
            break;
        case 2:
            r.date = kNow.date().addDays(1);
            break;
        case 3:
            r.quantity = 0;
            break;
        case 4:
            // One day before the day of arrival, so the vaccine is already expired when it comes
            // in.
            r.expiry = kNow.date().addDays(-1);
            break;
        case 5:
            r.supplier.clear();
            break;
        default:
            // The receipt itself is left as it was, so the role alone is the cause of the refusal.
            who.role = clinic::Role::Clerk;
        }
        try {
            stock::recordReceipt(records, r, who, kNow);
            QFAIL("recorded");
        } catch (const Error& e) {
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        }
        // A refusal comes before the write and leaves no row behind.
        QCOMPARE(records.count(table::kReceipts), 0);
    }

    // Two kinds of answer are kept apart here: a question is returned as text and leaves the
    // decision to the caller, while a refusal is thrown as an Error and nothing is written.
    void questionsBeforeADoseOrAMove()
    {
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        const clinic::Session who = nurse();
        // A clinic that keeps no stock in the program is asked nothing.
        QCOMPARE(stock::doseQuestions(records, {dose(1, QStringLiteral("X9"), 4, kNow.date(), 4)}),
                 QStringList());
        // This first receipt is what makes the program ask at all: the dose of X9 that raised no
        // question above raises one further down.
        stock::recordReceipt(records, receipt(1, QStringLiteral("L1"), 2, kNow.date(), QDate(2027, 1, 1)),
                             who, kNow);
        // Two doses of a lot with two: nothing to ask; three: below zero; a lot never received.
        QList<DoseRecord> rows{dose(1, QStringLiteral("L1"), 1, kNow.date(), 1),
                               dose(1, QStringLiteral("L1"), 2, kNow.date(), 2)};
        QCOMPARE(stock::doseQuestions(records, rows), QStringList());
        rows << dose(1, QStringLiteral("L1"), 3, kNow.date(), 3);
        // The doses are not in the register yet; the question weighs the whole batch against the
        // stock, three against two. It is asked once for the lot and not once for each dose.
        QStringList asked = stock::doseQuestions(records, rows);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("账面库存只有 2 剂")), qPrintable(asked.first()));
        asked = stock::doseQuestions(records, {dose(1, QStringLiteral("X9"), 4, kNow.date(), 4)});
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(QStringLiteral("没有入库记录")));
        // A dose typed without a scan or given elsewhere takes nothing off the shelf.
        DoseRecord typed = dose(1, QStringLiteral("X9"), 5, kNow.date(), 5);
        // Only the source differs from the dose of X9 asked about just above, so it is the source
        // that takes the question away.
        typed.source = clinic::kNotScanned;
        QCOMPARE(stock::doseQuestions(records, {typed}), QStringList());

        // Moving 2 of 2 leaves zero and raises no question; moving 3, in the next check, would
        // leave -1 and does.
        QVERIFY(stock::moveQuestion(records,
                                    move(1, QStringLiteral("L1"), QStringLiteral("破损"), 2, kNow.date()))
                    .isEmpty());
        QVERIFY(stock::moveQuestion(records,
                                    move(1, QStringLiteral("L1"), QStringLiteral("破损"), 3, kNow.date()))
                    .contains(QStringLiteral("负数")));
        // moveProblem looks at the move alone, without the database: this kind is not one of those
        // it knows.
        QVERIFY(stock::moveProblem(move(1, QStringLiteral("L1"), QStringLiteral("丢了"), 1, kNow.date()),
                                   kNow.date())
                    .contains(QStringLiteral("变动类别")));
        stock::Move noReason = move(1, QStringLiteral("L1"), QStringLiteral("破损"), 1, kNow.date());
        noReason.reason.clear();
        QVERIFY_THROWS_EXCEPTION(Error, stock::recordMove(records, noReason, who, kNow));
        QVERIFY_THROWS_EXCEPTION(
            Error,
            stock::recordMove(records, move(1, QStringLiteral("L1"), QStringLiteral("破损"), 1, kNow.date()),
                              nurse(clinic::Role::Statistics), kNow));
        // Asking and checking store nothing, and the refused moves left no row, so the lot still
        // has its two doses for the next step.
        QCOMPARE(records.count(table::kStockMoves), 0);

        // A receipt taken back takes its doses with it.
        const stock::Receipt kept = stock::receipts(records).first();
        // The receipt is one read back from the table and not one built by the helper, so it
        // stands for the stored row that is to be voided.
        stock::voidReceipt(records, kept, QStringLiteral("录错批号"), who, kNow);
        QCOMPARE(stock::lotStock(records, 1, QStringLiteral("L1")).stock, 0);
        // Not merely zero in stock: with its one receipt voided the lot counts as never received.
        QVERIFY(!stock::lotStock(records, 1, QStringLiteral("L1")).received);
        // A receipt can be voided once; the second try is refused and cannot take the doses off
        // again.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 stock::voidReceipt(records, kept, QStringLiteral("again"), who, kNow));
    }

    void warningsOfExpiryAndMinimum()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        const int dtap = saveProduct(folder, product(QStringLiteral("百白破"), QStringLiteral("8123456"),
                                                     {QStringLiteral("百白破1")}));
        Database records(folder, DbFile::Records);
        const clinic::Session who = nurse();
        const QDate today = kNow.date();
        // Today is 31 May, so SOON expires on 30 June, exactly 30 days ahead, and LATER on 1 July.
        // The pair marks the edge of the 30 days that hold until the clinic sets its own.
        stock::recordReceipt(records,
                             receipt(dtap, QStringLiteral("SOON"), 5, today.addDays(-60), today.addDays(30)),
                             who, kNow);
        stock::recordReceipt(records,
                             receipt(dtap, QStringLiteral("LATER"), 5, today.addDays(-60), today.addDays(31)),
                             who, kNow);
        // Recorded as of 60 days ago, the day it arrived. Its expiry of 30 May lies after that
        // arrival, so the receipt is accepted although the lot is expired today.
        stock::recordReceipt(records,
                             receipt(dtap, QStringLiteral("GONE"), 5, today.addDays(-60), today.addDays(-1)),
                             who, kNow.addDays(-60));
        // SOON and GONE are named; LATER is one day outside the limit.
        QStringList w = stock::warnings(records, today);
        QCOMPARE(w.size(), 2);
        QVERIFY2(w.join(u'\n').contains(QStringLiteral("批号 SOON将于")), qPrintable(w.join(u'\n')));
        QVERIFY(w.join(u'\n').contains(QStringLiteral("批号 GONE已于")));
        // The days are the clinic's; a lot used up is warned of no more.
        stock::setWarnDays(records, 31, who, kNow);
        QCOMPARE(stock::warnDays(records), 31);
        // With 31 days LATER comes in as the third.
        QCOMPARE(stock::warnings(records, today).size(), 3);
        // Takes off all five doses of GONE, so its warning goes although the lot stays expired.
        stock::recordMove(records, move(dtap, QStringLiteral("GONE"), QStringLiteral("过期"), 5, today), who,
                          kNow);
        QCOMPARE(stock::warnings(records, today).size(), 2);
        // The minimum is held against the product and not against a lot: SOON and LATER have 5
        // each, and 10 is below 11. That adds one warning, placed after the two of expiry.
        stock::setMinimum(records, dtap, 11, who, kNow);
        w = stock::warnings(records, today);
        QCOMPARE(w.size(), 3);
        QVERIFY(w.last().contains(QStringLiteral("低于最低库存 11 剂")));
        // Zero days is refused, and so is a minimum set by a clerk.
        QVERIFY_THROWS_EXCEPTION(Error, stock::setWarnDays(records, 0, who, kNow));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 stock::setMinimum(records, dtap, 1, nurse(clinic::Role::Clerk), kNow));
    }

    void theMonthlyCountRecordsItsDifferences()
    {
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        const clinic::Session who = nurse();
        stock::recordReceipt(records, receipt(1, QStringLiteral("A"), 10, kNow.date(), QDate(2027, 1, 1)),
                             who, kNow);
        stock::recordReceipt(records, receipt(1, QStringLiteral("B"), 4, kNow.date(), QDate(2027, 1, 1)), who,
                             kNow);
        // The sheet has one line for each lot, with the stock the program works out; the person
        // counting fills in the number found and, where it differs, a reason.
        QList<stock::CountLine> sheet = stock::countSheet(records, kNow.date());
        QCOMPARE(sheet.size(), 2);
        QCOMPARE(sheet.at(0).computed, 10);
        // 8 found against 10 computed, with no reason yet: the whole count is refused and no line
        // of it is stored.
        sheet[0].counted = 8;
        QVERIFY_THROWS_EXCEPTION(Error, stock::recordCount(records, kNow.date(), sheet, who, kNow));
        QCOMPARE(records.count(table::kStockCounts), 0);
        sheet[0].reason = QStringLiteral("两支破损未登记");
        // A count may also find more than was computed: 5 against 4.
        sheet[1].counted = 5;
        sheet[1].reason = QStringLiteral("上次多登了一剂");
        // The same sheet passes once both differences have a reason, and the number returned is
        // that of the new count.
        const int count = stock::recordCount(records, kNow.date(), sheet, who, kNow);
        QCOMPARE(count, 1);
        // Recording the count brings the stock to what was found, 8 and 5, by writing a move for
        // each difference.
        QCOMPARE(stock::lotStock(records, 1, QStringLiteral("A")).stock, 8);
        QCOMPARE(stock::lotStock(records, 1, QStringLiteral("B")).stock, 5);
        QDate day;
        // The day comes back through the pointer. The lines keep the stock computed at the time of
        // the count, so A still shows 10 here although its stock is now 8.
        const QList<stock::CountLine> kept = stock::keptCount(records, 0, &day);
        QCOMPARE(day, kNow.date());
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.at(0).counted, 8);
        QCOMPARE(kept.at(0).computed, 10);
        QCOMPARE(stock::moves(records).size(), 2);
        // A move holds computed less counted: A has 10 - 8 = 2 and B has 4 - 5 = -1. A move is
        // taken off the stock, so a negative one adds to it. Its "count" field ties it to the
        // count that caused it.
        QCOMPARE(stock::moves(records).at(1).quantity, -1);
        QCOMPARE(stock::moves(records).at(1).count, 1);
    }

    void theFridgeLog()
    {
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        const clinic::Session who = nurse();
        // The fridge starts on the morning of 28 May, three days before kNow, and the check for
        // missing readings depends on this day.
        const QDateTime added(QDate(2026, 5, 28), QTime(8, 0));
        // The leading 0 stands for a fridge not stored yet; the number returned is what receipts
        // and readings refer to.
        const int fridge = cold::saveFridge(
            records, cold::Fridge{0, QStringLiteral("一号冰箱"), QStringLiteral("接种室"), false, {}}, who,
            added);
        // The name alone decides: a second fridge with the same name is refused although its place
        // is left empty.
        QVERIFY_THROWS_EXCEPTION(
            Error, cold::saveFridge(records, cold::Fridge{0, QStringLiteral("一号冰箱"), {}, false, {}}, who,
                                    added));
        stock::Receipt r = receipt(1, QStringLiteral("A"), 10, added.date(), QDate(2027, 1, 1));
        // Lot A is put in this fridge and lot B in none, so a decision about the fridge must reach
        // A and leave B alone.
        r.fridge = fridge;
        stock::recordReceipt(records, r, who, added);
        stock::recordReceipt(records, receipt(1, QStringLiteral("B"), 3, added.date(), QDate(2027, 1, 1)),
                             who, added);

        // Builds a reading of this one fridge. The action stays empty unless given, which is
        // enough as long as the temperature is within the range.
        const auto reading = [&](const QDateTime& t, double c, const QString& action = {}) {
            cold::Reading x;
            x.fridge = fridge;
            x.time = t;
            x.celsius = c;
            x.action = action;
            return x;
        };
        // Writes 08:30 and 16:30 for 28, 29 and 30 May but leaves out the afternoon of the 29th:
        // five readings in all.
        for (int d = 0; d < 3; ++d) {
            cold::recordReading(records, reading(QDateTime(added.date().addDays(d), QTime(8, 30)), 4.5), who,
                                kNow);
            if (d != 1)
                cold::recordReading(records, reading(QDateTime(added.date().addDays(d), QTime(16, 30)), 5.0),
                                    who, kNow);
        }
        // The range begins on 25 May, before the fridge was added. Those days are not reported, so
        // the one gap left is the afternoon of the 29th.
        QCOMPARE(cold::missingReadings(records, added.date().addDays(-3), added.date().addDays(2)),
                 QStringList{QStringLiteral("2026-05-29 冰箱“一号冰箱”缺少下午的温度记录。")});

        // Outside 2–8 °C the reading says what was done, and the fridge's stock waits for a decision.
        const cold::Reading warm = reading(QDateTime(QDate(2026, 5, 31), QTime(8, 0)), 9.5);
        QVERIFY(cold::readingProblem(warm, kNow).contains(QStringLiteral("超出 2–8 ℃")));
        QVERIFY_THROWS_EXCEPTION(Error, cold::recordReading(records, warm, who, kNow));
        // One minute after kNow. The 5 degrees are within the range, so the time is the only thing
        // wrong.
        QVERIFY(cold::readingProblem(reading(kNow.addSecs(60), 5), kNow)
                    .contains(QStringLiteral("不能晚于现在")));
        // The same time and temperature as the refused reading; the action text is what lets it be
        // stored. It then stands among the undecided.
        cold::recordReading(records, reading(warm.time, 9.5, QStringLiteral("关紧门，半小时后复测 6 ℃")), who,
                            kNow);
        QCOMPARE(cold::undecided(records).size(), 1);
        // Deciding for damage takes the reading off the undecided list and moves the whole stock
        // of the fridge off, 10 doses of A, as a move of the kind kColdChainDamage.
        cold::decide(records, cold::undecided(records).first(), cold::kDamaged, {}, who, kNow);
        QCOMPARE(cold::undecided(records).size(), 0);
        QCOMPARE(stock::lotStock(records, 1, QStringLiteral("A")).stock, 0);
        QCOMPARE(stock::lotStock(records, 1, QStringLiteral("B")).stock, 3); // kept in no named fridge
        QCOMPARE(stock::moves(records).first().kind, stock::kColdChainDamage);
        // Full-width digits and the degree sign are read like plain ones; text without a number
        // gives no value instead of zero.
        QCOMPARE(cold::parseCelsius(QStringLiteral("４.５℃")), std::optional<double>(4.5));
        QCOMPARE(cold::parseCelsius(QStringLiteral("abc")), std::nullopt);
        // Five readings within the range and the warm one; the attempts that were refused are not
        // among them.
        QCOMPARE(cold::readings(records, QDate(2026, 5, 1), QDate(2026, 5, 31)).size(), 6);
    }

    // Every desk is a thread with its own connection and appends its doses while the others do the
    // same. If an append were lost or written twice, the stock at the end would not be 2000 - 20 *
    // 25 = 1500.
    void twentyDesksTakeDosesOffOneLot()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        {
            Database records(folder, DbFile::Records);
            stock::recordReceipt(records,
                                 receipt(1, QStringLiteral("L1"), 2000, kNow.date(), QDate(2027, 1, 1)),
                                 nurse(), kNow);
        }
        constexpr int kDesks = 20;
        constexpr int kDoses = 25;
        // The threads only collect what went wrong. The QVERIFY2 on it stands after the join, in
        // the slot itself, because inside a thread it would return from the lambda and not end the
        // test.
        std::atomic<int> failures{0};
        QStringList errors;
        std::mutex errorsLock;
        std::vector<std::thread> desks;
        for (int desk = 0; desk < kDesks; ++desk) {
            // The desk number is captured by value because the loop goes on changing it while the
            // thread runs. The rest is captured by reference and outlives the threads, which are
            // joined before the slot ends.
            desks.emplace_back([&, desk] {
                // An exception that leaves a std::thread ends the whole program, so an Error is
                // caught here and kept for the report.
                try {
                    // A connection opened inside the thread is used by that thread alone. The
                    // doses go through the card file's connection with the records attached to it.
                    Database cards(folder, DbFile::New);
                    attachRecords(cards, folder);
                    for (int i = 0; i < kDoses; ++i) {
                        // One transaction for each dose and not one for the 25, so the desks take
                        // turns and meet at the lot often.
                        Database::Transaction tx(cards);
                        // desk * 100 + i stays unique because i is below 100: desk 3 with i = 7
                        // gives 307. It serves as card number and as serial of the code.
                        appendRecordThrough(cards, table::kDoseRegister,
                                            clinic::doseValues(dose(1, QStringLiteral("L1"), desk * 100 + i,
                                                                    kNow.date(), desk * 100 + i)));
                        tx.commit();
                    }
                } catch (const Error& e) {
                    ++failures;
                    const std::lock_guard lock(errorsLock);
                    errors << e.description();
                }
            });
        }
        // After the join no thread writes any more, so the list of errors can be read without the
        // lock.
        for (std::thread& t : desks)
            t.join();
        QVERIFY2(failures == 0, qPrintable(errors.join(u'\n')));
        Database records(folder, DbFile::Records);
        QCOMPARE(stock::lotStock(records, 1, QStringLiteral("L1")).stock, 2000 - kDesks * kDoses);
    }

    void backupsAndTheRebuildKeepTheStock()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        {
            // 20 received less 2 broken leaves the 18 that must come out again after the rebuild
            // and after the restore. The block closes the connection before either of them starts.
            Database records(folder, DbFile::Records);
            stock::recordReceipt(
                records, receipt(1, QStringLiteral("L1"), 20, kNow.date(), QDate(2027, 1, 1)), nurse(), kNow);
            stock::recordMove(records, move(1, QStringLiteral("L1"), QStringLiteral("破损"), 2, kNow.date()),
                              nurse(), kNow);
            cold::saveFridge(records, cold::Fridge{0, QStringLiteral("一号冰箱"), {}, false, {}}, nurse(),
                             kNow);
        }
        QStringList vaccines;
        {
            Database start(folder, DbFile::Start);
            vaccines = scheduleNames(start);
        }
        // The rebuild takes the names of the vaccines from the schedule in the Start database; the
        // stock in the records must come through it unchanged.
        QCOMPARE(setup::CardRebuild(folder).run(vaccines, kNow.addDays(1)).outcome,
                 setup::CardRebuild::Outcome::Rebuilt);
        {
            Database records(folder, DbFile::Records);
            QCOMPARE(stock::lotStock(records, 1, QStringLiteral("L1")).stock, 18);
        }
        if (testsupport::AppFixture::onServer())
            return; // the server's copies are the server's own
        Backups backups(folder);
        // Made while the stock is 18.
        const BackupCopy copy = backups.make(QStringLiteral("2026-05-31"));
        {
            Database records(folder, DbFile::Records);
            // Takes 5 more off after the copy was made, so the live stock is 13. Without this step
            // a restore that did nothing would pass as well.
            stock::recordMove(records, move(1, QStringLiteral("L1"), QStringLiteral("破损"), 5, kNow.date()),
                              nurse(), kNow);
        }
        // No connection of this slot is open at this point; the records are opened again
        // afterwards to read what was restored.
        backups.restore(copy.name, kNow.addDays(2));
        Database records(folder, DbFile::Records);
        QCOMPARE(stock::lotStock(records, 1, QStringLiteral("L1")).stock, 18);
        // The fridge was added before the copy, so it must come back together with the stock.
        QCOMPARE(cold::fridges(records).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStock)
#include "tst_stock.moc"
