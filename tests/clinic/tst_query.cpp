// The database page's condition without the window: what a clerk types into the two condition
// rows selects exactly the cards it says, with every value bound.

#include "AppFixture.h"
#include "FakeClock.h"
#include "clinic/Query.h"

#include "platform/Formats.h"
#include "store/Cards.h"
#include "store/Database.h"

#include <QTest>

using namespace Qt::StringLiterals;

using browser::QueryRow;

namespace {

// The members depend on their order: the database opens in the fixture's folder and the formats
// are built on the clock, so the fixture and the clock come first and are destroyed last.
struct Clinic
{
    testsupport::AppFixture app;
    testsupport::FakeClock clock;
    platform::Formats formats{clock};
    store::Database db{app.folder(), store::DbFile::New};

    Clinic()
    {
        // 金卡号, 姓名, 住址, 出生日期, 电话
        const QList<QVariantList> cards{
            {1, u"王小明"_s, u"城关镇"_s, QDate(2024, 3, 1), u"0571123"_s},
            {2, u"李四"_s, u"城关镇"_s, QDate(2024, 5, 20), u"571123"_s},
            {3, u"O'Brien"_s, u"新华乡"_s, QDate(2023, 12, 31), u"139"_s},
            {4, u"王50%"_s, u"新华_乡"_s, QDate(2024, 3, 1), QString()},
        };
        store::Database::Transaction t(db);
        // The first value fills both number columns. An empty telephone is stored as a null value
        // and not as empty text, as on card 4.
        for (const QVariantList& c : cards)
            db.append(store::kCardTable, {{u"金卡号"_s, c.at(0)},
                                          {u"编号"_s, c.at(0)},
                                          {u"姓名"_s, c.at(1)},
                                          {u"住址"_s, c.at(2)},
                                          {u"出生日期"_s, c.at(3)},
                                          {u"电话"_s, c.at(4).toString().isEmpty() ? QVariant() : c.at(4)}});
        t.commit();
    }

    // Takes the same path as a query typed by a clerk: the two rows become a filter, the filter
    // yields row ids, and the card numbers are then read for those ids.
    QList<qlonglong> select(const QueryRow& first, const QString& conjunction, const QueryRow& second)
    {
        const store::Filter filter =
            browser::queryFilter(db.columns(store::kCardTable), first, conjunction, second, formats);
        QList<qlonglong> cards;
        const std::vector<qint64> rowids = store::selectedCards(db, filter);
        const QHash<qint64, QVariantList> values =
            store::cardValues(db, {db.column(store::kCardTable, u"金卡号"_s)}, rowids);
        // Walks the row ids and not the hash, whose order is undefined, so the result keeps the
        // order of the selection. A row id without values would show up as card 0.
        for (qint64 rowid : rowids)
            cards.append(values.value(rowid).value(0).toLongLong());
        return cards;
    }
};

} // namespace

// Makes the type known to Qt's meta-type system, through which addColumn and QFETCH carry it; the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QueryRow)

class TestQuery : public QObject
{
    Q_OBJECT

private slots:
    void selects_data()
    {
        QTest::addColumn<QueryRow>("first");
        QTest::addColumn<QString>("conjunction");
        QTest::addColumn<QueryRow>("second");
        QTest::addColumn<QList<qlonglong>>("cards");
        // A default row stands for a second condition left blank.
        const QueryRow none;
        using L = QList<qlonglong>;
        // The value is typed as text but compared as a number.
        QTest::newRow("number") << QueryRow{u"金卡号"_s, u">="_s, u"3"_s} << QString() << none << L{3, 4};
        QTest::newRow("text") << QueryRow{u"住址"_s, u"="_s, u"城关镇"_s} << QString() << none << L{1, 2};
        QTest::newRow("apostrophe") << QueryRow{u"姓名"_s, u"="_s, u"O'Brien"_s} << QString() << none << L{3};
        // 24-3-1 is read as 1 March 2024, the birth date of cards 1 and 4, so the short form
        // reaches the same stored dates as a full one.
        QTest::newRow("date short form")
            << QueryRow{u"出生日期"_s, u"="_s, u"24-3-1"_s} << QString() << none << L{1, 4};
        QTest::newRow("date before") << QueryRow{u"出生日期"_s, u"<"_s, u"2024-1-1"_s} << QString() << none
                                     << L{3};
        // A telephone typed as digits compares as text: the leading zero counts.
        QTest::newRow("phone keeps its zero")
            << QueryRow{u"电话"_s, u"="_s, u"0571123"_s} << QString() << none << L{1};
        QTest::newRow("contains") << QueryRow{u"姓名"_s, u"包含"_s, u"王"_s} << QString() << none << L{1, 4};
        QTest::newRow("contains % literally")
            << QueryRow{u"姓名"_s, u"包含"_s, u"50%"_s} << QString() << none << L{4};
        // As an SQL LIKE wildcard the underscore would match any character and so select all four
        // cards; taken literally it occurs only in the address of card 4.
        QTest::newRow("contains _ literally")
            << QueryRow{u"住址"_s, u"包含"_s, u"_"_s} << QString() << none << L{4};
        QTest::newRow("not equal") << QueryRow{u"住址"_s, u"<>"_s, u"城关镇"_s} << QString() << none
                                   << L{3, 4};
        // Cards 1 and 2 share the address, but card 1 was born on 1 March, before the typed 1
        // April, so only card 2 meets both conditions.
        QTest::newRow("AND") << QueryRow{u"住址"_s, u"="_s, u"城关镇"_s} << u"AND"_s
                             << QueryRow{u"出生日期"_s, u">"_s, u"24-4-1"_s} << L{2};
        QTest::newRow("OR") << QueryRow{u"金卡号"_s, u"="_s, u"1"_s} << u"OR"_s
                            << QueryRow{u"姓名"_s, u"="_s, u"O'Brien"_s} << L{1, 3};
        // A filled second row counts only with a conjunction. Joined by AND this pair would select
        // nothing and by OR cards 2 and 3; the expected card 2 shows that the second row is
        // ignored.
        QTest::newRow("second row without a conjunction")
            << QueryRow{u"金卡号"_s, u"="_s, u"2"_s} << QString() << QueryRow{u"金卡号"_s, u"="_s, u"3"_s}
            << L{2};
        // Bound as a value, the text equals no name and the selection is empty; run as SQL,
        // '1'='1' would select every card.
        QTest::newRow("SQL typed as a value")
            << QueryRow{u"姓名"_s, u"="_s, u"x' OR '1'='1"_s} << QString() << none << L{};
    }

    void selects()
    {
        QFETCH(QueryRow, first);
        QFETCH(QString, conjunction);
        QFETCH(QueryRow, second);
        QFETCH(QList<qlonglong>, cards);
        Clinic c;
        // Lists are compared element by element, so the order of the cards counts as well as their
        // numbers.
        QCOMPARE(c.select(first, conjunction, second), cards);
    }

    // Conditions that cannot be turned into a filter must raise an error naming the trouble: the
    // missing comparison, the unknown column, or the column whose value is not a date.
    void refuses_data()
    {
        QTest::addColumn<QueryRow>("first");
        QTest::addColumn<QString>("message");
        QTest::newRow("no comparison") << QueryRow{u"金卡号"_s, QString(), u"1"_s} << u"请选择比较符"_s;
        QTest::newRow("unknown column") << QueryRow{u"身高"_s, u"="_s, u"1"_s} << u"身高"_s;
        QTest::newRow("text for a date") << QueryRow{u"出生日期"_s, u"="_s, u"昨天"_s} << u"出生日期"_s;
    }

    void refuses()
    {
        QFETCH(QueryRow, first);
        QFETCH(QString, message);
        Clinic c;
        try {
            // Building the filter and running it both happen in here, so an error from either step
            // reaches the catch.
            c.select(first, QString(), {});
            QFAIL("accepted");
        } catch (const store::Error& e) {
            // Only a part of the message is required, so its wording may change around the column
            // name; on failure the full description is printed.
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        }
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
