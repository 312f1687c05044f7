// Hostile values through the setup program's fields, and on through what the main program makes
// of them: the password of the setup login, a vaccine name that becomes a column of the rebuilt
// card file and then of a saved card, and the print texts that head every printed schedule. Each
// value is stored and read back exactly or refused with a clear message; a refusal changes
// nothing, no SQL text carries the value, and every file passes its integrity check.

#include "FileChecks.h"
#include "HostileValues.h"
#include "SqlTrace.h"
#include "TestContext.h"

#include "mainwindow/FrmGen.h"
#include "schedule/SchedulePage.h"
#include "setup/FrmStart.h"
#include "setup/frmLogin1.h"

#include "store/Database.h"
#include "store/Password.h"
#include "store/Tables.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using platform::Dialogs;
using reliability::changedTables;
using reliability::snapshot;
using reliability::Snapshot;

namespace {

// Selecting first makes the insert replace what the box held. The text goes in as an edit, through
// the box's own length limit and validator, so the box may end up holding less than the value, or
// nothing; callers that need the exact text read it back.
void paste(QLineEdit* box, const QString& value)
{
    box->selectAll();
    box->insert(value);
}

void paste(QPlainTextEdit* box, const QString& value)
{
    box->selectAll();
    box->insertPlainText(value);
}

// A question or a plain notice does not count as a refusal, nor does an input box whatever its
// icon.
bool isRefusal(const testsupport::FakeDialogs::Shown& box)
{
    return !box.isInput && (box.icon == Dialogs::Icon::Warning || box.icon == Dialogs::Icon::Critical);
}

QString describe(const testsupport::FakeDialogs& dialogs)
{
    return dialogs.messages().join(QStringLiteral(" | "));
}

} // namespace

// Each test runs once per hostile value, and every row leans on two members: the test stores its
// value in m_value and gets its files from fresh(), and cleanup() then checks the SQL trace and
// the files. A new test has to do both, or cleanup() has nothing to check.
class TestHostileSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { reliability::SqlTrace::install(); }

    void init() { reliability::SqlTrace::clear(); }

    // Qt Test calls this after each row, also when a check failed or the test returned early, so
    // the refusal paths are held to the same rules as the successful ones.
    void cleanup()
    {
        // The search is made only for values distinctive enough that finding them in a statement
        // means something.
        if (reliability::distinctive(m_value)) {
            const QStringList carrying = reliability::SqlTrace::carrying(m_value);
            QVERIFY2(carrying.isEmpty(), qPrintable(carrying.join(QStringLiteral("\n"))));
        }
        if (m_t) {
            // The folder has to be read while the context still exists. The context is then
            // dropped before the verdict, because a failing QVERIFY2 returns at once and would
            // leave it behind.
            const QStringList problems = reliability::integrityProblems(m_t->app.dir());
            m_t.reset();
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        }
        m_value.clear();
    }

    void setupLogin_data() { reliability::addHostileValues(); }
    void setupLogin()
    {
        QFETCH(QString, value);
        m_value = value;
        testsupport::TestContext& t = fresh();
        {
            store::Database start(t.app.folder(), store::DbFile::Start);
            store::setPassword(start, value);
        }
        // The wrong password comes first and differs only by one character at the end. A login
        // that compared just a leading part, say up to a null character inside the value, would
        // open for it and fail the check below.
        for (const QString& typed : {value + QStringLiteral("x"), value}) {
            bool opened = false;
            frmLogin1 login(t.app.folder(), t.dialogs, t.clock, [&] { opened = true; });
            login.show();
            login.txtUser->setText(QStringLiteral("admin"));
            paste(login.txtPassword, typed);
            // The shared password lets admin in once, to choose a password of its own.
            t.dialogs.typeNext(QStringLiteral("Neu-2004"));
            // Both rounds queue the same text, so answers that the refused round leaves unused
            // cannot mislead the next one.
            t.dialogs.typeNext(QStringLiteral("Neu-2004"));
            QTest::mouseClick(login.cmdOK, Qt::LeftButton);
            QCOMPARE(opened, typed == value);
        }
    }

    void vaccineName_data() { reliability::addHostileValues(); }
    // A row can end in three places: the name was not added and leaving is immediate, the rebuild
    // was refused and the card file is untouched, or the name went all the way into a saved card.
    void vaccineName()
    {
        QFETCH(QString, value);
        m_value = value;
        testsupport::TestContext& t = fresh();
        const QString card = t.app.path(QStringLiteral("New.mdb"));
        auto w = std::make_unique<FrmStart>(t.app.folder(), t.dialogs, t.clock);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));

        paste(w->TetName, value);
        // From here on the checks use what the box kept, not the raw value.
        const QString name = w->TetName->text();
        QCOMPARE(w->CodAdd->isEnabled(), !name.isEmpty());
        if (!name.isEmpty()) {
            const Snapshot before = snapshot(t.app.dir());
            t.dialogs.clear();
            t.dialogs.answerNext(Dialogs::Answer::Yes);
            QTest::mouseClick(w->CodAdd, Qt::LeftButton);
            // The change count tells which way it went. A refusal has to be the only box shown, so
            // the confirming question must not come before it.
            if (w->changeCount() == 0) {
                QCOMPARE(t.dialogs.shown().size(), 1);
                QVERIFY2(isRefusal(t.dialogs.shown().first()), qPrintable(describe(t.dialogs)));
                QVERIFY(changedTables(before, snapshot(t.app.dir())).isEmpty());
            } else {
                QCOMPARE(t.dialogs.messages(), QStringList{u"确实要添加此项吗？"_s});
                store::Database start(t.app.folder(), store::DbFile::Start);
                QCOMPARE(store::scheduleNames(start).last(), name);
            }
        }

        // Leaving after a change rebuilds the card file with the name as a column, or says why not.
        const bool changed = w->changeCount() > 0;
        const QByteArray cardBefore = reliability::fileBytes(card);
        t.dialogs.clear();
        t.dialogs.answerNext(Dialogs::Answer::Yes);
        w->close();
        if (!changed) {
            QVERIFY(w->hasEnded());
            return;
        }
        // A question may come before the refusal, so only the last box is judged.
        if (!w->hasEnded()) {
            QVERIFY2(isRefusal(t.dialogs.shown().last()), qPrintable(describe(t.dialogs)));
            QCOMPARE(reliability::fileBytes(card), cardBefore);
            return;
        }
        w.reset();
        {
            store::Database cards(t.app.folder(), store::DbFile::New);
            const QStringList columns = cards.columnNames(store::kCardTable);
            // The newest vaccine is the last but one column, as one other column follows the
            // vaccines: with 30 columns, the name is at index 28.
            QCOMPARE(columns.at(columns.size() - 2), name);
        }

        // The main program computes the dose and saves a card with its due date under that name.
        FrmGen main(t.context());
        // With the timer stopped, nothing it triggers can come between the steps below.
        main.Timer1->stop();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        SchedulePage* p = main.schedulePage();
        paste(p->Txtborn, QStringLiteral("04-3-1"));
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
        QVERIFY(p->previewText().contains(u"："_s + name));
        paste(p->TxtSR[4], QStringLiteral("1"));
        paste(p->TxtSR[0], QStringLiteral("1"));
        paste(p->TxtSR[1], QStringLiteral("王"));
        p->CmbDiZi->setEditText(QStringLiteral("城关镇"));
        // Starting from no selection, the Down key picks the first entry; from the first entry it
        // would move on to the second.
        p->CmbSex->setCurrentIndex(-1);
        QTest::keyClick(p->CmbSex, Qt::Key_Down);
        t.dialogs.clear();
        QTest::mouseClick(p->CmdIn, Qt::LeftButton);
        QCOMPARE(t.dialogs.messages(), QStringList{u"数据输入成功。"_s});
        store::Database cards(t.app.folder(), store::DbFile::New);
        const store::Rows rows = cards.select(store::kCardTable);
        QVERIFY(rows.value(0, name).toDate().isValid());
    }

    void printTexts_data() { reliability::addHostileValues(); }
    void printTexts()
    {
        QFETCH(QString, value);
        m_value = value;
        testsupport::TestContext& t = fresh();
        QString head;
        QString end;
        {
            FrmStart w(t.app.folder(), t.dialogs, t.clock);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            paste(w.THead, value);
            // Doubling the value makes the two texts differ, so storing or printing them the wrong
            // way round is noticed: "ab" gives "ab" and "abab".
            paste(w.TEnd, value + value);
            // The box returns line breaks as a single \n, while the stored text has \r\n. The
            // limit is checked on the longer form: "a\nb" counts as four characters, not three.
            head = w.THead->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            end = w.TEnd->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            QVERIFY(head.size() <= FrmStart::kTextLimit && end.size() <= FrmStart::kTextLimit);
            t.dialogs.clear();
            w.close();
            if (testsupport::AppFixture::onServer() && head.contains(QChar(0))) {
                // The server keeps no null character: the window says so and stays open.
                QVERIFY(!w.hasEnded());
                QCOMPARE(t.dialogs.messages().size(), 1);
                QVERIFY2(t.dialogs.lastMessage().contains(u"空字符"_s), qPrintable(t.dialogs.lastMessage()));
                return;
            }
            QVERIFY2(w.hasEnded(), qPrintable(describe(t.dialogs)));
            // Unlike a schedule change, new print texts are saved on leaving without any question.
            QCOMPARE(t.dialogs.shown().size(), 0);
        }
        {
            store::Database start(t.app.folder(), store::DbFile::Start);
            const store::Row texts = start.first(QStringLiteral("添加文本表"));
            QCOMPARE(texts.value(0).toString(), head);
            QCOMPARE(texts.value(1).toString(), end);
        }

        // The main page prints them around every schedule.
        FrmGen main(t.context());
        main.Timer1->stop();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        SchedulePage* p = main.schedulePage();
        paste(p->Txtborn, QStringLiteral("04-3-1"));
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
        QVERIFY(p->CmdPrint->isEnabled());
        QTest::mouseClick(p->CmdPrint, Qt::LeftButton);
        QCOMPARE(t.printer.jobs, 1);
        // Joining with the same line break as the stored texts lets a head or end of several lines
        // match across printed lines.
        const QString printed = t.printer.lastLines.join(QStringLiteral("\r\n"));
        QVERIFY(printed.startsWith(head));
        QVERIFY(printed.endsWith(end));
    }

private:
    testsupport::TestContext& fresh()
    {
        m_t = std::make_unique<testsupport::TestContext>();
        return *m_t;
    }

    // Held here and not in the test function, so that the files outlive the test body and
    // cleanup() can check them.
    std::unique_ptr<testsupport::TestContext> m_t;
    QString m_value;
};

QTEST_MAIN(TestHostileSetup)
#include "tst_hostile_setup.moc"
