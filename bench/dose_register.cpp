// pelv-dose-bench: the dose register at scale. "scan_and_save" is what the main page does for a
// scanned pack: the code read, its product found, the checks (the code not used before, the
// expiry, the dose served), then the card's date and the register row in one transaction;
// "lot_query" is a recall, every standing row of one lot, beside its floor: the same statement
// stepped through the SQLite C API without the store around it.
//
//   pelv-dose-bench [--cards=1000000] [--register=20000000] [--clinics=DIR] [Google Benchmark options]
//
// The clinic comes from the benchmark clinics (generated once and kept); its Records.mdb is filled
// with register rows up to --register on the first run (rows of 2,000 lots, one product).

#include "Clinic.h"

#include "clinic/DoseRegister.h"
#include "clinic/TraceCode.h"
#include "store/CardSource.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kLots = 2000;

QString g_folder;
int g_cards = 1000000;
qint64 g_register = 20000000;

QString lotName(qint64 i)
{
    return QStringLiteral("L%1").arg(i % kLots, 4, 10, QLatin1Char('0'));
}

void fillRegister(const store::AppFolder& folder)
{
    const QString problem = store::ensureRecordsFile(folder);
    if (!problem.isEmpty())
        throw store::Error(store::Error::CantOpen, problem);
    store::Database records(folder, store::DbFile::Records);
    if (clinic::currentProducts(records).isEmpty()) {
        clinic::Product p;
        store::Database start(folder, store::DbFile::Start);
        p.doses = store::scheduleNames(start);
        p.name = QStringLiteral("百白破");
        p.codePrefix = QStringLiteral("8123456");
        p.route = QStringLiteral("肌内");
        p.kind = QStringLiteral("免疫规划");
        clinic::saveProduct(records, p, QStringLiteral("bench"), QDateTime::currentDateTime());
    }
    namespace dc = store::doseColumn;
    const QStringList columns{dc::kGoldCard, dc::kDose,   dc::kGivenDate, dc::kProduct, dc::kProductName,
                              dc::kLot,      dc::kExpiry, dc::kCode,      dc::kSource,  dc::kVaccinator};
    qint64 have = records.count(store::table::kDoseRegister);
    const QDate day(2020, 1, 1);
    while (have < g_register) {
        QList<QVariantList> rows;
        const qint64 block = std::min<qint64>(100000, g_register - have);
        for (qint64 i = have; i < have + block; ++i)
            rows.append({1001 + i % g_cards, QStringLiteral("百白破1"), day.addDays(int(i % 2000)), 1,
                         QStringLiteral("百白破"), lotName(i), QDate(2030, 1, 31),
                         QStringLiteral("8123456%1").arg(i, 13, 10, QLatin1Char('0')), clinic::kScanned,
                         QStringLiteral("bench")});
        records.appendMany(store::table::kDoseRegister, columns, rows);
        have += block;
        std::fprintf(stderr, "register rows: %lld\r", static_cast<long long>(have));
    }
}

void scanAndSave(benchmark::State& state)
{
    const store::AppFolder folder(g_folder);
    store::Database cards(folder, store::DbFile::New);
    store::attachRecords(cards, folder);
    store::CardSource source(cards);
    store::Database records(folder, store::DbFile::Records);
    const QString column = store::givenColumnName(1);
    // Codes never used before, also across runs.
    qint64 serial = 1000000000000 + (QDateTime::currentMSecsSinceEpoch() % 1000000000) * 1000;
    qlonglong card = 1001;
    for (auto _ : state) {
        const QString scanned = QStringLiteral("8123456%1").arg(++serial, 13, 10, QLatin1Char('0'));
        const clinic::TraceCodeReading reading = clinic::readTraceCode(scanned);
        const std::optional<clinic::Product> product =
            clinic::productOfCode(clinic::currentProducts(records), *reading.code);
        clinic::DoseRecord d = clinic::scannedDose(*reading.code, *product);
        d.lot = lotName(serial);
        d.expiry = QDate(2030, 1, 31);
        d.goldCard = card;
        d.dose = QStringLiteral("百白破1");
        d.givenDate = QDate::currentDate();
        d.vaccinator = QStringLiteral("bench");
        if (!clinic::doseRefusal(records, d, &*product).isEmpty()) {
            state.SkipWithError("refused");
            break;
        }
        source.selectCard(card);
        source.updateCurrent({{column, d.givenDate}}, [&d](store::Database& through) {
            store::appendRecordThrough(through, store::table::kDoseRegister, clinic::doseValues(d));
        });
        card = 1001 + (card - 1001 + 7919) % g_cards;
    }
}

void lotQuery(benchmark::State& state)
{
    store::Database records(store::AppFolder(g_folder), store::DbFile::Records);
    qint64 rows = 0;
    int lot = 0;
    for (auto _ : state) {
        rows = clinic::dosesOfLot(records, lotName(++lot)).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void lotQueryFloor(benchmark::State& state)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(store::AppFolder(g_folder).path(store::DbFile::Records));
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql =
        QStringLiteral("SELECT r.rowid, r.* FROM \"接种登记\" AS r WHERE r.\"批号\" = ? AND "
                       "(r.\"作废\" IS NULL OR r.\"作废\" = 0) AND NOT EXISTS (SELECT 1 FROM "
                       "\"接种登记\" AS c WHERE c.\"更正行\" = r.rowid)")
            .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    int lot = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const QByteArray name = lotName(++lot).toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        sqlite3_reset(stmt);
    }
    state.counters["rows"] = double(rows);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString root = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("clinics"));
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QStringLiteral("--cards=")))
            g_cards = a.mid(8).toInt();
        else if (a.startsWith(QStringLiteral("--register=")))
            g_register = a.mid(11).toLongLong();
        else if (a.startsWith(QStringLiteral("--clinics=")))
            root = a.mid(10);
        else
            rest.push_back(argv[i]);
    }
    try {
        g_folder = bench::cachedClinic(root, g_cards);
        fillRegister(store::AppFolder(g_folder));
    } catch (const store::Error& e) {
        std::fprintf(stderr, "%s\n", e.description().toLocal8Bit().constData());
        return 1;
    }
    const std::string size = std::to_string(g_cards) + "/" + std::to_string(g_register);
    benchmark::RegisterBenchmark(("scan_and_save/" + size).c_str(), scanAndSave)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("lot_query/program/" + size).c_str(), lotQuery)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("lot_query/floor/" + size).c_str(), lotQueryFloor)
        ->Unit(benchmark::kMillisecond);
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
