// The school-entry check without a window: a class list is read whatever its encoding, columns
// and date forms; its children are matched to the clinic's cards without guessing; and each
// child's catch-up doses are what the due-date engine makes of the card as it stood on the check
// date.

#include "AppFixture.h"
#include "FakeClock.h"
#include "clinic/CardRecord.h"
#include "clinic/ClassList.h"
#include "clinic/SchoolCheck.h"
#include "pages/SchoolPages.h"

#include "print/PreviewHost.h"
#include "sheet/Sheet.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Vocabulary.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The check day itself counts as inside on both sides: a dose given on it is given in time, and a
// dose due on it is already due.
const QDate kCheck(2026, 9, 1);

// A clinic in a folder of its own. The schedule rows are loaded once, and addCard uses them to
// make up cards that the tests later recompute with the same rows.
struct Clinic
{
    testsupport::AppFixture app;
    QList<schedule::ScheduleRow> rows;
    int cards = 0;

    Clinic()
    {
        // The clinic vaccinates on Wednesdays: the engine must move the due dates as the card does.
        store::Database adjust(app.folder(), store::DbFile::Adjust);
        const store::Rows weekdays = adjust.select(store::table::kClinicWeekdays);
        // The third row is Wednesday, which the test sees again as weekdays[2] and as the text
        // 每星期三. It is ticked before loadClinic runs, so that the loaded clinic has it.
        adjust.update(store::table::kClinicWeekdays, weekdays.rows.at(2).rowid, {{u"TheCheck"_s, true}});
        rows = school::loadClinic(app.folder()).rows;
    }

    // A card whose doses were given on their due days, some missed (every fifth) and some given
    // only after the check (every seventh, and the missed ones of every fourth card).
    void addCard(int gold, const QString& child, const QString& mother, const QDate& birth)
    {
        store::Database db(app.folder(), store::DbFile::New);
        // The column names are needed because the column for a given date is found by its position
        // next to the due column, not by a name of its own.
        const QStringList columns = db.columnNames(store::kCardTable);
        store::Values values{{u"金卡号"_s, gold}, {u"编号"_s, gold},  {u"父名"_s, u"父%1"_s.arg(gold)},
                             {u"母名"_s, mother}, {u"姓名"_s, child}, {u"出生日期"_s, birth},
                             {u"性别"_s, u"男"_s}};
        // Grows by one entry a dose, so the engine for row r sees the dates of the r doses before
        // it, and a late or missed dose can move the later ones.
        QList<QDate> given;
        for (int r = 0; r < rows.size(); ++r) {
            const schedule::DueDateEngine engine(rows, birth, birth, given);
            const QDate due = engine.xDate(rows.at(r).reference, rows.at(r).interval, rows.at(r).dayRule);
            QDate date;
            // Card 1000 is a multiple of four and of five, so its row 0 is given ten days after
            // the check, on 11 September. Card 1005 is a multiple of five only, so its row 0 stays
            // missed.
            if ((gold + r) % 7 == 0 || ((gold + r) % 5 == 0 && gold % 4 == 0))
                date = kCheck.addDays(10 + r); // caught up after the check (every card of four)
            else if ((gold + r) % 5 != 0 && due <= kCheck)
                date = due.addDays(gold % 9);
            // A missed dose is appended as an invalid date. Left out, it would shift every later
            // dose to the wrong schedule row.
            given.append(date);
            // The date given goes into the column right after the due column of the vaccine; for a
            // missed dose nothing is written there.
            const int column = schedule::dueColumnOf(columns, rows.at(r).name);
            if (date.isValid())
                values.append({columns.at(column + 1), date});
        }
        db.append(store::kCardTable, values);
        ++cards;
    }
};

// Keeps the order of the list, so that an index found among the names can be used on the list
// itself.
QStringList names(const schedule::DueList& list)
{
    QStringList n;
    for (const schedule::Due& d : list)
        n << d.name;
    return n;
}

} // namespace

class TestSchoolCheck : public QObject
{
    Q_OBJECT

private slots:
    void aClassOfTwoHundredIsMatchedWithoutGuessingAndCheckedByTheEngine();
    void hostileListsKeepEveryGoodRow_data();
    void hostileListsKeepEveryGoodRow();
    void aListWithoutNameOrBirthColumnIsRefusedWithItsReason_data();
    void aListWithoutNameOrBirthColumnIsRefusedWithItsReason();
    void aWorkbookIsReadAndABrokenOneRefused();
    void threeThousandRowsAreAllTaken();
};

// Builds 260 cards and a list of 200 children in five groups, one for each way a match can end,
// then works out every result a second time straight from the engine and compares the results, the
// summary and the printed slips with that.
void TestSchoolCheck::aClassOfTwoHundredIsMatchedWithoutGuessingAndCheckedByTheEngine()
{
    Clinic clinic;
    // Cards 0..199 stand for the children of the list; 200..229 are second cards with the same
    // name and birth date as children 140..169 (ambiguous); 230..259 are not in the list.
    const auto birthOf = [](int i) { return QDate(2020, 1, 6).addDays((i * 37) % 700); };
    // Because 37 and 700 have no common factor, the 260 steps give different birth dates, so two
    // cards share one only where the test copies it on purpose.
    for (int i = 0; i < 260; ++i) {
        // Card 200 takes the name and birth date of child 140, card 229 those of child 169. The
        // mother's name still follows the card's own number, so the copies differ there.
        const int same = i >= 200 && i < 230 ? i - 60 : i;
        clinic.addCard(1000 + i, u"儿童%1"_s.arg(same), u"母%1"_s.arg(i), birthOf(same));
    }
    QString csv = u"学号,姓名,性别,出生日期,家长姓名,联系电话,金卡号\n"_s;
    for (int i = 0; i < 200; ++i) {
        QString name = u"儿童%1"_s.arg(i);
        QString gold;
        // No card has a parent of this name, so a match through the guardian can happen only where
        // the name is replaced below.
        QString guardian = u"某家长"_s;
        if (i < 50) {
            gold = QString::number(1000 + i);
            name = u"小名%1"_s.arg(i); // the number wins over a name the school wrote otherwise
        } else if (i >= 120 && i < 140) {
            // The name fits no card, but the guardian is the mother on the card, so guardian and
            // birth date together are the only way to find it.
            name = u"乳名%1"_s.arg(i);
            guardian = u"母%1"_s.arg(i);
        } else if (i >= 170) {
            // Neither name nor guardian fits any card, so only the birth date agrees, and that
            // must not be enough for a match.
            name = u"外地%1"_s.arg(i);
        }
        const QDate b = birthOf(i);
        // The last call fills its two markers in one pass, and an empty card number leaves the
        // last field empty, as it is for every child from 50 on.
        csv += u"%1,%2,男,%3.%4.%5,%6,1390000,%7\n"_s.arg(i)
                   .arg(name)
                   .arg(b.year())
                   .arg(b.month())
                   .arg(b.day())
                   .arg(guardian, gold);
    }
    testsupport::FakeClock clock(QDateTime(kCheck, QTime(9, 0)));
    const platform::Formats formats(clock);
    const school::ClassList list = school::classList(school::readCsv(csv.toUtf8()), formats, kCheck);
    QVERIFY2(list.problems.isEmpty(), qPrintable(list.problems.join(u'\n')));
    QCOMPARE(list.children.size(), 200);

    school::SchoolCheck check(school::loadClinic(clinic.app.folder()), list.children, kCheck);
    QCOMPARE(check.clinic().cards.size(), 260);
    QVERIFY(check.clinic().days.weekdays[2]);
    const QList<school::ChildResult>& results = check.results();
    // Results stand in the order of the list, so the index alone tells which group a child belongs
    // to.
    for (int i = 0; i < 200; ++i) {
        const school::Match& m = results.at(i).match;
        if (i < 50)
            QCOMPARE(m.by, school::MatchBy::GoldCard);
        else if (i < 120)
            QCOMPARE(m.by, school::MatchBy::NameBirth);
        else if (i < 140)
            QCOMPARE(m.by, school::MatchBy::GuardianBirth);
        else if (i < 170)
            QCOMPARE(m.by, school::MatchBy::Ambiguous);
        else
            QCOMPARE(m.by, school::MatchBy::Unmatched);
        if (m.by == school::MatchBy::Ambiguous) {
            // Matches are held as indexes into the clinic's cards, not as card numbers: child 140
            // fits cards 140 and 200. Until someone decides, no missing doses are worked out for
            // such a child.
            QCOMPARE(m.cards, (QList<int>{i, i + 60}));
            QVERIFY(results.at(i).catchUp.missing.isEmpty());
        } else if (m.by != school::MatchBy::Unmatched) {
            // Cards were added in the order of the children, so a child's index is also the index
            // of its card.
            QCOMPARE(m.cards, QList<int>{i});
        }
    }
    // A person decides two of the ambiguous children; one of the absent ones has no card here.
    check.decide(140, 140);
    // Here the second of the two candidates is chosen: card 201 is the copy of child 141.
    check.decide(141, 201);
    // Minus one stands for no card. The child stays unmatched, and the summary below still counts
    // it among the undecided.
    check.decide(170, -1);

    // Each result against the engine, dose by dose, on the card as it stood on the check date.
    int complete = 0, toCatchUp = 0, caughtUp = 0, checked = 0;
    QMap<QString, int> byVaccine;
    for (int i = 0; i < 200; ++i) {
        // Fetched again after the decisions, which change the match and the missing doses of the
        // children concerned.
        const school::ChildResult& r = check.results().at(i);
        if (!r.match.matched())
            continue;
        ++checked;
        const school::CheckCard& card = check.clinic().cards.at(r.match.cards.first());
        QList<QDate> then;
        // A dose given after the check date becomes an invalid date in the same place, so the
        // engine sees it as still open while the later doses keep their rows.
        for (const QDate& g : card.given)
            then << (g.isValid() && g <= kCheck ? g : QDate());
        const schedule::DueDateEngine engine(clinic.rows, card.birth, card.birth, then, check.clinic().days);
        QStringList expected, since;
        for (int row = 0; row < clinic.rows.size(); ++row) {
            const schedule::ScheduleRow& s = clinic.rows.at(row);
            const QDate due = engine.xDate(s.reference, s.interval, s.dayRule);
            // Skips a dose given by the check date and one due only after it; what remains is
            // missing, including a dose due on the day itself.
            if (then.at(row).isValid() || due > kCheck)
                continue;
            expected << s.name;
            // Doses given since the check stay on the missing list and are noted here as well, so
            // this list is always a part of the expected one.
            if (card.given.at(row).isValid())
                since << s.name;
            // The dose is looked up by name because the test does not rely on the order of the
            // missing list.
            QCOMPARE(r.catchUp.missing.at(names(r.catchUp.missing).indexOf(s.name)).date, due);
        }
        QStringList got = names(r.catchUp.missing);
        // Both sides are sorted, so only the set of names is compared.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        QStringList gotSince = r.catchUp.givenSince;
        gotSince.sort();
        since.sort();
        QCOMPARE(gotSince, since);
        if (expected.isEmpty())
            ++complete;
        else
            ++toCatchUp;
        // A child counts as caught up when something was missing and all of it has been given
        // since. It remains in the catch-up count too, so the two figures overlap.
        if (!expected.isEmpty() && since.size() == expected.size())
            ++caughtUp;
        for (const QString& n : expected)
            ++byVaccine[n];
    }
    // Guards against an empty test: with no child behind or caught up, the comparisons above would
    // prove little.
    QVERIFY(toCatchUp > 20);
    QVERIFY(caughtUp > 0);

    const school::Summary s = check.summary();
    QCOMPARE(s.listed, 200);
    QCOMPARE(s.checked, checked);
    // 50 children by number and 70 by name make 120, then 20 by guardian and the 2 decided by
    // hand, 142 in all.
    QCOMPARE(s.checked, 120 + 20 + 2);
    // That leaves 58: the 28 ambiguous children nobody decided and the 30 without a card.
    QCOMPARE(s.undecided, 200 - checked);
    QCOMPARE(s.complete, complete);
    QCOMPARE(s.toCatchUp, toCatchUp);
    QCOMPARE(s.caughtUp, caughtUp);
    // Equal sizes and equal counts for each name together mean the same vaccines on both sides; a
    // name unknown here would give zero and fail.
    QCOMPARE(s.byVaccine.size(), byVaccine.size());
    for (const auto& [name, n] : s.byVaccine)
        QCOMPARE(n, byVaccine.value(name));

    // The slips say what the results say: one a checked child, two to a sheet; a certificate for a
    // child complete or caught up, else a notice naming exactly the doses still missing.
    print::HeadlessPreviewHost host;
    print::PrintSurface surface(host);
    school::SchoolPages::begin(surface);
    const school::SchoolPages pages(u"城关门诊"_s, kCheck);
    pages.drawSlips(surface, check);
    // Two slips fit on a sheet and the added one rounds an odd number up: 142 slips need 71
    // sheets.
    QCOMPARE(surface.pageCount(), (checked + 1) / 2);
    QStringList titles;
    // Titles are recognised by their endings and gathered page by page, so their order is the
    // order in which the slips were drawn.
    for (const print::Page& page : surface.document().pages)
        for (const print::Text& t : page.texts())
            if (t.text.endsWith(u"查验证明"_s) || t.text.endsWith(u"补种通知"_s))
                titles << t.text;
    QCOMPARE(titles.size(), checked);
    // Moves on only for children with a card, which keeps each title beside its own result
    // although unmatched children get no slip.
    int slip = 0;
    for (const school::ChildResult& r : check.results()) {
        if (!r.match.matched())
            continue;
        const bool certificate = r.catchUp.complete() || r.catchUp.caughtUp();
        QCOMPARE(titles.at(slip++), certificate ? u"儿童预防接种证查验证明"_s : u"预防接种补种通知"_s);
        if (!certificate) {
            const QStringList lines = school::SchoolPages::noticeLines(check, r);
            // Three lines are fixed and every missing dose adds one, so a notice for two doses has
            // five lines. The last ends with the days on which the clinic vaccinates.
            QCOMPARE(lines.size(), 3 + r.catchUp.missing.size());
            QVERIFY(lines.last().endsWith(school::clinicDaysText(check.clinic().days)));
            QCOMPARE(school::clinicDaysText(check.clinic().days), u"每星期三"_s);
        }
    }
    const QStringList summary = school::SchoolPages::summaryLines(check, u"一年级"_s);
    QVERIFY(summary.contains(
        u"名单人数：%1　已查验：%2　全程接种：%3　需补种：%4　已补种完成：%5　待人工确定：%6"_s.arg(s.listed)
            .arg(s.checked)
            .arg(s.complete)
            .arg(s.toCatchUp)
            .arg(s.caughtUp)
            .arg(s.undecided)));
}

// Each row gives the bytes of a list, the children expected from it as name and ISO date, and the
// exact messages for rows that were dropped or changed.
void TestSchoolCheck::hostileListsKeepEveryGoodRow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("children");
    QTest::addColumn<QStringList>("problems");

    const QString plain = u"姓名,出生日期,监护人\n张三,2019-3-5,张父\n李四,2019-4-6,李母\n"_s;
    const QStringList both{u"张三 2019-03-05"_s, u"李四 2019-04-06"_s};
    // The mark has to be removed before the headers are read, or it would stick to 姓名 and that
    // column would no longer carry the expected name.
    QTest::newRow("utf-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF" + plain.toUtf8()) << both << QStringList();
    QStringEncoder gb("GB18030");
    QTest::newRow("GB18030 of an older spreadsheet") << QByteArray(gb.encode(plain)) << both << QStringList();
    // Written with a byte order mark, and with tabs in place of commas, so both the encoding and
    // the separator have to be recognised from the content.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 text with tabs")
        << QByteArray(utf16.encode(QString(plain).replace(u',', u'\t'))) << both << QStringList();
    QTest::newRow("full-width commas")
        << QString(plain).replace(u',', QChar(0xFF0C)).toUtf8() << both << QStringList();
    // Eight spellings of one day. 43529 is the day number a spreadsheet stores for 5 March 2019,
    // 19-3-5 needs its century added, and the last is typed in full-width digits.
    QTest::newRow("the forms clinics type")
        << u"姓名,出生日期\n甲,2019.3.5\n乙,2019/03/05\n丙,19-3-5\n丁,2019年3月5日\n戊,20190305\n己,43529\n"
           "庚,2019-3-5 0:00:00\n辛,２０１９－３－５\n"_s.toUtf8()
        << QStringList{u"甲 2019-03-05"_s, u"乙 2019-03-05"_s, u"丙 2019-03-05"_s, u"丁 2019-03-05"_s,
                       u"戊 2019-03-05"_s, u"己 2019-03-05"_s, u"庚 2019-03-05"_s, u"辛 2019-03-05"_s}
        << QStringList();
    QTest::newRow("bad rows are named, the rest taken")
        << u"姓名,出生日期\n,2019-3-5\n王五,2019-13-01\n赵六,2030-1-1\n\n,,\n钱七,\n孙八,2019-5-5\n"_s
               .toUtf8()
        << QStringList{u"孙八 2019-05-05"_s}
        << QStringList{u"第2行：没有姓名，未导入。"_s,
                       u"第3行（王五）：出生日期“2019-13-01”不是日期，未导入。"_s,
                       u"第4行（赵六）：出生日期2030年1月1日晚于查验日期，未导入。"_s,
                       u"第7行（钱七）：没有出生日期，未导入。"_s};
    // The second row differs only in how the date is written, so it is a repeat. The third names
    // another parent and is kept as a different child.
    QTest::newRow("a repeated row is taken once")
        << u"姓名,出生日期,家长\n张三,2019-3-5,张父\n张三,2019/3/5,张父\n张三,2019-3-5,张母\n"_s.toUtf8()
        << QStringList{u"张三 2019-03-05"_s, u"张三 2019-03-05"_s}
        << QStringList{u"第3行（张三）与第2行重复，只导入一次。"_s};
    // An empty line stands before the header, a header has blanks around it, and one lies inside
    // the name and is dropped. The quoted fields hold a comma and doubled quotes, which must not
    // split or end them.
    QTest::newRow("columns in any order under other headers, quotes and blanks")
        << u"\n 学号 ,性别,联系电话,儿童姓名,出生年月日,家长姓名,备注\n1,女,\"139,0000\",\"陈 小\",2019-3-5,陈父,\"说\"\"明\"\n"_s
               .toUtf8()
        << QStringList{u"陈小 2019-03-05"_s} << QStringList();
    // Neither fault costs the child its place: the sex is left blank and the card number is
    // ignored in favour of the name, each with its own message.
    QTest::newRow("a sex that is neither is left blank and said")
        << u"姓名,性别,出生日期,金卡号\n张三,M,2019-3-5,12a\n"_s.toUtf8() << QStringList{u"张三 2019-03-05"_s}
        << QStringList{u"第2行（张三）：性别“M”不是男或女，已导入，性别空着。"_s,
                       u"第2行（张三）：金卡号“12a”不是数字，已导入，按姓名查找。"_s};
}

void TestSchoolCheck::hostileListsKeepEveryGoodRow()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, children);
    QFETCH(QStringList, problems);
    testsupport::FakeClock clock(QDateTime(kCheck, QTime(9, 0)));
    const platform::Formats formats(clock);
    // The check date is passed in as the upper limit for birth dates, which is why a child born in
    // 2030 is refused.
    const school::ClassList list = school::classList(school::readCsv(bytes), formats, kCheck);
    QStringList got;
    for (const school::ClassChild& c : list.children)
        got << c.name + u' ' + c.birth.toString(Qt::ISODate);
    QCOMPARE(got, children);
    QCOMPARE(list.problems, problems);
}

// Without a name or a birth date no child could be matched, so here the whole list is refused with
// an error instead of a message for each row.
void TestSchoolCheck::aListWithoutNameOrBirthColumnIsRefusedWithItsReason_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("no birth date") << u"姓名,性别\n张三,男\n"_s.toUtf8()
                                   << u"无法读取班级名单：名单第一行没有“出生日期”这一列"_s;
    QTest::newRow("no name") << u"出生日期\n2019-3-5\n"_s.toUtf8()
                             << u"无法读取班级名单：名单第一行没有“姓名”这一列"_s;
    // Line breaks alone count as an empty list, not as a list with a missing column.
    QTest::newRow("empty") << QByteArray("\n\n") << u"无法读取班级名单：名单是空的"_s;
}

void TestSchoolCheck::aListWithoutNameOrBirthColumnIsRefusedWithItsReason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    testsupport::FakeClock clock;
    const platform::Formats formats(clock);
    try {
        // Reading and interpreting both stand inside the try, since the refusal may come from
        // either; if neither throws, the test fails.
        school::classList(school::readCsv(bytes), formats, kCheck);
        QFAIL("the list was taken");
    } catch (const store::Error& e) {
        QCOMPARE(e.description(), message);
    }
}

void TestSchoolCheck::aWorkbookIsReadAndABrokenOneRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"班级.xlsx"_s);
    exporting::Sheet sheet;
    sheet.headers = {{u"姓名"_s, u"出生日期"_s, u"金卡号"_s}};
    // The first child has a real date cell and a number cell, the second a date typed as text and
    // an empty card number, so both kinds of cell are read back.
    sheet.rows = {{u"张三"_s, QDate(2019, 3, 5), 1234}, {u"李四"_s, u"2019.4.6"_s, QString()}};
    exporting::writeXlsx(sheet, path);
    testsupport::FakeClock clock;
    const platform::Formats formats(clock);
    const school::ClassList list = school::classList(school::readTable(path), formats, kCheck);
    QCOMPARE(list.problems, QStringList());
    QCOMPARE(list.children.size(), 2);
    QCOMPARE(list.children.at(0).birth, QDate(2019, 3, 5));
    // A number cell has to come back as plain digits, without a decimal part, because a card
    // number is looked up as text.
    QCOMPARE(list.children.at(0).goldCard, u"1234"_s);
    QCOMPARE(list.children.at(1).birth, QDate(2019, 4, 6));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // A zip file keeps its directory at the end, so both shortened copies have lost it; the third
    // has only the opening signature followed by junk.
    for (const QByteArray& broken :
         {whole.left(whole.size() / 2), whole.left(200), QByteArray("PK\x03\x04junk")}) {
        QVERIFY_THROWS_EXCEPTION(store::Error, school::readXlsx(broken));
    }
    // Flipped bytes in the packed parts are refused or read as some text, never a crash.
    QByteArray flipped = whole;
    // Changes every 97th byte but leaves the first 100 and the last 200 alone, so the reader gets
    // past the outer structure and meets the damage in the contents.
    for (qsizetype i = 100; i < flipped.size() - 200; i += 97)
        flipped[i] = char(flipped.at(i) ^ 0x5A);
    // Success and store::Error both pass here. Any other exception is not caught and fails the
    // test.
    try {
        school::readXlsx(flipped);
    } catch (const store::Error&) {
    }
}

void TestSchoolCheck::threeThousandRowsAreAllTaken()
{
    QString csv = u"姓名,出生日期\n"_s;
    // Birth dates repeat after 700 rows, but each name is used once, so no row counts as a repeat.
    // The latest date is 30 November 2020, well before the check.
    for (int i = 0; i < 3000; ++i)
        csv += u"学生%1,%2\n"_s.arg(i).arg(QDate(2019, 1, 1).addDays(i % 700).toString(u"yyyy/M/d"_s));
    testsupport::FakeClock clock;
    const platform::Formats formats(clock);
    const school::ClassList list = school::classList(school::readCsv(csv.toUtf8()), formats, kCheck);
    QCOMPARE(list.children.size(), 3000);
    QVERIFY(list.problems.isEmpty());
    QCOMPARE(list.children.last().line, 3001);
}

// Starts a GUI application and not just the core one, as Qt needs for any work with fonts.
QTEST_MAIN(TestSchoolCheck)
#include "tst_schoolcheck.moc"
