// The 导出 buttons of the statistics and report windows and of the database page write what
// the windows show.

#include "ExportClinic.h"
#include "MainWindow.h"
#include "TestContext.h"

#include "browser/BrowserPage.h"
#include "browser/CardGrid.h"
#include "browser/CardTableModel.h"
#include "clinic/PeriodCounts.h"
#include "platform/Formats.h"
#include "reports/Form2.h"
#include "settings/ColumnsPanel.h"
#include "settings/SettingsPage.h"
#include "stats/Form1.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace exporttest;

// Presses the export buttons of three windows over a clinic filled with test cards, reads each
// written file back and compares it with figures taken again from the database or with the grid on
// screen. Each test builds its own context, so the tests share no state. The file name, and where
// needed the answer to a question, must be queued in the fake dialogs before the click, because
// the export asks while the click is still running.
class TestExportButtons : public QObject
{
    Q_OBJECT

private slots:
    // The button column holds an object name for findChild. The kind travels as an int and is cast
    // back in the test.
    void reportButtonsWriteTheWindowsCounts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::newRow("bimonthly") << "CmdExport1" << int(reports::Kind::Bimonthly);
        QTest::newRow("annual") << "CmdExport4" << int(reports::Kind::Annual);
        QTest::newRow("booster") << "CmdExport5" << int(reports::Kind::Booster);
    }
    void reportButtonsWriteTheWindowsCounts()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        testsupport::TestContext t;
        fillClinic(t.app.folder());
        Form2 w(t.context());
        // Every date picker is filled in each run, whichever button is pressed, so all three rows
        // of test data can share this setup.
        for (QDateEdit* from : {w.DTPicker1, w.DTPicker3})
            from->setDate(kFrom);
        for (QDateEdit* to : {w.DTPicker2, w.DTPicker4, w.DTPicker6})
            to->setDate(kTo);
        w.DTPicker5->setDate(QDate(2024, 1, 1));
        const auto k = reports::Kind(kind);
        // The booster report takes a second period of its own, from 1 January 2024 to kTo, which
        // is the date put in DTPicker5. The other two kinds carry the same period twice.
        const std::array<reports::Period, 2> periods{
            reports::Period{kFrom, kTo}, k == reports::Kind::Booster ? reports::Period{QDate(2024, 1, 1), kTo}
                                                                     : reports::Period{kFrom, kTo}};

        const QString path = QDir(t.app.dir()).filePath(QStringLiteral("r.xlsx"));
        t.dialogs.typeNext(path);
        // The name must match a child's object name exactly, as findChild returns null otherwise.
        w.findChild<QPushButton*>(button)->click();
        QCOMPARE(t.dialogs.lastMessage(), QStringLiteral("已导出到 %1").arg(path));
        int merges = 0;
        // The first two rows of the sheet are left out of the comparison, which starts at the
        // third.
        QCOMPARE(readXlsx(path, &merges).mid(2), expectedReport(t.app.folder(), k, periods));
        QVERIFY(merges >= 3);
    }

    void statisticsButtonsWriteTheLists()
    {
        testsupport::TestContext t;
        t.clock.setToday(kTo.addDays(1)); // every dose of the period is past, so a missed one shows
        fillClinic(t.app.folder());
        Form1 w(t.context());
        // There is nothing to export before Command1 has counted a period, so the button is
        // enabled only after that.
        QVERIFY(!w.CmdExportCounts->isEnabled());
        w.DTPicker1->setDate(kFrom);
        w.DTPicker2->setDate(kTo);
        w.Command1->click();
        QVERIFY(w.CmdExportCounts->isEnabled());
        const QString counts = QDir(t.app.dir()).filePath(QStringLiteral("counts.csv"));
        t.dialogs.typeNext(counts);
        w.CmdExportCounts->click();
        QFile f(counts);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = parseCsv(f.readAll());
        // The expected numbers are counted from the database itself, with the same vaccines and
        // the same days, and not read from the window.
        store::Database cards(t.app.folder(), store::DbFile::New);
        const QStringList vaccines = stats::vaccineNames(cards);
        const stats::PeriodCounts expected = stats::countPeriod(cards, vaccines, kFrom, kTo);
        // One heading row comes first, so vaccine k stands in row k + 1.
        QCOMPARE(rows.size(), vaccines.size() + 1);
        for (int k = 0; k < vaccines.size(); ++k)
            QCOMPARE(rows.at(k + 1), (QStringList{vaccines.at(k), QString::number(expected.due.at(k)),
                                                  QString::number(expected.given.at(k))}));

        w.DTPicker5->setDate(kFrom);
        w.DTPicker6->setDate(kTo);
        w.Option4->click();
        w.Command2->click();
        // A list with some length keeps the row loop below from passing over nothing.
        QVERIFY(w.list3Lines().size() > 3);
        const QString list = QDir(t.app.dir()).filePath(QStringLiteral("missed")); // no ending: CSV
        t.dialogs.typeNext(list);
        w.CmdExportList->click();
        QFile g(list + QStringLiteral(".csv"));
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QList<QStringList> lines = parseCsv(g.readAll());
        QCOMPARE(lines.value(0), stats::listColumns());
        // One row a line of the list, the same card, vaccine and due date in columns of their own.
        QCOMPARE(lines.size() - 1, w.list3Lines().size());
        // Each row of the file must be found again in some line of the list. Column 1 is the
        // child, 2 the father, 6 the vaccine and 7 the due date, which the file writes in ISO form
        // and the list in the short form. The order of the rows is not compared.
        for (const QStringList& row : lines.mid(1)) {
            const QDate due = QDate::fromString(row.value(7), Qt::ISODate);
            QVERIFY2(due.isValid(), qPrintable(row.join(u'|')));
            QVERIFY2(std::any_of(w.list3Lines().cbegin(), w.list3Lines().cend(),
                                 [&row, &due](const QString& l) {
                                     return l.contains(QStringLiteral(" 父名:") + row.value(2) +
                                                       QStringLiteral(" 儿童:") + row.value(1)) &&
                                            l.contains(QStringLiteral("--") + row.value(6) +
                                                       QLatin1Char(':') + platform::Formats::shortDate(due));
                                 }),
                     qPrintable(row.join(u'|')));
        }

        // An existing file is replaced only when the user says so.
        const QByteArray before = [&] {
            QFile h(counts);
            h.open(QIODevice::ReadOnly);
            return h.readAll();
        }();
        // The list export is aimed at the counts file. Its contents would differ, so a write in
        // spite of the No shows up in the byte comparison.
        t.dialogs.typeNext(counts);
        t.dialogs.answerNext(platform::Dialogs::Answer::No);
        w.CmdExportList->click();
        QFile h(counts);
        QVERIFY(h.open(QIODevice::ReadOnly));
        QCOMPARE(h.readAll(), before);
    }

    void databasePageWritesTheResultInTheShownColumns_data()
    {
        // The ending of the file name alone chooses the format; all other steps are the same for
        // both rows.
        QTest::addColumn<QString>("file");
        QTest::newRow("csv") << "cards.csv";
        QTest::newRow("xlsx") << "cards.xlsx";
    }
    void databasePageWritesTheResultInTheShownColumns()
    {
        QFETCH(QString, file);
        testsupport::TestContext t;
        fillClinic(t.app.folder());
        std::unique_ptr<FrmGen> w;
        QVERIFY(testsupport::openMainWindow(t, w));
        BrowserPage* b = w->browserPage();
        QTest::mouseClick(w->LabSel[1], Qt::LeftButton);
        QVERIFY(b->isVisible());

        // Some columns shown, the cards of the unit with the awkward name.
        QListWidget* marks = w->settingsPage()->columns()->ListSjkP;
        // Seven entries are ticked and all others cleared, whatever was shown before. The same
        // seven is expected of the grid's visible columns below.
        for (int i = 0; i < marks->count(); ++i)
            marks->item(i)->setCheckState(QList<int>{0, 2, 5, 7, 9, 10, 12}.contains(i) ? Qt::Checked
                                                                                        : Qt::Unchecked);
        b->CobFind->setCurrentIndex(b->CobFind->findData(QStringLiteral("住址")));
        b->CobBj->setCurrentIndex(b->CobBj->findText(QStringLiteral("=")));
        b->TxtFind->setText(kOdd);
        QTest::mouseClick(b->CmdFind, Qt::LeftButton);
        const browser::CardTableModel* grid = b->model();
        // The lower bound makes sure that the comparison row by row has something to compare.
        QVERIFY(grid->rowCount() > 10);
        QVERIFY(grid->rowCount() < 120);

        const QString path = QDir(t.app.dir()).filePath(file);
        t.dialogs.typeNext(path);
        QTest::mouseClick(b->CmdExport, Qt::LeftButton);
        QCOMPARE(t.dialogs.lastMessage(), QStringLiteral("已导出到 %1").arg(path));
        QList<QStringList> rows;
        if (file.endsWith(QStringLiteral(".xlsx"))) {
            int merges = 0;
            int dates = 0;
            rows = readXlsx(path, &merges, &dates);
            // Only a sheet has typed cells, so this check has no counterpart for CSV.
            QVERIFY2(dates > 0, "dates are date cells, not texts");
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            rows = parseCsv(f.readAll());
        }

        QList<int> shown;
        QStringList header;
        // Hidden columns are not exported, so shown maps a column of the file to one of the model:
        // with only column 1 hidden, file column 1 is model column 2.
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (!b->DBGView->isColumnHidden(c)) {
                shown << c;
                header << grid->headerData(c, Qt::Horizontal).toString();
            }
        }
        QCOMPARE(shown.size(), 7);
        QCOMPARE(rows.value(0), header);
        QCOMPARE(rows.size(), grid->rowCount() + 1);
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList expected;
            QStringList got = rows.at(r + 1);
            for (int i = 0; i < shown.size(); ++i) {
                expected << grid->index(r, shown.at(i)).data().toString();
                // A date goes out with its whole year; the grid shows it short.
                const QDate date = QDate::fromString(got.value(i), Qt::ISODate);
                // Only a valid ISO date is rewritten. Such a value also proves that got has an
                // entry i, while a row that is too short gives an empty text and is left alone.
                if (date.isValid())
                    got[i] = platform::Formats::shortDate(date);
            }
            while (got.size() < expected.size()) // a sheet leaves out empty trailing cells
                got << QString();
            QCOMPARE(got, expected);
        }
        // The unit searched for must also arrive unchanged, commas and quotes or whatever else it
        // holds, independently of what the grid returns.
        QCOMPARE(rows.at(1).value(2), kOdd);
    }
};

// The class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestExportButtons)
#include "tst_export_buttons.moc"
