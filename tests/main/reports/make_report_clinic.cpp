// Fills an application folder with a clinic for looking at the reports by eye: a few hundred
// cards over ten reporting units (and one address that is no unit), their due dates from the
// schedule's intervals, most doses given within three weeks of falling due, and the address of
// the reporting body. For the smoke run; never part of a test.
//
//   make_report_clinic <application folder> [cards]

#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

int months(const QString& interval)
{
    static const QHash<QString, int> words{
        {QStringLiteral("零个月"), 0},    {QStringLiteral("一个月"), 1},  {QStringLiteral("二个月"), 2},
        {QStringLiteral("三个月"), 3},    {QStringLiteral("四个月"), 4},  {QStringLiteral("五个月"), 5},
        {QStringLiteral("六个月"), 6},    {QStringLiteral("七个月"), 7},  {QStringLiteral("八个月"), 8},
        {QStringLiteral("九个月"), 9},    {QStringLiteral("十个月"), 10}, {QStringLiteral("十一个月"), 11},
        {QStringLiteral("十二个月"), 12}, {QStringLiteral("一岁半"), 18}, {QStringLiteral("二岁"), 24},
        {QStringLiteral("三岁"), 36},     {QStringLiteral("四岁"), 48},   {QStringLiteral("五岁"), 60},
        {QStringLiteral("六岁"), 72},     {QStringLiteral("七岁"), 84}};
    return words.value(interval, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 2) {
        err << "usage: make_report_clinic <application folder> [cards]\n";
        return 2;
    }
    const store::AppFolder folder(QString::fromLocal8Bit(argv[1]));
    const int cardCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 400;
    const QStringList units{QStringLiteral("东闾村"), QStringLiteral("西闾村"), QStringLiteral("南街"),
                            QStringLiteral("北街"),   QStringLiteral("前屯"),   QStringLiteral("后屯"),
                            QStringLiteral("河口村"), QStringLiteral("新民路"), QStringLiteral("老城区"),
                            QStringLiteral("张家庄")};
    const QString elsewhere = QStringLiteral("外地");
    try {
        store::Database start(folder, store::DbFile::Start);
        struct Row
        {
            QString name, reference, interval;
        };
        QList<Row> schedule;
        for (const store::Row& r : start.select(QStringLiteral("疫苗名称表")).rows)
            schedule.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
        for (const QString& a : units + QStringList{elsewhere})
            start.append(QStringLiteral("DiZi"), {{QStringLiteral("DiZi"), a}});

        store::Database baobiao(folder, store::DbFile::Baobiao);
        for (const QString& u : units)
            baobiao.append(QStringLiteral("baobiao2danwei"), {{QStringLiteral("DanWei"), u}});
        baobiao.updateFirst(QStringLiteral("baobiao2dizhi"),
                            {{QStringLiteral("shen"), QStringLiteral("河北")},
                             {QStringLiteral("shi"), QStringLiteral("保定")},
                             {QStringLiteral("xian"), QStringLiteral("清苑")},
                             {QStringLiteral("xiang"), QStringLiteral("东闾")}});

        store::Database cards(folder, store::DbFile::New);
        const QStringList columns = cards.columnNames(store::kCardTable);
        const QDate today = QDate::currentDate();
        QRandomGenerator random(20050503);
        store::Database::Transaction tx(cards);
        for (int i = 1; i <= cardCount; ++i) {
            const QString address = i % 25 == 0 ? elsewhere : units.at(random.bounded(int(units.size())));
            const QDate birth = today.addDays(-random.bounded(7 * 365));
            store::Values values{
                {QStringLiteral("金卡号"), i},
                {QStringLiteral("编号"), i},
                {QStringLiteral("姓名"), QStringLiteral("儿童%1").arg(i)},
                {QStringLiteral("住址"), address},
                {QStringLiteral("性别"), i % 2 ? QStringLiteral("男") : QStringLiteral("女")},
                {QStringLiteral("出生日期"), birth}};
            QHash<QString, QDate> due;
            for (int k = 0; k < schedule.size(); ++k) {
                const Row& r = schedule.at(k);
                const QDate base = r.reference == store::kBirth ? birth : due.value(r.reference, birth);
                const QDate d = base.addMonths(months(r.interval));
                due.insert(r.name, d);
                values.append({columns.at(9 + 2 * k), d});
                if (d > today || random.bounded(100) >= 85)
                    continue;
                QDate given = d.addDays(random.bounded(21));
                if (k == 0 && random.bounded(100) < 70)
                    given = birth; // HepB 1 within a day of birth
                values.append({columns.at(10 + 2 * k), std::min(given, today)});
            }
            cards.append(store::kCardTable, values);
        }
        tx.commit();
    } catch (const store::Error& e) {
        err << e.description() << "\n";
        return 1;
    }
    return 0;
}
