// The schedule and print text editor: the editors, navigator and grid, the counted changes and
// their questions, the refused names, the repair of references, the print texts, and leaving the
// window with and without a rebuild.

#include "AppFixture.h"
#include "FakeClock.h"
#include "FakeDialogs.h"

#include "setup/FrmBackup.h"
#include "setup/FrmStart.h"

#include "store/Backup.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Statements.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using Dialogs = platform::Dialogs;
using Row = QStringList; // name, reference, interval, day rule

namespace {

// Table in the Start database that holds the dose rows; setSchedule writes it and schedule reads
// it back, so both sides of a test use the same name.
const QString kSchedule = QStringLiteral("疫苗名称表");

// Replaces the whole schedule with the given rows, in their order. Each row must have four
// entries, since they are read by position. It has to run before the window is built, so that the
// window finds these rows when it opens; the local database handle is gone by the time it returns.
void setSchedule(const testsupport::AppFixture& app, const QList<Row>& rows)
{
    store::Database start(app.folder(), store::DbFile::Start);
    // The table name goes into the SQL text as an identifier, so it is quoted there.
    store::Statements::run(start, QStringLiteral("DELETE FROM %1").arg(store::quoteIdent(kSchedule)));
    for (const Row& r : rows)
        start.append(kSchedule, {{QStringLiteral("疫苗名称"), r.at(0)},
                                 {QStringLiteral("参照时间"), r.at(1)},
                                 {QStringLiteral("间隔时间"), r.at(2)},
                                 {QStringLiteral("特定时间"), r.at(3)}});
}

// Reads the rows through a fresh database handle. Tests therefore compare what was really stored,
// not what the window's grid or editors happen to show.
QList<Row> schedule(const testsupport::AppFixture& app)
{
    store::Database start(app.folder(), store::DbFile::Start);
    QList<Row> rows;
    for (const store::Row& r : start.select(kSchedule).rows) {
        Row row;
        // The four columns every schedule has; who a dose is for is checked where it is edited.
        for (int i = 0; i < 4; ++i)
            row.append(r.value(i).toString());
        rows.append(row);
    }
    return rows;
}

// Collects the entries in list order, so a comparison checks their sequence as well as their
// presence.
QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// A file that cannot be opened gives an empty array, just like an empty file. The test that the
// .old copy has content thus also shows that the copy exists and can be read.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Types a text key by key; keyClicks takes only ASCII, and the clinic types Chinese.
void type(QWidget* widget, const QString& text)
{
    // Each QChar becomes one click event that carries its text and an unknown key code. A
    // character outside the Basic Multilingual Plane would arrive as two separate halves; the
    // texts used here have none.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Lists the .old files directly in the application folder. An empty list is how tests show that no
// rebuild has set an old card file aside.
QStringList copies(const testsupport::AppFixture& app)
{
    return QDir(app.dir()).entryList({QStringLiteral("*.old")}, QDir::Files);
}

// The references form a chain: 乙肝1 counts from 卡介苗 and 乙肝2 from 乙肝1. Renaming or deleting one of
// the first two therefore leaves exactly one row with a reference that needs repair. The interval
// and day rule differ from row to row, so a stale editor shows up when the row changes.
const QList<Row> kThree{
    {QStringLiteral("卡介苗"), QStringLiteral("出生时"), QStringLiteral("零个月"), QStringLiteral("无")},
    {QStringLiteral("乙肝1"), QStringLiteral("卡介苗"), QStringLiteral("一个月"), QStringLiteral("星期二")},
    {QStringLiteral("乙肝2"), QStringLiteral("乙肝1"), QStringLiteral("五岁"), QStringLiteral("30日")}};

/// A fresh application folder with a schedule, and the window over it, shown.
struct Editor
{
    // The schedule is written before the window is made, and the model tester is attached before
    // the window is shown and any test acts on it. Without an argument the editor gets the three
    // chained rows; an empty schedule has to be passed explicitly.
    explicit Editor(const QList<Row>& rows = kThree)
    {
        setSchedule(app, rows);
        window = std::make_unique<FrmStart>(app.folder(), dialogs, clock);
        // Checks every change the schedule grid's model reports, in every test of the editor.
        modelCheck = std::make_unique<QAbstractItemModelTester>(
            window->DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        window->show();
    }

    // Finds a navigator button by its object name inside Data1. An unknown name gives null, which
    // the callers pass straight to mouseClick, so the names must match the object names exactly.
    QToolButton* navigator(const char* name) const
    {
        return window->Data1->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // Clicks the middle of the cell in column 1 of a zero-based row. The event goes to the
    // viewport because that is where an item view takes its mouse input, and visualRect is given
    // in the viewport's coordinates.
    void clickGridRow(int row) const
    {
        const QRect cell = window->DBGrid1->visualRect(window->DBGrid1->model()->index(row, 1));
        QTest::mouseClick(window->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Replaces the name through key events, so the field reacts as it does to a user's typing. An
    // empty name just clears the field.
    void typeName(const QString& name) const
    {
        window->TetName->clear();
        type(window->TetName, name);
    }
    // Counts the messages shown with plain Yes and No buttons, as used for add, change and delete.
    // The question about leaving has YesNoDefaultNo buttons and is not counted.
    int questions() const
    {
        int n = 0;
        for (const auto& s : dialogs.shown())
            n += s.buttons == Dialogs::Buttons::YesNo ? 1 : 0;
        return n;
    }

    // Members are destroyed in reverse order: first the model tester, then the window, and after
    // them the clock, the dialogs and the folder that the window was built with. Moving the window
    // above them would let it outlive what it uses.
    testsupport::AppFixture app;
    testsupport::FakeDialogs dialogs{QStringLiteral("Start")};
    // The fixed time 5 March 2004, 13:05 makes the file names predictable: the old card file
    // becomes "04-3-5 13 5.old", and the copy before a rebuild ends in 130500.
    testsupport::FakeClock clock{QDateTime(QDate(2004, 3, 5), QTime(13, 5))};
    std::unique_ptr<FrmStart> window;
    std::unique_ptr<QAbstractItemModelTester> modelCheck;
};

} // namespace

// Each test builds its own Editor, drives the real controls, and then checks three things: the
// messages in the fake dialogs, the window's change count, and the stored files. Answers are
// scripted before the click that raises the question, because the handler asks while mouseClick is
// still running. A slot whose name ends in _data supplies the rows for the test of the same name,
// which runs once for each row.
class TestSetupWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheFirstRowWithItsLists()
    {
        Editor e;
        FrmStart& w = *e.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("初始设定"));
        // The reference list starts with the fixed entry 出生时 and goes on with the dose names in
        // schedule order, so three doses give four entries.
        QCOMPARE(items(w.CmbGether), (QStringList{QStringLiteral("出生时"), QStringLiteral("卡介苗"),
                                                  QStringLiteral("乙肝1"), QStringLiteral("乙肝2")}));
        // With 七岁 at index 19, a count of 21 leaves room for exactly one later entry, at index 20.
        QCOMPARE(w.CmbDate->count(), 21); // up to 七岁, and 十三岁
        QCOMPARE(w.CmbDate->itemText(13), QStringLiteral("一岁半"));
        QCOMPARE(w.CmbDate->itemText(19), QStringLiteral("七岁"));
        // The weekdays end at index 7 with 星期天 and the days of the month end at index 37 with 30日.
        // That makes thirty day entries, 8 to 37, and 38 entries in all; a 31st is not offered.
        QCOMPARE(w.CmbSum->count(), 38);
        QCOMPARE(w.CmbSum->itemText(7), QStringLiteral("星期天"));
        QCOMPARE(w.CmbSum->itemText(37), QStringLiteral("30日"));
        QCOMPARE(w.CmbSum->findText(QStringLiteral("31日")), -1);

        QCOMPARE(w.TetName->text(), QStringLiteral("卡介苗"));
        QCOMPARE(w.LabName->text(), QStringLiteral("卡介苗"));
        QCOMPARE(w.CmbGether->currentText(), QStringLiteral("出生时"));
        QVERIFY(w.CodAdd->isEnabled());
        QVERIFY(w.CodRen->isEnabled());
        QVERIFY(w.CodDel->isEnabled());
        QCOMPARE(w.DBGrid1->model()->rowCount(), 3);
        QCOMPARE(w.DBGrid1->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("特定时间"));
        {
            store::Database start(e.app.folder(), store::DbFile::Start);
            const store::Row texts = start.first(QStringLiteral("添加文本表"));
            // The stored text separates lines with CR LF, while toPlainText returns a bare LF.
            // This check makes sure the sample text has a line break, so that the comparisons
            // below really exercise the conversion.
            QVERIFY(texts.value(0).toString().contains(QStringLiteral("\r\n")));
            QCOMPARE(w.THead->toPlainText(),
                     texts.value(0).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QCOMPARE(w.TEnd->toPlainText(),
                     texts.value(1).toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
        // Filling the editors and lists while opening must not count as a change, or leaving an
        // untouched window would ask about a rebuild.
        QCOMPARE(w.changeCount(), 0);
    }

    // Every control lies inside the window and clear of the others, captions included.
    void controlsDoNotOverlap()
    {
        Editor e;
        FrmStart& w = *e.window;
        QList<QWidget*> controls;
        // Only direct children share the window's coordinates, so their rectangles can be compared
        // with each other. Hidden ones take up no visible space and are skipped.
        for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible())
                controls.append(c);
        // Guards against an empty pass: if the window were not shown, the list would be empty and
        // the loops below would check nothing.
        QVERIFY(controls.size() > 20);
        // A caption's box is as tall as its font's line with its leading; its text is what must
        // stay clear.
        const auto area = [](const QWidget* c) {
            // tightBoundingRect measures from the start of the baseline, with the glyphs above it
            // at negative y. Adding the font's ascent to the label's top left corner moves the
            // rectangle to where the text is drawn in the window.
            if (const auto* l = qobject_cast<const QLabel*>(c))
                return l->fontMetrics().tightBoundingRect(l->text()).translated(
                    l->pos() + QPoint(0, l->fontMetrics().ascent()));
            return c->geometry();
        };
        for (int i = 0; i < controls.size(); ++i) {
            QVERIFY2(w.rect().contains(area(controls.at(i))), qPrintable(controls.at(i)->objectName()));
            // Starting at i + 1 compares each pair once and never a control with itself. On
            // failure the two object names are printed with a slash between them.
            for (int j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!area(controls.at(i)).intersects(area(controls.at(j))),
                         qPrintable(controls.at(i)->objectName() + QLatin1Char('/') +
                                    controls.at(j)->objectName()));
        }
    }

    // The navigator and the grid move the same current row, and the editors follow it either way.
    // Moving past either end leaves the row where it is, and no movement counts as a change.
    void navigatorAndGridChooseTheRow()
    {
        Editor e;
        FrmStart& w = *e.window;
        QTest::mouseClick(e.navigator("MoveNext"), Qt::LeftButton);
        QCOMPARE(w.LabName->text(), QStringLiteral("乙肝1"));
        QCOMPARE(w.CmbGether->currentText(), QStringLiteral("卡介苗"));
        QCOMPARE(w.CmbDate->currentText(), QStringLiteral("一个月"));
        QCOMPARE(w.CmbSum->currentText(), QStringLiteral("星期二"));
        // MoveLast lands on the third row, so the MoveNext after it has nowhere to go. The
        // MovePrevious that follows must then reach the second row, which shows that the extra
        // step was not remembered.
        QTest::mouseClick(e.navigator("MoveLast"), Qt::LeftButton);
        QTest::mouseClick(e.navigator("MoveNext"), Qt::LeftButton); // stays on the last row
        QCOMPARE(w.TetName->text(), QStringLiteral("乙肝2"));
        QCOMPARE(w.CmbSum->currentText(), QStringLiteral("30日"));
        QTest::mouseClick(e.navigator("MovePrevious"), Qt::LeftButton);
        QCOMPARE(w.TetName->text(), QStringLiteral("乙肝1"));
        QTest::mouseClick(e.navigator("MoveFirst"), Qt::LeftButton);
        QTest::mouseClick(e.navigator("MovePrevious"), Qt::LeftButton); // stays on the first row
        QCOMPARE(w.TetName->text(), QStringLiteral("卡介苗"));

        e.clickGridRow(2);
        QCOMPARE(w.LabName->text(), QStringLiteral("乙肝2"));
        QCOMPARE(w.CmbDate->currentText(), QStringLiteral("五岁"));
        QCOMPARE(w.DBGrid1->currentIndex().row(), 2);
        QCOMPARE(w.changeCount(), 0);
    }

    void storedValueMissingFromAListKeepsThePreviousChoice()
    {
        // The second row refers to 丙, which is no dose in the schedule, and its interval and day
        // rule are not in their lists either. The name still changes to 乙, while the three lists
        // keep the first row's 出生时, 三个月 and 星期一.
        Editor e(
            {{QStringLiteral("甲"), QStringLiteral("出生时"), QStringLiteral("三个月"),
              QStringLiteral("星期一")},
             {QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("半年"), QStringLiteral("31日")}});
        QTest::mouseClick(e.navigator("MoveNext"), Qt::LeftButton);
        QCOMPARE(e.window->TetName->text(), QStringLiteral("乙"));
        QCOMPARE(e.window->CmbGether->currentText(), QStringLiteral("出生时"));
        QCOMPARE(e.window->CmbDate->currentText(), QStringLiteral("三个月"));
        QCOMPARE(e.window->CmbSum->currentText(), QStringLiteral("星期一"));
    }

    void addingToAnEmptyScheduleEnablesChangeAndDelete()
    {
        // The argument is spelled out as an empty list because leaving it off would bring in the
        // three default rows.
        Editor e(QList<Row>{});
        FrmStart& w = *e.window;
        QVERIFY(!w.CodAdd->isEnabled());
        QVERIFY(!w.CodRen->isEnabled());
        QVERIFY(!w.CodDel->isEnabled());
        // Typing a name is what enables adding; changing and deleting also need a row and stay off
        // until the first one is stored.
        e.typeName(QStringLiteral("卡介苗"));
        QVERIFY(w.CodAdd->isEnabled());
        w.CmbSum->setCurrentIndex(w.CmbSum->findText(QStringLiteral("星期三")));
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodAdd, Qt::LeftButton);

        const auto& asked = e.dialogs.shown().last();
        QCOMPARE(asked.text, QStringLiteral("确实要添加此项吗？"));
        QCOMPARE(asked.icon, Dialogs::Icon::Question);
        QCOMPARE(asked.title, QStringLiteral("Start"));
        // The reference and interval were never touched, so the stored 出生时 and 零个月 are what the
        // lists offer when there is no row to load.
        QCOMPARE(schedule(e.app), (QList<Row>{{QStringLiteral("卡介苗"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("星期三")}}));
        QVERIFY(w.CodRen->isEnabled());
        QVERIFY(w.CodDel->isEnabled());
        QCOMPARE(items(w.CmbGether), (QStringList{QStringLiteral("出生时"), QStringLiteral("卡介苗")}));
        QCOMPARE(w.LabName->text(), QStringLiteral("卡介苗"));
        QCOMPARE(w.changeCount(), 1);
    }

    void deletingTheLastRowDisablesChangeAndDelete()
    {
        // A schedule of one row, so a single deletion empties it. Changing and deleting are then
        // disabled and the reference list shrinks to 出生时, while adding stays possible.
        Editor e({kThree.first()});
        FrmStart& w = *e.window;
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodDel, Qt::LeftButton);
        QCOMPARE(e.dialogs.lastMessage(), QStringLiteral("确实要删除此项吗？"));
        QVERIFY(schedule(e.app).isEmpty());
        QVERIFY(!w.CodRen->isEnabled());
        QVERIFY(!w.CodDel->isEnabled());
        QVERIFY(w.CodAdd->isEnabled());
        QVERIFY(w.LabName->text().isEmpty());
        QCOMPARE(items(w.CmbGether), QStringList{QStringLiteral("出生时")});
        QCOMPARE(w.changeCount(), 1);
    }

    // A reference to a name that has gone falls back to 出生时, after a rename as well as after a
    // deletion. It does not move on to the new name.
    void referencesFollowRenamesAndDeletions()
    {
        Editor e;
        FrmStart& w = *e.window;
        e.typeName(QStringLiteral("卡介苗2"));
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodRen, Qt::LeftButton);
        QCOMPARE(e.dialogs.lastMessage(), QStringLiteral("确实要更改此项吗？"));
        // 乙肝1 referred to 卡介苗, which is now called 卡介苗2, so its reference becomes 出生时 while its
        // interval and day rule stay. 乙肝2 refers to 乙肝1, which still exists, and is untouched.
        QCOMPARE(schedule(e.app), (QList<Row>{{QStringLiteral("卡介苗2"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")},
                                              {QStringLiteral("乙肝1"), QStringLiteral("出生时"),
                                               QStringLiteral("一个月"), QStringLiteral("星期二")},
                                              {QStringLiteral("乙肝2"), QStringLiteral("乙肝1"),
                                               QStringLiteral("五岁"), QStringLiteral("30日")}}));
        QCOMPARE(items(w.CmbGether), (QStringList{QStringLiteral("出生时"), QStringLiteral("卡介苗2"),
                                                  QStringLiteral("乙肝1"), QStringLiteral("乙肝2")}));
        QCOMPARE(w.LabName->text(), QStringLiteral("卡介苗2")); // the first row is current again

        // Row 1 is 乙肝1. Once it is deleted, 乙肝2 moves up to index 1, and its reference to the
        // deleted dose is replaced by 出生时.
        e.clickGridRow(1);
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodDel, Qt::LeftButton);
        QCOMPARE(schedule(e.app).size(), 2);
        QCOMPARE(schedule(e.app).at(1).at(1), QStringLiteral("出生时"));
        QCOMPARE(items(w.CmbGether),
                 (QStringList{QStringLiteral("出生时"), QStringLiteral("卡介苗2"), QStringLiteral("乙肝2")}));
        QCOMPARE(w.changeCount(), 2);
    }

    // The handlers ask the role too: an account that is no administrator changes no schedule row
    // and opens no 备份与恢复, and is told why.
    void otherRolesRefused_data()
    {
        // The action travels through the data table as a plain int, which needs no metatype of its
        // own, and is cast back where the expected refusal is built.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("action");
        QTest::newRow("add") << QStringLiteral("CodAdd") << int(clinic::Action::Schedule);
        QTest::newRow("change") << QStringLiteral("CodRen") << int(clinic::Action::Schedule);
        QTest::newRow("delete") << QStringLiteral("CodDel") << int(clinic::Action::Schedule);
        QTest::newRow("backups") << QStringLiteral("CodBackup") << int(clinic::Action::Restore);
    }

    void otherRolesRefused()
    {
        QFETCH(QString, button);
        QFETCH(int, action);
        Editor e;
        const clinic::Session clerk{QStringLiteral("wangli"), QString(), clinic::Role::Clerk};
        e.window->setSession(clerk);
        // 麻疹 is a valid new name, so a refusal here comes from the role and not from the check of
        // the name.
        e.typeName(QStringLiteral("麻疹"));
        QTest::mouseClick(e.window->findChild<QPushButton*>(button), Qt::LeftButton);
        // Comparing the whole message list shows that the refusal is the sole message: no question
        // was asked before or after it.
        QCOMPARE(e.dialogs.messages(), QStringList{clerk.refusal(clinic::Action(action))});
        QCOMPARE(schedule(e.app), kThree);
        QCOMPARE(e.window->changeCount(), 0);
        QVERIFY(!e.window->findChild<FrmBackup*>());
    }

    void noToAQuestionChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::newRow("add") << QStringLiteral("CodAdd") << QStringLiteral("确实要添加此项吗？");
        QTest::newRow("change") << QStringLiteral("CodRen") << QStringLiteral("确实要更改此项吗？");
        QTest::newRow("delete") << QStringLiteral("CodDel") << QStringLiteral("确实要删除此项吗？");
    }

    void noToAQuestionChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, question);
        Editor e;
        // The name differs from every stored one, so an add or change that went ahead in spite of
        // the No would show in the stored rows.
        e.typeName(QStringLiteral("麻疹"));
        e.dialogs.answerNext(Dialogs::Answer::No);
        QTest::mouseClick(e.window->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(e.dialogs.lastMessage(), question);
        QCOMPARE(e.dialogs.shown().last().buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(schedule(e.app), kThree);
        // 出生时 and the three doses make four entries; the reference list must not be refilled with
        // a dose that was not stored.
        QCOMPARE(e.window->CmbGether->count(), 4);
        QCOMPARE(e.window->changeCount(), 0);
    }

    // Each row breaks the naming rule in its own way: empty, the reserved 出生时, a name already in
    // the schedule, the same name in another case, or a column of the card file. Doses are
    // themselves columns of the card table, so a dose named 姓名 or 接种(3) would collide with one
    // there.
    void refusedNameChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("change to empty") << QStringLiteral("CodRen") << QString();
        QTest::newRow("add birth") << QStringLiteral("CodAdd") << QStringLiteral("出生时");
        QTest::newRow("add same name") << QStringLiteral("CodAdd") << QStringLiteral("乙肝1");
        QTest::newRow("change to another row's name") << QStringLiteral("CodRen") << QStringLiteral("乙肝2");
        QTest::newRow("add a name in another case") << QStringLiteral("CodAdd") << QStringLiteral("bcg");
        QTest::newRow("change to a fixed column") << QStringLiteral("CodRen") << QStringLiteral("姓名");
        QTest::newRow("add a given-date column") << QStringLiteral("CodAdd") << QStringLiteral("接种(3)");
    }

    void refusedNameChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QList<Row> rows = kThree;
        // Supplies the stored name that "bcg" clashes with. It goes last, so 卡介苗 remains the
        // current row that the change cases act on.
        rows.append({QStringLiteral("BCG"), QStringLiteral("出生时"), QStringLiteral("零个月"),
                     QStringLiteral("无")});
        Editor e(rows);
        e.typeName(name);
        // With a Yes waiting, a name that slipped through the check would be stored and the
        // schedule comparison below would fail.
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        // Calls the handler by name instead of clicking, so that its own check is reached whatever
        // the enabled state of the button, for instance with an empty name.
        QMetaObject::invokeMethod(e.window.get(),
                                  button == QStringLiteral("CodAdd") ? "CodAdd_Click" : "CodRen_Click");
        QCOMPARE(e.dialogs.shown().size(), 1);
        QCOMPARE(e.dialogs.shown().last().icon, Dialogs::Icon::Warning);
        // The single message is the warning, so the name is checked before the question is put.
        QCOMPARE(e.questions(), 0);
        QCOMPARE(schedule(e.app), rows);
        QCOMPARE(e.window->changeCount(), 0);

        e.window->close();
        QVERIFY(e.window->hasEnded()); // nothing counted, so nothing to rebuild
        QVERIFY(copies(e.app).isEmpty());
    }

    // The check for duplicates ignores case but must leave out the row being changed. Otherwise
    // BCG could not become bcg, because it would clash with itself.
    void changingARowKeepsItsOwnNameInAnyCase()
    {
        Editor e({{QStringLiteral("BCG"), QStringLiteral("出生时"), QStringLiteral("零个月"),
                   QStringLiteral("无")}});
        e.typeName(QStringLiteral("bcg"));
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(e.window->CodRen, Qt::LeftButton);
        QCOMPARE(schedule(e.app).at(0).at(0), QStringLiteral("bcg"));
        QCOMPARE(e.window->changeCount(), 1);
    }

    void printTextsAloneAreStoredWithoutARebuild()
    {
        Editor e;
        FrmStart& w = *e.window;
        // Taken before any editing, to show later that leaving with new print texts alone does not
        // touch the card file.
        const QByteArray card = bytes(e.app.path(QStringLiteral("New.mdb")));
        w.THead->clear();
        type(w.THead, QStringLiteral("第一行"));
        // The line break is sent as a real Return key, since type sends text under an unknown key
        // code. It is expected in the database as CR LF.
        QTest::keyClick(w.THead, Qt::Key_Return);
        type(w.THead, QStringLiteral("第二行"));
        w.TEnd->clear();
        type(w.TEnd, QStringLiteral("谢谢"));
        // The count covers schedule changes. Print texts stay out of it, which is why leaving asks
        // nothing and rebuilds nothing.
        QCOMPARE(w.changeCount(), 0);

        QTest::mouseClick(w.CodExit, Qt::LeftButton);
        QVERIFY(w.hasEnded());
        QVERIFY(!w.isVisible());
        QVERIFY(e.dialogs.shown().isEmpty());
        QCOMPARE(bytes(e.app.path(QStringLiteral("New.mdb"))), card);
        QVERIFY(copies(e.app).isEmpty());
        store::Database start(e.app.folder(), store::DbFile::Start);
        const store::Row texts = start.first(QStringLiteral("添加文本表"));
        QCOMPARE(texts.value(0).toString(), QStringLiteral("第一行\r\n第二行"));
        QCOMPARE(texts.value(1).toString(), QStringLiteral("谢谢"));
    }

    void printTextsAreStoredWhenTheProgramQuits()
    {
        Editor e;
        e.window->TEnd->setPlainText(QStringLiteral("下次再来"));
        // Invokes the application's quit signal through the meta-object, so that its receivers run
        // without ending the test program. The window is neither closed nor left by its button, so
        // storing the text depends on this signal.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        store::Database start(e.app.folder(), store::DbFile::Start);
        QCOMPARE(start.first(QStringLiteral("添加文本表")).value(1).toString(), QStringLiteral("下次再来"));
    }

    void printTextTakesAtMostFiveHundredCharacters()
    {
        Editor e;
        QPlainTextEdit* head = e.window->THead;
        head->clear();
        // 497 characters and a line break counted as two make 499, so of 甲乙 just 甲 still fits.
        type(head, QString(497, QChar(u'字')));
        QTest::keyClick(head, Qt::Key_Return); // a line break counts as two
        type(head, QStringLiteral("甲乙"));
        QCOMPARE(head->toPlainText(), QString(497, QChar(u'字')) + QStringLiteral("\n甲"));
        // The two keys remove 甲 and then the line break, which brings the text back to 497. Three
        // places are free, so 一二三 is kept from the five inserted characters; the limit thus also
        // holds for text that is not typed.
        QTest::keyClick(head, Qt::Key_Backspace);
        QTest::keyClick(head, Qt::Key_Backspace);
        head->insertPlainText(QStringLiteral("一二三四五"));
        QCOMPARE(head->toPlainText(), QString(497, QChar(u'字')) + QStringLiteral("一二三"));
    }

    void changeThatChangedNothingStillAsksAndNoStays()
    {
        PELV_SKIP_ON_SERVER(); // the copy and the steps of a card file
        Editor e;
        FrmStart& w = *e.window;
        const QString card = e.app.path(QStringLiteral("New.mdb"));
        const QByteArray before = bytes(card);
        // Nothing was edited, so the same values are written back. A confirmed change counts even
        // so, and that is enough to bring up the rebuild question.
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodRen, Qt::LeftButton);
        QCOMPARE(schedule(e.app), kThree);
        QCOMPARE(w.changeCount(), 1);

        w.close(); // the close box; the unscripted question is answered No
        const auto& asked = e.dialogs.shown().last();
        QCOMPARE(asked.text, QStringLiteral("数据库数据已经改变，\r\n点击“是”将会删除以前的数据库，\r\n"
                                            "建立最新的空数据库，旧数据将存储为“*.old”文件。\r\n\r\n"
                                            "点击“否”将返回“初始设定”。"));
        QCOMPARE(asked.icon, Dialogs::Icon::Warning);
        QCOMPARE(asked.buttons, Dialogs::Buttons::YesNoDefaultNo); // Enter keeps the card file
        QVERIFY(w.isVisible());
        QVERIFY(!w.hasEnded());
        QCOMPARE(w.changeCount(), 1);
        // After a No the window stays open with its count, and the card file is the same byte for
        // byte. The next attempt to leave must therefore ask again.
        QCOMPARE(bytes(card), before);

        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodExit, Qt::LeftButton);
        const auto& done = e.dialogs.shown().last();
        // The name comes from the fixed clock: two digits for the year, month and day without
        // leading zeros, then hour and minute, so 13:05 appears as "13 5".
        QCOMPARE(done.text, QStringLiteral("原有数据库已清空，\r\n新数据库已经建立。\r\n旧数据保存在：") +
                                QDir::toNativeSeparators(e.app.path(QStringLiteral("04-3-5 13 5.old"))));
        QCOMPARE(done.icon, Dialogs::Icon::None);
        QCOMPARE(done.buttons, Dialogs::Buttons::Ok);
        QVERIFY(w.hasEnded());
        QVERIFY(!w.isVisible());
        QCOMPARE(copies(e.app), QStringList{QStringLiteral("04-3-5 13 5.old")});
        // A checked copy of the four files as they were just before, besides the day's copy.
        if (!testsupport::AppFixture::onServer()) {
            const QDir root(store::Backups(e.app.folder()).root());
            // The folder for the copy before the rebuild carries the time down to the second,
            // 130500, besides the date that the day's folder has.
            QCOMPARE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                     (QStringList{QStringLiteral("2004-03-05"), QStringLiteral("2004-03-05 重建前 130500")}));
            const QString copy = root.filePath(QStringLiteral("2004-03-05 重建前 130500/New.mdb"));
            QCOMPARE(store::Database(copy).columnCount(store::kCardTable),
                     57); // the old schedule's card file
        }
        QCOMPARE(bytes(e.app.path(QStringLiteral("04-3-5 13 5.old"))).isEmpty(), false);
        // The new card table follows the schedule: three doses give 15 columns, and
        // rebuildWaitsForTheMainProgram gets 13 with two, so a dose accounts for two columns.
        QCOMPARE(store::Database(e.app.folder(), store::DbFile::New).columnCount(store::kCardTable), 15);
        // Every step was shown while it ran, the replacing one last.
        QCOMPARE(w.rebuildProgress(),
                 (QStringList{QStringLiteral("正在备份原有数据库……"), QStringLiteral("正在检查备份文件……"),
                              QStringLiteral("正在建立新数据库……"), QStringLiteral("正在检查新数据库……"),
                              QStringLiteral("正在替换原有数据库，请不要关闭程序……")}));
    }

    void rebuildWaitsForTheMainProgram()
    {
        Editor e;
        FrmStart& w = *e.window;
        const QString card = e.app.path(QStringLiteral("New.mdb"));
        const QByteArray before = bytes(card);
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        // A confirmed deletion makes the count non-zero, so that leaving leads to a rebuild.
        QTest::mouseClick(w.CodDel, Qt::LeftButton);
        {
            // A shared lock held by the test plays the main program with the cards open. It must
            // stay in a named variable: the lock lasts until the closing brace, and the second
            // attempt to leave succeeds because it has been released by then.
            const auto held = store::CardLock::tryAcquire(e.app.folder(), store::CardLock::Mode::Shared);
            QVERIFY(held);
            e.dialogs.answerNext(Dialogs::Answer::Yes);
            QTest::mouseClick(w.CodExit, Qt::LeftButton);
            // On a server the message also says how many programs have the cards open.
            QCOMPARE(e.dialogs.lastMessage(),
                     testsupport::AppFixture::onServer()
                         ? QStringLiteral("主程序正在使用儿童建卡数据库，请先退出主程序。\r\n"
                                          "现在有 1 个程序连着服务器上的儿童建卡数据库。")
                         : QStringLiteral("主程序正在使用儿童建卡数据库，请先退出主程序。"));
            QVERIFY(w.isVisible());
            // The refusal comes before anything is replaced: the card file is unchanged and no
            // .old file has appeared.
            QCOMPARE(bytes(card), before);
            QVERIFY(copies(e.app).isEmpty());
        }
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodExit, Qt::LeftButton);
        QVERIFY(w.hasEnded());
        // One of the three doses was deleted, so the table has two columns fewer than the 15 that
        // the full schedule gives.
        QCOMPARE(store::Database(e.app.folder(), store::DbFile::New).columnCount(store::kCardTable), 13);
    }

    // Even after a Yes to the rebuild, a schedule without rows is refused with a message. The
    // window stays open and the card file stays as it was.
    void emptyScheduleIsNotRebuilt()
    {
        Editor e({kThree.first()});
        FrmStart& w = *e.window;
        const QByteArray before = bytes(e.app.path(QStringLiteral("New.mdb")));
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodDel, Qt::LeftButton);
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodExit, Qt::LeftButton);
        QVERIFY(e.dialogs.lastMessage().contains(QStringLiteral("疫苗名称表是空的")));
        QVERIFY(w.isVisible());
        QCOMPARE(bytes(e.app.path(QStringLiteral("New.mdb"))), before);
        QVERIFY(copies(e.app).isEmpty());
    }

    // Who a dose is for is edited beside the four editors and stored with the row; a birth date
    // that is no date is refused before the question. Renamed, a dose takes its given dates along
    // into the new card file, and a dose not for the child gets no due date there.
    void eligibilityAndRenamedDoseCarriedOver()
    {
        PELV_SKIP_ON_SERVER(); // the messages name the copy file
        Editor e;
        FrmStart& w = *e.window;
        // Gives the card table a column for each dose of this schedule, so that the card below can
        // be stored under 卡介苗 and later be carried over by name.
        e.app.replaceCardFile({QStringLiteral("卡介苗"), QStringLiteral("乙肝1"), QStringLiteral("乙肝2")});
        {
            store::Database cards(e.app.folder(), store::DbFile::New);
            // The card of a girl with a date under 卡介苗 and another in 接种(1). 乙肝1 and 乙肝2 are left
            // unset, so whatever they hold afterwards comes from the transfer.
            cards.append(store::kCardTable, {{QStringLiteral("金卡号"), 7},
                                             {QStringLiteral("编号"), 20040007},
                                             {QStringLiteral("性别"), QStringLiteral("女")},
                                             {QStringLiteral("出生日期"), QDate(2004, 1, 2)},
                                             {QStringLiteral("卡介苗"), QDate(2004, 1, 2)},
                                             {QStringLiteral("接种(1)"), QDate(2004, 1, 3)}});
        }
        QVERIFY(w.CmbForSex->isEnabled());
        e.typeName(QStringLiteral("BCG"));
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodRen, Qt::LeftButton);
        // The window remembers old name to new name. Without that pair the transfer could not tell
        // that the new column BCG continues 卡介苗.
        QCOMPARE(w.renamed(), (QHash<QString, QString>{{QStringLiteral("卡介苗"), QStringLiteral("BCG")}}));

        e.clickGridRow(2);
        QCOMPARE(w.TetName->text(), QStringLiteral("乙肝2"));
        QCOMPARE(w.CmbForSex->currentText(), QStringLiteral("全部"));
        w.CmbForSex->setCurrentText(QStringLiteral("男"));
        // Month 13 and day 40 make this no date. No answer is scripted for the click, and the
        // count staying at 1 shows that nothing was stored.
        w.TxtBornFrom->setText(QStringLiteral("2003-13-40"));
        QTest::mouseClick(w.CodRen, Qt::LeftButton);
        QVERIFY(e.dialogs.lastMessage().contains(QStringLiteral("“出生不早于”不是日期")));
        QCOMPARE(w.changeCount(), 1);
        w.TxtBornFrom->setText(QStringLiteral("2003-11-10"));
        e.dialogs.answerNext(Dialogs::Answer::Yes);
        QTest::mouseClick(w.CodRen, Qt::LeftButton);
        QCOMPARE(w.changeCount(), 2);
        {
            store::Database start(e.app.folder(), store::DbFile::Start);
            // Values 4 and 5 are the sex and the earliest birth date, which lie past the four
            // columns that schedule() returns; hence the direct read.
            const store::Row stored = start.select(kSchedule).rows.at(2);
            QCOMPARE(stored.value(4).toString(), QStringLiteral("男"));
            QCOMPARE(stored.value(5).toDate(), QDate(2003, 11, 10));
        }
        // Moving to another row and back makes the editors load again from the row, so the values
        // seen at the end are not just what was typed earlier.
        e.clickGridRow(0);
        QCOMPARE(w.CmbForSex->currentText(), QStringLiteral("全部"));
        QVERIFY(w.TxtBornFrom->text().isEmpty());
        e.clickGridRow(2);
        QCOMPARE(w.CmbForSex->currentText(), QStringLiteral("男"));
        QCOMPARE(w.TxtBornFrom->text(), QStringLiteral("2003-11-10"));

        // Drops the messages recorded so far, so the checks after leaving look at the messages of
        // leaving alone.
        e.dialogs.clear();
        // Answers are used up in the order they are given, so they must follow the order of the
        // questions: first the rebuild, then the transfer of the cards.
        e.dialogs.answerNext(Dialogs::Answer::Yes); // rebuild
        e.dialogs.answerNext(Dialogs::Answer::Yes); // carry the cards over
        QTest::mouseClick(w.CodExit, Qt::LeftButton);
        QVERIFY(w.hasEnded());
        QVERIFY(e.dialogs.messages().contains(QStringLiteral("把原有儿童卡片转入新数据库吗？")));
        QVERIFY(e.dialogs.lastMessage().startsWith(QStringLiteral("原有儿童卡片已转入新数据库，")));
        store::Database cards(e.app.folder(), store::DbFile::New);
        const store::Rows all = cards.select(store::kCardTable);
        QCOMPARE(all.rows.size(), 1);
        // The date stored under 卡介苗 is found under the new name, and 接种(1) keeps its own date, 3
        // January.
        QCOMPARE(all.value(0, QStringLiteral("BCG")).toDate(), QDate(2004, 1, 2));
        QCOMPARE(all.value(0, QStringLiteral("接种(1)")).toDate(), QDate(2004, 1, 3));
        // The old card had no date for 乙肝1, so a valid one here was worked out during the
        // transfer. For 乙肝2 the column is there but empty, because the card says 女 and the dose is
        // now for 男.
        QVERIFY(all.value(0, QStringLiteral("乙肝1")).toDate().isValid());
        QVERIFY(all.value(0, QStringLiteral("乙肝2")).isNull()); // for boys only now
    }
};

// Creates the application object and runs the private slots as tests. The moc output is included
// below it because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSetupWindow)
#include "tst_setup_window.moc"
