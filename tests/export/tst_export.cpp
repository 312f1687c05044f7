// Exports: pelv-export's CSV and XLSX carry the numbers of the windows' own count and list code
// for the same folder and period; awkward unit texts survive; bad calls exit 2 with one line.

#include "AppFixture.h"
#include "ExportClinic.h"

#include "stats/DueList.h"
#include "export/Exports.h"
#include "stats/PeriodCounts.h"
#include "reports/ReportColumns.h"
#include "reports/UnitCounts.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using namespace store;
using namespace exporttest;

namespace {

struct Run
{
    int exit = -1;
    QByteArray out;
    QByteArray err;
};

Run pelvExport(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(PELV_EXPORT), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private:
    testsupport::AppFixture m_app;

private slots:
    void initTestCase() { fillClinic(m_app.folder()); }

    void reportsEqualTheReportWindowsCounts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        for (const QString& format : {QStringLiteral("csv"), QStringLiteral("xlsx")}) {
            QTest::addRow("bimonthly %s", qPrintable(format))
                << "bimonthly" << int(reports::Kind::Bimonthly) << format;
            QTest::addRow("annual %s", qPrintable(format))
                << "annual" << int(reports::Kind::Annual) << format;
            QTest::addRow("booster %s", qPrintable(format))
                << "booster" << int(reports::Kind::Booster) << format;
        }
    }
    void reportsEqualTheReportWindowsCounts()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, format);
        const auto k = reports::Kind(kind);
        const std::array<reports::Period, 2> periods{
            reports::Period{kFrom, kTo}, k == reports::Kind::Booster ? reports::Period{QDate(2024, 1, 1), kTo}
                                                                     : reports::Period{kFrom, kTo}};
        const QList<QStringList> expected = expectedReport(m_app.folder(), k, periods);
        QVERIFY(expected.size() == 5 && expected.at(1).at(0) == kOdd &&
                expected.at(0).at(0) == expected.at(3).at(0));
        QVERIFY(expected.last().mid(1).join(QString()) !=
                QString(expected.last().size() - 1, QLatin1Char('0')));

        const QString out = QDir(m_app.dir()).filePath(QStringLiteral("report.") + format);
        QStringList args{QStringLiteral("--folder"), m_app.dir(),
                         QStringLiteral("report"),   name,
                         QStringLiteral("--from"),   kFrom.toString(Qt::ISODate),
                         QStringLiteral("--to"),     kTo.toString(Qt::ISODate),
                         QStringLiteral("--format"), format};
        if (k == reports::Kind::Booster)
            args << QStringLiteral("--cumulative-from") << QStringLiteral("2024-01-01")
                 << QStringLiteral("--cumulative-to") << kTo.toString(Qt::ISODate);
        if (format == QStringLiteral("xlsx"))
            args << QStringLiteral("--out") << out;
        const Run run = pelvExport(args);
        QVERIFY2(run.exit == 0, run.err.constData());
        const int columns = int(reports::columnsOf(k).size());
        if (format == QStringLiteral("csv")) {
            QVERIFY(run.out.startsWith("\xEF\xBB\xBF"));
            const QList<QStringList> rows = parseCsv(run.out);
            QCOMPARE(rows.size(), expected.size() + 1);
            QCOMPARE(rows.at(0).size(), columns + 1);
            QCOMPARE(rows.at(0).at(0), QStringLiteral("单位"));
            QCOMPARE(rows.mid(1), expected);
        } else {
            QCOMPARE(QFile::permissions(out) & 0x0077, QFileDevice::Permissions{});
            int merges = 0;
            const QList<QStringList> rows = readXlsx(out, &merges);
            QVERIFY(merges >= 3); // 单位 over two rows and the groups over their columns
            QCOMPARE(rows.size(), expected.size() + 2);
            QCOMPARE(rows.mid(2), expected);
        }
    }

    void statisticsEqualTheStatisticsWindow_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("format");
        for (const QString& what :
             {QStringLiteral("counts"), QStringLiteral("appointments"), QStringLiteral("missed")})
            for (const QString& format : {QStringLiteral("csv"), QStringLiteral("xlsx")})
                QTest::addRow("%s %s", qPrintable(what), qPrintable(format)) << what << format;
    }
    void statisticsEqualTheStatisticsWindow()
    {
        QFETCH(QString, what);
        QFETCH(QString, format);
        Database cards(m_app.folder(), DbFile::New);
        const QStringList vaccines = stats::vaccineNames(cards);
        QList<QStringList> expected;
        if (what == QStringLiteral("counts")) {
            const stats::PeriodCounts counts = stats::countPeriod(cards, vaccines, kFrom, kTo);
            for (int k = 0; k < vaccines.size(); ++k)
                expected << QStringList{vaccines.at(k), QString::number(counts.due.at(k)),
                                        QString::number(counts.given.at(k))};
        } else {
            const QStringList lines = stats::dueLines(
                cards, vaccines, kFrom, kTo,
                what == QStringLiteral("missed") ? stats::ListKind::Missed : stats::ListKind::Appointment);
            for (const QString& line : lines)
                expected << QStringList{line};
        }
        QVERIFY(expected.size() > 3);

        const QString out = QDir(m_app.dir()).filePath(what + QStringLiteral(".xlsx"));
        QStringList args{QStringLiteral("--folder"),
                         m_app.dir(),
                         what,
                         QStringLiteral("--from"),
                         kFrom.toString(Qt::ISODate),
                         QStringLiteral("--to"),
                         kTo.toString(Qt::ISODate),
                         QStringLiteral("--format"),
                         format};
        if (format == QStringLiteral("xlsx"))
            args << QStringLiteral("--out") << out;
        const Run run = pelvExport(args);
        QVERIFY2(run.exit == 0, run.err.constData());
        int merges = 0;
        const QList<QStringList> rows =
            format == QStringLiteral("csv") ? parseCsv(run.out) : readXlsx(out, &merges);
        QCOMPARE(rows.mid(1), expected);
    }

    void reportPdfIsTheReportPrinted()
    {
        const QString out = QDir(m_app.dir()).filePath(QStringLiteral("report.pdf"));
        const Run run =
            pelvExport({QStringLiteral("--folder"), m_app.dir(), QStringLiteral("report"),
                        QStringLiteral("annual"), QStringLiteral("--from"), kFrom.toString(Qt::ISODate),
                        QStringLiteral("--to"), kTo.toString(Qt::ISODate), QStringLiteral("--format"),
                        QStringLiteral("pdf"), QStringLiteral("--out"), out});
        QVERIFY2(run.exit == 0, run.err.constData());
        QFile pdf(out);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 5000);
        QCOMPARE(QFile::permissions(out) & 0x0077, QFileDevice::Permissions{});
    }

    void cardsWithConditionsKeepAwkwardTexts()
    {
        const Run run = pelvExport({QStringLiteral("--folder"), m_app.dir(), QStringLiteral("cards"),
                                    QStringLiteral("--where"), QStringLiteral("住址"), QStringLiteral("="),
                                    kOdd, QStringLiteral("--where"), QStringLiteral("金卡号"),
                                    QStringLiteral(">"), QStringLiteral("10")});
        QVERIFY2(run.exit == 0, run.err.constData());
        const QList<QStringList> rows = parseCsv(run.out);
        Database cards(m_app.folder(), DbFile::New);
        const qint64 n = cards.count(kCardTable, Filter::where(QStringLiteral("住址"), Op::Eq, kOdd)
                                                     .and_(QStringLiteral("金卡号"), Op::Gt, qlonglong(10)));
        QVERIFY(n > 0);
        QCOMPARE(rows.size(), n + 1);
        const int address = int(rows.at(0).indexOf(QStringLiteral("住址")));
        QVERIFY(address >= 0);
        for (const QStringList& row : rows.mid(1))
            QCOMPARE(row.at(address), kOdd);
    }

    void badCallsExit2WithOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("emptyFolder");
        QTest::addColumn<QString>("says");
        const QStringList period{QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                                 QStringLiteral("--to"), QStringLiteral("2025-02-01")};
        QTest::newRow("nothing") << QStringList{} << false << "缺少要导出的内容";
        QTest::newRow("unknown export") << QStringList{QStringLiteral("children")} << false << "不能导出";
        QTest::newRow("unknown report")
            << (QStringList{QStringLiteral("report"), QStringLiteral("weekly")} + period) << false
            << "没有报表";
        QTest::newRow("bad date") << QStringList{QStringLiteral("counts"), QStringLiteral("--from"),
                                                 QStringLiteral("2025-02-30"), QStringLiteral("--to"),
                                                 QStringLiteral("2025-03-01")}
                                  << false << "日期";
        QTest::newRow("no period") << QStringList{QStringLiteral("missed")} << false << "缺少 --from";
        QTest::newRow("booster without cumulative")
            << (QStringList{QStringLiteral("report"), QStringLiteral("booster")} + period) << false
            << "--cumulative-from";
        QTest::newRow("pdf of a list") << (QStringList{QStringLiteral("counts")} + period +
                                           QStringList{QStringLiteral("--format"), QStringLiteral("pdf")})
                                       << false << "不支持的格式";
        QTest::newRow("unknown column")
            << QStringList{QStringLiteral("cards"), QStringLiteral("--where"),
                           QStringLiteral("x\"; DROP TABLE"), QStringLiteral("="), QStringLiteral("1")}
            << false << "";
        QTest::newRow("missing files")
            << (QStringList{QStringLiteral("counts")} + period) << true << "找不到";
    }
    void badCallsExit2WithOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, emptyFolder);
        QFETCH(QString, says);
        QTemporaryDir empty;
        const Run run = pelvExport(
            QStringList{QStringLiteral("--folder"), emptyFolder ? empty.path() : m_app.dir()} + args);
        QCOMPARE(run.exit, 2);
        QVERIFY(run.out.isEmpty());
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith(QStringLiteral("pelv-export：")) && err.endsWith(QLatin1Char('\n')) &&
                     err.count(QLatin1Char('\n')) == 1,
                 qPrintable(err));
        QVERIFY2(err.contains(says), qPrintable(err));
        QCOMPARE(Database(m_app.folder(), DbFile::New).count(kCardTable), 120);
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
