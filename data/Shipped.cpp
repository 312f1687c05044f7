#include "Shipped.h"

#include "Lunar.h"

#include "store/AppFolder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/NewFile.h"
#include "store/Password.h"
#include "store/Records.h"
#include "store/ScheduleEligibility.h"
#include "store/Schema.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QFile>
#include <QFileInfo>

// Resources of a static library must be registered by hand.
static void initDefaultsResource()
{
    Q_INIT_RESOURCE(defaults);
}

namespace data {

namespace {

QString resourceText(const QString& name)
{
    initDefaultsResource();
    QFile f(QStringLiteral(":/defaults/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

/// Stored texts join their lines with CR LF, as everything the programs write does.
QString crlf(QString text)
{
    text = text.trimmed();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void writeStart(const QString& path)
{
    using namespace store;
    // Computed before the file is created, so a failure leaves no file behind.
    const QList<LunarDay> lunar = lunarTable();
    createDatabaseFile(path, tablesOf(DbFile::Start));
    Database db(path);
    Database::Transaction tx(db);
    db.append(QStringLiteral("password"), {{QStringLiteral("password"), hashPassword(QString())}});
    for (const ScheduleRow& r : defaultSchedule()) {
        store::Values row{{store::scheduleColumn::kName, r.name},
                          {store::scheduleColumn::kReference, r.reference},
                          {store::scheduleColumn::kInterval, r.interval},
                          {store::scheduleColumn::kDayRule, r.dayRule}};
        if (!r.forSex.isEmpty())
            row.append({store::scheduleColumn::kForSex, r.forSex});
        if (!r.bornFrom.isEmpty())
            row.append({store::scheduleColumn::kBornFrom, QDate::fromString(r.bornFrom, Qt::ISODate)});
        db.append(store::table::kSchedule, row);
    }
    db.append(store::table::kScheduleText,
              {{QStringLiteral("文本前加"), crlf(resourceText(QStringLiteral("header.txt")))},
               {QStringLiteral("文本后加"), crlf(resourceText(QStringLiteral("footer.txt")))}});
    db.append(store::table::kPrintSize, {{QStringLiteral("Wsize"), QStringLiteral("9 ")}});
    db.append(QStringLiteral("web"), {{QStringLiteral("web"), QStringLiteral("help.html")}});
    QList<QVariantList> days;
    days.reserve(lunar.size());
    for (const LunarDay& day : lunar)
        days.append({day.solar, day.lunar});
    db.appendMany(table::kLunar, {QStringLiteral("阳历"), QStringLiteral("阴历")}, days);
    tx.commit();
}

void writeAdjust(const QString& path, const QStringList& vaccines)
{
    using namespace store;
    createDatabaseFile(path, tablesOf(DbFile::Adjust));
    Database db(path);
    Database::Transaction tx(db);
    for (const QString& day : weekdayNames())
        db.append(store::table::kClinicWeekdays,
                  {{QStringLiteral("TheItem"), day}, {QStringLiteral("TheCheck"), false}});
    for (int d = 1; d <= 31; ++d)
        db.append(store::table::kClinicDays, {{QStringLiteral("TheItem"), QStringLiteral("%1日").arg(d)},
                                              {QStringLiteral("TheCheck"), false}});
    for (const Column& c : cardTable(vaccines).columns)
        db.append(store::table::kColumnMarks,
                  {{QStringLiteral("TheItem"), c.name}, {QStringLiteral("TheCheck"), true}});
    db.append(store::table::kPrintSetup, {{QStringLiteral("ThePaper"), QStringLiteral("9 A4 210 x 297 毫米")},
                                          {QStringLiteral("TheFacan"), QStringLiteral("1-纵向")},
                                          {QStringLiteral("TheTop"), QStringLiteral("20")},
                                          {QStringLiteral("TheDown"), QStringLiteral("20")},
                                          {QStringLiteral("TheLeft"), QStringLiteral("20")},
                                          {QStringLiteral("TheRight"), QStringLiteral("20")}});
    db.append(QStringLiteral("backupdo"), {{QStringLiteral("TheFolder"), QString()}});
    db.append(QStringLiteral("JieMian"), {{QStringLiteral("TheSize"), QStringLiteral("100")}});
    db.append(store::table::kBookletPlace, {{QStringLiteral("TheRight"), QStringLiteral("0")},
                                            {QStringLiteral("TheDown"), QStringLiteral("0")},
                                            {QStringLiteral("TheScale"), QStringLiteral("100")}});
    tx.commit();
}

void writeBaobiao(const QString& path)
{
    using namespace store;
    createDatabaseFile(path, tablesOf(DbFile::Baobiao));
    Database db(path);
    Database::Transaction tx(db);
    db.append(store::table::kReportPlace, {{QStringLiteral("shen"), QString()},
                                           {QStringLiteral("shi"), QString()},
                                           {QStringLiteral("xian"), QString()},
                                           {QStringLiteral("xiang"), QString()}});
    db.append(store::table::kReportVaccines, {{QStringLiteral("BCG"), QStringLiteral("卡介苗")},
                                              {QStringLiteral("OPV1"), QStringLiteral("脊灰1")},
                                              {QStringLiteral("OPV2"), QStringLiteral("脊灰2")},
                                              {QStringLiteral("OPV3"), QStringLiteral("脊灰3")},
                                              {QStringLiteral("DPT1"), QStringLiteral("百白破1")},
                                              {QStringLiteral("DPT2"), QStringLiteral("百白破2")},
                                              {QStringLiteral("DPT3"), QStringLiteral("百白破3")},
                                              {QStringLiteral("MV"), QStringLiteral("麻腮风1")},
                                              {QStringLiteral("HepB1"), QStringLiteral("乙肝1")},
                                              {QStringLiteral("HepB2"), QStringLiteral("乙肝2")},
                                              {QStringLiteral("HepB3"), QStringLiteral("乙肝3")}});
    // Since 2025 the 6-year diphtheria-tetanus booster is the fifth DTaP dose, so 表3--3's DT
    // column counts 百白破5.
    db.append(store::table::kBoosterVaccines, {{QStringLiteral("OPV"), QStringLiteral("脊灰4")},
                                               {QStringLiteral("DPT"), QStringLiteral("百白破4")},
                                               {QStringLiteral("MV"), QStringLiteral("麻腮风2")},
                                               {QStringLiteral("DT"), QStringLiteral("百白破5")}});
    tx.commit();
}

} // namespace

QList<ScheduleRow> defaultSchedule()
{
    QList<ScheduleRow> rows;
    const QStringList lines = resourceText(QStringLiteral("schedule.txt")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() == 4)
            rows.append(ScheduleRow{f.at(0), f.at(1), f.at(2), f.at(3), {}, {}});
        else if (f.size() == 6)
            rows.append(ScheduleRow{f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), f.at(5)});
    }
    return rows;
}

QStringList defaultScheduleNames()
{
    QStringList names;
    for (const ScheduleRow& r : defaultSchedule())
        names.append(r.name);
    return names;
}

QStringList writeShippedFiles(const QString& dir)
{
    using store::DbFile;
    store::AppFolder folder(dir);
    QStringList written;
    // A folder that already has its schedule is a clinic's: a card file or column list made for
    // it follows that schedule, never the shipped one, or its cards would not fit their columns.
    QStringList vaccines = defaultScheduleNames();
    if (folder.exists(DbFile::Start)) {
        store::Database start(folder, DbFile::Start);
        vaccines = store::scheduleNames(start);
    }
    const auto make = [&](DbFile file, auto&& writer) {
        if (folder.exists(file))
            return;
        const QString path = folder.path(file);
        try {
            writer(path);
        } catch (...) {
            // A half-written shipped file would pass for a good one next time.
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-wal"));
            QFile::remove(path + QStringLiteral("-shm"));
            throw;
        }
        written.append(QFileInfo(path).fileName());
    };
    make(DbFile::Start, writeStart);
    make(DbFile::Adjust, [&](const QString& path) { writeAdjust(path, vaccines); });
    make(DbFile::New, [&](const QString& path) { store::createCardFile(path, vaccines); });
    make(DbFile::Baobiao, writeBaobiao);
    make(DbFile::Records,
         [](const QString& path) { store::createFileWith(path, store::newRecordsStatements()); });
    return written;
}

} // namespace data
