// The trace code as a scanner types it: both 20-digit and GS1 forms read to the same fields, and
// every kind of wrong code is refused with its reason.

#include "clinic/TraceCode.h"

#include <QTest>

using clinic::readTraceCode;
using clinic::TraceCode;

namespace {
// ASCII 29, the GS1 group separator. Lot (10) and serial (21) vary in length, so in an unbracketed
// element string this character marks where such a field ends when another follows.
const QString kGs = QString(QChar(0x1d));
} // namespace

// Qt Test fills a table from each slot ending in _data and then runs the slot of the same name
// once per row. A row added to a table is therefore a complete new case.
class TestTraceCode : public QObject
{
    Q_OBJECT

private slots:
    // An empty QString or a default QDate in a row means the reading must leave that field unset.
    // A row with an empty gtin is also taken as the 20-digit form by codesThatRead.
    void codesThatRead_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QString>("gtin");
        QTest::addColumn<QDate>("expiry");
        QTest::addColumn<QString>("lot");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("productId");

        // The canonical text has a fixed order: GTIN (01), expiry (17), lot (10), serial (21).
        // Rows for the same pack in other notations must all come out as exactly this string.
        const QString full = QStringLiteral("(01)06901234567892(17)271031(10)A2026B(21)SN00017");
        // The product id is the first seven of the twenty digits, here 8123456. The serial stays
        // empty, because the remaining digits are not reported in that field.
        QTest::newRow("twenty digits")
            << QStringLiteral("81234560000000012345") << QStringLiteral("81234560000000012345") << QString()
            << QDate() << QString() << QString() << QStringLiteral("8123456");
        // Surrounding white space has to go before the length is judged; otherwise the leading
        // blank and the CR LF would make this 23 characters instead of 20.
        QTest::newRow("twenty digits with the scanner's line end")
            << QStringLiteral(" 81234560000000012345\r\n") << QStringLiteral("81234560000000012345")
            << QString() << QDate() << QString() << QString() << QStringLiteral("8123456");
        QTest::newRow("bracketed, as typed")
            << full << full << QStringLiteral("06901234567892") << QDate(2027, 10, 31)
            << QStringLiteral("A2026B") << QStringLiteral("SN00017") << QString();
        // GTIN and expiry have fixed lengths of 14 and 6, so 01, 17 and 10 can follow each other
        // directly. Only the lot needs the separator, or it would swallow the 21 and the serial
        // behind it.
        QTest::newRow("element strings with the group separator")
            << (QStringLiteral("010690123456789217271031") + QStringLiteral("10A2026B") + kGs +
                QStringLiteral("21SN00017"))
            << full << QStringLiteral("06901234567892") << QDate(2027, 10, 31) << QStringLiteral("A2026B")
            << QStringLiteral("SN00017") << QString();
        // The prefix ]d2 is the symbology identifier for GS1 DataMatrix, and the separator after
        // it stands for FNC1. Both are dropped, and the serial scanned before the expiry moves to
        // its canonical place at the end. The lot comes last in the scan, so it needs no
        // separator.
        QTest::newRow("element strings, fields in another order, FNC1 and symbology first")
            << (QStringLiteral("]d2") + kGs + QStringLiteral("0106901234567892") +
                QStringLiteral("21SN00017") + kGs + QStringLiteral("17271031") + QStringLiteral("10A2026B"))
            << full << QStringLiteral("06901234567892") << QDate(2027, 10, 31) << QStringLiteral("A2026B")
            << QStringLiteral("SN00017") << QString();
        // 280200 gives 29 February because 2028 is a leap year. The canonical text keeps the 00 as
        // scanned and does not rewrite it to 280229.
        QTest::newRow("day 00 is the month's last day")
            << QStringLiteral("(01)06970012345670(17)280200(10)L1")
            << QStringLiteral("(01)06970012345670(17)280200(10)L1") << QStringLiteral("06970012345670")
            << QDate(2028, 2, 29) << QStringLiteral("L1") << QString() << QString();
        QTest::newRow("GTIN alone") << QStringLiteral("(01)06970012345670")
                                    << QStringLiteral("(01)06970012345670")
                                    << QStringLiteral("06970012345670") << QDate() << QString() << QString()
                                    << QString();
    }
    void codesThatRead()
    {
        QFETCH(QString, scanned);
        const clinic::TraceCodeReading r = readTraceCode(scanned);
        QFETCH(QString, canonical);
        QFETCH(QString, gtin);
        QFETCH(QDate, expiry);
        QFETCH(QString, lot);
        QFETCH(QString, serial);
        QFETCH(QString, productId);
        // QVERIFY2 leaves the slot when it fails, so the dereferences below run only with a value
        // present, and a failure prints the reader's own reason.
        QVERIFY2(r.code.has_value(), qPrintable(r.problem));
        QCOMPARE(r.code->canonical, canonical);
        QCOMPARE(r.code->gtin, gtin);
        QCOMPARE(r.code->expiry, expiry);
        QCOMPARE(r.code->lot, lot);
        QCOMPARE(r.code->serial, serial);
        QCOMPARE(r.code->productId, productId);
        QCOMPARE(r.code->form, gtin.isEmpty() ? TraceCode::Form::Digits20 : TraceCode::Form::Gs1);
        // What is stored reads back to itself: a second scan of the same pack matches the first.
        QCOMPARE(readTraceCode(canonical).code->canonical, canonical);
    }

    // The cause column holds a fragment of the expected message, so the rest of the wording may
    // change without breaking a row.
    void codesRefused_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("cause");
        QTest::newRow("nothing") << QStringLiteral("   ") << QStringLiteral("没有扫到");
        // Digits alone but of the wrong count get the message about 20 digits. A letter among
        // them, as in the row two below, gets the general refusal even though that text is 20
        // characters long.
        QTest::newRow("nineteen digits")
            << QStringLiteral("8123456000000001234") << QStringLiteral("20 位数字");
        QTest::newRow("twenty-one digits")
            << QStringLiteral("812345600000000123456") << QStringLiteral("20 位数字");
        QTest::newRow("letters among digits")
            << QStringLiteral("8123456000000001234X") << QStringLiteral("不是疫苗追溯码");
        // The first thirteen digits call for check digit 2, and this code ends in 3.
        QTest::newRow("GTIN check digit wrong")
            << QStringLiteral("(01)06901234567893(17)271031") << QStringLiteral("校验位");
        QTest::newRow("GTIN too short")
            << QStringLiteral("(01)0690123456789(17)271031") << QStringLiteral("应为 14 位");
        QTest::newRow("no GTIN") << QStringLiteral("(17)271031(10)A1") << QStringLiteral("没有产品编码");
        QTest::newRow("month 13") << QStringLiteral("(01)06901234567892(17)271331")
                                  << QStringLiteral("不是一个日期");
        QTest::newRow("30 February") << QStringLiteral("(01)06901234567892(17)270230")
                                     << QStringLiteral("不是一个日期");
        QTest::newRow("unknown AI") << QStringLiteral("(01)06901234567892(99)X") << QStringLiteral("不认识");
        QTest::newRow("AI twice") << QStringLiteral("(01)06901234567892(10)A(10)B") << QStringLiteral("两次");
        // The lot has 21 characters, one more than GS1 allows for this field.
        QTest::newRow("lot too long")
            << QStringLiteral("(01)06901234567892(10)123456789012345678901") << QStringLiteral("长度不对");
        // The blank sits inside the value, so trimming the ends of the scan cannot remove it.
        QTest::newRow("space in lot")
            << QStringLiteral("(01)06901234567892(10)A 1") << QStringLiteral("不允许的字符");
        QTest::newRow("Chinese in serial")
            << QStringLiteral("(01)06901234567892(21)批1") << QStringLiteral("不允许的字符");
        QTest::newRow("empty lot") << QStringLiteral("(01)06901234567892(10)") << QStringLiteral("长度不对");
        QTest::newRow("unclosed bracket")
            << QStringLiteral("(01)06901234567892(17") << QStringLiteral("没有配对");
        // A bracketed value runs up to the next opening bracket, so the x counts as part of the
        // GTIN. That makes 15 characters, which is why the length is the reason given.
        QTest::newRow("text before the bracket")
            << QStringLiteral("(01)06901234567892x(17)271031") << QStringLiteral("应为 14 位");
        // After 01 with its 14 digits and the identifier 17, only 2710 is left, four of the six
        // digits an expiry needs.
        QTest::newRow("element string cut short")
            << QStringLiteral("0106901234567892172710") << QStringLiteral("应为 6 位");
        QTest::newRow("SQL in the box")
            << QStringLiteral("'; DROP TABLE x; --") << QStringLiteral("不是疫苗追溯码");
    }
    void codesRefused()
    {
        QFETCH(QString, scanned);
        QFETCH(QString, cause);
        const clinic::TraceCodeReading r = readTraceCode(scanned);
        QVERIFY(!r.code.has_value());
        QVERIFY2(r.problem.contains(cause), qPrintable(r.problem));
    }

    void checkDigit_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("holds");
        // Weights 3 and 1 alternate leftwards from the digit before the check digit. Here the
        // weighted sum is 128, and 2 more reach the next multiple of ten, so the last digit must
        // be 2.
        QTest::newRow("GTIN-13") << QStringLiteral("6901234567892") << true;
        // Counting weights from the right end makes the leading zero add nothing, so the 13-digit
        // and 14-digit spellings share one check digit.
        QTest::newRow("GTIN-14 with a leading zero") << QStringLiteral("06901234567892") << true;
        QTest::newRow("GTIN-8") << QStringLiteral("96385074") << true;
        QTest::newRow("last digit off by one") << QStringLiteral("6901234567891") << false;
        // Swapping the neighbours 6 and 7 changes the sum from 128 to 126, which would need check
        // digit 4 instead of 2.
        QTest::newRow("two digits swapped") << QStringLiteral("6901234576892") << false;
        QTest::newRow("not digits") << QStringLiteral("69012345678A2") << false;
        QTest::newRow("too short") << QStringLiteral("1234567") << false;
    }
    void checkDigit()
    {
        QFETCH(QString, digits);
        QFETCH(bool, holds);
        QCOMPARE(clinic::gs1CheckDigitHolds(digits), holds);
    }
};

QTEST_APPLESS_MAIN(TestTraceCode)
#include "tst_tracecode.moc"
