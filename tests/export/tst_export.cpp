// Exports: pelv-export's CSV and XLSX carry the numbers of the windows' own count and list code
// for the same folder and period; awkward unit texts survive; bad calls exit 2 with one line.

#include "AppFixture.h"
#include "ExportClinic.h"
#include "PdfText.h"
#include "ToolRun.h"
#include "clinic/Reactions.h"

#include "clinic/ColdChain.h"
#include "clinic/DueList.h"
#include "clinic/PeriodCounts.h"
#include "clinic/ReportColumns.h"
#include "clinic/Stock.h"
#include "clinic/UnitCounts.h"
#include "export/Exports.h"
#include "store/Accounts.h"
#include "store/CardSource.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <sys/mount.h>
#include <unistd.h>

using namespace store;
using namespace exporttest;

namespace {

// Runs the real program as a separate process, so the tests see what a caller sees: exit code,
// standard output and error text.
testsupport::ToolRun pelvExport(const QStringList& args)
{
    return testsupport::runTool(QStringLiteral(PELV_EXPORT), args, 60000);
}

} // namespace

// Runs the export and data tools on test clinics and compares what they write with the counts,
// lists and sheets the library code makes from the same folders. initTestCase fills three shared
// clinics once. Later tests may read them and put output files beside their data, but must leave
// the cards alone, since other tests count on them. A test that needs other records makes a
// fixture of its own.
class TestExport : public QObject
{
    Q_OBJECT

private:
    // The clinic most tests export from. Its units are kUnits, with the awkward text and the
    // repeated name.
    testsupport::AppFixture m_app;
    // Two more clinics for the county office's report: one sharing a unit name with the first,
    // one with a schedule of its own (other vaccines, in another order) and no address filled in.
    testsupport::AppFixture m_second;
    // This clinic's schedule differs, so a report over all three fails if one clinic's columns are
    // used to count another's cards.
    testsupport::AppFixture m_third;

    // Fills the four address parts that head the printed report. The list must have four entries,
    // as they are read by fixed index.
    static void setAddress(const AppFolder& folder, const QStringList& address)
    {
        Database(folder, DbFile::Baobiao)
            .updateFirst(QStringLiteral("baobiao2dizhi"), {{QStringLiteral("shen"), address.at(0)},
                                                           {QStringLiteral("shi"), address.at(1)},
                                                           {QStringLiteral("xian"), address.at(2)},
                                                           {QStringLiteral("xiang"), address.at(3)}});
    }

    // The arguments for one report, without folder or output file, so that a test can put one or
    // several --folder options before them.
    static QStringList reportArgs(const QString& name, const QString& format)
    {
        QStringList args{QStringLiteral("report"),   name,
                         QStringLiteral("--from"),   kFrom.toString(Qt::ISODate),
                         QStringLiteral("--to"),     kTo.toString(Qt::ISODate),
                         QStringLiteral("--format"), format};
        // The booster report counts over two periods and is refused without the second one, which
        // here starts on 2024-01-01 and ends with the first.
        if (name == QStringLiteral("booster"))
            args << QStringLiteral("--cumulative-from") << QStringLiteral("2024-01-01")
                 << QStringLiteral("--cumulative-to") << kTo.toString(Qt::ISODate);
        return args;
    }

    // The order of the clinics matters: the combined report lists their units in the order the
    // folders are given.
    static QStringList folderArgs(const QList<const testsupport::AppFixture*>& clinics)
    {
        QStringList args;
        for (const testsupport::AppFixture* clinic : clinics)
            args << QStringLiteral("--folder") << clinic->dir();
        return args;
    }

private slots:
    // Qt Test runs this once before the other tests.
    void initTestCase()
    {
        fillClinic(m_app.folder());
        setAddress(m_app.folder(), {QStringLiteral("某省"), QStringLiteral("某市"), QStringLiteral("安平县"),
                                    QStringLiteral("东湖镇")});
        // A seed of its own gives this clinic different cards, so mixing up the two folders
        // changes the counts. 东村 is shared with the first clinic.
        fillClinic(m_second.folder(), 29, {QStringLiteral("南村"), QStringLiteral("东村")});
        // The first three address parts equal those of m_app and the last differs, which
        // severalClinicsPdfHeadsWithWhatTheyShare relies on.
        setAddress(m_second.folder(), {QStringLiteral("某省"), QStringLiteral("某市"),
                                       QStringLiteral("安平县"), QStringLiteral("南山镇")});
        // The card file must be replaced before it is filled, because fillClinic takes the vaccine
        // columns from the file it finds.
        m_third.replaceCardFile({QStringLiteral("乙肝1"), QStringLiteral("卡介苗"), QStringLiteral("百白破1"),
                                 QStringLiteral("脊灰1"), QStringLiteral("麻腮风1"),
                                 QStringLiteral("自费苗")});
        fillClinic(m_third.folder(), 43, {QStringLiteral("北村")});
    }

    // Three reports in two formats make six rows. The kind is carried as an int and cast back in
    // the test.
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
    // Compares the program's report for one clinic with expectedReport, cell by cell and in order,
    // so a lost, merged or reordered unit fails as well as a wrong number.
    void reportsEqualTheReportWindowsCounts()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, format);
        const auto k = reports::Kind(kind);
        // Two periods are always passed. Only the booster report gets a different second one, the
        // same that goes to the program as the cumulative period below.
        const std::array<reports::Period, 2> periods{
            reports::Period{kFrom, kTo}, k == reports::Kind::Booster ? reports::Period{QDate(2024, 1, 1), kTo}
                                                                     : reports::Period{kFrom, kTo}};
        const QList<QStringList> expected = expectedReport(m_app.folder(), k, periods);
        // Checks the test data first: four units and the total make five rows, the awkward text is
        // the second, and the first and fourth have the same name.
        QVERIFY(expected.size() == 5 && expected.at(1).at(0) == kOdd &&
                expected.at(0).at(0) == expected.at(3).at(0));
        // If every total were 0, an export that counted nothing would pass. The joined totals are
        // compared with a string of as many zeros.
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
        // Without --out the CSV arrives on standard output; the workbook is sent to a file.
        if (format == QStringLiteral("xlsx"))
            args << QStringLiteral("--out") << out;
        const testsupport::ToolRun run = pelvExport(args);
        QVERIFY2(run.exit == 0, run.err.constData());
        const int columns = int(reports::columnsOf(k).size());
        if (format == QStringLiteral("csv")) {
            // The mark is checked on the raw bytes because parseCsv drops it. Spreadsheet programs
            // use it to recognise UTF-8.
            QVERIFY(run.out.startsWith("\xEF\xBB\xBF"));
            const QList<QStringList> rows = parseCsv(run.out);
            // CSV has one heading row, so five expected rows make six. Each row has the unit's
            // name and then the report's columns.
            QCOMPARE(rows.size(), expected.size() + 1);
            QCOMPARE(rows.at(0).size(), columns + 1);
            QCOMPARE(rows.at(0).at(0), QStringLiteral("单位"));
            QCOMPARE(rows.mid(1), expected);
        } else {
            // The mask 0x0077 keeps the permission bits of group and others; the result must be
            // empty, as the file holds clinic data.
            QCOMPARE(QFile::permissions(out) & 0x0077, QFileDevice::Permissions{});
            int merges = 0;
            const QList<QStringList> rows = readXlsx(out, &merges);
            QVERIFY(merges >= 3); // 单位 over two rows and the groups over their columns
            // The workbook's heading takes two rows, so the data starts at index 2 and five
            // expected rows make seven.
            QCOMPARE(rows.size(), expected.size() + 2);
            QCOMPARE(rows.mid(2), expected);
        }
    }

    // Two clinics means m_app and m_second; the third, with its own schedule, joins when the count
    // is 3.
    void severalClinicsMakeOneReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("clinics");
        QTest::newRow("bimonthly csv, two") << "bimonthly" << int(reports::Kind::Bimonthly) << "csv" << 2;
        QTest::newRow("bimonthly xlsx, three") << "bimonthly" << int(reports::Kind::Bimonthly) << "xlsx" << 3;
        QTest::newRow("annual csv, three") << "annual" << int(reports::Kind::Annual) << "csv" << 3;
        QTest::newRow("booster csv, three") << "booster" << int(reports::Kind::Booster) << "csv" << 3;
        QTest::newRow("booster xlsx, two") << "booster" << int(reports::Kind::Booster) << "xlsx" << 2;
    }
    // Exports each clinic alone, checks it, and builds the combined report from those parts: the
    // unit rows one after the other and a single total row. Then it exports the folders together
    // and compares.
    void severalClinicsMakeOneReport()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(int, clinics);
        const auto k = reports::Kind(kind);
        const std::array<reports::Period, 2> periods{
            reports::Period{kFrom, kTo}, k == reports::Kind::Booster ? reports::Period{QDate(2024, 1, 1), kTo}
                                                                     : reports::Period{kFrom, kTo}};
        // The list is cut from the front, so the first two clinics are in every case.
        const QList<const testsupport::AppFixture*> all =
            QList<const testsupport::AppFixture*>{&m_app, &m_second, &m_third}.mid(0, clinics);
        QTemporaryDir outDir;
        // Exports the given folders and returns the rows without headings, one row in CSV and two
        // in XLSX. It serves both the single and the combined exports, so they are compared in the
        // same shape.
        const auto exported = [&](const QList<const testsupport::AppFixture*>& folders) {
            const QString out = outDir.filePath(QStringLiteral("report.xlsx"));
            QStringList args = folderArgs(folders) + reportArgs(name, format);
            if (format == QStringLiteral("xlsx"))
                args << QStringLiteral("--out") << out;
            const testsupport::ToolRun run = pelvExport(args);
            // QVERIFY leaves with a plain return, which a lambda that returns rows cannot use.
            // qFail records the failure but does not stop the test, so the caller has to ask
            // currentTestFailed.
            if (run.exit != 0)
                QTest::qFail(run.err.constData(), __FILE__, __LINE__);
            int merges = 0;
            return format == QStringLiteral("csv") ? parseCsv(run.out).mid(1) : readXlsx(out, &merges).mid(2);
        };

        // Each clinic alone, counted with its own schedule and mapping as its report window does.
        QList<QStringList> units;
        // Index 0 stands for the unit's name and stays unused, so that an index here is the same
        // column as in a report row.
        QList<qint64> totals(reports::columnsOf(k).size() + 1, 0);
        for (const testsupport::AppFixture* clinic : all) {
            const QList<QStringList> alone = exported({clinic});
            if (QTest::currentTestFailed())
                return;
            // A clinic's part is checked against the library's count before it is used to build
            // the combined expectation.
            QCOMPARE(alone, expectedReport(clinic->folder(), k, periods));
            // The last row is the clinic's own total. It is left out of the units and added to the
            // running totals instead.
            units += alone.mid(0, alone.size() - 1);
            for (qsizetype c = 1; c < totals.size(); ++c)
                totals[c] += alone.last().at(c).toLongLong();
        }
        QStringList totalRow{QStringLiteral("合计")};
        for (qsizetype c = 1; c < totals.size(); ++c)
            totalRow << QString::number(totals.at(c));
        // Guards against clinics whose cards all fall outside the period, where the sums would
        // agree at 0.
        QVERIFY(totalRow.mid(1).join(QString()) != QString(totals.size() - 1, QLatin1Char('0')));

        const QList<QStringList> together = exported(all);
        // All rows but the last must be the clinics' unit rows in folder order, with no clinic's
        // own total between them.
        QCOMPARE(together.mid(0, together.size() - 1), units);
        QCOMPARE(together.last(), totalRow);
        // 东村 of both clinics stays a row of each (the first clinic lists it twice).
        int east = 0;
        // The first clinic lists this unit twice and the second once, so 2 + 1 = 3 rows. Merging
        // by name would give fewer.
        for (const QStringList& row : together)
            east += row.at(0) == QStringLiteral("东村") ? 1 : 0;
        QCOMPARE(east, 3);
    }

    // Prints one report for three clinics and reads the text back from the PDF. The third clinic
    // has no address filled in and must not stop the parts shared by the other two from appearing.
    void severalClinicsPdfHeadsWithWhatTheyShare()
    {
        const QString out = QDir(m_app.dir()).filePath(QStringLiteral("county.pdf"));
        const testsupport::ToolRun run =
            pelvExport(folderArgs({&m_app, &m_second, &m_third}) +
                       reportArgs(QStringLiteral("bimonthly"), QStringLiteral("pdf")) +
                       QStringList{QStringLiteral("--out"), out});
        QVERIFY2(run.exit == 0, run.err.constData());
        QCOMPARE(QFile::permissions(out) & 0x0077, QFileDevice::Permissions{});
        const QString text = testsupport::pdfText(out);
        // The first two texts are address parts common to both filled-in clinics. The other two
        // are units of the second and third clinic, which shows that their rows are printed.
        for (const QString& expected : {QStringLiteral("某省"), QStringLiteral("安平县"),
                                        QStringLiteral("南村"), QStringLiteral("北村")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        // The last address part differs between the clinics, so neither value may stand over a
        // report that covers both.
        QVERIFY(!text.contains(QStringLiteral("东湖镇")));
        QVERIFY(!text.contains(QStringLiteral("南山镇")));
    }

    // Gives the addresses of some clinics and the four-part heading they should make. Each part is
    // decided separately.
    void headingKeepsWhatTheClinicsShare_data()
    {
        QTest::addColumn<QList<QStringList>>("clinics");
        QTest::addColumn<QStringList>("heading");
        const QStringList east{QStringLiteral("某省"), QStringLiteral("某市"), QStringLiteral("安平县"),
                               QStringLiteral("东湖镇")};
        const QStringList west{QStringLiteral("某省"), QStringLiteral("某市"), QStringLiteral("安平县"),
                               QStringLiteral("南山镇")};
        const QStringList blank{QString(), QString(), QString(), QString()};
        // With one clinic nothing has to be compared, so its texts come through unchanged, even
        // the spaces around them.
        QTest::newRow("one clinic as stored")
            << QList<QStringList>{{QStringLiteral(" 某省 "), QString(), QString(), QStringLiteral("东湖镇")}}
            << QStringList{QStringLiteral(" 某省 "), QString(), QString(), QStringLiteral("东湖镇")};
        // Three parts agree and are kept. The fourth differs and is left empty instead of taking
        // the first clinic's value.
        QTest::newRow("townships differ") << QList<QStringList>{east, west}
                                          << QStringList{QStringLiteral("某省"), QStringLiteral("某市"),
                                                         QStringLiteral("安平县"), QString()};
        // A blank address does not count as a different one, whether it comes before or after the
        // filled-in address.
        QTest::newRow("one never filled in") << QList<QStringList>{blank, east, blank} << east;
        // The third part differs and is emptied, yet the fourth is kept: a difference in one part
        // does not clear those after it. The space at the end of the second text is ignored in the
        // comparison.
        QTest::newRow("counties differ too")
            << QList<QStringList>{east,
                                  {QStringLiteral("某省"), QStringLiteral("某市"), QStringLiteral("平安县"),
                                   QStringLiteral("东湖镇 ")}}
            << QStringList{QStringLiteral("某省"), QStringLiteral("某市"), QString(),
                           QStringLiteral("东湖镇")};
    }
    // Calls combineReports directly, without files or a process, with reports in which the address
    // is the one thing filled in.
    void headingKeepsWhatTheClinicsShare()
    {
        QFETCH(QList<QStringList>, clinics);
        QFETCH(QStringList, heading);
        QList<exporting::UnitReport> reports;
        for (const QStringList& address : clinics) {
            exporting::UnitReport r;
            // The report keeps its address in an array with four places, so the loop runs to 4 and
            // each test address must have four parts.
            for (size_t i = 0; i < 4; ++i)
                r.address[i] = address.at(qsizetype(i));
            reports << r;
        }
        const exporting::UnitReport combined = exporting::combineReports(reports);
        QCOMPARE(QStringList(combined.address.begin(), combined.address.end()), heading);
    }

    // Two folders with different paths can name the same server database, and counting both would
    // double every number. Comparing folder paths cannot find this, so the refusal has to come
    // from the database they point to.
    void oneServerDatabaseTwiceIsRefused()
    {
        // The server settings are dereferenced below, so the test must leave before that when the
        // clinics are plain files.
        if (!testsupport::AppFixture::onServer())
            QSKIP("a clinic on a server");
        // Two desks' folders, as a county office might be given them: the same clinic twice.
        QTemporaryDir first;
        QTemporaryDir second;
        // Both folders get the settings of the same clinic, while their own paths stay different.
        testsupport::writeServerIni(first.path(), *m_app.folder().server());
        testsupport::writeServerIni(second.path(), *m_app.folder().server());
        const testsupport::ToolRun run = pelvExport(
            QStringList{QStringLiteral("--folder"), first.path(), QStringLiteral("--folder"), second.path()} +
            reportArgs(QStringLiteral("bimonthly"), QStringLiteral("csv")));
        QCOMPARE(run.exit, 2);
        // The message must name both folders, so that the user can tell which two of a long list
        // are the same clinic.
        QVERIFY2(run.errText().contains(first.path()) && run.errText().contains(second.path()) &&
                     run.errText().contains(QStringLiteral("同一个诊所的数据库")),
                 run.err.constData());
    }

    // The words starting with $ stand for folders and are replaced in the test, in the arguments
    // and in the expected message alike. Some of those folders are made in the test body, after
    // this table has been built.
    void severalFoldersRefusedWithOneLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        const QStringList bimonthly{QStringLiteral("report"), QStringLiteral("bimonthly"),
                                    QStringLiteral("--from"), QStringLiteral("2025-01-01"),
                                    QStringLiteral("--to"),   QStringLiteral("2025-02-01")};
        const QStringList clinic{QStringLiteral("--folder"), QStringLiteral("$clinic")};
        QTest::newRow("second folder missing")
            << (clinic + QStringList{QStringLiteral("--folder"), QStringLiteral("$missing")} + bimonthly)
            << "找不到数据文件夹 $missing";
        QTest::newRow("second folder without its card file")
            << (clinic + QStringList{QStringLiteral("--folder"), QStringLiteral("$partial")} + bimonthly)
            << "数据文件夹 $partial 中找不到 New.mdb";
        // The path is written differently, with /. at the end and an equals sign, so comparing the
        // option texts alone would miss the repeat.
        QTest::newRow("same folder twice")
            << (clinic + QStringList{QStringLiteral("--folder=$clinic/.")} + bimonthly) << "给了两次";
        // The second folder also lacks its card file, but the message expected is the one about
        // several folders, so that rule has to be checked first.
        QTest::newRow("several folders for a list")
            << (clinic + QStringList{QStringLiteral("--folder"), QStringLiteral("$partial"),
                                     QStringLiteral("missed"), QStringLiteral("--from"),
                                     QStringLiteral("2025-01-01"), QStringLiteral("--to"),
                                     QStringLiteral("2025-02-01")})
            << "只有 report 可以给几个 --folder";
        // The output names the card file of the second folder in other letter case. The check must
        // therefore cover each folder given, not just the first, and must not depend on case.
        QTest::newRow("out over a card file")
            << (QStringList{QStringLiteral("--folder"), QStringLiteral("$second")} + clinic + bimonthly +
                QStringList{QStringLiteral("--out"), QStringLiteral("$clinic/new.MDB")})
            << "--out 不能写到数据文件";
        // The option stands last with nothing after it, which must give a message of its own.
        QTest::newRow("folder without a name")
            << (clinic + bimonthly + QStringList{QStringLiteral("--folder")})
            << "--folder 后面缺少数据文件夹";
    }
    // Each wrong call must end with code 2, nothing on standard output and a single error line,
    // and must leave the card file as it was.
    void severalFoldersRefusedWithOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        PELV_SKIP_ON_SERVER(); // folders lacking a file, and files written over
        // A clinic without its card file, made anew for each row so that the shared clinics stay
        // whole.
        testsupport::AppFixture partial;
        QVERIFY(QFile::remove(partial.path(QStringLiteral("New.mdb"))));
        QTemporaryDir gone;
        // A path inside an existing temporary folder that is not created itself, so it is certain
        // to be missing.
        const QString missing = QDir(gone.path()).filePath(QStringLiteral("诊所"));
        // Takes the text by value, because replace changes the string it is called on.
        const auto place = [&](QString text) {
            return text.replace(QStringLiteral("$clinic"), m_app.dir())
                .replace(QStringLiteral("$missing"), missing)
                .replace(QStringLiteral("$partial"), partial.dir())
                .replace(QStringLiteral("$second"), m_second.dir());
        };
        for (QString& arg : args)
            arg = place(arg);
        // The whole card file is read before the call, so that the comparison at the end finds a
        // change of even one byte.
        const QByteArray before = [&] {
            QFile f(m_app.path(QStringLiteral("New.mdb")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const testsupport::ToolRun run = pelvExport(args);
        QCOMPARE(run.exit, 2);
        QVERIFY(run.out.isEmpty());
        const QString err = QString::fromUtf8(run.err);
        // One line feed in all means one line: the program's name and the reason, with no second
        // message after it.
        QVERIFY2(err.startsWith(QStringLiteral("pelv-export：")) && err.count(QLatin1Char('\n')) == 1,
                 qPrintable(err));
        // The expected text goes through place as well, since some messages name the folder they
        // refuse.
        QVERIFY2(err.contains(place(says)), qPrintable(err));
        QFile f(m_app.path(QStringLiteral("New.mdb")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == before);
        // Looking for a clinic in a missing folder must not create that folder.
        QVERIFY(!QFileInfo::exists(missing));
    }

    // Three kinds of output in two formats make six rows.
    void statisticsEqualTheStatisticsWindow_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("format");
        for (const QString& what :
             {QStringLiteral("counts"), QStringLiteral("appointments"), QStringLiteral("missed")})
            for (const QString& format : {QStringLiteral("csv"), QStringLiteral("xlsx")})
                QTest::addRow("%s %s", qPrintable(what), qPrintable(format)) << what << format;
    }
    // Builds the expected rows with the stats functions on the same cards, then reads the
    // program's file and compares the two, order included.
    void statisticsEqualTheStatisticsWindow()
    {
        QFETCH(QString, what);
        QFETCH(QString, format);
        Database cards(m_app.folder(), DbFile::New);
        const QStringList vaccines = stats::vaccineNames(cards);
        QList<QStringList> expected;
        // The counts have one row for each vaccine, in the order of the card file: its name, the
        // doses due and the doses given.
        if (what == QStringLiteral("counts")) {
            const stats::PeriodCounts counts = stats::countPeriod(cards, vaccines, kFrom, kTo);
            for (int k = 0; k < vaccines.size(); ++k)
                expected << QStringList{vaccines.at(k), QString::number(counts.due.at(k)),
                                        QString::number(counts.given.at(k))};
        } else {
            // Missed doses and appointments come from the same function, told apart by the list
            // kind. It also takes today's date.
            const stats::DueListing listing = stats::dueListing(
                cards, vaccines, kFrom, kTo,
                what == QStringLiteral("missed") ? stats::ListKind::Missed : stats::ListKind::Appointment,
                QDate::currentDate());
            QCOMPARE(listing.found.size(), listing.lines.size());
            // One row a dose, its cells the card's, the vaccine and the due date whole.
            for (const QVariantList& row : stats::listRows(listing)) {
                QStringList cells;
                // Dates are written as ISO texts because both readers return them so; other values
                // use their ordinary text form.
                for (const QVariant& v : row)
                    cells << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                             : v.toString());
                expected << cells;
            }
        }
        // A comparison of empty lists would pass without showing anything, so the cards must give
        // more than three rows.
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
        const testsupport::ToolRun run = pelvExport(args);
        QVERIFY2(run.exit == 0, run.err.constData());
        int merges = 0;
        const QList<QStringList> rows =
            format == QStringLiteral("csv") ? parseCsv(run.out) : readXlsx(out, &merges);
        // The list heading comes from listColumns. value(0) gives an empty row when nothing was
        // read, so the comparison fails instead of the test aborting.
        if (what != QStringLiteral("counts"))
            QCOMPARE(rows.value(0), stats::listColumns());
        // These sheets have one heading row in both formats, unlike the reports, whose workbook
        // has two.
        QCOMPARE(rows.mid(1), expected);
    }

    // The same PDF is made under different locales, since a program started by a timer or over ssh
    // may not have the desktop's settings. An empty value leaves the environment alone.
    void reportPdfIsTheReportPrinted_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("the desktop's locale") << QByteArray();
        QTest::newRow("C.UTF-8 (cron, ssh)") << QByteArrayLiteral("C.UTF-8");
        QTest::newRow("POSIX") << QByteArrayLiteral("POSIX");
    }
    // Sets LC_ALL in the test's own environment before the program starts, then checks the PDF it
    // writes for its signature, size, permissions and readable Chinese text.
    void reportPdfIsTheReportPrinted()
    {
        QFETCH(QByteArray, locale);
        const QByteArray before = qgetenv("LC_ALL");
        if (!locale.isEmpty())
            qputenv("LC_ALL", locale);
        // The checks below return from the function when they fail, so a guard puts the variable
        // back on every way out. Otherwise the locale would carry over into later tests.
        const auto restore = qScopeGuard([&before] {
            // A variable that was not set is removed again rather than set to an empty text.
            if (before.isEmpty())
                qunsetenv("LC_ALL");
            else
                qputenv("LC_ALL", before);
        });
        const QString out = QDir(m_app.dir()).filePath(QStringLiteral("report.pdf"));
        const testsupport::ToolRun run =
            pelvExport({QStringLiteral("--folder"), m_app.dir(), QStringLiteral("report"),
                        QStringLiteral("annual"), QStringLiteral("--from"), kFrom.toString(Qt::ISODate),
                        QStringLiteral("--to"), kTo.toString(Qt::ISODate), QStringLiteral("--format"),
                        QStringLiteral("pdf"), QStringLiteral("--out"), out});
        QVERIFY2(run.exit == 0, run.err.constData());
        QFile pdf(out);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes. The size check after it rules out a file with
        // little more than a header.
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 5000);
        QCOMPARE(QFile::permissions(out) & 0x0077, QFileDevice::Permissions{});
        // The text is the form's own characters, never the radicals drawn alike.
        const QString text = testsupport::pdfText(out);
        QVERIFY2(text.contains(QStringLiteral("月")), qPrintable(text.left(200)));
        // This range holds the two Unicode blocks of radicals. The month character is U+6708,
        // while the radical that looks the same is U+2F49. A PDF with the radical would print
        // alike, but searching or copying its text would fail.
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QString(c)));
    }

    // The adverse-reaction reports found in a period, as a sheet with their deadlines and as the
    // case cards, one a page.
    void aefiOfAPeriod()
    {
        testsupport::AppFixture app;
        {
            Database records(app.folder(), DbFile::Records);
            // Reports are found on 2, 4 and 20 March. The period asked for ends on 10 March, so
            // the first two belong in the export and the third must stay out.
            for (int day : {2, 4, 20}) {
                clinic::Reaction r;
                r.goldCard = 3000 + day;
                r.child = QStringLiteral("儿童%1").arg(day);
                // All three reports name the same product and lot. The lot has a comma and quotes
                // to test CSV quoting, and its equals sign is not the first character, so no
                // apostrophe is put before it.
                r.doses = {{QStringLiteral("乙肝2"), QStringLiteral("重组乙型肝炎疫苗"),
                            QStringLiteral("L=1,\"x\""), QStringLiteral("81234560000000000001"),
                            QDate(2026, 3, day)}};
                r.onset = QDateTime(QDate(2026, 3, day), QTime(15, 0));
                r.symptoms = {QStringLiteral("发热"), QStringLiteral("皮疹")};
                r.outcome = QStringLiteral("痊愈");
                // This text starts with an equals sign, which a spreadsheet would take for a
                // formula.
                r.reporter = QStringLiteral("=王医生");
                // The reaction starts at 15:00 and is recorded at 16:00. The deadline expected
                // below, 18:00, is two hours after the recording.
                clinic::saveReaction(records, r, QStringLiteral("nurse1"),
                                     QDateTime(QDate(2026, 3, day), QTime(16, 0)));
            }
        }
        const QStringList period{QStringLiteral("--folder"),   app.dir(),
                                 QStringLiteral("aefi"),       QStringLiteral("--from"),
                                 QStringLiteral("2026-03-01"), QStringLiteral("--to"),
                                 QStringLiteral("2026-03-10")};
        // No format or output file is given, so the sheet comes as CSV on standard output. The PDF
        // call further down uses the same arguments with both added.
        testsupport::ToolRun run = pelvExport(period);
        QVERIFY2(run.exit == 0, run.err.constData());
        const QList<QStringList> rows = parseCsv(run.out);
        // One heading row and the two reports of the period.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).first(), QStringLiteral("报告号"));
        QCOMPARE(rows.at(0).last(), QStringLiteral("可能聚集"));
        QCOMPARE(rows.at(1).at(6), QStringLiteral("L=1,\"x\""));
        // The two symptoms are joined into one cell.
        QCOMPARE(rows.at(1).at(11), QStringLiteral("发热、皮疹"));
        QCOMPARE(rows.at(1).at(16), QStringLiteral("'=王医生")); // no formula in a spreadsheet
        // Two reports on one lot two days apart: a possible cluster, due two hours after found.
        QCOMPARE(rows.at(1).at(17), QStringLiteral("2026-03-02 18:00"));
        QCOMPARE(rows.at(1).at(20), QStringLiteral("是"));
        QCOMPARE(rows.at(2).at(19), QStringLiteral("逾期未报"));

        const QString out = QDir(app.dir()).filePath(QStringLiteral("aefi.pdf"));
        run = pelvExport(period + QStringList{QStringLiteral("--format"), QStringLiteral("pdf"),
                                              QStringLiteral("--out"), out});
        QVERIFY2(run.exit == 0, run.err.constData());
        // The first page must have the form's title and the second page the second child, so the
        // cards follow the order of the reports.
        QVERIFY(testsupport::pdfText(out, 1).contains(QStringLiteral("疑似预防接种异常反应个案报告卡")));
        QVERIFY(testsupport::pdfText(out, 2).contains(QStringLiteral("儿童4")));
        // Two reports make two pages, which also shows that the report of 20 March was not
        // printed.
        QCOMPARE(testsupport::pdfPageCount(out), 2);
    }

    // The audit trail of a period, from every file, narrowed by account and card; no password or
    // hash is in it.
    void auditOfAPeriod()
    {
        testsupport::AppFixture app;
        // A text that would hardly occur by chance, so finding it in the output can only mean that
        // the password was written to the trail.
        const QString password = QStringLiteral("Zq7秘密-口令");
        const QDateTime march(QDate(2026, 3, 2), QTime(8, 0));
        {
            Database start(app.folder(), DbFile::Start);
            // The accounts and the cards live in different files, so the export has to bring
            // together the trails of both.
            ensureAccounts(start, march);
            addAccount(start, {kFirstAdmin, march}, QStringLiteral("wangli"), QStringLiteral("王丽"),
                       role::kClerk, password);
            Database cards(app.folder(), DbFile::New);
            CardSource sjk(cards);
            // The stamp function is set before the cards are added, since it supplies the account
            // and time for their audit entries. It gives 3 March, one day after the accounts were
            // made.
            sjk.setAuditStamp([&] { return AuditStamp{QStringLiteral("wangli"), march.addDays(1)}; });
            sjk.appendCard({{QStringLiteral("金卡号"), 2026001}, {QStringLiteral("编号"), 1}});
            sjk.appendCard({{QStringLiteral("金卡号"), 2026002}, {QStringLiteral("编号"), 2}});
        }
        // Every call asks for the whole of March; the extra arguments narrow it.
        const auto audit = [&](const QStringList& more) {
            return pelvExport(QStringList{QStringLiteral("--folder"), app.dir(), QStringLiteral("audit"),
                                          QStringLiteral("--from"), QStringLiteral("2026-03-01"),
                                          QStringLiteral("--to"), QStringLiteral("2026-03-31")} +
                              more);
        };
        testsupport::ToolRun run = audit({});
        QVERIFY2(run.exit == 0, run.err.constData());
        QList<QStringList> rows = parseCsv(run.out);
        QCOMPARE(rows.at(0),
                 (QStringList{QStringLiteral("时间"), QStringLiteral("账户"), QStringLiteral("文件"),
                              QStringLiteral("表"), QStringLiteral("键"), QStringLiteral("列"),
                              QStringLiteral("旧值"), QStringLiteral("新值")}));
        QCOMPARE(rows.size(), 1 + 2 + 2); // admin made, wangli added, two cards
        // A stored hash starts with the name of its method, so looking for that beginning finds
        // any hash without knowing its value.
        QVERIFY(!run.outText().contains(password) && !run.outText().contains(QStringLiteral("$argon2")));

        // Both conditions must hold together. The account alone would give both cards, and the
        // card number leaves one of them.
        run = audit({QStringLiteral("--who"), QStringLiteral("wangli"), QStringLiteral("--card"),
                     QStringLiteral("2026002")});
        QVERIFY2(run.exit == 0, run.err.constData());
        rows = parseCsv(run.out);
        QCOMPARE(rows.size(), 2);
        // The entry has the time from the stamp function, 8:00 one day after 2 March, not the time
        // the test ran.
        QCOMPARE(rows.at(1).at(0), QStringLiteral("2026-03-03 08:00:00"));
        QCOMPARE(rows.at(1).at(4), QStringLiteral("2026002"));

        // A period that ends before it begins is refused with code 2 instead of giving an empty
        // trail.
        run = pelvExport({QStringLiteral("--folder"), app.dir(), QStringLiteral("audit"),
                          QStringLiteral("--from"), QStringLiteral("2026-04-01"), QStringLiteral("--to"),
                          QStringLiteral("2026-03-01")});
        QCOMPARE(run.exit, 2);
    }

    // The stock ledger and the fridge log of a period, as sheets and as the printed pages.
    void stockAndFridgeOfAPeriod()
    {
        testsupport::AppFixture app;
        // The time at which most entries are made. It is separate from the date each entry is
        // about, which is what places it in the period.
        const QDateTime may(QDate(2026, 5, 20), QTime(17, 0));
        const clinic::Session nurse{QStringLiteral("nurse1"), QStringLiteral("李护士"),
                                    clinic::Role::Vaccinator};
        {
            Database records(app.folder(), DbFile::Records);
            // The fridge is entered 19 days before 20 May, that is on 1 May, the first day of the
            // log exported below.
            const int fridge = clinic::coldchain::saveFridge(
                records, {0, QStringLiteral("一号冰箱"), QStringLiteral("接种室"), false, {}}, nurse,
                may.addDays(-19));
            // Received on 20 April, before the period, so these 50 doses must show as the opening
            // stock and not as received in May.
            clinic::stock::Receipt r;
            r.date = QDate(2026, 4, 20);
            r.product = 1;
            r.productName = QStringLiteral("百白破");
            r.lot = QStringLiteral("L-1");
            r.expiry = QDate(2027, 1, 1);
            r.quantity = 50;
            r.supplier = QStringLiteral("县疾控中心");
            r.temperatureRecord = true;
            r.fridge = fridge;
            clinic::stock::recordReceipt(records, r, nurse, may.addMonths(-1));
            // The same receipt is used again with a new date and quantity. Product and lot stay
            // the same, so the 30 doses belong to the same ledger row.
            r.date = QDate(2026, 5, 10);
            r.quantity = 30;
            clinic::stock::recordReceipt(records, r, nurse, may);
            // Two broken doses leave the same lot within the period.
            clinic::stock::Move m;
            m.date = QDate(2026, 5, 11);
            m.product = 1;
            m.lot = QStringLiteral("L-1");
            m.kind = QStringLiteral("破损");
            m.quantity = 2;
            m.reason = QStringLiteral("摔碎");
            clinic::stock::recordMove(records, m, nurse, may);
            // A morning reading of 4.5 and an afternoon reading of 9 on the same day. The second
            // has an action text, which the printed log must show.
            clinic::coldchain::Reading reading;
            reading.fridge = fridge;
            reading.time = QDateTime(QDate(2026, 5, 2), QTime(8, 30));
            reading.celsius = 4.5;
            clinic::coldchain::recordReading(records, reading, nurse, may);
            reading.time = QDateTime(QDate(2026, 5, 2), QTime(15, 0));
            reading.celsius = 9;
            reading.action = QStringLiteral("关紧门");
            clinic::coldchain::recordReading(records, reading, nurse, may);
        }
        // Without an output path the result arrives on standard output, which the CSV checks read.
        // The PDF calls pass a path.
        const auto run = [&](const QString& what, const QString& format, const QString& out = {}) {
            QStringList args{QStringLiteral("--folder"),
                             app.dir(),
                             what,
                             QStringLiteral("--from"),
                             QStringLiteral("2026-05-01"),
                             QStringLiteral("--to"),
                             QStringLiteral("2026-05-31"),
                             QStringLiteral("--format"),
                             format};
            if (!out.isEmpty())
                args << QStringLiteral("--out") << out;
            return pelvExport(args);
        };
        testsupport::ToolRun ledger = run(QStringLiteral("stock"), QStringLiteral("csv"));
        QVERIFY2(ledger.exit == 0, ledger.err.constData());
        const QList<QStringList> rows = parseCsv(ledger.out);
        // One product and one lot give one row under the heading, although there were two
        // receipts.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).first(), QStringLiteral("疫苗"));
        // Opening 50, received 30, removed 2: the closing stock is 50 + 30 - 2 = 78.
        QCOMPARE(rows.at(1),
                 (QStringList{QStringLiteral("百白破"), QStringLiteral("L-1"), QStringLiteral("2027-01-01"),
                              QStringLiteral("50"), QStringLiteral("30"), QStringLiteral("0"),
                              QStringLiteral("2"), QStringLiteral("78")}));
        const testsupport::ToolRun log = run(QStringLiteral("fridge"), QStringLiteral("csv"));
        QVERIFY2(log.exit == 0, log.err.constData());
        const QList<QStringList> days = parseCsv(log.out);
        // The log has a row for each of the 31 days of May, though readings exist for one day. The
        // extra row is the heading.
        QCOMPARE(days.size(), 1 + 31);
        // Row 0 is the heading and row 1 is 1 May, so 2 May is at index 2.
        QCOMPARE(days.at(2).mid(0, 4), (QStringList{QStringLiteral("2026-05-02"), QStringLiteral("一号冰箱"),
                                                    QStringLiteral("08:30"), QStringLiteral("4.5")}));
        // The afternoon reading of 9 carries a star that the morning's 4.5 does not have. It is
        // written with one decimal place.
        QCOMPARE(days.at(2).at(6), QStringLiteral("9.0*"));

        const QString ledgerPdf = QDir(app.dir()).filePath(QStringLiteral("ledger.pdf"));
        const QString logPdf = QDir(app.dir()).filePath(QStringLiteral("fridge.pdf"));
        // The same two exports are made as PDF and then searched for their titles, the lot and the
        // action text.
        QCOMPARE(run(QStringLiteral("stock"), QStringLiteral("pdf"), ledgerPdf).exit, 0);
        QCOMPARE(run(QStringLiteral("fridge"), QStringLiteral("pdf"), logPdf).exit, 0);
        QString text = testsupport::pdfText(ledgerPdf);
        QVERIFY2(text.contains(QStringLiteral("疫苗出入库台账")) && text.contains(QStringLiteral("L-1")),
                 qPrintable(text.left(300)));
        text = testsupport::pdfText(logPdf);
        QVERIFY2(text.contains(QStringLiteral("冷链设备温度记录表")) &&
                     text.contains(QStringLiteral("关紧门")),
                 qPrintable(text.left(300)));
    }

    // Two --where conditions must both hold. Each takes a column, an operator and a value as three
    // separate arguments, so the awkward unit text needs no escaping.
    void cardsWithConditionsKeepAwkwardTexts()
    {
        const testsupport::ToolRun run = pelvExport(
            {QStringLiteral("--folder"), m_app.dir(), QStringLiteral("cards"), QStringLiteral("--where"),
             QStringLiteral("住址"), QStringLiteral("="), kOdd, QStringLiteral("--where"),
             QStringLiteral("金卡号"), QStringLiteral(">"), QStringLiteral("10")});
        QVERIFY2(run.exit == 0, run.err.constData());
        const QList<QStringList> rows = parseCsv(run.out);
        Database cards(m_app.folder(), DbFile::New);
        // The expected number comes from the same two conditions asked of the database directly.
        // The card number is compared as a number, not as text.
        const qint64 n = cards.count(kCardTable, Filter::where(QStringLiteral("住址"), Op::Eq, kOdd)
                                                     .and_(QStringLiteral("金卡号"), Op::Gt, qlonglong(10)));
        // Some cards must match, or the loop over the rows would check nothing.
        QVERIFY(n > 0);
        QCOMPARE(rows.size(), n + 1);
        // The column is found by its heading, so the test does not depend on where the export puts
        // the address.
        const int address = int(rows.at(0).indexOf(QStringLiteral("住址")));
        QVERIFY(address >= 0);
        for (const QStringList& row : rows.mid(1))
            QCOMPARE(row.at(address), kOdd);
    }

    void outIsReplacedOwnerOnlyNeverWrittenInto_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << QStringLiteral("csv");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
        QTest::newRow("pdf") << QStringLiteral("pdf");
    }
    // First exports over an ordinary file that others may read, then over a second name of the
    // card file. The first must be replaced by a file for the owner alone and the second refused.
    void outIsReplacedOwnerOnlyNeverWrittenInto()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        // A file that others could read stands at the name: what replaces it is owner-only.
        const QString out = QDir(dir.path()).filePath(QStringLiteral("out.") + format);
        {
            // The block closes the file, so the old content is on disk before its permissions are
            // changed and the program runs.
            QFile old(out);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // PDF needs a report, since the counts cannot be exported as PDF; the other two formats
        // use the counts.
        const QStringList args = format == u"pdf" ? reportArgs(QStringLiteral("annual"), format)
                                                  : QStringList{QStringLiteral("counts"),
                                                                QStringLiteral("--from"),
                                                                kFrom.toString(Qt::ISODate),
                                                                QStringLiteral("--to"),
                                                                kTo.toString(Qt::ISODate),
                                                                QStringLiteral("--format"),
                                                                format};
        testsupport::ToolRun run = pelvExport(QStringList{QStringLiteral("--folder"), m_app.dir()} + args +
                                              QStringList{QStringLiteral("--out"), out});
        QVERIFY2(run.exit == 0, run.err.constData());
        QCOMPARE(QFile::permissions(out) & 0x0077, QFileDevice::Permissions{});
        // The old file held three bytes, so a larger size shows that it was replaced.
        QVERIFY(QFileInfo(out).size() > 3);
        // Hidden files are listed too, so a temporary file left beside the result would make this
        // fail.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(out).fileName()});

        if (testsupport::AppFixture::onServer())
            return; // the cards are on the server, not in a file that could have a second name
        // A second name of the card file is the card file: refused, the cards untouched.
        const QString card = m_app.path(QStringLiteral("New.mdb"));
        const QString link = QDir(dir.path()).filePath(QStringLiteral("cards.") + format);
        // A hard link gives the same file a second path with another name and ending, so a check
        // on names alone cannot recognise it. The link needs both folders to be on one file
        // system.
        QVERIFY(::link(QFile::encodeName(card).constData(), QFile::encodeName(link).constData()) == 0);
        const QByteArray before = [&card] {
            QFile f(card);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        run = pelvExport(QStringList{QStringLiteral("--folder"), m_app.dir()} + args +
                         QStringList{QStringLiteral("--out"), link});
        QCOMPARE(run.exit, 2);
        // The message has to say which data file the output name really belongs to.
        QVERIFY2(QString::fromUtf8(run.err).contains(QStringLiteral("New.mdb 的另一个名字")),
                 run.err.constData());
        QFile f(card);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Comparing all the bytes shows that the refusal came before anything was written through
        // the link.
        QCOMPARE(f.readAll(), before);
    }

    // Four first characters make a spreadsheet read a cell as a formula. A text starting with one
    // of them gets an apostrophe in front, and an ordinary name is left as it is.
    void formulaLookingTextsStayTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("exported");
        QTest::newRow("=") << QStringLiteral("=1+2") << QStringLiteral("'=1+2");
        QTest::newRow("+") << QStringLiteral("+1") << QStringLiteral("'+1");
        QTest::newRow("-") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
        QTest::newRow("@") << QStringLiteral("@A1") << QStringLiteral("'@A1");
        QTest::newRow("plain") << QStringLiteral("张伟") << QStringLiteral("张伟");
    }
    // Stores the text as typed and exports it, which shows that the apostrophe is added on the way
    // out.
    void formulaLookingTextsStayTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, exported);
        testsupport::AppFixture clinic;
        // The database object lasts for this statement only, so the file is closed before the
        // program opens it.
        Database(clinic.folder(), DbFile::New)
            .append(kCardTable, {{QStringLiteral("金卡号"), 1},
                                 {QStringLiteral("编号"), 1},
                                 {QStringLiteral("父名"), typed}});
        const testsupport::ToolRun run =
            pelvExport({QStringLiteral("--folder"), clinic.dir(), QStringLiteral("cards")});
        QVERIFY2(run.exit == 0, run.err.constData());
        const QList<QStringList> rows = parseCsv(run.out);
        QCOMPARE(rows.size(), 2);
        // If the heading is missing, indexOf gives -1 and value returns an empty text, so the
        // comparison fails without aborting the test.
        QCOMPARE(rows.at(1).value(int(rows.at(0).indexOf(QStringLiteral("父名")))), exported);
    }

    // The texts sought are short parts of the output, so the help can be reworded without breaking
    // the test. For the version, just the first number is fixed.
    void toolsExplainThemselvesInChinese_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("pelv-export --help")
            << QStringLiteral(PELV_EXPORT) << QStringList{QStringLiteral("--help")} << "用法";
        QTest::newRow("pelv-export -h")
            << QStringLiteral(PELV_EXPORT) << QStringList{QStringLiteral("-h")} << "比较符";
        QTest::newRow("pelv-export --version")
            << QStringLiteral(PELV_EXPORT) << QStringList{QStringLiteral("--version")} << "pelv-export 1.";
        QTest::newRow("pelv-data --help")
            << QStringLiteral(PELV_DATA) << QStringList{QStringLiteral("--help")} << "用法";
    }
    // Asking for help is not a mistake: the text goes to standard output, the exit code is 0 and
    // the error output stays empty.
    void toolsExplainThemselvesInChinese()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const testsupport::ToolRun run = testsupport::runTool(tool, args);
        QCOMPARE(run.exit, 0);
        QVERIFY2(run.outText().contains(says), run.out.constData());
        QVERIFY(run.err.isEmpty());
    }

    // Gives each option as one argument with an equals sign, where most other tests use two. The
    // output path is written this way too, so the workbook being there to read shows that the
    // value was taken whole.
    void optionsTakeTheirValueAfterAnEqualsSign()
    {
        QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath(QStringLiteral("counts.xlsx"));
        const testsupport::ToolRun run =
            pelvExport({QStringLiteral("--folder=") + m_app.dir(), QStringLiteral("counts"),
                        QStringLiteral("--from=2025-03-01"), QStringLiteral("--to=2025-06-30"),
                        QStringLiteral("--format=xlsx"), QStringLiteral("--out=") + out});
        QVERIFY2(run.exit == 0, run.err.constData());
        int merges = 0;
        // A heading and at least three vaccines must be read back, so a file that merely exists is
        // not enough.
        QVERIFY(readXlsx(out, &merges).size() > 3);
    }

    // A folder with some of its data files is a clinic that lost the others. Filling the gaps with
    // new empty files would hide the loss, so the tool must refuse and say what is missing.
    void pelvDataNeverFillsAFolderThatLostSomeFiles()
    {
        if (testsupport::AppFixture::onServer())
            QSKIP("a folder of files");
        QTemporaryDir dir;
        // Copies a single file of a real clinic, which makes the folder neither empty nor
        // complete.
        QVERIFY(QFile::copy(m_app.path(QStringLiteral("Start.sjk")),
                            QDir(dir.path()).filePath(QStringLiteral("Start.sjk"))));
        const testsupport::ToolRun run = testsupport::runTool(QStringLiteral(PELV_DATA), {dir.path()});
        QCOMPARE(run.exit, 2);
        QVERIFY2(run.errText().contains(QStringLiteral("New.mdb")), run.err.constData());
        // The folder must still hold just the file it had, with nothing added before the refusal.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Start.sjk")});
        // An empty folder is filled.
        QTemporaryDir empty;
        // Here the folder is given with --folder and above as a plain argument; the tool accepts
        // both.
        QCOMPARE(
            testsupport::runTool(QStringLiteral(PELV_DATA), {QStringLiteral("--folder"), empty.path()}).exit,
            0);
        QCOMPARE(QDir(empty.path()).entryList(QDir::Files).size(), 5);
    }

    void cardsAreWrittenABlockAtATime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << QStringLiteral("csv");
        QTest::newRow("xlsx") << QStringLiteral("xlsx");
    }
    // Exports 4490 cards to a file and compares it with the sheet made in memory by cardsSheet, so
    // cards lost, repeated or reordered between two blocks would show.
    void cardsAreWrittenABlockAtATime()
    {
        QFETCH(QString, format);
        testsupport::AppFixture clinic;
        {
            // More cards than one block, each with a date, in the order they were stored.
            Database cards(clinic.folder(), DbFile::New);
            // One transaction for all 4500 cards, as committing each insert separately would be
            // much slower.
            Database::Transaction tx(cards);
            // The cards are stored from the highest number down, so the storage order differs from
            // the order of the card numbers and an unexpected sort would be noticed.
            for (int n = 4500; n >= 1; --n)
                cards.append(kCardTable, {{QStringLiteral("金卡号"), n},
                                          {QStringLiteral("编号"), n},
                                          {QStringLiteral("父名"), QStringLiteral("父%1").arg(n)},
                                          {QStringLiteral("出生日期"), QDate(2024, 1, 1).addDays(n % 365)}});
            tx.commit();
        }
        QTemporaryDir dir;
        const QString out = QDir(dir.path()).filePath(QStringLiteral("cards.") + format);
        // The condition leaves out cards 1 to 10, so 4490 of the 4500 are exported.
        const testsupport::ToolRun run = pelvExport(
            {QStringLiteral("--folder"), clinic.dir(), QStringLiteral("cards"), QStringLiteral("--where"),
             QStringLiteral("金卡号"), QStringLiteral(">"), QStringLiteral("10"), QStringLiteral("--format"),
             format, QStringLiteral("--out"), out});
        QVERIFY2(run.exit == 0, run.err.constData());
        int merges = 0;
        QList<QStringList> rows;
        if (format == u"csv") {
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            rows = parseCsv(f.readAll());
        } else {
            rows = readXlsx(out, &merges);
        }
        // The same as the sheet the window's export makes of the same cards.
        const exporting::Sheet sheet = exporting::cardsSheet(
            clinic.folder(), Filter::where(QStringLiteral("金卡号"), Op::Gt, qlonglong(10)));
        QCOMPARE(rows.size(), sheet.rows.size() + 1);
        // The sheet may have several heading rows; the last is the one with the column names.
        QCOMPARE(rows.at(0), sheet.headers.last());
        // Checking every 997th row gives five samples, at 0, 997, 1994, 2991 and 3988. They are
        // spread over the whole file, so a shift at any earlier block border moves the later ones.
        for (qsizetype i = 0; i < sheet.rows.size(); i += 997) {
            QStringList expected;
            for (const QVariant& v : sheet.rows.at(i))
                expected << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                            : v.toString());
            // readXlsx fills a row only up to its last cell with a value, so a card whose last
            // columns are empty comes back shorter. It is padded to the expected length first.
            while (!rows.at(i + 1).isEmpty() && rows.at(i + 1).size() < expected.size())
                rows[i + 1] << QString();
            QCOMPARE(rows.at(i + 1), expected);
        }
    }

    // Covers a printed report, a report workbook and the card list in both formats. The Chinese
    // file names must appear unharmed in the error message.
    void fullDiskLeavesNoFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name");
        QTest::newRow("report pdf") << reportArgs(QStringLiteral("annual"), QStringLiteral("pdf"))
                                    << QStringLiteral("报表.pdf");
        QTest::newRow("report xlsx") << reportArgs(QStringLiteral("annual"), QStringLiteral("xlsx"))
                                     << QStringLiteral("报表.xlsx");
        QTest::newRow("cards csv") << QStringList{QStringLiteral("cards"), QStringLiteral("--format"),
                                                  QStringLiteral("csv")}
                                   << QStringLiteral("卡片.csv");
        QTest::newRow("cards xlsx") << QStringList{QStringLiteral("cards"), QStringLiteral("--format"),
                                                   QStringLiteral("xlsx")}
                                    << QStringLiteral("卡片.xlsx");
    }
    // A disk of its own that has one page of room left: the export starts writing and the disk fills.
    void fullDiskLeavesNoFile()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, name);
        QTemporaryDir disk;
        const QByteArray target = QFile::encodeName(disk.path());
        // A small file system in memory gives a disk that can really be filled without touching
        // the machine's own. Where mounting is not allowed, the test is skipped.
        if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
            QSKIP("mounting a small disk needs root");
        // Declared after the temporary folder, so it runs before that folder is removed: the disk
        // has to be unmounted before its mount point can be deleted.
        const auto unmount = qScopeGuard([&target] { ::umount2(target.constData(), MNT_DETACH); });
        {
            QFile filler(QDir(disk.path()).filePath(QStringLiteral("filler")));
            // Unbuffered, so that write reports what the disk took. With a buffer the loop could
            // go on after the disk was full.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            // Gives back 4096 bytes, so the program can create its file and fails later, while
            // writing.
            QVERIFY(filler.resize(filler.size() - 4096));
        }
        const QString out = QDir(disk.path()).filePath(name);
        const testsupport::ToolRun run = pelvExport(QStringList{QStringLiteral("--folder"), m_app.dir()} +
                                                    args + QStringList{QStringLiteral("--out"), out});
        QCOMPARE(run.exit, 2);
        const QString err = QString::fromUtf8(run.err);
        // One line that gives the reason and the full output path. The last condition keeps a
        // library's own log line from reaching the user.
        QVERIFY2(err.startsWith(QStringLiteral("pelv-export：")) && err.endsWith(QLatin1Char('\n')) &&
                     err.count(QLatin1Char('\n')) == 1 && err.contains(QStringLiteral("磁盘已满")) &&
                     err.contains(out) && !err.contains(u"[ERROR]"),
                 qPrintable(err));
        // Neither the file nor its hidden temporary one is left.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("filler")});
    }

    // Each row has the arguments after --folder, whether to use an empty folder instead of the
    // clinic, and a part of the message expected.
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
        // 30 February has the right form but is no day of the calendar, so checking the pattern of
        // the text is not enough.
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
        // The column name has a quote and SQL text in it. It must be refused as an unknown column,
        // and the card count at the end of the test shows that the table is still there.
        QTest::newRow("unknown column")
            << QStringList{QStringLiteral("cards"), QStringLiteral("--where"),
                           QStringLiteral("x\"; DROP TABLE"), QStringLiteral("="), QStringLiteral("1")}
            << false << "";
        // The operators come from a fixed list, which the message shows. LIKE is an SQL word but
        // is not on it.
        QTest::newRow("unknown operator")
            << QStringList{QStringLiteral("cards"), QStringLiteral("--where"), QStringLiteral("住址"),
                           QStringLiteral("LIKE"), QStringLiteral("x")}
            << false << "只能用 = < <= > >= <>";
        // The one call here that is correct in itself; it fails because the folder has no data
        // files.
        QTest::newRow("missing files")
            << (QStringList{QStringLiteral("counts")} + period) << true << "找不到";
        QTest::newRow("school check without a list")
            << QStringList{QStringLiteral("school-check"), QStringLiteral("--date"),
                           QStringLiteral("2026-09-01")}
            << false << "需要 --list";
        QTest::newRow("school check of a list not there")
            << QStringList{QStringLiteral("school-check"), QStringLiteral("--list"),
                           QStringLiteral("/no/such.csv"), QStringLiteral("--date"),
                           QStringLiteral("2026-09-01")}
            << false << "无法打开班级名单";
    }

    // A class list through the command: one row a child as the check found it, the list's bad rows
    // after them, and the list itself never replaced by --out.
    void schoolCheckOfAClassList()
    {
        // The list lies in a folder of its own, away from the clinic's files.
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("班.csv"));
        QFile f(list);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The dates have no leading zeros, and the first is still accepted. The second child has a
        // date that does not exist, for the bad row.
        f.write(QStringLiteral("姓名,出生日期\n无此人,2020-1-1\n坏日期,2020-2-30\n").toUtf8());
        f.close();
        const QStringList args{QStringLiteral("--folder"),  m_app.dir(), QStringLiteral("school-check"),
                               QStringLiteral("--list"),    list,        QStringLiteral("--date"),
                               QStringLiteral("2026-09-01")};
        const testsupport::ToolRun run = pelvExport(args);
        // A bad row in the list does not make the call fail: it is reported in the sheet and the
        // other children are still checked.
        QCOMPARE(run.exit, 0);
        const QList<QStringList> rows = exporttest::parseCsv(run.out);
        // A heading, one row for the child checked and one for the row that could not be read.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).at(1), QStringLiteral("无此人"));
        // fillClinic names its children 儿1 to 儿120, so no card has this name and the check leaves
        // the child to be settled by hand.
        QCOMPARE(rows.at(1).at(8), QStringLiteral("待人工确定"));
        QCOMPARE(rows.at(2).last(), QStringLiteral("第3行（坏日期）：出生日期“2020-2-30”不是日期，未导入。"));
        // Replacing the list with its own result would destroy the user's input, so this name is
        // refused as the data files are.
        const testsupport::ToolRun over = pelvExport(args + QStringList{QStringLiteral("--out"), list});
        QCOMPARE(over.exit, 2);
        QVERIFY(over.errText().contains(QStringLiteral("不能写到班级名单")));
        // Unlike the counts, this check can be exported as PDF, and it must show the same result
        // as the CSV.
        const testsupport::ToolRun pdf =
            pelvExport(args + QStringList{QStringLiteral("--format"), QStringLiteral("pdf"),
                                          QStringLiteral("--out"), dir.filePath(QStringLiteral("查验.pdf"))});
        QCOMPARE(pdf.exit, 0);
        QVERIFY(testsupport::pdfText(dir.filePath(QStringLiteral("查验.pdf")))
                    .contains(QStringLiteral("待人工确定")));
    }
    // Each call must give code 2, an empty standard output and a single line of error text, so
    // that a script reading the output never takes a message for data.
    void badCallsExit2WithOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, emptyFolder);
        QFETCH(QString, says);
        QTemporaryDir empty;
        // The folder option comes first and is correct in form, so the error reported has to come
        // from the arguments under test or from the empty folder.
        const testsupport::ToolRun run = pelvExport(
            QStringList{QStringLiteral("--folder"), emptyFolder ? empty.path() : m_app.dir()} + args);
        QCOMPARE(run.exit, 2);
        QVERIFY(run.out.isEmpty());
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith(QStringLiteral("pelv-export：")) && err.endsWith(QLatin1Char('\n')) &&
                     err.count(QLatin1Char('\n')) == 1,
                 qPrintable(err));
        QVERIFY2(err.contains(says), qPrintable(err));
        // The count is taken from the shared clinic after each call, and it must still be the 120
        // cards stored by initTestCase.
        QCOMPARE(Database(m_app.folder(), DbFile::New).count(kCardTable), 120);
    }
};

// Runs without a graphical application object, so the tests need no display. The moc file included
// after it is needed because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
