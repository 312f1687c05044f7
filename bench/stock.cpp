// pelv-stock-bench: the stock ledger at a year's scale. "ledger_year" is the ledger of a whole year
// for a clinic with 100 lots (10 products of 10 lots), 50,000 scanned doses (one in a hundred taken
// back by a correction) and a few hundred other moves, as the stock page and pelv-export stock
// compute it (target: within 1 s); "dose_questions" is what the main page asks the stock before
// it writes a scanned dose.
//
//   pelv-stock-bench [--doses=50000] [Google Benchmark options]
//
// The clinic's Records.mdb is made afresh in a temporary folder at each run.

#include "clinic/Stock.h"
#include "clinic/DoseRegister.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/Vocabulary.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kProducts = 10;
constexpr int kLotsEach = 10;
const QDate kYear(2026, 1, 1);
const QDateTime kNow(QDate(2026, 12, 31), QTime(18, 0));

QString g_folder;
int g_doses = 50000;

QString lotName(int product, int lot)
{
    return QStringLiteral("P%1L%2").arg(product).arg(lot);
}

void fillClinic(const store::AppFolder& folder)
{
    const QString problem = store::ensureRecordsFile(folder);
    if (!problem.isEmpty())
        throw store::Error(store::Error::CantOpen, problem);
    store::Database records(folder, store::DbFile::Records);
    const clinic::Session admin{QStringLiteral("bench"), QStringLiteral("bench"), clinic::Role::Admin};
    for (int p = 1; p <= kProducts; ++p) {
        clinic::Product product;
        product.doses = {QStringLiteral("剂次%1").arg(p)};
        product.name = QStringLiteral("疫苗%1").arg(p);
        product.codePrefix = QStringLiteral("81234%1").arg(p, 2, 10, QLatin1Char('0'));
        product.route = QStringLiteral("肌内");
        product.kind = QStringLiteral("免疫规划");
        clinic::saveProduct(records, product, QStringLiteral("bench"), kNow.addYears(-1));
    }
    const int perLot = g_doses / (kProducts * kLotsEach) + 20;
    {
        store::Database::Transaction tx(records);
        for (int p = 1; p <= kProducts; ++p) {
            for (int l = 0; l < kLotsEach; ++l) {
                clinic::stock::Receipt r;
                r.date = kYear.addMonths(l);
                r.product = p;
                r.lot = lotName(p, l);
                r.expiry = QDate(2028, 1, 1);
                r.quantity = perLot;
                r.supplier = QStringLiteral("县疾控中心");
                r.temperatureRecord = true;
                clinic::stock::recordReceipt(records, r, admin, kNow);
                clinic::stock::Move m;
                m.date = r.date.addDays(3);
                m.product = p;
                m.lot = r.lot;
                m.kind = QStringLiteral("破损");
                m.quantity = 2;
                m.reason = QStringLiteral("摔碎");
                clinic::stock::recordMove(records, m, admin, kNow);
            }
        }
        for (int i = 0; i < g_doses; ++i) {
            const int p = 1 + i % kProducts;
            const int l = (i / kProducts) % kLotsEach;
            clinic::DoseRecord d;
            d.goldCard = 100000 + i;
            d.dose = QStringLiteral("剂次%1").arg(p);
            d.givenDate = kYear.addMonths(l).addDays(5 + i % 20);
            d.product = p;
            d.lot = lotName(p, l);
            d.code =
                QStringLiteral("81234%1%2").arg(p, 2, 10, QLatin1Char('0')).arg(i, 13, 10, QLatin1Char('0'));
            d.source = clinic::kScanned;
            const qint64 rowid = records.append(store::table::kDoseRegister, clinic::doseValues(d));
            if (i % 100 == 0) {
                clinic::DoseRecord back = d;
                back.replaces = rowid;
                back.isVoid = true;
                back.reason = QStringLiteral("登记错误");
                records.append(store::table::kDoseRegister, clinic::doseValues(back));
            }
        }
        tx.commit();
    }
}

void ledgerYear(benchmark::State& state)
{
    store::Database records(store::AppFolder(g_folder), store::DbFile::Records);
    qint64 lines = 0;
    for (auto _ : state) {
        lines = clinic::stock::ledger(records, kYear, QDate(2026, 12, 31)).size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
}

void doseQuestions(benchmark::State& state)
{
    store::Database records(store::AppFolder(g_folder), store::DbFile::Records);
    clinic::DoseRecord d;
    d.product = 3;
    d.lot = lotName(3, 4);
    d.source = clinic::kScanned;
    for (auto _ : state)
        benchmark::DoNotOptimize(clinic::stock::doseQuestions(records, {d}));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QStringLiteral("--doses=")))
            g_doses = a.mid(8).toInt();
        else
            rest.push_back(argv[i]);
    }
    QTemporaryDir temp;
    g_folder = temp.path();
    try {
        fillClinic(store::AppFolder(g_folder));
    } catch (const store::Error& e) {
        std::fprintf(stderr, "%s\n", e.description().toLocal8Bit().constData());
        return 1;
    }
    const std::string size = std::to_string(kProducts * kLotsEach) + "/" + std::to_string(g_doses);
    benchmark::RegisterBenchmark(("ledger_year/" + size).c_str(), ledgerYear)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("dose_questions/" + size).c_str(), doseQuestions)
        ->Unit(benchmark::kMillisecond);
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
