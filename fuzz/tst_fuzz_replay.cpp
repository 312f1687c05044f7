// Replays every input kept for the fuzz targets: the seeds each run starts from, and every input
// that once broke a promise (fuzz/regression), so a fault that fuzzing found stays mended.

#include "Targets.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

using Target = int (*)(const uint8_t*, size_t);

const QList<QPair<QString, Target>> kTargets{{QStringLiteral("date_parser"), fuzz::dateParser},
                                             {QStringLiteral("number_test"), fuzz::numberTest},
                                             {QStringLiteral("fitting"), fuzz::fitting},
                                             {QStringLiteral("condition_builder"), fuzz::conditionBuilder},
                                             {QStringLiteral("trace_code"), fuzz::traceCode}};

} // namespace

class TestFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void keptInputs_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        for (int t = 0; t < kTargets.size(); ++t) {
            for (const char* kind : {"corpus", "regression"}) {
                const QDir dir(
                    QStringLiteral(FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), kTargets.at(t).first));
                for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                    QTest::addRow("%s/%s/%s", kind, qPrintable(kTargets.at(t).first), qPrintable(name))
                        << t << dir.filePath(name);
            }
        }
    }

    void keptInputs()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(kTargets.at(target).second(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                            size_t(bytes.size())),
                 0);
    }

    void everyTargetHasSeeds()
    {
        for (const auto& [name, target] : kTargets)
            QVERIFY2(!QDir(QStringLiteral(FUZZ_DIR "/corpus/") + name).entryList(QDir::Files).isEmpty(),
                     qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzz_replay.moc"
