// The schedule the data tool ships: the national programme in force since 1 January 2025, the
// due dates it gives, the report mappings that point into it, and the rule that a clinic's folder
// keeps the schedule it has.

#include "AppFixture.h"
#include "Shipped.h"

#include "clinic/DueDates.h"
#include "clinic/ScheduleTable.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/Tables.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using store::Database;
using store::DbFile;

namespace {

// name, reference, interval, day rule: DTaP at 2, 4, 6 and 18 months and at 6 years, no 白破;
// HPV for girls at 13 and six months later.
const QStringList kProgramme2025{
    u"乙肝1 出生时 零个月 无"_s,     u"卡介苗 出生时 零个月 无"_s,     u"乙肝2 乙肝1 一个月 无"_s,
    u"脊灰1 出生时 二个月 无"_s,     u"百白破1 出生时 二个月 无"_s,    u"脊灰2 脊灰1 一个月 无"_s,
    u"脊灰3 脊灰2 一个月 无"_s,      u"百白破2 百白破1 二个月 无"_s,   u"乙肝3 乙肝1 六个月 无"_s,
    u"A群流脑1 出生时 六个月 无"_s,  u"百白破3 百白破2 二个月 无"_s,   u"麻腮风1 出生时 八个月 无"_s,
    u"乙脑1 出生时 八个月 无"_s,     u"A群流脑2 A群流脑1 三个月 无"_s, u"百白破4 出生时 一岁半 无"_s,
    u"麻腮风2 出生时 一岁半 无"_s,   u"甲肝 出生时 一岁半 无"_s,       u"乙脑2 出生时 二岁 无"_s,
    u"A群C群流脑1 出生时 三岁 无"_s, u"脊灰4 出生时 四岁 无"_s,        u"百白破5 出生时 六岁 无"_s,
    u"A群C群流脑2 出生时 六岁 无"_s, u"HPV1 出生时 十三岁 无"_s,       u"HPV2 HPV1 六个月 无"_s};

QList<schedule::ScheduleRow> storedSchedule(const testsupport::AppFixture& app)
{
    Database start(app.folder(), DbFile::Start);
    return schedule::readSchedule(start);
}

QStringList cardColumns(const QStringList& vaccines)
{
    QStringList names;
    for (const store::Column& c : store::cardTable(vaccines).columns)
        names.append(c.name);
    return names;
}

} // namespace

class TestShippedSchedule : public QObject
{
    Q_OBJECT

private slots:
    void scheduleIsTheProgrammeOf2025()
    {
        testsupport::AppFixture app;
        const QList<schedule::ScheduleRow> rows = storedSchedule(app);
        QStringList stored;
        QStringList earlier;
        for (const schedule::ScheduleRow& r : rows) {
            stored.append(QStringList{r.name, r.reference, r.interval, r.dayRule}.join(QLatin1Char(' ')));
            QVERIFY2(r.reference == u"出生时"_s || earlier.contains(r.reference), qPrintable(r.name));
            earlier.append(r.name);
        }
        QCOMPARE(stored, kProgramme2025);
        // Only the HPV doses are not for every child: girls born on or after 10 November 2011.
        for (const schedule::ScheduleRow& r : rows) {
            const bool hpv = r.name.startsWith(u"HPV"_s);
            QCOMPARE(r.forSex, hpv ? u"女"_s : QString());
            QCOMPARE(r.bornFrom, hpv ? QDate(2011, 11, 10) : QDate());
        }

        Database cards(app.folder(), DbFile::New);
        QCOMPARE(cards.columnNames(store::kCardTable), cardColumns(earlier));
    }

    void dtapDueDates_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QDate>("due");
        QTest::newRow("2 months") << u"百白破1"_s << QDate(2025, 5, 10);
        QTest::newRow("4 months") << u"百白破2"_s << QDate(2025, 7, 10);
        QTest::newRow("6 months") << u"百白破3"_s << QDate(2025, 9, 10);
        QTest::newRow("18 months") << u"百白破4"_s << QDate(2026, 9, 10);
        QTest::newRow("6 years") << u"百白破5"_s << QDate(2031, 3, 10);
    }

    void dtapDueDates()
    {
        QFETCH(QString, dose);
        QFETCH(QDate, due);
        testsupport::AppFixture app;
        const QDate birth(2025, 3, 10);
        const schedule::DueList list = schedule::DueDateEngine(storedSchedule(app), birth, birth).DateOut();
        QCOMPARE(list.size(), kProgramme2025.size());
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const schedule::Due& d) { return d.name == dose; });
        QVERIFY(found != list.end());
        QCOMPARE(found->date, due);
    }

    // Every report column counts a dose the shipped card file has; 表3--3's DT column the fifth
    // DTaP dose, which carries the 6-year diphtheria-tetanus booster.
    void reportMappingsNameShippedDoses()
    {
        testsupport::AppFixture app;
        Database cards(app.folder(), DbFile::New);
        const QStringList columns = cards.columnNames(store::kCardTable);
        Database baobiao(app.folder(), DbFile::Baobiao);
        for (const QString& table : {u"baobiao2yimiao"_s, u"baobiao3"_s}) {
            const store::Rows rows = baobiao.select(table);
            QCOMPARE(rows.rows.size(), 1);
            for (int i = 0; i < rows.columns.size(); ++i) {
                const QString dose = rows.rows.at(0).value(i).toString();
                QVERIFY2(columns.indexOf(dose) >= 9, qPrintable(table + u"."_s + rows.columns.at(i)));
            }
        }
        const store::Rows primary = baobiao.select(u"baobiao2yimiao"_s);
        QCOMPARE(primary.value(0, u"DPT1"_s).toString(), u"百白破1"_s);
        QCOMPARE(primary.value(0, u"DPT2"_s).toString(), u"百白破2"_s);
        QCOMPARE(primary.value(0, u"DPT3"_s).toString(), u"百白破3"_s);
        const store::Rows booster = baobiao.select(u"baobiao3"_s);
        QCOMPARE(booster.value(0, u"DPT"_s).toString(), u"百白破4"_s);
        QCOMPARE(booster.value(0, u"DT"_s).toString(), u"百白破5"_s);
    }

    // The user guide's table of the shipped schedule is the schedule the data tool writes.
    void guideShowsTheShippedSchedule()
    {
        QFile guide(QStringLiteral(PELV_HELP_HTML));
        QVERIFY(guide.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(guide.readAll());
        const qsizetype from = html.indexOf(u"<table id=\"schedule-table\">"_s);
        QVERIFY(from >= 0);
        const QString table = html.mid(from, html.indexOf(u"</table>"_s, from) - from);
        static const QRegularExpression row(
            u"<tr><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td><td>(.*?)</td></tr>"_s);
        QStringList shown;
        for (const QRegularExpressionMatch& m : row.globalMatch(table))
            shown.append(QStringList{m.captured(1), m.captured(2), m.captured(3), m.captured(4)}.join(u' '));
        QCOMPARE(shown, kProgramme2025);
    }

    // A clinic that set up its files before 2025 keeps its schedule; a card file or column list
    // written for it later follows that schedule, not the shipped one.
    void clinicFolderKeepsItsSchedule()
    {
        testsupport::AppFixture app;
        const QStringList clinic{u"乙肝1"_s, u"百白破1"_s, u"白破"_s};
        {
            Database start(app.folder(), DbFile::Start);
            Database::Transaction tx(start);
            for (const store::Row& r : start.select(u"疫苗名称表"_s).rows)
                start.remove(u"疫苗名称表"_s, r.rowid);
            for (const QString& name : clinic) {
                start.append(u"疫苗名称表"_s, {{u"疫苗名称"_s, name},
                                               {u"参照时间"_s, u"出生时"_s},
                                               {u"间隔时间"_s, u"六岁"_s},
                                               {u"特定时间"_s, u"无"_s}});
            }
            tx.commit();
        }
        QVERIFY(QFile::remove(app.path(u"New.mdb"_s)));
        QVERIFY(QFile::remove(app.path(u"Adjust.mdb"_s)));

        QCOMPARE(data::writeShippedFiles(app.dir()), (QStringList{u"Adjust.mdb"_s, u"New.mdb"_s}));

        Database start(app.folder(), DbFile::Start);
        QCOMPARE(store::scheduleNames(start), clinic);
        Database cards(app.folder(), DbFile::New);
        QCOMPARE(cards.columnNames(store::kCardTable), cardColumns(clinic));
        Database adjust(app.folder(), DbFile::Adjust);
        QCOMPARE(adjust.count(u"DBview"_s), 9 + 2 * clinic.size());
    }
};

QTEST_GUILESS_MAIN(TestShippedSchedule)
#include "tst_shipped_schedule.moc"
