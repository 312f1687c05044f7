// The database files: layout, stored order, refusals, conditions, settings rows, file names.

#include "AppFixture.h"
#include "Shipped.h"

#include "store/CardFile.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/RecordSource.h"
#include "store/ScheduleEligibility.h"
#include "store/Server.h"
#include "store/Statements.h"
#include "store/Tables.h"
#include "store/Trouble.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace store;

// Checks the store from its table layouts up to transactions, locks and lost connections. Most
// tests make their own AppFixture, open one of its files as a Database, write through append or
// update and read back through select, count or first, so no rows pass from one test to the next.
// Refusals are tested by running the bad call in a try block, with QFAIL behind it, and comparing
// the number or text of the Error caught. The same tests run against SQLite files or a PostgreSQL
// server; onServer picks the expectations where the two differ, and some tests are skipped on one
// of them.
class TestStore : public QObject
{
    Q_OBJECT

private:
    // The smallest card the tests need. The first two values go into columns with unique indexes,
    // so cards in the same file need a fresh value for both unless a refusal is wanted.
    static Values card(qlonglong gold, qlonglong number, const QString& father = QStringLiteral("张三"))
    {
        return {{QStringLiteral("金卡号"), gold},
                {QStringLiteral("编号"), number},
                {QStringLiteral("父名"), father}};
    }

private slots:
    // The files' layouts are written in the vocabulary's words: each table name is one of its
    // tables, kept in exactly one file, and the card and schedule tables have its columns.
    void layoutsSpeakTheVocabulary()
    {
        QStringList seen;
        for (DbFile file : kDbFiles) {
            for (const TableDef& t : tablesOf(file)) {
                QVERIFY2(table::names().contains(t.name), qPrintable(t.name));
                QVERIFY2(!seen.contains(t.name), qPrintable(t.name));
                seen.append(t.name);
            }
        }
        // The layouts are gathered file by file and the vocabulary has its own order, so both are
        // sorted first. Equal lists then also mean that no word of the vocabulary is without a
        // table.
        QStringList vocabulary = table::names();
        vocabulary.sort();
        seen.sort();
        QCOMPARE(seen, vocabulary);

        QStringList fixed;
        // With no vaccine names cardTable gives just the fixed columns, the part that is the same
        // for each clinic.
        for (const Column& c : cardTable({}).columns)
            fixed.append(c.name);
        QCOMPARE(fixed, (QStringList{cardColumn::kGoldCard, cardColumn::kNumber, cardColumn::kFather,
                                     cardColumn::kMother, cardColumn::kName, cardColumn::kAddress,
                                     cardColumn::kSex, cardColumn::kBirthDate, cardColumn::kPhone}));
        // Code that finds a vaccine's columns by position starts counting after the fixed ones, so
        // this number has to follow the list above.
        QCOMPARE(fixed.size(), cardColumn::kFixedColumns);
        QStringList schedule;
        for (const Column& c : tableDef(DbFile::Start, table::kSchedule).columns)
            schedule.append(c.name);
        QCOMPARE(schedule,
                 (QStringList{scheduleColumn::kName, scheduleColumn::kReference, scheduleColumn::kInterval,
                              scheduleColumn::kDayRule, scheduleColumn::kForSex, scheduleColumn::kBornFrom}));
    }

    void shippedFilesHoldEveryTable()
    {
        testsupport::AppFixture app;
        // New.mdb is left out of this loop because its table grows with the vaccine list; its
        // column count is checked on its own further down.
        for (DbFile file : {DbFile::Start, DbFile::Adjust, DbFile::Baobiao, DbFile::Records}) {
            Database db(app.folder(), file);
            for (const TableDef& t : tablesOf(file)) {
                QVERIFY2(db.hasTable(t.name), qPrintable(t.name));
                // Comes before the loop because a failed QCOMPARE leaves the test, so at(i) below
                // cannot run past the end of the shorter list.
                QCOMPARE(db.columns(t.name).size(), t.columns.size());
                for (int i = 0; i < t.columns.size(); ++i) {
                    QCOMPARE(db.columns(t.name).at(i).name, t.columns.at(i).name);
                    QCOMPARE(db.columns(t.name).at(i).width, t.columns.at(i).width);
                    // Compared as int so that a mismatch is printed as two numbers.
                    QCOMPARE(int(db.columns(t.name).at(i).type), int(t.columns.at(i).type));
                }
                // A settings table is read with first() and written with updateFirst(), so it has
                // to ship with one row, neither none nor two.
                if (t.kind == TableKind::Settings)
                    QCOMPARE(db.count(t.name), 1);
            }
        }
        Database adjust(app.folder(), DbFile::Adjust);
        QCOMPARE(adjust.count(QStringLiteral("OnlyDate")), 7);
        QCOMPARE(adjust.count(QStringLiteral("TwoDate")), 31);
        // One row for each column of the card table: 9 fixed ones and a pair for each of the 24
        // default vaccines, 9 + 48 = 57.
        QCOMPARE(adjust.count(QStringLiteral("DBview")), 9 + 2 * 24);
        QCOMPARE(adjust.count(QStringLiteral("TellMeThings")), 0);
        QCOMPARE(adjust.first(QStringLiteral("printdo")).value(0).toString(),
                 QStringLiteral("9 A4 210 x 297 毫米"));

        Database start(app.folder(), DbFile::Start);
        // The names in the schedule and the built-in default list must agree in order too, because
        // a vaccine's place in the list decides which pair of card columns it gets.
        QCOMPARE(scheduleNames(start), data::defaultScheduleNames());
        QCOMPARE(scheduleNames(start).size(), 24);
        QCOMPARE(start.first(QStringLiteral("PrintSize")).value(0).toString(), QStringLiteral("9 "));
        QVERIFY(checkPassword(start, QString()));
        QVERIFY(!checkPassword(start, QStringLiteral(" ")));

        Database cards(app.folder(), DbFile::New);
        // The same 57 as the rows of DBview, here counted as real columns of the shipped card
        // table.
        QCOMPARE(cards.columnCount(kCardTable), 9 + 2 * 24);
        QCOMPARE(cards.count(kCardTable), 0);

        Database baobiao(app.folder(), DbFile::Baobiao);
        QCOMPARE(baobiao.first(QStringLiteral("baobiao2yimiao")).value(7).toString(),
                 QStringLiteral("麻腮风1"));
        QCOMPARE(baobiao.first(QStringLiteral("baobiao3")).value(3).toString(), QStringLiteral("百白破5"));
    }

    // Leaves one file in place with a row added and takes another away, then runs the tool over
    // the folder: it may write only the one that is gone.
    void dataToolNeverOverwrites()
    {
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        {
            // The inner block closes the database before the tool runs, so the added row is in the
            // file by then.
            Database start(app.folder(), DbFile::Start);
            start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), QStringLiteral("东村")}});
        }
        QFile::remove(app.path(QStringLiteral("baobiao.mdb")));
        const QStringList written = data::writeShippedFiles(app.dir());
        // writeShippedFiles returns the names it wrote, so this shows both that the missing file
        // came back and that the others were passed over.
        QCOMPARE(written, QStringList{QStringLiteral("baobiao.mdb")});
        Database start(app.folder(), DbFile::Start);
        // The shipped file has no such row, so a count of 1 means that Start.sjk is still the
        // clinic's own.
        QCOMPARE(start.count(QStringLiteral("DiZi")), 1);
    }

    void filesAreOwnerOnly()
    {
        testsupport::AppFixture app;
        QTemporaryDir fresh;
        // Writes into an empty temporary folder, so the permissions looked at are the ones the
        // tool itself gives to new files.
        data::writeShippedFiles(fresh.path());
        for (const QString& name : QDir(fresh.path()).entryList(QDir::Files)) {
            const auto perms = QFile::permissions(QDir(fresh.path()).filePath(name));
            QVERIFY2(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)),
                     qPrintable(name));
        }
    }

    void cardTableColumns_data()
    {
        QTest::addColumn<int>("vaccines");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        // Twelve gives column numbers of two digits, which the suffix check in the test body looks
        // at.
        QTest::newRow("twelve") << 12;
    }

    void cardTableColumns()
    {
        QFETCH(int, vaccines);
        QTemporaryDir dir;
        QStringList names;
        // Counted from 1 because the number becomes part of the column name, as in 接种(1).
        for (int k = 1; k <= vaccines; ++k)
            names.append(QStringLiteral("疫苗\"%1]'").arg(k)); // quotes and brackets must not matter
        const QString path = QDir(dir.path()).filePath(QStringLiteral("New.mdb"));
        createCardFile(path, names);
        Database db(path);
        const QStringList cols = db.columnNames(kCardTable);
        QCOMPARE(cols.size(), 9 + 2 * vaccines);
        QCOMPARE(cols.mid(0, 9),
                 (QStringList{QStringLiteral("金卡号"), QStringLiteral("编号"), QStringLiteral("父名"),
                              QStringLiteral("母名"), QStringLiteral("姓名"), QStringLiteral("住址"),
                              QStringLiteral("性别"), QStringLiteral("出生日期"), QStringLiteral("电话")}));
        for (int k = 1; k <= vaccines; ++k) {
            // Vaccine k has its due date at 9 + 2(k-1) and its given date right after it. For k =
            // 12 that is 31 and 32, the last two of 33 columns.
            QCOMPARE(cols.at(9 + 2 * (k - 1)), names.at(k - 1));
            QCOMPARE(cols.at(10 + 2 * (k - 1)), QStringLiteral("接种(%1)").arg(k));
        }
        if (vaccines == 12)
            QVERIFY(cols.last().endsWith(QStringLiteral("12)")));
        // vaccineCount goes the other way, from columns back to vaccines: 33 columns less 9 fixed
        // ones make 12 pairs.
        QCOMPARE(vaccineCount(cols.size()), vaccines);
        // Asks SQLite itself for the unique indexes of the table. The word unique is quoted
        // because it is a keyword, and the order by name makes the result comparable with a fixed
        // list.
        QSqlQuery q = store::Statements::run(
            db, QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 ORDER BY name"),
            {kCardTable});
        QStringList indexes;
        while (q.next())
            indexes.append(q.value(0).toString());
        QCOMPARE(indexes, (QStringList{QStringLiteral("编号"), QStringLiteral("金卡号")}));
        // Every due-date and given-date column, and nothing else, has its date index.
        const QStringList dates = cols.mid(9);
        // Compared as sets, since the order of the indexes does not matter. The birth date stands
        // among the first nine columns and so must not appear here.
        QCOMPARE(addressDateIndexed(db), QSet<QString>(dates.cbegin(), dates.cend()));
    }

    void duplicateKeysRefused()
    {
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        db.append(kCardTable, card(1, 20040001));
        db.append(kCardTable, card(2, 20040002));
        try {
            // Only the first key is repeated and the second is new, so the refusal can come from
            // one index alone and the message can be checked for the right column.
            db.append(kCardTable, card(1, 20040003));
            QFAIL("a second 金卡号 1 was stored");
        } catch (const Error& e) {
            QCOMPARE(e.number(), int(Error::Duplicate));
            QVERIFY(e.description().contains(QStringLiteral("金卡号")));
        }
        try {
            // The other way round: a new 金卡号 with a 编号 that is already taken.
            db.append(kCardTable, card(3, 20040002));
            QFAIL("a second 编号 was stored");
        } catch (const Error& e) {
            QVERIFY(e.description().startsWith(QStringLiteral("编号")));
        }
        // Two cards went in and two were refused; a refused card must leave nothing behind.
        QCOMPARE(db.count(kCardTable), 2);
        if (testsupport::AppFixture::onServer()) {
            // A refused statement is freed once its transaction has ended, not left on the
            // connection of a desk that stays open all day.
            QSqlQuery q = Statements::run(db, QStringLiteral("SELECT count(*) FROM pg_prepared_statements"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
    }

    void writesRefusedNamingTheColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // Nine characters against a width of eight, the smallest text that is too long.
        QTest::newRow("text too long")
            << QStringLiteral("父名") << QVariant(QStringLiteral("一二三四五六七八九"))
            << QStringLiteral("父名太长：最多 8 个字。");
        // Each emoji takes two UTF-16 units, so the text has a QString size of 18 but counts as
        // nine characters. The limit in the message is eight characters, not eight units.
        QTest::newRow("emoji count as one but nine is too many")
            << QStringLiteral("姓名") << QVariant(QStringLiteral("😀😀😀😀😀😀😀😀😀"))
            << QStringLiteral("姓名太长：最多 8 个字。");
        // Well formed but no real day, so checking the pattern alone would let it through.
        QTest::newRow("not a date") << QStringLiteral("出生日期") << QVariant(QStringLiteral("2005-02-30"))
                                    << QStringLiteral("出生日期不是有效的日期。");
        QTest::newRow("word as date") << QStringLiteral("出生日期") << QVariant(QStringLiteral("明天"))
                                      << QStringLiteral("出生日期不是有效的日期。");
        // This is 2 to the power 32. Cut down to 32 bits it would turn into 0 without a sound, so
        // the range has to be checked on the wide value.
        QTest::newRow("beyond 32 bits")
            << QStringLiteral("编号") << QVariant(qlonglong(4294967296))
            << QStringLiteral("编号必须是 -2147483648 到 2147483647 之间的整数。");
        QTest::newRow("fraction") << QStringLiteral("编号") << QVariant(2.5)
                                  << QStringLiteral("编号必须是整数。");
        // A 64-bit integer ends near 9.2e18, so this double cannot be converted first and checked
        // afterwards: the conversion itself would be undefined.
        QTest::newRow("double beyond 64 bits")
            << QStringLiteral("编号") << QVariant(1e20)
            << QStringLiteral("编号必须是 -2147483648 到 2147483647 之间的整数。");
        // Twenty nines do not fit 64 bits either, so reading the text as a number fails. The clerk
        // must still be told the range, not that the text is no integer.
        QTest::newRow("text beyond 64 bits")
            << QStringLiteral("金卡号") << QVariant(QStringLiteral("99999999999999999999"))
            << QStringLiteral("金卡号必须是 -2147483648 到 2147483647 之间的整数。");
        // 0xD83D is the first half of a surrogate pair with nothing after it, so the text has no
        // valid UTF-8 form and could not be read back as written.
        QTest::newRow("half of a surrogate pair")
            << QStringLiteral("父名") << QVariant(QStringLiteral("王") + QChar(0xD83D))
            << QStringLiteral("父名中有一个不完整的字符（粘贴的表情或生僻字被截断了），请删去它后再试。");
    }

    void writesRefusedNamingTheColumn()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        // The bad value is added behind a good card. Where card() has already set the column, the
        // list names it twice, and the bad value must still be refused.
        Values v = card(7, 8);
        v.append({column, value});
        try {
            db.append(kCardTable, v);
            QFAIL("stored");
        } catch (const Error& e) {
            QCOMPARE(e.description(), message);
        }
        // The refusal takes in the whole row, so the good values beside the bad one are not stored
        // either.
        QCOMPARE(db.count(kCardTable), 0);
    }

    void fileChecksBackTheStore()
    {
        // Whatever writes to the file, the checks in the file itself refuse bad values.
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        try {
            // Goes straight to SQL and past the checks that append makes, so only a rule kept by
            // the database itself can refuse the nine characters.
            store::Statements::run(db, QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"金卡号\", \"编号\", "
                                                      "\"父名\") VALUES (1, 1, '一二三四五六七八九')"));
            QFAIL("stored");
        } catch (const Error& e) {
            // The server's own refusal names the width, not the column.
            QCOMPARE(e.description(), testsupport::AppFixture::onServer()
                                          ? QStringLiteral("内容太长，超过了这一项的最多字数。")
                                          : QStringLiteral("父名太长：最多 8 个字。"));
        }
        if (testsupport::AppFixture::onServer()) {
            // A date column of the server holds only real dates, whatever text it was given.
            store::Statements::run(
                db, QStringLiteral(
                        "INSERT INTO \"儿童建卡数据库\" (\"金卡号\", \"出生日期\") VALUES (1, '2005-2-3')"));
            // Field 7, counted from 0, is the birth date. The server has turned the short text
            // into a true date before storing it.
            QCOMPARE(db.first(kCardTable).value(7).toDate(), QDate(2005, 2, 3));
            try {
                // A day that does not exist is refused by the server's date type, and its message
                // is put into words that name no column.
                store::Statements::run(db, QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"金卡号\", "
                                                          "\"出生日期\") VALUES (2, '2005-2-30')"));
                QFAIL("stored");
            } catch (const Error& e) {
                QCOMPARE(e.description(), QStringLiteral("日期无效。"));
            }
            // The rest expects the very text that the server has just accepted to be refused, so
            // it can hold only for a SQLite file.
            return;
        }
        try {
            // SQLite has no date type of its own, so the check in the file must turn away the date
            // without leading zeros that a server converts.
            store::Statements::run(
                db, QStringLiteral(
                        "INSERT INTO \"儿童建卡数据库\" (\"金卡号\", \"出生日期\") VALUES (1, '2005-2-3')"));
            QFAIL("stored");
        } catch (const Error& e) {
            QCOMPARE(e.description(), QStringLiteral("出生日期不是有效的日期。"));
        }
    }

    void valuesReadBackExactly()
    {
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        // An apostrophe and a semicolon would end a quoted literal if the value were pasted into
        // the SQL; it has to come back letter for letter.
        const QString odd = QStringLiteral("'; DROP");
        // The two keys take the lowest and the highest value that a 32-bit column holds, the ends
        // of the range named in the refusal messages.
        db.append(kCardTable, {{QStringLiteral("金卡号"), qlonglong(-2147483648LL)},
                               {QStringLiteral("编号"), qlonglong(2147483647)},
                               {QStringLiteral("父名"), odd},
                               {QStringLiteral("出生日期"), QDate(2004, 2, 29)},
                               {QStringLiteral("乙肝1"), QDate(2004, 2, 29)}});
        const Rows rows = db.select(kCardTable);
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.value(0, QStringLiteral("金卡号")).toLongLong(), -2147483648LL);
        QCOMPARE(rows.value(0, QStringLiteral("父名")).toString(), odd);
        QCOMPARE(rows.value(0, QStringLiteral("出生日期")).toDate(), QDate(2004, 2, 29));
        // Columns left out of the append read back as null, so an unset date can be told from one
        // that was stored.
        QVERIFY(rows.value(0, QStringLiteral("接种(1)")).isNull());
        QVERIFY(rows.value(0, QStringLiteral("母名")).isNull());
    }

    // Deletes from the middle through a RecordSource, then appends through the database, and
    // checks the order after each step.
    void storedOrderSurvivesDelete()
    {
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::Start);
        const QString t = QStringLiteral("DiZi");
        // In the table used here the only column written has the same name as the table, which is
        // why t stands for both.
        for (const char16_t* a : {u"东村", u"西村", u"南街", u"北街"})
            db.append(t, {{t, QString::fromUtf16(a)}});
        RecordSource src(db, t);
        // Positions count from 0, so this is 西村.
        src.setPosition(1);
        src.deleteCurrent();
        // No reload is needed after a delete: the next row moves up into position 1 and becomes
        // the current one.
        QCOMPARE(src.value(0).toString(), QStringLiteral("南街"));
        db.append(t, {{t, QStringLiteral("中村")}});
        // The new row was added through the database and not through src, which sees it only after
        // reading the table again.
        src.reload();
        QStringList order;
        for (const Row& r : src.rows().rows)
            order.append(r.value(0).toString());
        QCOMPARE(order, (QStringList{QStringLiteral("东村"), QStringLiteral("南街"), QStringLiteral("北街"),
                                     QStringLiteral("中村")}));
    }

    void deletingTheLastRowNeverReusesItsPlace()
    {
        // A row added after the last one was deleted still comes after every other row.
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::Start);
        const QString t = QStringLiteral("DiZi");
        db.append(t, {{t, QStringLiteral("甲")}});
        // append returns the rowid of the new row, which is what remove takes to find it.
        const qint64 b = db.append(t, {{t, QStringLiteral("乙")}});
        db.remove(t, b);
        db.append(t, {{t, QStringLiteral("丙")}});
        // first and last go by stored order. With 乙 gone, 丙 must be last and 甲 must still be
        // first.
        QCOMPARE(db.last(t).value(0).toString(), QStringLiteral("丙"));
        QCOMPARE(db.first(t).value(0).toString(), QStringLiteral("甲"));
    }

    void settingsRowIsTheFirst()
    {
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::Start);
        // Changes the row that is there. If it added one instead, the count would be 2 and first()
        // would still give the old size.
        db.updateFirst(QStringLiteral("PrintSize"), {{QStringLiteral("Wsize"), QStringLiteral("12")}});
        QCOMPARE(db.count(QStringLiteral("PrintSize")), 1);
        QCOMPARE(db.first(QStringLiteral("PrintSize")).value(0).toString(), QStringLiteral("12"));
    }

    void fileNamesIgnoreCase_data()
    {
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("lower") << QStringLiteral("new.mdb");
        QTest::newRow("upper") << QStringLiteral("NEW.MDB");
        QTest::newRow("as shipped") << QStringLiteral("New.mdb");
    }

    void fileNamesIgnoreCase()
    {
        QFETCH(QString, onDisk);
        PELV_SKIP_ON_SERVER();
        testsupport::AppFixture app;
        // The row with the shipped spelling needs no rename, and QFile::rename refuses a target
        // that exists.
        if (onDisk != QStringLiteral("New.mdb"))
            QVERIFY(QFile::rename(app.path(QStringLiteral("New.mdb")), app.path(onDisk)));
        // Made after the rename, so this AppFolder meets the folder with the name as it now is on
        // disk.
        AppFolder folder(app.dir());
        QCOMPARE(folder.path(DbFile::New), app.path(onDisk));
        // A spelling that matches neither the shipped name nor the file still leads to the file,
        // and the answer has the spelling on disk.
        QCOMPARE(folder.resolve(QStringLiteral("nEw.MdB")), app.path(onDisk));
        Database db(folder, DbFile::New);
        db.append(kCardTable, card(1, 1));
        // Opened by its real path, past the name lookup. Finding the card here shows that it went
        // into the existing file and not into a second one named New.mdb.
        Database again(app.path(onDisk));
        QCOMPARE(again.count(kCardTable), 1);
    }

    void missingFileNamed()
    {
        testsupport::AppFixture app;
        if (testsupport::AppFixture::onServer()) {
            {
                // The inner block closes this connection before the next one is opened on the
                // server without the schema.
                Database cards(app.folder(), DbFile::New);
                // CASCADE is needed because the schema still holds its tables. This is the
                // server's counterpart to deleting New.mdb.
                store::Statements::run(cards, QStringLiteral("DROP SCHEMA newcards CASCADE"));
            }
            try {
                Database db(app.folder(), DbFile::New);
                QFAIL("opened");
            } catch (const Error& e) {
                QCOMPARE(e.number(), int(Error::MissingFile));
                QVERIFY2(e.description().contains(QStringLiteral("newcards（New.mdb 的数据）")),
                         qPrintable(e.description()));
            }
            return;
        }
        QFile::remove(app.path(QStringLiteral("New.mdb")));
        try {
            Database db(app.folder(), DbFile::New);
            QFAIL("opened");
        } catch (const Error& e) {
            QCOMPARE(e.number(), int(Error::MissingFile));
            QCOMPARE(e.description(), QStringLiteral("找不到数据库文件：New.mdb"));
        }
        // SQLite by default creates a file that it is asked to open and does not find. An empty
        // New.mdb left here would hide the loss at the next start.
        QVERIFY(!QFile::exists(app.path(QStringLiteral("New.mdb"))));
    }

    void corruptFileNamed_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("random bytes") << 4096 << QStringLiteral("已损坏");
        // Not damaged while running: a file found empty at the start is empty.
        QTest::newRow("0 bytes") << 0 << QStringLiteral("是空的（0 字节）");
    }
    void corruptFileNamed()
    {
        PELV_SKIP_ON_SERVER();
        QFETCH(int, bytes);
        QFETCH(QString, says);
        testsupport::AppFixture app;
        QFile f(app.path(QStringLiteral("New.mdb")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One byte value repeated, so the 4096 bytes have no SQLite header. With a count of 0
        // nothing is written, and the truncated file stays empty.
        f.write(QByteArray(bytes, '\x5a'));
        f.close();
        try {
            Database db(app.folder(), DbFile::New);
            QFAIL("opened");
        } catch (const Error& e) {
            QVERIFY(e.description().contains(QStringLiteral("New.mdb")));
            QVERIFY2(e.description().contains(says), qPrintable(e.description()));
            // The damage was there before the file was opened, so the message must not speak of
            // something that happened while the program was running.
            QVERIFY(!e.description().contains(QStringLiteral("程序运行时")));
        }
        // The refusal must leave the file as found. To SQLite an empty file is a valid new
        // database, so a first write could have filled it.
        QCOMPARE(QFileInfo(f.fileName()).size(), bytes);
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("number equal") << QStringLiteral("金卡号") << QStringLiteral("=") << QVariant(2) << 1;
        // A fraction is allowed on the right side even though the column holds whole numbers: of
        // 1, 2 and 3, two are above 1.5.
        QTest::newRow("number greater")
            << QStringLiteral("金卡号") << QStringLiteral(">") << QVariant(1.5) << 2;
        QTest::newRow("apostrophe text")
            << QStringLiteral("父名") << QStringLiteral("=") << QVariant(QStringLiteral("O'Neil")) << 1;
        // The second card was born on the limit itself and the third after it, so 2 shows that >=
        // takes in the day named.
        QTest::newRow("date range") << QStringLiteral("出生日期") << QStringLiteral(">=")
                                    << QVariant(QDate(2004, 3, 1)) << 2;
        QTest::newRow("not equal") << QStringLiteral("父名") << QStringLiteral("<>")
                                   << QVariant(QStringLiteral("张三")) << 2;
        // The value is a number but the column is text, so it is compared by its digits. Two of
        // the three cards have no telephone number, and null does not match.
        QTest::newRow("digits against text compare as text")
            << QStringLiteral("电话") << QStringLiteral("=") << QVariant(qlonglong(13800000000)) << 1;
        QTest::newRow("contains") << QStringLiteral("父名") << QStringLiteral("包含")
                                  << QVariant(QStringLiteral("'N")) << 1;
        QTest::newRow("contains digits")
            << QStringLiteral("电话") << QStringLiteral("包含") << QVariant(QStringLiteral("0000")) << 1;
        // In a LIKE pattern a bare % matches any text and would find all three cards; taken as a
        // letter it finds none.
        QTest::newRow("contains takes % literally")
            << QStringLiteral("父名") << QStringLiteral("包含") << QVariant(QStringLiteral("%")) << 0;
        // The same for _, which in a pattern stands for any one character.
        QTest::newRow("contains takes _ literally")
            << QStringLiteral("父名") << QStringLiteral("包含") << QVariant(QStringLiteral("_")) << 0;
    }

    void conditions()
    {
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        db.append(kCardTable, {{QStringLiteral("金卡号"), 1},
                               {QStringLiteral("编号"), 1},
                               {QStringLiteral("父名"), QStringLiteral("张三")},
                               {QStringLiteral("出生日期"), QDate(2004, 1, 5)},
                               {QStringLiteral("电话"), QStringLiteral("13800000000")}});
        db.append(kCardTable, {{QStringLiteral("金卡号"), 2},
                               {QStringLiteral("编号"), 2},
                               {QStringLiteral("父名"), QStringLiteral("O'Neil")},
                               {QStringLiteral("出生日期"), QDate(2004, 3, 1)}});
        db.append(kCardTable, {{QStringLiteral("金卡号"), 3},
                               {QStringLiteral("编号"), 3},
                               {QStringLiteral("父名"), QStringLiteral("李四")},
                               {QStringLiteral("出生日期"), QDate(2004, 7, 9)}});
        // The result of opFromText is used without a check, so each operator in the data rows has
        // to be one that it knows.
        const Filter f = Filter::where(column, *opFromText(op), value);
        QCOMPARE(db.select(kCardTable, f).rows.size(), expected);
        // Counting and selecting build their SQL from the same filter and must not disagree.
        QCOMPARE(db.count(kCardTable, f), expected);
    }

    void conjunctions()
    {
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        // Cards 1 to 5 with the numbers 101 to 105, so either column can pick out a card.
        for (int i = 1; i <= 5; ++i)
            db.append(kCardTable, card(i, 100 + i));
        Filter both = Filter::where(QStringLiteral("金卡号"), Op::Gt, 1);
        // Above 1 leaves cards 2 to 5 and below 104 leaves 1 to 3; only 2 and 3 meet both.
        both.and_(QStringLiteral("编号"), Op::Lt, 104);
        QCOMPARE(db.count(kCardTable, both), 2);
        Filter either = Filter::where(QStringLiteral("金卡号"), Op::Eq, 1);
        // The two conditions pick different cards, 1 and 5, so joining them with "and" would find
        // nothing.
        either.or_(QStringLiteral("编号"), Op::Eq, 105);
        const Rows rows = db.select(kCardTable, either);
        QCOMPARE(rows.rows.size(), 2);
        QCOMPARE(rows.value(0, QStringLiteral("金卡号")).toInt(), 1); // stored order
        QCOMPARE(rows.value(1, QStringLiteral("金卡号")).toInt(), 5);
        // Gives card 5, the second row found, the same day in both columns.
        db.update(
            kCardTable, rows.rows.at(1).rowid,
            {{QStringLiteral("出生日期"), QDate(2004, 1, 1)}, {QStringLiteral("乙肝1"), QDate(2004, 1, 1)}});
        // The other four cards have null in both columns. In SQL null does not equal null, so only
        // card 5 is counted.
        QCOMPARE(
            db.count(kCardTable, Filter::columnsEqual(QStringLiteral("乙肝1"), QStringLiteral("出生日期"))),
            1);
    }

    void conditionsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("text against number column")
            << QStringLiteral("金卡号") << QVariant(QStringLiteral("abc"))
            << QStringLiteral("“金卡号”只能和数字比较，请输入数字。");
        QTest::newRow("number against date column")
            << QStringLiteral("出生日期") << QVariant(5)
            << QStringLiteral("“出生日期”只能和日期比较，请输入日期。");
        // Column names become part of the SQL text and cannot be bound like values. A name the
        // table does not have must be refused before any statement is made from it.
        QTest::newRow("unknown column")
            << QStringLiteral("x\"; DROP TABLE x; --") << QVariant(1)
            << QStringLiteral("数据表儿童建卡数据库中没有“x\"; DROP TABLE x; --”这一项。");
    }

    void conditionsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        try {
            // Filter::where takes the column and value as they come; it is the select that has the
            // table to check them against.
            db.select(kCardTable, Filter::where(column, Op::Eq, value));
            QFAIL("accepted");
        } catch (const Error& e) {
            QCOMPARE(e.description(), message);
        }
    }

    void transactionRollsBack()
    {
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        try {
            Database::Transaction tx(db);
            db.append(kCardTable, card(1, 1));
            // Repeats 金卡号 1 and throws, so commit is not reached. Leaving the block destroys tx
            // without a commit, and that must take back the first card as well.
            db.append(kCardTable, card(1, 2));
            tx.commit();
        } catch (const Error&) {
        }
        // Not even the card that was stored without complaint may remain.
        QCOMPARE(db.count(kCardTable), 0);
        // Many rows in one call are all written or none, without a transaction around them too.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 db.appendMany(kCardTable, {cardColumn::kGoldCard, cardColumn::kNumber},
                                               {{2, 2}, {3, 3}, {3, 4}}));
        // The third row repeats the key 3 of the second, so the two good rows before it have to go
        // too.
        QCOMPARE(db.count(kCardTable), 0);
    }

    // On a server, desks saving cards do not wait for each other's saves; a transaction over the
    // whole file still keeps every other desk's write out until it ends, and that desk is told so.
    void serverWritesSideBySide_data()
    {
        QTest::addColumn<bool>("wholeFile");
        QTest::newRow("beside a card being saved") << false;
        QTest::newRow("beside a transaction over the file") << true;
    }

    void serverWritesSideBySide()
    {
        if (!testsupport::AppFixture::onServer())
            QSKIP("a card file has one writer at a time");
        QFETCH(bool, wholeFile);
        testsupport::AppFixture app;
        Database desk(app.folder(), DbFile::New);
        // A second Database on the same folder has a connection of its own and so plays the part
        // of another desk.
        Database other(app.folder(), DbFile::New);
        // A desk waits for a lock as long as for a SQLite file's, never for ever; the other desk
        // here gives up after a moment.
        QSqlQuery timeout = Statements::run(other, QStringLiteral("SELECT current_setting('lock_timeout')"));
        QVERIFY(timeout.next());
        QCOMPARE(timeout.value(0).toString(), QStringLiteral("10s"));
        // Set on this connection only. The wait in the whole-file row then ends after a third of a
        // second and not after ten.
        Statements::run(other, QStringLiteral("SET lock_timeout = '300ms'"));
        {
            Database::Transaction tx(desk, wholeFile ? Database::Transaction::Scope::WholeFile
                                                     : Database::Transaction::Scope::OneRow);
            // Written but not committed, so whatever holds the other desk back is in force while
            // it tries to save.
            desk.append(kCardTable, card(1, 1));
            try {
                other.append(kCardTable, card(2, 2));
                // Reached only if the save went through, which is right beside a single card and
                // wrong beside a transaction over the file.
                QVERIFY2(!wholeFile, "a card was saved inside another desk's transaction over the file");
            } catch (const Error& e) {
                QVERIFY2(wholeFile, qPrintable(e.description()));
                QCOMPARE(e.number(), int(Error::Busy));
            }
            // Commits inside the block in both rows, whether the other desk was let in or turned
            // away.
            tx.commit();
        }
        // With the whole file held, the other desk's card was refused and only the first is there;
        // otherwise both are.
        QCOMPARE(desk.count(kCardTable), wholeFile ? 1 : 2);
        // Once the transaction has ended the other desk can save again on the same connection,
        // even after having been refused.
        other.append(kCardTable, card(3, 3));
        QCOMPARE(other.count(kCardTable), wholeFile ? 2 : 3);
    }

    // A desk saves all day on one connection: its statements are prepared once, not anew for every
    // card, still planned for the values they are run with; one that was refused does not stay.
    void serverStatementsPreparedOnce()
    {
        if (!testsupport::AppFixture::onServer())
            QSKIP("a card file's statements cost no round trips");
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        // Counts the connection's prepared statements of one kind. The server keeps the text as
        // PREPARE name AS INSERT and so on, so looking for " AS INSERT " with its blanks matches
        // the start of the statement and not a word further in.
        const auto prepared = [&db](const QString& verb) {
            QSqlQuery q = Statements::run(db, QStringLiteral("SELECT statement FROM pg_prepared_statements"));
            int n = 0;
            while (q.next())
                n += q.value(0).toString().contains(QStringLiteral(" AS ") + verb + QLatin1Char(' '));
            return n;
        };
        for (int k = 1; k <= 3; ++k) {
            // Three rounds with other values but the same columns, so the SQL text stays the same
            // and one statement of each kind is enough.
            const qint64 rowid = db.append(kCardTable, card(k, 20040000 + k));
            QCOMPARE(db.byRowid(kCardTable, rowid).value(0).toLongLong(), k);
            db.update(kCardTable, rowid, {{QStringLiteral("姓名"), QStringLiteral("张伟")}});
        }
        QCOMPARE(prepared(QStringLiteral("INSERT")), 1);
        QCOMPARE(prepared(QStringLiteral("SELECT")), 1);
        QCOMPARE(prepared(QStringLiteral("UPDATE")), 1);
        QSqlQuery mode = Statements::run(db, QStringLiteral("SELECT current_setting('plan_cache_mode')"));
        QVERIFY(mode.next());
        // With this setting the server plans a prepared statement for the actual values at each
        // run and does not fall back on one general plan.
        QCOMPARE(mode.value(0).toString(), QStringLiteral("force_custom_plan"));
        for (int k = 0; k < 3; ++k) {
            try {
                // The second key is new each time, so it is the repeated 金卡号 that refuses all
                // three.
                db.append(kCardTable, card(1, 20049000 + k));
                QFAIL("a second 金卡号 1 was stored");
            } catch (const Error& e) {
                QCOMPARE(e.number(), int(Error::Duplicate));
            }
        }
        // The refusals have freed the INSERT that was kept from the first loop, and three failures
        // have left none behind.
        QCOMPARE(prepared(QStringLiteral("INSERT")), 0);
        db.append(kCardTable, card(4, 20040004));
        // The next good card prepares the statement anew, and it is kept again.
        QCOMPARE(prepared(QStringLiteral("INSERT")), 1);
        QCOMPARE(db.count(kCardTable), 4);
    }

    // The server restarted, or the network dropped, under an open window. A read, or the start of
    // a write, that meets the dropped connection connects anew and goes on: the clerk's action is
    // not lost (a preview, then its save). A connection dropped inside a write fails that write
    // whole; the next one connects anew and finds everything saved before, and nothing of it.
    void aDroppedServerConnectionIsTakenAgain_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("a lookup") << QStringLiteral("lookup");
        QTest::newRow("a save") << QStringLiteral("save");
        QTest::newRow("inside a save") << QStringLiteral("inside");
    }

    void aDroppedServerConnectionIsTakenAgain()
    {
        if (!testsupport::AppFixture::onServer())
            QSKIP("a card file has no connection to lose");
        QFETCH(QString, action);
        testsupport::AppFixture app;
        Database db(app.folder(), DbFile::New);
        db.append(kCardTable, card(1, 1));
        // Cuts db's connection as a restart would: it reads the number of the server process
        // behind it and has that process ended from outside. db learns of it only when it is next
        // used.
        const auto dropConnection = [&] {
            QSqlQuery pid = Statements::run(db, QStringLiteral("SELECT pg_backend_pid()"));
            QVERIFY(pid.next());
            const qint64 backend = pid.value(0).toLongLong();
            // Lets go of the result while its connection is still alive.
            pid.finish();
            // A separate connection gives the order, so that it outlives the process it ends and
            // can report success.
            ServerConnection admin(testsupport::AppFixture::testServer(QStringLiteral("postgres")));
            QSqlQuery q(admin.db());
            QVERIFY(q.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend)));
        };
        if (action == u"lookup") {
            dropConnection();
            QCOMPARE(db.count(kCardTable), 1);
        } else if (action == u"save") {
            dropConnection();
            // The start of the transaction is the first to meet the dead connection. Nothing has
            // been written yet, so connecting anew here loses nothing.
            Database::Transaction tx(db);
            db.append(kCardTable, card(2, 2));
            tx.commit();
            QCOMPARE(db.count(kCardTable), 2);
        } else {
            try {
                Database::Transaction tx(db);
                db.append(kCardTable, card(2, 2));
                // Done step by step here and not through dropConnection, where a failed QVERIFY
                // would leave only the lambda and let the test run on.
                QSqlQuery pid = Statements::run(db, QStringLiteral("SELECT pg_backend_pid()"));
                QVERIFY(pid.next());
                const qint64 backend = pid.value(0).toLongLong();
                pid.finish();
                {
                    ServerConnection admin(testsupport::AppFixture::testServer(QStringLiteral("postgres")));
                    QSqlQuery q(admin.db());
                    QVERIFY(q.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend)));
                }
                // Must fail and not connect anew. Card 2 went with the old connection, so carrying
                // on would save card 3 as if the transaction were whole.
                db.append(kCardTable, card(3, 3));
                tx.commit();
                QFAIL("the dropped connection went unnoticed");
            } catch (const Error& e) {
                QVERIFY2(e.description().startsWith(QStringLiteral("与数据库服务器的连接断开了")),
                         qPrintable(e.description()));
                // The server's own words are in the log, not in the message.
                QVERIFY2(!e.description().contains(QStringLiteral("server")), qPrintable(e.description()));
            }
            // Outside the failed transaction a write may take a new connection again.
            db.append(kCardTable, card(4, 4));
            // Cards 1 and 4. Card 2 was never committed and card 3 was never written.
            QCOMPARE(db.count(kCardTable), 2);
            QVERIFY(db.firstWhere(kCardTable, Filter::where(QStringLiteral("金卡号"), Op::Eq, 2)).isNull());
        }
        // Holds for all three rows: the card saved before the drop is still there.
        QVERIFY(!db.firstWhere(kCardTable, Filter::where(QStringLiteral("金卡号"), Op::Eq, 1)).isNull());
    }

    void dbviewGetsMissingRows()
    {
        testsupport::AppFixture app;
        Database adjust(app.folder(), DbFile::Adjust);
        QStringList cols;
        // The 24 default vaccines and one more make 25, so the card table has 9 + 50 = 59 columns,
        // two more than DBview has rows.
        for (const Column& c :
             cardTable(data::defaultScheduleNames() + QStringList{QStringLiteral("新苗")}).columns)
            cols.append(c.name);
        // Unticks the first row so that a rebuild of the whole table, which would tick it again,
        // can be told from adding the missing rows.
        adjust.update(QStringLiteral("DBview"), adjust.first(QStringLiteral("DBview")).rowid,
                      {{QStringLiteral("TheCheck"), false}});
        ensureDbviewRows(adjust, cols);
        const Rows rows = adjust.select(QStringLiteral("DBview"));
        QCOMPARE(rows.rows.size(), cols.size());
        QCOMPARE(rows.rows.first().value(1).toBool(), false); // existing rows untouched
        // New rows go to the end in column order, so the last one is the given date of vaccine 25.
        QCOMPARE(rows.rows.last().value(0).toString(), QStringLiteral("接种(25)"));
        // A column that has just been added starts out ticked.
        QCOMPARE(rows.rows.last().value(1).toBool(), true);
    }

    void passwordStoredAsHash()
    {
        testsupport::AppFixture app;
        Database start(app.folder(), DbFile::Start);
        setPassword(start, QStringLiteral("Abc秘密"));
        const QString stored = start.first(QStringLiteral("password")).value(0).toString();
        // The prefix names the hashing method. The stored text carries it so that a check can be
        // made from the text alone.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("Abc")));
        QVERIFY(checkPassword(start, QStringLiteral("Abc秘密")));
        // Differs only in the case of one letter, which must be enough to fail.
        QVERIFY(!checkPassword(start, QStringLiteral("abc秘密")));
        QVERIFY(!checkPassword(start, QString()));
        if (testsupport::AppFixture::onServer())
            return; // the server's files are the server's
        // Reads the raw bytes of the file, so a copy of the password anywhere in it would be
        // found, not only in the password table.
        QFile raw(app.path(QStringLiteral("Start.sjk")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains(QStringLiteral("Abc秘密").toUtf8()));
    }

    // A hashing library that cannot start is the store's own error, which every window's
    // handler catches; anything else would end the program from inside a slot.
    void passwordLibraryFailureIsAStoreError()
    {
        // sodium_init returns 0 at the first start, 1 if it has already run and -1 on failure.
        // requireSodium takes that result as an argument, so the failure can be tested with a
        // library that works.
        detail::requireSodium(0);
        detail::requireSodium(1); // already started
        try {
            detail::requireSodium(-1);
            QFAIL("no error thrown");
        } catch (const Error& e) {
            QVERIFY(e.description().contains(QStringLiteral("加密库")));
        }
    }

    void troubleTextFitsTheCause_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("told");
        // The advice names the folder, taken from the AppFolder and not from the error, and
        // follows the description on a line of its own.
        QTest::newRow("missing") << int(Error::MissingFile) << QStringLiteral("找不到数据库文件：New.mdb")
                                 << QStringLiteral(
                                        "找不到数据库文件：New.mdb\r\n请把数据库文件放回数据文件夹：/clinic");
        // This text and the one for a full disk already say what to do, so they must come out
        // unchanged, with no second piece of advice after them.
        const QString damaged = QStringLiteral("数据库文件已损坏：New.mdb。请用备份文件替换它。");
        QTest::newRow("damaged") << int(Error::Corrupt) << damaged << damaged;
        const QString full = QStringLiteral("磁盘已满，不能写入：New.mdb。请腾出磁盘空间后再试。");
        QTest::newRow("full") << int(Error::Full) << full << full;
        // The description only says what went wrong, so a general line about the disk and the
        // folder's permissions is added.
        QTest::newRow("no advice of its own")
            << 10 << QStringLiteral("读写数据库文件出错：New.mdb（disk I/O error）")
            << QStringLiteral(
                   "读写数据库文件出错：New.mdb（disk I/O error）\r\n请检查磁盘和数据文件夹的权限后再试。");
    }

    void troubleTextFitsTheCause()
    {
        QFETCH(int, number);
        QFETCH(QString, description);
        QFETCH(QString, told);
        // Only the path of the folder is needed for the text, so /clinic does not have to exist.
        QCOMPARE(troubleText(Error(number, description), AppFolder(QStringLiteral("/clinic"))), told);
    }

    void cardLockExcludesRebuild()
    {
        testsupport::AppFixture app;
        auto shared = CardLock::tryAcquire(app.folder(), CardLock::Mode::Shared);
        QVERIFY(shared);
        // Shared holders do not shut each other out: several windows can use the card file at the
        // same time.
        auto second = CardLock::tryAcquire(app.folder(), CardLock::Mode::Shared);
        QVERIFY(second);
        // flock locks belong to the open file, so another descriptor in this process stands in
        // for the setup program.
        QVERIFY(!CardLock::tryAcquire(app.folder(), CardLock::Mode::Exclusive));
        // Both have to go, since one shared holder is enough to keep the exclusive lock out.
        shared.reset();
        second.reset();
        // On a server the lock goes when the server has ended the closed connections' sessions.
        QTRY_VERIFY(CardLock::tryAcquire(app.folder(), CardLock::Mode::Exclusive));
    }
};

// No windows are opened, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
