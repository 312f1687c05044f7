// Hostile values through every field of the main program that writes or queries: the card and its
// dates, the given dates, the lookups and queries of the card grid, a card typed into the grid,
// the settings page's texts, margins, sizes and password, the input boxes, the login, and the
// report window's units and address. Each value is stored and read back exactly or refused with
// a clear message; a refusal changes nothing in any file, no SQL text ever carries the value, and
// every file passes SQLite's integrity check afterwards.

#include "FileChecks.h"
#include "HostileValues.h"
#include "MainWindow.h"
#include "SqlTrace.h"
#include "TestContext.h"

#include "browser/BrowserPage.h"
#include "browser/CardGrid.h"
#include "browser/CardTableModel.h"
#include "clinic/Query.h"
#include "login/frmLogin.h"
#include "mainwindow/FrmGen.h"
#include "reports/Form2.h"
#include "schedule/LunarPanel.h"
#include "schedule/SchedulePage.h"
#include "settings/AddressesPanel.h"
#include "settings/PasswordChangePanel.h"
#include "settings/PrintPanel.h"
#include "settings/RemindersPanel.h"
#include "settings/SettingsPage.h"

#include "print/PrintSurface.h"
#include "store/Accounts.h"
#include "store/Database.h"
#include "store/Password.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using platform::Dialogs;
using platform::Formats;
using reliability::changedTables;
using reliability::snapshot;
using reliability::Snapshot;

namespace {

const QString kCards = store::kCardTable;
// Snapshots are looked up by file name, a slash and the table name. cardFields uses this key to
// take the number of cards before a save as before.value(kCardFile).size(), so the text must match
// the form that snapshot() produces.
const QString kCardFile = QStringLiteral("New.mdb/") + store::kCardTable;
// A card stored adds its row to the card file's audit trail in the same write.
const QStringList kCardAndLog{kCardFile, QStringLiteral("New.mdb/") + store::kAuditTable};

/// Puts a text into a box as a paste does: the selection is replaced and the length limit holds.
void paste(QLineEdit* box, const QString& value)
{
    // With the whole text selected, insert() replaces it, so an empty value clears the box. What
    // the box keeps may be shorter than the value, which is why the tests read box->text() back
    // after pasting and compare stored data with that text.
    box->selectAll();
    box->insert(value);
}

/// The main window over a fresh application folder, shown and active, its lists filled.
struct Main
{
    // The context is declared before the window, so it is built first and destroyed last, and the
    // window can use it for its whole life. The three page pointers are borrowed from the window
    // and stay null until open() succeeds.
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    SchedulePage* p = nullptr;
    BrowserPage* b = nullptr;
    SettingsPage* s = nullptr;

    // Returns false both when the window cannot be opened and when its lists did not load.
    // Anything that goes through p, b or s needs this call first, while cards() and storeCard()
    // use only the context and also work before it.
    bool open()
    {
        if (!testsupport::openMainWindow(t, w))
            return false;
        p = w->schedulePage();
        b = w->browserPage();
        s = w->settingsPage();
        return w->listsLoaded();
    }

    const QString& dir() const { return t.app.dir(); }

    static void choose(QComboBox* box, int index)
    {
        // The box is set one entry short and the Down key makes the last step, so the choice
        // arrives as user input and not only as a change made by code. For index 0 the box first
        // goes to -1, no entry, and Down lands on entry 0.
        box->setCurrentIndex(index - 1);
        QTest::keyClick(box, Qt::Key_Down);
    }

    void preview(const QString& birth)
    {
        paste(p->Txtborn, birth);
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
    }

    /// A card that is valid in every field.
    void fillCard(qlonglong goldCard, qlonglong number)
    {
        // The birth date is not filled here, because preview() types it. Callers fill the whole
        // card first and then paste the hostile value over a single box, so that value alone can
        // be the reason for a refusal.
        paste(p->TxtSR[4], QString::number(goldCard));
        paste(p->TxtSR[0], QString::number(number));
        paste(p->TxtSR[1], QStringLiteral("张三"));
        paste(p->TxtSR[2], QStringLiteral("李四"));
        paste(p->TxtSR[3], QStringLiteral("张小明"));
        paste(p->CmbDiZi->lineEdit(), QStringLiteral("城关镇"));
        paste(p->TxtSR[5], QStringLiteral("13900000000"));
        // The sex is chosen only while the box has no entry, so a second card filled in the same
        // window keeps the choice it finds.
        if (p->CmbSex->currentIndex() < 0)
            choose(p->CmbSex, 0);
    }

    store::Rows cards() const
    {
        // A database object of its own is opened for the call, so the result is what the store
        // holds and not what the window's grid has loaded. Callers take the last row as the card
        // added most recently.
        store::Database db(t.app.folder(), store::DbFile::New);
        return db.select(kCards);
    }

    /// Adds a card straight to the card file; false when the store refuses it.
    bool storeCard(const store::Values& values) const
    {
        // Only store::Error is turned into false, and any other exception goes on to the caller.
        // Tests that depend on the card check the result, while those that can work without it
        // ignore it.
        try {
            store::Database db(t.app.folder(), store::DbFile::New);
            db.append(kCards, values);
            return true;
        } catch (const store::Error&) {
            return false;
        }
    }
};

/// The texts of the boxes shown, for a failure to name them.
/// The stored hash of an account's password, as the file keeps it.
QString accountHash(store::Database& start, const QString& login)
{
    const store::Rows rows =
        start.select(store::kAccountTable, store::Filter::where(u"登录名"_s, store::Op::Eq, login));
    // An account that is not there gives an empty string instead of a read of row 0 in an empty
    // result. The caller's check for the $argon2id$ prefix then fails plainly.
    return rows.rows.isEmpty() ? QString() : rows.value(0, u"密码"_s).toString();
}

QString describe(const QList<testsupport::FakeDialogs::Shown>& shown)
{
    QStringList texts;
    for (const auto& s : shown)
        texts.append(s.text);
    return texts.join(QStringLiteral(" | "));
}

bool isRefusal(const testsupport::FakeDialogs::Shown& box)
{
    // Input boxes do not count, and neither does a message with any icon other than warning or
    // critical. A success message that appears where a refusal is due therefore fails the check.
    return !box.isInput && (box.icon == Dialogs::Icon::Warning || box.icon == Dialogs::Icon::Critical);
}

/// The value the card table holds for a column after a save of this text.
QVariant expectedCardValue(const QString& column, const QString& shown)
{
    // The parsed number is used without a test, so the text must be a number here; cardFields
    // calls this only after a save that succeeded. The cast to a whole number drops any fraction.
    if (column == u"金卡号" || column == u"编号")
        return QVariant(qlonglong(*Formats::number(shown)));
    // An empty box is not stored as empty for these columns: the two names become "No" and the
    // telephone becomes "无". A text that is not empty, and any text for the other columns, is
    // expected back unchanged.
    if ((column == u"母名" || column == u"姓名") && shown.isEmpty())
        return QStringLiteral("No");
    if (column == u"电话" && shown.isEmpty())
        return QStringLiteral("无");
    return shown;
}

} // namespace

// Qt Test runs a data-driven slot once for each hostile value, with init() before and cleanup()
// after it. A slot first stores the value in m_value and then calls fresh(), because cleanup()
// relies on both: the value to search the traced statements, and the Main to find the files to
// check.
class TestHostileMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { reliability::SqlTrace::install(); }

    // The trace is installed once for the whole run, so it has to be emptied before each row.
    // Otherwise cleanup() would search statements left by an earlier row for this row's value.
    void init() { reliability::SqlTrace::clear(); }

    void cleanup()
    {
        // Whatever a row did, no statement was built from the value, and every file is sound.
        if (reliability::distinctive(m_value)) {
            // Only values that distinctive() accepts are searched for. A very short or ordinary
            // text could stand in a statement without having come from the input, and a match
            // would then prove nothing.
            const QStringList carrying = reliability::SqlTrace::carrying(m_value);
            QVERIFY2(carrying.isEmpty(), qPrintable(carrying.join(QStringLiteral("\n"))));
        }
        if (m_main) {
            // The files are checked while Main still exists, since its context supplies the
            // folder. Main is released before the verdict because a failing QVERIFY2 returns at
            // once, and the window would otherwise live on into the next row.
            const QStringList problems = reliability::integrityProblems(m_main->dir());
            m_main.reset();
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        }
        m_value.clear();
    }

    // ---- The main page ----

    void cardFields_data() { reliability::addHostileValues(); }
    void cardFields()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        QVERIFY(m.open());
        m.preview(QStringLiteral("04-3-1"));
        QVERIFY(m.p->scheduleComputed());

        const struct
        {
            int box; // TxtSR index, -1 for the address
            const char16_t* column;
        } fields[] = {{4, u"金卡号"}, {0, u"编号"},  {1, u"父名"}, {2, u"母名"},
                      {3, u"姓名"},   {-1, u"住址"}, {5, u"电话"}};
        for (int i = 0; i < 7; ++i) {
            const QString column = QString::fromUtf16(fields[i].column);
            // Each card a child of its own: its own preview, and a birth date no other card has.
            m.preview(QStringLiteral("04-3-%1").arg(1 + i));
            // The numbers keep the seven cards apart: pass 0 uses birth date 04-3-1, card 100 and
            // number 200, and pass 6 uses 04-3-7, 106 and 206. A clash between two ordinary values
            // can then not be mistaken for a refusal of the hostile one.
            m.fillCard(100 + i, 200 + i);
            QLineEdit* box = fields[i].box >= 0 ? m.p->TxtSR[fields[i].box] : m.p->CmbDiZi->lineEdit();
            paste(box, value);
            // From here on the measure is the text the box kept, not the value pasted, because the
            // length limit may have cut it.
            const QString shown = box->text();
            // The snapshot is taken after the typing and just before the click, so any difference
            // found later belongs to the save alone.
            const Snapshot before = snapshot(m.dir());
            m.t.dialogs.clear();

            if (!m.p->CmdIn->isEnabled()) {
                // Only a missing name or address, or a number that is none, keeps the button off.
                const bool number = column == u"金卡号" || column == u"编号";
                QVERIFY2(number ? !Formats::isNumber(shown) : shown.isEmpty(), qPrintable(column));
                continue;
            }
            QTest::mouseClick(m.p->CmdIn, Qt::LeftButton);
            const auto shownBoxes = m.t.dialogs.shown();
            // Exactly one message is allowed, either the success text or a refusal. No message
            // would leave the clerk unsure of the outcome, so it fails as well.
            QVERIFY2(shownBoxes.size() == 1, qPrintable(describe(shownBoxes)));
            const auto& answer = shownBoxes.first();
            const Snapshot after = snapshot(m.dir());
            if (answer.text == u"数据输入成功。") {
                QCOMPARE(changedTables(before, after), kCardAndLog);
                const store::Rows rows = m.cards();
                // The card must be a new row and not a change to an old one: the count grows by
                // one, and the last row holds the expected value in the column under test.
                QCOMPARE(rows.rows.size(), before.value(kCardFile).size() + 1);
                QCOMPARE(rows.value(int(rows.rows.size()) - 1, column), expectedCardValue(column, shown));
            } else {
                QVERIFY2(answer.text.endsWith(u"\r\n卡片没有存入数据库。"_s), qPrintable(answer.text));
                QCOMPARE(answer.icon, Dialogs::Icon::Critical);
                // The refusal has to name the column, so the clerk knows which of the seven boxes
                // to correct.
                QVERIFY2(answer.text.contains(column), qPrintable(column + u": "_s + answer.text));
                QVERIFY2(changedTables(before, after).isEmpty(), qPrintable(column));
            }
        }
    }

    void birthAndCardDate_data() { reliability::addHostileValues(); }
    void birthAndCardDate()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        QVERIFY(m.open());
        const QDate today = m.t.clock.today();

        for (QLineEdit* box : {m.p->Txtborn, m.p->Txtjk}) {
            // Both boxes get a good date on each pass before one of them is overwritten. The state
            // of the button then depends on the hostile box alone, and the bad birth date of the
            // first pass does not reach the second.
            paste(m.p->Txtborn, QStringLiteral("04-3-1"));
            paste(m.p->Txtjk, Formats::shortDate(today));
            paste(box, value);
            const std::optional<QDate> date = m.t.formats.parseDate(box->text());
            // The button follows the date test; nothing else reads a date that is none.
            QCOMPARE(m.p->CmdPrview->isEnabled(), date.has_value());
            if (!date)
                continue;
            m.t.dialogs.clear();
            QTest::mouseClick(m.p->CmdPrview, Qt::LeftButton);
            // A text that parses as a date can still be refused, for example for its range, but
            // then one refusal must appear and the preview stay empty. Otherwise the preview must
            // show the parsed date in its long form.
            if (m.p->previewText().isEmpty()) {
                QCOMPARE(m.t.dialogs.shown().size(), 1);
                QVERIFY(isRefusal(m.t.dialogs.shown().first()));
            } else {
                QVERIFY(m.p->previewText().contains(Formats::longDate(*date)));
            }
        }
    }

    void givenDate_data() { reliability::addHostileValues(); }
    void givenDate()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        // The card is put straight into the store before the window opens. Typing its number 7
        // below then names an existing card without going through the input form.
        QVERIFY(m.storeCard({{u"金卡号"_s, 7}, {u"编号"_s, 7}, {u"父名"_s, u"王"_s}}));
        QVERIFY(m.open());
        paste(m.p->TxtSR[4], QStringLiteral("7"));
        m.p->CmbName->setCurrentIndex(0);
        paste(m.p->TxtDid, value);
        const std::optional<QDate> date = m.t.formats.parseDate(m.p->TxtDid->text());
        const Snapshot before = snapshot(m.dir());
        m.t.dialogs.clear();
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        // The box entry chosen above is index 0, while the column is asked for with 1, so the
        // first entry goes with the first given-date column.
        const QString given = store::givenColumnName(1);
        // Today comes from the test's clock and not from the computer. The comparison is strict,
        // so a dose given today falls into the next branch and is stored, while tomorrow's date is
        // refused and no table changes.
        if (date && *date > m.t.clock.today()) {
            // A dose cannot have been given yet on a day to come.
            QVERIFY2(m.t.dialogs.lastMessage().contains(u"的接种日期晚于今天。"_s),
                     qPrintable(m.t.dialogs.lastMessage()));
            QVERIFY(changedTables(before, snapshot(m.dir())).isEmpty());
        } else if (date) {
            QCOMPARE(m.t.dialogs.lastMessage(), u"接种日期已经记入数据库！"_s);
            QCOMPARE(m.cards().value(0, given), QVariant(*date));
        } else {
            QCOMPARE(m.t.dialogs.lastMessage(), u"你没有填写任何疫苗的接种日期！"_s);
            QVERIFY(changedTables(before, snapshot(m.dir())).isEmpty());
        }
    }

    void cardLookup_data() { reliability::addHostileValues(); }
    void cardLookup()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        QVERIFY(m.storeCard({{u"金卡号"_s, -5}, {u"编号"_s, 1}}));
        QVERIFY(m.open());
        paste(m.p->TxtSR[4], value);
        const QString shown = m.p->TxtSR[4]->text();
        QCOMPARE(m.p->Command4->isEnabled(), Formats::isNumber(shown));
        if (!Formats::isNumber(shown))
            return;
        m.t.dialogs.clear();
        QTest::mouseClick(m.p->Command4, Qt::LeftButton);
        // The match is decided by the number and not by the spelling, so any text that reads as -5
        // must find the card and any other number must report that there is none.
        const bool found = Formats::number(shown) == -5.0;
        QCOMPARE(m.t.dialogs.messages(), QStringList{found ? u"查询结果：此金卡号的数据查询成功！"_s
                                                           : u"查询结果：没有此金卡号的数据！"_s});
    }

    void lunarInputBoxes_data() { reliability::addHostileValues(); }
    void lunarInputBoxes()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        QVERIFY(m.open());
        for (QLabel* label : {m.p->PicCtoE->LabEtoC, m.p->PicCtoE->LabCtoE}) {
            m.p->PicCtoE->openPanel();
            m.t.dialogs.clear();
            // The answer is queued before the click because the input box opens during the click.
            // Whatever the value, the label must ask exactly once and show no message box.
            m.t.dialogs.typeNext(value);
            QTest::mouseClick(label, Qt::LeftButton);
            QCOMPARE(m.t.dialogs.prompts().size(), 1);
            QCOMPARE(m.t.dialogs.messages(), QStringList());
        }
    }

    // ---- The database page ----

    void gridQuery_data() { reliability::addHostileValues(); }
    void gridQuery()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        // A card holding the value wherever the store takes it, so a query for it has a match.
        m.storeCard({{u"金卡号"_s, 1}, {u"编号"_s, 1}, {u"父名"_s, value}});
        // The results of both calls are ignored on purpose, since the store may refuse either
        // card. A value that is not a number gives the second card number 0. The expected matches
        // are counted from the cards that did get in, so the test holds either way.
        m.storeCard({{u"金卡号"_s, Formats::number(value).value_or(0)}, {u"编号"_s, 2}});
        QVERIFY(m.open());
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);

        const store::Rows all = m.cards();
        const QStringList columns{u"金卡号"_s, u"父名"_s, u"出生日期"_s, all.columns.at(9)};
        for (const QString& column : columns) {
            m.b->CobFind->setCurrentIndex(m.b->CobFind->findText(column));
            m.b->CobBj->setCurrentIndex(0); // "="
            paste(m.b->TxtFind, value);
            const QString typed = m.b->TxtFind->text();
            QCOMPARE(m.b->CmdFind->isEnabled(), !typed.isEmpty());
            if (typed.isEmpty())
                continue;
            // The result label is emptied first. If it is still empty after a refusal, no count
            // was shown for the refused query.
            m.b->LabCx->clear();
            m.t.dialogs.clear();
            QTest::mouseClick(m.b->CmdFind, Qt::LeftButton);
            if (!m.t.dialogs.shown().isEmpty()) {
                const auto& box = m.t.dialogs.shown().first();
                QVERIFY2(isRefusal(box) && box.text.contains(column),
                         qPrintable(column + u": "_s + box.text));
                QCOMPARE(m.b->LabCx->text(), QString());
                continue;
            }
            // The matches are exactly the cards holding the value as typed.
            int expected = 0;
            // With the value "5" and both cards stored, the first has number 1 and father's name
            // "5", and the second has number 5 and no father's name. A query on either column then
            // expects one match. A text that reads as a number is trimmed before it is compared
            // with the names. For the other two columns nothing is counted, so a query that is
            // accepted there must find no card.
            const std::optional<double> number = Formats::number(typed);
            for (int r = 0; r < all.rows.size(); ++r) {
                const QVariant v = all.value(r, column);
                if (column == u"金卡号")
                    expected += number && !v.isNull() && v.toDouble() == *number;
                else if (column == u"父名")
                    expected += !v.isNull() && v.toString() == (number ? typed.trimmed() : typed);
            }
            QCOMPARE(m.b->LabCx->text(), browser::queryResultText(expected));
            QCOMPARE(m.b->model()->rowCount(), expected);
        }
    }

    void gridNewCard_data() { reliability::addHostileValues(); }
    void gridNewCard()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        QVERIFY(m.open());
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        browser::CardTableModel* model = m.b->model();
        const QList<store::Column> columns =
            store::Database(m.t.app.folder(), store::DbFile::New).columns(kCards);

        for (int c = 0; c < 11; ++c) {
            const store::Column& column = columns.at(c);
            // The answer is queued before the action is triggered, because the question is asked
            // while the action runs.
            m.t.dialogs.answerNext(Dialogs::Answer::Yes);
            m.b->PopAdd->trigger();
            const int row = model->rowCount() - 1;
            // Adding a row opens a cell editor, which may take the focus a moment later. The test
            // waits until the focus has left the grid itself, so that Esc reaches the editor and
            // not the grid, where it would give up the new row.
            QTRY_VERIFY(QApplication::focusWidget() != static_cast<QWidget*>(m.b->DBGView));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // closes the cell editor
            model->setData(model->index(row, 0), QString::number(500 + c));
            model->setData(model->index(row, 1), QString::number(600 + c));
            // The hostile value goes in last, over an otherwise valid row. In pass 0 it replaces
            // the 500 just written to column 0, and in pass 1 the 601 in column 1. From pass 2 on
            // both numbers stay and differ from those of the other passes.
            model->setData(model->index(row, c), value);
            const Snapshot before = snapshot(m.dir());
            m.t.dialogs.clear();
            QTest::mouseClick(m.b->Cmdallot, Qt::LeftButton);

            if (m.t.dialogs.shown().isEmpty()) {
                QCOMPARE(changedTables(before, snapshot(m.dir())), kCardAndLog);
                const store::Rows rows = m.cards();
                // What must come back depends on the column's type. Blank text is stored as null
                // in any column, a date column holds the parsed date, an integer column the
                // trimmed digits, and the other types the exact text. The parsed date is used
                // without a test because a row that was stored must have had a valid one.
                const QVariant stored = rows.rows.last().value(c);
                if (value.trimmed().isEmpty())
                    QVERIFY(stored.isNull());
                else if (column.type == store::ColumnType::Date)
                    QCOMPARE(stored, QVariant(*m.t.formats.parseDate(value)));
                else if (column.type == store::ColumnType::Integer)
                    QCOMPARE(stored.toString(), value.trimmed());
                else
                    QCOMPARE(stored, QVariant(value));
                continue;
            }
            const auto& box = m.t.dialogs.shown().first();
            QVERIFY2(isRefusal(box) && box.text.contains(column.name), qPrintable(box.text));
            QVERIFY(changedTables(before, snapshot(m.dir())).isEmpty());
            // The row stays for correction; Esc gives it up.
            QCOMPARE(model->rowCount(), row + 1);
            QTest::keyClick(m.b->DBGView, Qt::Key_Escape);
            QCOMPARE(model->rowCount(), row);
        }
    }

    void gridPrintTitle_data() { reliability::addHostileValues(); }
    void gridPrintTitle()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        m.storeCard({{u"金卡号"_s, 1}, {u"编号"_s, 1}, {u"父名"_s, u"王"_s}});
        QVERIFY(m.open());
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        // The print asks two questions and then for the title, so two answers and one text are
        // queued before it starts. The title must appear unchanged among the strings of the first
        // page.
        m.t.dialogs.answerNext(Dialogs::Answer::Yes);
        m.t.dialogs.answerNext(Dialogs::Answer::Yes);
        m.t.dialogs.typeNext(value);
        m.b->popPrint->trigger();
        QCOMPARE(m.t.preview.previewCount(), 1);
        const print::Document& doc = m.t.preview.lastDocument();
        QVERIFY(!doc.pages.empty());
        QVERIFY(doc.pages.front().strings().contains(value));
    }

    // ---- The settings page ----

    void reminderAndAddress_data() { reliability::addHostileValues(); }
    void reminderAndAddress()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        QVERIFY(m.open());
        QTest::mouseClick(m.w->LabSel[2], Qt::LeftButton);
        SettingsPage* s = m.s;
        for (QComboBox* box : {s->reminders()->Cmbtelly, s->reminders()->Cmbtellm, s->reminders()->Cmbtelld})
            box->setCurrentIndex(0);

        // The event's text, then the days ahead, each with the other one ordinary.
        for (int field = 0; field < 2; ++field) {
            // Pass 0 pairs the hostile event text with "3" days ahead, and pass 1 pairs the event
            // 体检 with the hostile days. A refusal can then be traced to one box.
            paste(s->reminders()->Txtell, field == 0 ? value : u"体检"_s);
            paste(s->reminders()->Cmbtellf->lineEdit(), field == 1 ? value : u"3"_s);
            const QString event = s->reminders()->Txtell->text();
            const QString ahead = s->reminders()->Cmbtellf->currentText();
            QCOMPARE(s->reminders()->CmdNewt->isEnabled(), !event.isEmpty() && !ahead.isEmpty());
            if (!s->reminders()->CmdNewt->isEnabled())
                continue;
            const Snapshot before = snapshot(m.dir());
            m.t.dialogs.clear();
            QTest::mouseClick(s->reminders()->CmdNewt, Qt::LeftButton);
            if (!m.t.dialogs.shown().isEmpty()) {
                QVERIFY2(isRefusal(m.t.dialogs.shown().first()), qPrintable(m.t.dialogs.lastMessage()));
                QVERIFY(changedTables(before, snapshot(m.dir())).isEmpty());
                continue;
            }
            store::Database adjust(m.t.app.folder(), store::DbFile::Adjust);
            const store::Row last = adjust.last(u"TellMeThings"_s);
            // The event is read from the first column and the days ahead from the fifth. Both are
            // compared as text with what the boxes held, so a change of spelling would show.
            QCOMPARE(last.value(0).toString(), event);
            QCOMPARE(last.value(4).toString(), ahead);
        }

        // The reminders as the login reads them the next morning.
        bool opened = false;
        // The login runs on the same folder and clock and shares the fake dialogs, so it reads the
        // reminders just stored. It passes if it either opens a module or shows its CmdInGen
        // button, which means that no reminder text may keep the clerk from getting in.
        frmLogin login(m.t.app.folder(), m.t.dialogs, m.t.clock, [&](frmLogin::Module) { opened = true; });
        login.show();
        login.txtUser->setText(u"admin"_s);
        // The shipped password lets admin in once, to choose a password of its own.
        m.t.dialogs.typeNext(u"Neu-2004"_s);
        m.t.dialogs.typeNext(u"Neu-2004"_s);
        QTest::mouseClick(login.cmdOK, Qt::LeftButton);
        QVERIFY(opened || login.CmdInGen->isVisible());

        // An address, offered on the main page at once.
        paste(s->addressPanel()->TxtDiZi, value);
        // This snapshot has to come after the login above, because choosing a new password there
        // writes to the store and would be counted as a change made by the address.
        const Snapshot before = snapshot(m.dir());
        m.t.dialogs.clear();
        QTest::mouseClick(s->addressPanel()->CmdDiZiIn, Qt::LeftButton);
        if (m.t.dialogs.shown().isEmpty()) {
            store::Database start(m.t.app.folder(), store::DbFile::Start);
            // The address must be the same in three places: the last row of the table, the last
            // entry of the settings list and the last entry of the main page's box.
            QCOMPARE(start.last(u"DiZi"_s).value(0).toString(), s->addressPanel()->TxtDiZi->text());
            QCOMPARE(s->addressPanel()->ListDiZi->item(s->addressPanel()->ListDiZi->count() - 1)->text(),
                     s->addressPanel()->TxtDiZi->text());
            QCOMPARE(m.p->CmbDiZi->itemText(m.p->CmbDiZi->count() - 1), s->addressPanel()->TxtDiZi->text());
        } else {
            QVERIFY(isRefusal(m.t.dialogs.shown().first()));
            QVERIFY(changedTables(before, snapshot(m.dir())).isEmpty());
        }
    }

    void pageSetupAndSize_data() { reliability::addHostileValues(); }
    void pageSetupAndSize()
    {
        QFETCH(QString, value);
        m_value = value;
        Main& m = fresh();
        m.storeCard({{u"金卡号"_s, 1}, {u"编号"_s, 1}, {u"父名"_s, u"王"_s}});
        QVERIFY(m.open());
        QTest::mouseClick(m.w->LabSel[2], Qt::LeftButton);
        SettingsPage* s = m.s;

        // Each margin and the print size are written when the clerk leaves the box; a margin no
        // page could use is refused there, naming its box, and what was stored stays.
        const bool usable = value.trimmed().isEmpty() || value == u"2.5"_s;
        const struct
        {
            QLineEdit* box;
            store::DbFile file;
            const char* table;
            int column;
            const char* caption; // empty: no margin
        } bound[] = {{s->printSetup()->TxtTop, store::DbFile::Adjust, "printdo", 2, "上边距(mm)"},
                     {s->printSetup()->TxtDown, store::DbFile::Adjust, "printdo", 3, "下边距(mm)"},
                     {s->printSetup()->TxtLeft, store::DbFile::Adjust, "printdo", 4, "左边距(mm)"},
                     {s->printSetup()->TxtRight, store::DbFile::Adjust, "printdo", 5, "右边距(mm)"},
                     {s->printSetup()->ComboSize->lineEdit(), store::DbFile::Start, "PrintSize", 0, ""}};
        for (const auto& b : bound) {
            // The stored text is read before the typing, because after a refusal both the file and
            // the box must hold it again.
            const QString before = store::Database(m.t.app.folder(), b.file)
                                       .first(QString::fromLatin1(b.table))
                                       .value(b.column)
                                       .toString();
            // The box needs the focus before Return is sent. Return ends the editing in a line
            // edit just as leaving it does, and that is the moment the value is written.
            b.box->setFocus();
            paste(b.box, value);
            m.t.dialogs.clear();
            QTest::keyClick(b.box, Qt::Key_Return);
            // The print size has an empty caption and so never enters this branch. Its text is not
            // judged here as a margin and is expected to be stored as typed.
            if (*b.caption && !usable) {
                QVERIFY2(m.t.dialogs.messages().size() == 1 &&
                             m.t.dialogs.lastMessage().contains(QString::fromUtf8(b.caption)),
                         qPrintable(m.t.dialogs.messages().join(u" | "_s)));
                store::Database db(m.t.app.folder(), b.file);
                QCOMPARE(db.first(QString::fromLatin1(b.table)).value(b.column).toString(), before);
                QCOMPARE(b.box->text(), before);
                continue;
            }
            // The test looks at the text in the box and not at the value, since only what the box
            // kept is sent to the store.
            if (testsupport::AppFixture::onServer() && b.box->text().contains(QChar(0))) {
                // The server keeps no null character: refused, naming the box's column.
                QVERIFY2(m.t.dialogs.messages().size() == 1,
                         qPrintable(m.t.dialogs.messages().join(u" | "_s)));
                QVERIFY2(m.t.dialogs.lastMessage().contains(u"空字符"_s),
                         qPrintable(m.t.dialogs.lastMessage()));
                continue;
            }
            QCOMPARE(m.t.dialogs.messages(), QStringList());
            store::Database db(m.t.app.folder(), b.file);
            QCOMPARE(db.first(QString::fromLatin1(b.table)).value(b.column).toString(), b.box->text());
        }

        // The grid print takes an empty margin as 0 and prints with the margins stored, the
        // refused ones never among them. The schedule print reads the size as a number.
        QTest::mouseClick(m.w->LabSel[1], Qt::LeftButton);
        m.t.dialogs.clear();
        m.t.dialogs.answerNext(Dialogs::Answer::Yes);
        m.t.dialogs.answerNext(Dialogs::Answer::Yes);
        m.t.dialogs.typeNext(u"标题"_s);
        m.b->popPrint->trigger();
        QCOMPARE(m.t.preview.previewCount(), 1);

        QTest::mouseClick(m.w->LabSel[0], Qt::LeftButton);
        m.preview(QStringLiteral("04-3-1"));
        QTest::mouseClick(m.p->CmdPrint, Qt::LeftButton);
        QCOMPARE(m.t.printer.jobs, 1);
        // The stored size may be any hostile text, but the printer must still be given a size from
        // 8 to 12 points.
        QVERIFY(m.t.printer.lastPoints >= 8 && m.t.printer.lastPoints <= 12);
    }

    void passwordChange_data() { reliability::addHostileValues(); }
    void passwordChange()
    {
        QFETCH(QString, value);
        m_value = value;
        QStringList logged;
        // Passing null returns the handler in use, which is kept and put back after the block. In
        // between, messages go only to the list.
        const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        s_log = &logged;
        // Qt takes a plain function pointer here, so the lambda cannot capture the list and
        // reaches it through the static s_log.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (s_log)
                s_log->append(text);
        });
        {
            Main& m = fresh();
            QVERIFY(m.open());
            QTest::mouseClick(m.w->LabSel[2], Qt::LeftButton);
            // A wrong old password stops the change; the shipped password is empty.
            m.t.dialogs.typeNext(value + u"x"_s);
            QTest::mouseClick(m.s->password()->CmdReSN, Qt::LeftButton);
            QCOMPARE(m.t.dialogs.lastMessage(), u"密码错误，您无权修改密码！"_s);
            // The three texts are used in the order they are queued: the old password, the new
            // one, and the new one repeated.
            m.t.dialogs.typeNext(QString());
            m.t.dialogs.typeNext(value);
            m.t.dialogs.typeNext(value);
            QTest::mouseClick(m.s->password()->CmdReSN, Qt::LeftButton);
            QCOMPARE(m.t.dialogs.lastMessage(), u"密码修改成功！"_s);
            for (const auto& box : m.t.dialogs.shown())
                QVERIFY(box.isInput ? box.secret && box.defaultText.isEmpty() : true);

            store::Database start(m.t.app.folder(), store::DbFile::Start);
            const QString hash = accountHash(start, u"admin"_s);
            QVERIFY(hash.startsWith(u"$argon2id$"_s));
            // The hash cannot be compared with a fixed text, so it is checked by verifying the
            // password against it. The second check, with an x added, shows that a longer password
            // with the same beginning is not accepted.
            QVERIFY(store::verifyPassword(value, hash));
            QVERIFY(!store::verifyPassword(value + u"x"_s, hash));

            // The login takes it as typed, and nothing but it.
            for (const QString& typed : {value + u"x"_s, value}) {
                bool opened = false;
                frmLogin login(m.t.app.folder(), m.t.dialogs, m.t.clock,
                               [&](frmLogin::Module) { opened = true; });
                login.show();
                login.txtUser->setText(u"admin"_s);
                paste(login.txtPassword, typed);
                QTest::mouseClick(login.cmdOK, Qt::LeftButton);
                QCOMPARE(opened, typed == value);
            }

            // Nothing shown, logged or stored holds it.
            if (value.trimmed().size() >= 3) {
                for (const auto& box : m.t.dialogs.shown())
                    QVERIFY(!box.text.contains(value));
                for (const QString& path : reliability::databaseFiles(m.dir()))
                    QVERIFY2(!reliability::fileBytes(path).contains(value.toUtf8()), qPrintable(path));
            }
        }
        qInstallMessageHandler(previous);
        s_log = nullptr;
        // The collected messages are checked only after the old handler is back, so a failure here
        // is reported in the usual way.
        if (value.trimmed().size() >= 3) {
            for (const QString& line : std::as_const(logged))
                QVERIFY(!line.contains(value));
        }
    }

    // ---- The report window ----

    void reportUnitAndAddress_data() { reliability::addHostileValues(); }
    void reportUnitAndAddress()
    {
        QFETCH(QString, value);
        m_value = value;
        // The reference points into the Main that m_main owns and is valid until the next fresh()
        // or cleanup(). The main window is never opened here, because the report window works on
        // the context alone.
        testsupport::TestContext& t = fresh().t;
        {
            // The inner block closes this database object before the report window is built. The
            // address is cut to 20 characters, and the test for a null character looks at the same
            // 20, so one further along does not keep the card out.
            store::Database cards(t.app.folder(), store::DbFile::New);
            // The server refuses a null character: that card is left out there.
            if (!(cards.onServer() && value.left(20).contains(QChar(0))))
                cards.append(kCards, {{u"金卡号"_s, 1}, {u"编号"_s, 1}, {u"住址"_s, value.left(20)}});
        }
        Form2 w(t.context());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        paste(w.Combodanwei->lineEdit(), value);
        const QString unit = w.Combodanwei->currentText();
        Snapshot before = snapshot(t.app.dir());
        t.dialogs.clear();
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        if (t.dialogs.shown().isEmpty()) {
            QCOMPARE(w.List1->item(w.List1->count() - 1)->text(), unit);
            store::Database baobiao(t.app.folder(), store::DbFile::Baobiao);
            QCOMPARE(baobiao.last(u"baobiao2danwei"_s).value(0).toString(), unit);
        } else {
            QVERIFY(isRefusal(t.dialogs.shown().first()));
            QVERIFY(changedTables(before, snapshot(t.app.dir())).isEmpty());
        }

        for (QLineEdit* box : {w.Text111, w.Text112, w.Text113, w.Text114})
            paste(box, value);
        QString error;
        before = snapshot(t.app.dir());
        // The result and the error text belong together: false must come with a text and leave the
        // tables as they were in the snapshot taken after the boxes were filled.
        if (w.saveSettings(&error)) {
            store::Database baobiao(t.app.folder(), store::DbFile::Baobiao);
            const store::Row address = baobiao.first(u"baobiao2dizhi"_s);
            for (int i = 0; i < 4; ++i)
                QCOMPARE(address.value(i).toString(), w.Text111->text());
        } else {
            QVERIFY(!error.isEmpty());
            QVERIFY(changedTables(before, snapshot(t.app.dir())).isEmpty());
        }

        // The three reports draw whatever the units and the address hold.
        if (w.List1->count() == 0) {
            store::Database baobiao(t.app.folder(), store::DbFile::Baobiao);
            baobiao.append(u"baobiao2danwei"_s, {{u"DanWei"_s, u"城关镇"_s}});
        }
        for (QPushButton* report : {w.Command1, w.Command4, w.Command5}) {
            // The count is taken again before each report, so one that opened no preview, or two,
            // cannot be hidden by its neighbours.
            const int previewsBefore = t.preview.previewCount();
            QTest::mouseClick(report, Qt::LeftButton);
            QCOMPARE(t.preview.previewCount(), previewsBefore + (w.List1->count() > 0 ? 1 : 0));
        }
    }

private:
    /// A fresh application folder and main window, kept until the row's checks are done.
    Main& fresh()
    {
        // Main is held by a member and not by the slot, because a failed check returns from the
        // slot at once and cleanup() still needs the folder to examine. The new Main is built
        // before the old one, if there is one, is destroyed.
        m_main = std::make_unique<Main>();
        return *m_main;
    }

    // Set only while passwordChange() collects messages and null otherwise; the message handler
    // tests it before it appends.
    static inline QStringList* s_log = nullptr;
    std::unique_ptr<Main> m_main;
    QString m_value;
};

// The class is declared in a source file and not in a header, so the generated moc code has to be
// included below, after the class, for its slots to be found.
QTEST_MAIN(TestHostileMain)
#include "tst_hostile_main.moc"
