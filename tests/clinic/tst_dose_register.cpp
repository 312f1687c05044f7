// The dose register in Records.mdb: the fifth file of the clinic (made when missing, owner-only,
// in the backups and the restore), the products kept as versions, a dose's row written with the
// card's date in one transaction, the refusals before anything is written, corrections that
// replace a row, and the rows of a deleted card kept.

#include "AppFixture.h"

#include "clinic/DoseRegister.h"
#include "clinic/TraceCode.h"
#include "setup/CardRebuild.h"
#include "store/Backup.h"
#include "store/CardSource.h"
#include "store/Cards.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QFile>
#include <QTest>

using namespace store;
using clinic::DoseRecord;
using clinic::Product;

namespace {

// The fixed time of the writes; tests add seconds or days to it where an order in time matters.
const QDateTime kNow(QDate(2026, 5, 12), QTime(9, 15));
// Twenty digits: the product prefix 8123456 followed by thirteen more that tell the packs apart.
// It holds neither lot nor expiry date.
const QString kCode20 = QStringLiteral("81234560000000012345");
// A GS1 code in its bracketed form: 01 is the GTIN, 17 the expiry date (31 October 2027), 10 the
// lot A2026B and 21 the serial number.
const QString kGs1 = QStringLiteral("(01)06901234567892(17)271031(10)A2026B(21)SN00017");

// A product that saveProduct accepts, with no id set yet. Its prefix matches kCode20 and its GTIN
// matches kGs1, so either code leads to it. Tests change single fields of it to provoke a refusal.
Product dtap()
{
    Product p;
    p.doses = {QStringLiteral("百白破1"), QStringLiteral("百白破2"), QStringLiteral("百白破3")};
    p.name = QStringLiteral("吸附无细胞百白破联合疫苗");
    p.packSize = QStringLiteral("0.5ml/支");
    p.maker = QStringLiteral("某生物制品有限公司");
    p.holder = QStringLiteral("某生物制品有限公司");
    p.codePrefix = QStringLiteral("8123456");
    p.gtin = QStringLiteral("06901234567892");
    p.route = QStringLiteral("肌内");
    p.site = QStringLiteral("左上臂三角肌");
    p.kind = QStringLiteral("免疫规划");
    return p;
}

/// A card with this 金卡号, appended to the card table.
void addCard(const AppFolder& folder, qlonglong goldCard)
{
    Database cards(folder, DbFile::New);
    // The card number is derived from the 金卡号, so two cards do not share one: 1001 gives 20261001.
    cards.append(kCardTable, {{cardColumn::kGoldCard, goldCard},
                              {cardColumn::kNumber, 20260000 + goldCard},
                              {cardColumn::kName, QStringLiteral("王小明")},
                              {cardColumn::kBirthDate, QDate(2026, 1, 5)}});
}

/// Writes the dose as the main page does: the register row and the card's 接种(k) together.
void recordDose(const AppFolder& folder, const DoseRecord& dose, const QString& givenColumn)
{
    Database cards(folder, DbFile::New);
    // Attaching Records to the card connection is what lets both files be written in one
    // transaction; two separate connections could not do that.
    attachRecords(cards, folder);
    CardSource source(cards);
    source.selectCard(dose.goldCard);
    // QVERIFY returns from this helper alone: with a missing card nothing is written, the test is
    // marked as failed, and the caller goes on.
    QVERIFY(source.hasCurrent());
    // The function runs as part of the card update and gets the connection to write through. If it
    // throws, the date on the card is not kept either.
    source.updateCurrent({{givenColumn, dose.givenDate}}, [&dose](Database& through) {
        appendRecordThrough(through, table::kDoseRegister, clinic::doseValues(dose));
    });
}

// Builds the dose record as a scan at the clinic would, without writing it. The text must be a
// readable trace code, because the reading is used without asking whether it holds a code.
DoseRecord scanned(const QString& text, const Product& product, qlonglong goldCard, const QString& dose,
                   const QDate& given)
{
    const clinic::TraceCodeReading r = clinic::readTraceCode(text);
    DoseRecord d = clinic::scannedDose(*r.code, product);
    // A twenty-digit code has no lot, so lot and expiry date are filled in as if typed from the
    // pack. A GS1 code brings its own: kGs1 keeps A2026B.
    if (d.lot.isEmpty()) {
        d.lot = QStringLiteral("L20260101");
        d.expiry = QDate(2027, 6, 30);
    }
    d.goldCard = goldCard;
    d.child = QStringLiteral("王小明");
    d.dose = dose;
    d.givenDate = given;
    d.givenAt = QDateTime(given, QTime(9, 15));
    d.vaccinator = QStringLiteral("nurse1");
    d.by = QStringLiteral("nurse1");
    d.at = d.givenAt;
    return d;
}

// Looks at the six permission bits of group and others and requires them all to be off; the
// owner's bits are not looked at.
bool ownerOnly(const QString& path)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return (QFile::permissions(path) & others) == 0;
}

// Gives an invalid date both for a card that is not there and for one whose column is empty;
// callers cannot tell these two apart.
QDate cardDate(const AppFolder& folder, qlonglong goldCard, const QString& column)
{
    Database cards(folder, DbFile::New);
    const Rows rows =
        cards.selectColumns(kCardTable, {column}, Filter::where(cardColumn::kGoldCard, Op::Eq, goldCard));
    return rows.rows.isEmpty() ? QDate() : rows.rows.first().value(0).toDate();
}

} // namespace

// The helpers above are made to be chained: addCard puts in the card, saveProduct gives the
// product its id, scanned builds the dose and recordDose writes it. The checks then read the files
// through connections of their own.
class TestDoseRegister : public QObject
{
    Q_OBJECT

private slots:
    void theFifthFileIsMadeWhenMissingAndOwnerOnly()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        QVERIFY(folder.exists(DbFile::Records));
        // The fixture comes with the file, so it is taken away to get the folder of a clinic from
        // before the register.
        QVERIFY(app.removeFile(DbFile::Records));
        // A clinic made before the register is still whole, and gains the file at its first start.
        QVERIFY(holdsAllFiles(folder.dir()));
        QCOMPARE(ensureRecordsFile(folder), QString());
        QVERIFY(folder.exists(DbFile::Records));
        QVERIFY(ownerOnly(folder.path(DbFile::Records)));
        Database records(folder, DbFile::Records);
        // Compares the new file with the table definitions, so a table added there later is
        // checked without changing this test.
        for (const TableDef& t : tablesOf(DbFile::Records))
            QVERIFY2(records.hasTable(t.name), qPrintable(t.name));
        QCOMPARE(ensureRecordsFile(folder), QString()); // a second start changes nothing
    }

    void productsAreKeptAsVersions()
    {
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        Product p = dtap();
        // Saving a product without an id gives it the next free one and returns it; the id is what
        // ties later versions together.
        p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        QCOMPARE(p.id, 1);
        p.site = QStringLiteral("右上臂三角肌");
        // The id is set now, so the changed site is saved as a newer version of product 1 and the
        // same id comes back.
        QCOMPARE(clinic::saveProduct(records, p, QStringLiteral("admin"), kNow.addDays(1)), 1);
        Product other = dtap();
        other.name = QStringLiteral("麻腮风联合减毒活疫苗");
        other.doses = {QStringLiteral("麻腮风1")};
        other.codePrefix = QStringLiteral("8765432");
        // Taken over from dtap(), the GTIN would belong to two products; cleared, it leads to
        // product 1 alone.
        other.gtin.clear();
        other.route = QStringLiteral("皮下");
        QCOMPARE(clinic::saveProduct(records, other, QStringLiteral("admin"), kNow), 2);

        // Two versions of product 1 and one of product 2.
        QCOMPARE(records.count(table::kProducts), 3); // the change is a row of its own
        const QList<Product> now = clinic::currentProducts(records);
        QCOMPARE(now.size(), 2);
        // Of the two versions of product 1 the newer one is current, with the right arm in place
        // of the left.
        QCOMPARE(now.at(0).site, QStringLiteral("右上臂三角肌"));
        // kGs1 is matched by its GTIN, while the twenty-digit codes below are matched by their
        // first seven digits: 8765432 is product 2, and 1111111 belongs to no product.
        const auto found = clinic::productOfCode(now, *clinic::readTraceCode(kGs1).code);
        QVERIFY(found.has_value());
        QCOMPARE(found->id, 1);
        QCOMPARE(
            clinic::productOfCode(now, *clinic::readTraceCode(QStringLiteral("87654320000000000001")).code)
                ->id,
            2);
        QVERIFY(
            !clinic::productOfCode(now, *clinic::readTraceCode(QStringLiteral("11111110000000000001")).code));

        other.id = 2;
        // A product is retired by saving it once more with the mark set. It then drops out of the
        // current products, and product 1 is left.
        other.retired = true;
        clinic::saveProduct(records, other, QStringLiteral("admin"), kNow);
        QCOMPARE(clinic::currentProducts(records).size(), 1);
    }

    // Each row names the field to spoil, the value to put there and a piece of the message that
    // has to come back. The cause is compared as well, so a refusal for some other reason does not
    // pass.
    void productsThatAreNotRight_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cause");
        QTest::newRow("no name") << "name" << QString() << QStringLiteral("名称");
        QTest::newRow("prefix of six digits")
            << "prefix" << QStringLiteral("812345") << QStringLiteral("7 位数字");
        QTest::newRow("prefix with a letter")
            << "prefix" << QStringLiteral("812345X") << QStringLiteral("7 位数字");
        // The first thirteen digits give a weighted sum of 128, so the check digit must be 2 to
        // reach 130; the 3 here is wrong.
        QTest::newRow("GTIN check digit")
            << "gtin" << QStringLiteral("06901234567893") << QStringLiteral("校验位");
        QTest::newRow("unknown route") << "route" << QStringLiteral("静脉") << QStringLiteral("接种途径");
        QTest::newRow("unknown kind") << "kind" << QStringLiteral("自费") << QStringLiteral("类别");
        QTest::newRow("name too long") << "name" << QString(61, QChar(u'苗')) << QStringLiteral("产品名称");
        // The value is not used in this row; the test stores the same product beforehand instead.
        QTest::newRow("same prefix as another") << "duplicate" << QString() << QStringLiteral("相同");
    }
    // Starts from a valid product and changes one field, so the refusal can come from nothing
    // else.
    void productsThatAreNotRight()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, cause);
        testsupport::AppFixture app;
        Database records(app.folder(), DbFile::Records);
        Product p = dtap();
        if (field == u"name")
            p.name = value;
        if (field == u"prefix")
            p.codePrefix = value;
        if (field == u"gtin")
            p.gtin = value;
        if (field == u"route")
            p.route = value;
        if (field == u"kind")
            p.kind = value;
        if (field == u"duplicate")
            clinic::saveProduct(records, dtap(), QStringLiteral("admin"), kNow);
        // Counted after the row for the duplicate was stored, as that one is meant to stay.
        const qint64 before = records.count(table::kProducts);
        try {
            clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
            // Reached when saveProduct does not throw; QFAIL then ends the test.
            QFAIL("the product was stored");
        } catch (const Error& e) {
            QVERIFY2(e.description().contains(cause), qPrintable(e.description()));
        }
        QCOMPARE(records.count(table::kProducts), before);
    }

    // Both kinds of code run through the same test, one without a lot and one that carries lot and
    // expiry date.
    void aScannedDoseAndTheCardDateAreOneWrite_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("twenty digits") << kCode20;
        QTest::newRow("GS1") << kGs1;
    }
    void aScannedDoseAndTheCardDateAreOneWrite()
    {
        QFETCH(QString, code);
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        Product p = dtap();
        {
            Database records(folder, DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        const DoseRecord dose = scanned(code, p, 1001, QStringLiteral("百白破1"), QDate(2026, 5, 12));
        {
            // An empty refusal means that the dose may be written. It is asked for before
            // recordDose, since afterwards the code would count as used.
            Database records(folder, DbFile::Records);
            QCOMPARE(clinic::doseRefusal(records, dose, &p), QString());
        }
        // Column 3 holds 百白破1, and column 5, used further down, holds 百白破2.
        recordDose(folder, dose, givenColumnName(3));
        QCOMPARE(cardDate(folder, 1001, givenColumnName(3)), QDate(2026, 5, 12));
        Database records(folder, DbFile::Records);
        const QList<DoseRecord> history = clinic::doseHistory(records, 1001);
        QCOMPARE(history.size(), 1);
        // The register keeps the canonical form and not the scanned text, so that one pack scanned
        // in two ways is still recognised as the same.
        QCOMPARE(history.first().code, clinic::readTraceCode(code).code->canonical);
        QCOMPARE(history.first().productName, p.name);
        // Name and site come from the product and are copied into the row, which can then be read
        // without looking the product up.
        QCOMPARE(history.first().site, p.site);
        QCOMPARE(history.first().source, clinic::kScanned);
        QCOMPARE(history.first().givenDate, QDate(2026, 5, 12));

        // A row the register refuses (a lot longer than its column) leaves the card as it was.
        DoseRecord bad = scanned(QStringLiteral("81234560000000099999"), p, 1001, QStringLiteral("百白破2"),
                                 QDate(2026, 6, 12));
        // Twenty-one characters. doseRefusal is not asked this time, so the error arises while the
        // row is being written, inside the card's update.
        bad.lot = QString(21, QLatin1Char('9'));
        {
            // The steps of recordDose are written out here because the exception has to be caught
            // around updateCurrent itself.
            Database cards(folder, DbFile::New);
            attachRecords(cards, folder);
            CardSource source(cards);
            source.selectCard(1001);
            QVERIFY_THROWS_EXCEPTION(
                Error, source.updateCurrent({{givenColumnName(5), bad.givenDate}}, [&](Database& t) {
                    appendRecordThrough(t, table::kDoseRegister, clinic::doseValues(bad));
                }));
        }
        QCOMPARE(cardDate(folder, 1001, givenColumnName(5)), QDate());
        // Still the one good dose: the refused row is neither in the register nor on the card.
        QCOMPARE(records.count(table::kDoseRegister), 1);
    }

    // The codes meet a register in which kCode20 and kGs1 are already used for card 1002, so a
    // repeated pack is found even when the child is another one.
    void refusalsBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QDate>("given");
        QTest::addColumn<QString>("cause");
        QTest::newRow("code used for another dose")
            << kCode20 << QStringLiteral("百白破2") << QDate(2026, 7, 1) << QStringLiteral("已经登记过");
        // The same pack as kGs1 without brackets and with the serial number before expiry date and
        // lot. The character 0x1d is the GS1 separator that ends a field of variable length;
        // without it the serial number would run on into the next field.
        QTest::newRow("GS1 code used, its fields in another order")
            << (QStringLiteral("0106901234567892") + QStringLiteral("21SN00017") + QChar(0x1d) +
                QStringLiteral("1727103110A2026B"))
            << QStringLiteral("百白破2") << QDate(2026, 7, 1) << QStringLiteral("已经登记过");
        // In a GS1 expiry date the day 00 stands for the last day of the month, so 260600 is 30
        // June 2026 and a dose on 1 July comes one day too late.
        QTest::newRow("pack expired before the dose")
            << QStringLiteral("(01)06901234567892(17)260600(10)OLD1(21)S2") << QStringLiteral("百白破2")
            << QDate(2026, 7, 1) << QStringLiteral("已经过期");
        // This pack is unused and its prefix fits the product, but 麻腮风1 is not among the doses
        // dtap() lists.
        QTest::newRow("product not for this dose")
            << QStringLiteral("81234560000000077777") << QStringLiteral("麻腮风1") << QDate(2026, 7, 1)
            << QStringLiteral("不能用于“麻腮风1”");
    }
    void refusalsBeforeAnythingIsWritten()
    {
        QFETCH(QString, code);
        QFETCH(QString, dose);
        QFETCH(QDate, given);
        QFETCH(QString, cause);
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        addCard(folder, 1002);
        Product p = dtap();
        {
            Database records(folder, DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        recordDose(folder, scanned(kCode20, p, 1002, QStringLiteral("百白破1"), QDate(2026, 5, 12)),
                   givenColumnName(3));
        recordDose(folder, scanned(kGs1, p, 1002, QStringLiteral("百白破2"), QDate(2026, 6, 12)),
                   givenColumnName(5));
        Database records(folder, DbFile::Records);
        // The dose is built and shown to doseRefusal but not written; the refusal has to follow
        // from the rows already there.
        const DoseRecord d = scanned(code, p, 1001, dose, given);
        const QString refusal = clinic::doseRefusal(records, d, &p);
        QVERIFY2(refusal.contains(cause), qPrintable(refusal));
    }

    // Corrections are added as rows and nothing is overwritten. Which doses count is worked out
    // from the history by standingDoses.
    void aCorrectionReplacesARowAndFreesItsCode()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        addCard(folder, 1002);
        Product p = dtap();
        {
            Database records(folder, DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        // The pack was scanned onto the wrong child.
        recordDose(folder, scanned(kCode20, p, 1002, QStringLiteral("百白破1"), QDate(2026, 5, 12)),
                   givenColumnName(3));
        Database records(folder, DbFile::Records);
        const DoseRecord wrong = clinic::doseHistory(records, 1002).first();
        DoseRecord takeBack;
        takeBack.isVoid = true;
        // Without a reason the correction is refused. The same record is then used again with a
        // reason, so the reason alone makes the difference.
        takeBack.reason = QString();
        QVERIFY_THROWS_EXCEPTION(
            Error, clinic::appendCorrection(records, wrong, takeBack, QStringLiteral("admin"), kNow));
        takeBack.reason = QStringLiteral("扫错了孩子");
        clinic::appendCorrection(records, wrong, takeBack, QStringLiteral("admin"), kNow.addSecs(60));
        const QList<DoseRecord> history = clinic::doseHistory(records, 1002);
        // The wrong row is still there, followed by the correction that points to it through
        // replaces.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(1).replaces, wrong.rowid);
        QCOMPARE(history.at(1).by, QStringLiteral("admin"));
        QCOMPARE(history.at(1).reason, QStringLiteral("扫错了孩子"));
        // The first row has been replaced and the second one is void, so no dose stands.
        QVERIFY(clinic::standingDoses(history).isEmpty());
        // The row corrected once stands no longer: a second correction of it is refused.
        QVERIFY_THROWS_EXCEPTION(
            Error, clinic::appendCorrection(records, wrong, takeBack, QStringLiteral("admin"), kNow));
        // The pack's code is free again for the right child.
        const DoseRecord right = scanned(kCode20, p, 1001, QStringLiteral("百白破1"), QDate(2026, 5, 12));
        // A code counts as used only while a dose that carries it stands; here that dose was taken
        // back.
        QCOMPARE(clinic::doseRefusal(records, right, &p), QString());
        // This is the lot scanned() fills in for kCode20. A search by lot leaves out the dose that
        // was taken back, so no child is listed for it.
        QCOMPARE(clinic::dosesOfLot(records, QStringLiteral("L20260101")).size(), 0);
    }

    // The certificate prints what the register holds for a dose that stands: product, lot and
    // maker of a scanned pack, the place of a dose given elsewhere; nothing for a dose taken back,
    // another date, or a date typed alone.
    void theCertificateReadsTheStandingRows()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        Product p = dtap();
        {
            Database records(folder, DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        recordDose(folder, scanned(kCode20, p, 1001, QStringLiteral("百白破1"), QDate(2026, 3, 12)),
                   givenColumnName(3));
        recordDose(folder, scanned(kGs1, p, 1001, QStringLiteral("百白破2"), QDate(2026, 5, 12)),
                   givenColumnName(4));
        // A dose given at another place has no product, code or lot here; the place is what the
        // certificate can show for it.
        DoseRecord elsewhere;
        elsewhere.goldCard = 1001;
        elsewhere.dose = QStringLiteral("乙肝1");
        elsewhere.givenDate = QDate(2026, 1, 5);
        elsewhere.source = clinic::kElsewhere;
        elsewhere.place = QStringLiteral("县医院产科");
        elsewhere.by = QStringLiteral("nurse1");
        elsewhere.at = kNow;
        recordDose(folder, elsewhere, givenColumnName(1));
        {
            Database records(folder, DbFile::Records);
            // The history follows the order of recording and not the date given: 乙肝1 has the
            // earliest date but was written last, so index 1 is 百白破2.
            const DoseRecord second = clinic::doseHistory(records, 1001).at(1);
            DoseRecord takeBack;
            takeBack.isVoid = true;
            takeBack.reason = QStringLiteral("记错了");
            clinic::appendCorrection(records, second, takeBack, QStringLiteral("admin"), kNow.addSecs(60));
        }

        const certificate::DetailsProvider details = clinic::registerDetails(folder);
        // A dose is looked up by the card number as text, the dose name and the exact date, and
        // all three have to match.
        const auto first = details(QStringLiteral("1001"), QStringLiteral("百白破1"), QDate(2026, 3, 12));
        QVERIFY(first);
        QCOMPARE(first->product, p.name);
        QCOMPARE(first->lot, QStringLiteral("L20260101"));
        QCOMPARE(first->maker, p.maker);
        // The place is left empty for a dose scanned here; it is filled for the one given
        // elsewhere, which is checked next.
        QCOMPARE(first->clinic, QString());
        const auto born = details(QStringLiteral("1001"), QStringLiteral("乙肝1"), QDate(2026, 1, 5));
        QVERIFY(born);
        QCOMPARE(born->clinic, QStringLiteral("县医院产科"));
        // Cases that must give nothing: a dose taken back, a date one day off, a card without
        // rows, and a card number that is not a number.
        QVERIFY(!details(QStringLiteral("1001"), QStringLiteral("百白破2"), QDate(2026, 5, 12)));
        QVERIFY(!details(QStringLiteral("1001"), QStringLiteral("百白破1"), QDate(2026, 3, 13)));
        QVERIFY(!details(QStringLiteral("1002"), QStringLiteral("百白破1"), QDate(2026, 3, 12)));
        QVERIFY(!details(QStringLiteral("不是号"), QStringLiteral("百白破1"), QDate(2026, 3, 12)));
    }

    void aDeletedCardKeepsItsRows()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        Product p = dtap();
        {
            Database records(folder, DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        recordDose(folder, scanned(kGs1, p, 1001, QStringLiteral("百白破1"), QDate(2026, 5, 12)),
                   givenColumnName(3));
        {
            Database cards(folder, DbFile::New);
            CardSource source(cards);
            source.selectCard(1001);
            source.removeRow(0);
        }
        Database records(folder, DbFile::Records);
        // The deletion is noted in the register by a call of its own; removing the card in the
        // block above wrote to the card file.
        clinic::markCardDeleted(records, 1001, QStringLiteral("王小明"), QDate(2026, 1, 5),
                                QStringLiteral("admin"), kNow);
        QVERIFY(clinic::cardDeleted(records, 1001));
        QVERIFY(!clinic::cardDeleted(records, 1002));
        // The lot comes from the GS1 code. The child must still be found by it after the card is
        // gone, for instance when a lot is called back.
        const QList<DoseRecord> lot = clinic::dosesOfLot(records, QStringLiteral("A2026B"));
        QCOMPARE(lot.size(), 1);
        // The name is read from the dose row, which holds its own copy; there is no card left to
        // take it from.
        QCOMPARE(lot.first().child, QStringLiteral("王小明"));
    }

    // Texts with characters that mean something in SQL or in a search pattern, and one that needs
    // two UTF-16 units for a single character.
    void hostileValuesAreStoredAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("SQL") << QStringLiteral("x'); DROP TABLE \"接种登记\"; --");
        QTest::newRow("double quotes") << QStringLiteral("\"左\"臂");
        QTest::newRow("percent and underscore") << QStringLiteral("%_%");
        QTest::newRow("emoji") << QStringLiteral("左臂😀");
    }
    void hostileValuesAreStoredAsTyped()
    {
        QFETCH(QString, text);
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        DoseRecord d;
        d.goldCard = 1001;
        d.dose = QStringLiteral("百白破1");
        d.givenDate = QDate(2026, 5, 12);
        d.source = clinic::kElsewhere;
        d.place = text;
        // Site and lot are cut to twenty characters, as a longer lot is refused by the register;
        // place and reason take the whole text.
        d.site = text.left(20);
        d.lot = text.left(20);
        d.reason = text;
        recordDose(folder, d, givenColumnName(3));
        Database records(folder, DbFile::Records);
        // Searching by lot sends the text through a query condition too, so both writing and
        // reading are tested with it.
        const QList<DoseRecord> rows = clinic::dosesOfLot(records, text.left(20));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().place, text);
        QCOMPARE(rows.first().site, text.left(20));
        // Counting the rows also shows that the table named in the DROP TABLE text is still there.
        QCOMPARE(records.count(table::kDoseRegister), 1);
    }

    void aRebuildKeepsTheRegisterAndTheCardsAgree()
    {
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        Product p = dtap();
        {
            Database records(folder, DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        recordDose(folder, scanned(kGs1, p, 1001, QStringLiteral("百白破1"), QDate(2026, 5, 12)),
                   givenColumnName(3));
        // The rebuild needs the vaccine names of the schedule, which are kept in the start file
        // and read before it runs.
        QStringList vaccines;
        {
            Database start(folder, DbFile::Start);
            vaccines = scheduleNames(start);
        }
        const setup::CardRebuild::Result result = setup::CardRebuild(folder).run(vaccines, kNow.addDays(1));
        QCOMPARE(result.outcome, setup::CardRebuild::Outcome::Rebuilt);
        // The rebuild makes the card file anew; the register is never part of it.
        Database records(folder, DbFile::Records);
        const QList<DoseRecord> standing = clinic::standingDoses(clinic::doseHistory(records, 1001));
        QCOMPARE(standing.size(), 1);
        QCOMPARE(standing.first().givenDate, QDate(2026, 5, 12));
        const QDate onCard = cardDate(folder, 1001, givenColumnName(3));
        // The test accepts both results of a rebuild: the date is absent from the card file, or it
        // is there and equals the one in the register.
        QVERIFY(!onCard.isValid() || onCard == standing.first().givenDate);
        // Without a date the card is taken as gone and put in again, because recordDose below
        // needs a card to select.
        if (!onCard.isValid())
            addCard(folder, 1001);
        // The register still writes through the new card file.
        recordDose(folder, scanned(kCode20, p, 1001, QStringLiteral("百白破2"), QDate(2026, 6, 12)),
                   givenColumnName(5));
        QCOMPARE(records.count(table::kDoseRegister), 2);
    }

    // Fills two clinics with the same cards and dates, one with plain card updates and one through
    // the register, and compares the counts for the whole year.
    void theCountsAreThoseOfTheCardsAlone()
    {
        // The same doses recorded with and without the register: every vaccine's due and given
        // counts are the same.
        testsupport::AppFixture plain;
        testsupport::AppFixture registered;
        Product p = dtap();
        {
            Database records(registered.folder(), DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        const QList<QPair<QString, QString>> doses{{QStringLiteral("百白破1"), givenColumnName(3)},
                                                   {QStringLiteral("百白破2"), givenColumnName(5)}};
        for (qlonglong card = 1001; card <= 1010; ++card) {
            addCard(plain.folder(), card);
            addCard(registered.folder(), card);
            for (int i = 0; i < doses.size(); ++i) {
                // Three days apart from card to card and thirty from dose to dose: card 1010 gets
                // its second dose 27 + 30 = 57 days after 1 March, on 27 April, still inside the
                // period counted.
                const QDate given = QDate(2026, 3, 1).addDays(int(card - 1001) * 3 + i * 30);
                {
                    Database cards(plain.folder(), DbFile::New);
                    CardSource source(cards);
                    source.selectCard(card);
                    source.updateCurrent({{doses.at(i).second, given}});
                }
                // A code of its own for every dose: the prefix and thirteen digits made of card
                // and dose index. Card 1001 with i = 1 gives 10011, padded to
                // 81234560000000010011.
                const QString code = QStringLiteral("8123456%1").arg(card * 10 + i, 13, 10, QLatin1Char('0'));
                recordDose(registered.folder(), scanned(code, p, card, doses.at(i).first, given),
                           doses.at(i).second);
            }
        }
        // Opens the card file alone, so the counts compared cannot have come from the register.
        const auto counts = [](const AppFolder& folder) {
            Database cards(folder, DbFile::New);
            const QStringList vaccines = vaccineNames(cards);
            const PeriodCounts c = countPeriod(cards, vaccines, QDate(2026, 1, 1), QDate(2026, 12, 31));
            return QPair(c.due, c.given);
        };
        QCOMPARE(counts(registered.folder()), counts(plain.folder()));
        Database records(registered.folder(), DbFile::Records);
        // Ten cards with two doses each; without this check equal counts could also mean that
        // nothing had been registered.
        QCOMPARE(records.count(table::kDoseRegister), 20);
    }

    void backupsCarryTheRegister()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        const AppFolder folder = app.folder();
        addCard(folder, 1001);
        Product p = dtap();
        {
            Database records(folder, DbFile::Records);
            p.id = clinic::saveProduct(records, p, QStringLiteral("admin"), kNow);
        }
        recordDose(folder, scanned(kCode20, p, 1001, QStringLiteral("百白破1"), QDate(2026, 5, 12)),
                   givenColumnName(3));
        Backups backups(folder);
        const BackupCopy copy = backups.make(QStringLiteral("2026-05-12"));
        QVERIFY(AppFolder(copy.dir).exists(DbFile::Records));
        // Written after the copy was made, so the restore has to remove it from the card and from
        // the register alike.
        recordDose(folder, scanned(kGs1, p, 1001, QStringLiteral("百白破2"), QDate(2026, 6, 12)),
                   givenColumnName(5));
        backups.restore(copy.name, kNow.addDays(40));
        // Card and register go back together.
        QCOMPARE(cardDate(folder, 1001, givenColumnName(5)), QDate());
        {
            Database records(folder, DbFile::Records);
            // The dose from before the copy is back as the only one standing; the later one is
            // gone.
            QCOMPARE(clinic::standingDoses(clinic::doseHistory(records, 1001)).size(), 1);
        }
        // The restored file replaces the one in place and must again be closed to group and
        // others.
        QVERIFY(ownerOnly(folder.path(DbFile::Records)));

        // A copy made before the register restores the other files and keeps the register.
        QVERIFY(QFile::remove(AppFolder(copy.dir).path(DbFile::Records)));
        // The copy lacks the register now. Restoring it must leave the current one in place with
        // its single row, neither deleting nor emptying it.
        backups.restore(copy.name, kNow.addDays(41));
        Database records(folder, DbFile::Records);
        QCOMPARE(records.count(table::kDoseRegister), 1);
    }
};

// Runs with a QCoreApplication and without a display, as the tests here use no widgets.
QTEST_GUILESS_MAIN(TestDoseRegister)
#include "tst_dose_register.moc"
