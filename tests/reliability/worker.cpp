// The programs' own windows run in a process of their own, for the tests that need a second
// program: killed while it saves cards, or working on the same files as another one. Every box a
// window shows is answered as a clerk would; a box that reports a failure ends the worker.
//
//     reliability_worker save-cards DIR      saves cards on the main page without end, printing
//                                            each card number once its save has returned
//     reliability_worker main DIR N [FIRST]  the main program: N rounds of cards (numbered from
//                                            FIRST, else after the last), addresses, print
//                                            sizes, vaccination days and lookups
//     reliability_worker start DIR N         the setup program: N rounds of schedule changes and
//                                            print texts, never leaving (no rebuild)
//     reliability_worker hold-main DIR       the main window open until standard input closes;
//                                            prints "open" once it is
//     reliability_worker save-on-line DIR    the main window open; saves a card for each number
//                                            read from standard input, printing "saved N" or
//                                            "refused" and the message on one line

#include "FolderContext.h"

#include "mainwindow/FrmGen.h"
#include "schedule/SchedulePage.h"
#include "settings/AddressesPanel.h"
#include "settings/DaysPanel.h"
#include "settings/PrintPanel.h"
#include "settings/SettingsPage.h"
#include "setup/FrmStart.h"

#include "store/Backup.h"
#include "store/Database.h"
#include "store/Statements.h"

#include <QApplication>
#include <QSocketNotifier>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <unistd.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using Icon = platform::Dialogs::Icon;

using Context = reliability::FolderContext;

/// Ends the worker when a box of the last step reported a failure.
void requireNoFailure(const testsupport::FakeDialogs& dialogs, const char* step)
{
    for (const auto& box : dialogs.shown()) {
        if (!box.isInput && box.buttons == platform::Dialogs::Buttons::Ok &&
            (box.icon == Icon::Warning || box.icon == Icon::Critical)) {
            std::fprintf(stderr, "%s: %s\n", step, qPrintable(box.text));
            std::exit(1);
        }
    }
}

void setText(QLineEdit* box, const QString& text)
{
    box->selectAll();
    box->insert(text);
}

/// The main window, its lists filled and a schedule previewed, so that cards can be saved.
struct MainProgram
{
    explicit MainProgram(const QString& dir) : c(dir), w(c.context())
    {
        w.Timer1->stop();
        w.Form_Activate();
        requireNoFailure(c.dialogs, "open");
        p = w.schedulePage();
        setText(p->Txtborn, QStringLiteral("04-3-1"));
        p->CmdPrview->click();
        requireNoFailure(c.dialogs, "preview");
        p->CmbSex->setCurrentIndex(0);
        p->CmbDiZi->setEditText(QStringLiteral("城关镇"));
    }

    /// The number after the largest card number in the file.
    qlonglong nextCard() const
    {
        store::Database cards(c.folder, store::DbFile::New);
        QSqlQuery q = store::Statements::run(
            cards, QStringLiteral("SELECT max(%1) FROM %2")
                       .arg(store::quoteIdent(u"金卡号"_s), store::quoteIdent(store::kCardTable)));
        return q.next() ? q.value(0).toLongLong() + 1 : 1;
    }

    /// Saves a card as the clerk does; false when the page did not say it was stored.
    bool saveCard(qlonglong number)
    {
        // Each card is saved from a preview of its own, as the page asks; a lookup in between
        // has emptied the child's boxes.
        setText(p->Txtborn, QStringLiteral("04-3-1"));
        p->CmdPrview->click();
        p->CmbSex->setCurrentIndex(0);
        p->CmbDiZi->setEditText(QStringLiteral("城关镇"));
        setText(p->TxtSR[4], QString::number(number));
        setText(p->TxtSR[0], QString::number(number));
        setText(p->TxtSR[1], QStringLiteral("王"));
        c.dialogs.clear();
        p->CmdIn->click();
        return c.dialogs.lastMessage() == u"数据输入成功。";
    }

    Context c;
    FrmGen w;
    SchedulePage* p = nullptr;
};

int saveCards(const QString& dir)
{
    MainProgram m(dir);
    for (qlonglong number = m.nextCard();; ++number) {
        if (!m.saveCard(number)) {
            requireNoFailure(m.c.dialogs, "save");
            return 1;
        }
        std::printf("%lld\n", number);
        std::fflush(stdout);
    }
}

int mainRounds(const QString& dir, int rounds, qlonglong firstCard)
{
    MainProgram m(dir);
    SettingsPage* s = m.w.settingsPage();
    s->loadOnFirstShowing();
    qlonglong number = firstCard > 0 ? firstCard : m.nextCard();
    for (int i = 0; i < rounds; ++i) {
        m.c.dialogs.clear();
        if (!m.saveCard(number++))
            requireNoFailure(m.c.dialogs, "save");

        // An address in and out again: Start.sjk, which the setup program writes too.
        setText(s->addressPanel()->TxtDiZi, QStringLiteral("村%1").arg(i));
        s->addressPanel()->CmdDiZiIn->click();
        s->addressPanel()->ListDiZi->setCurrentRow(s->addressPanel()->ListDiZi->count() - 1);
        s->addressPanel()->CmdDiZiOut->click();
        requireNoFailure(m.c.dialogs, "address");

        // The print size, written when the box is left; the vaccination days into Adjust.mdb.
        s->printSetup()->ComboSize->setEditText(i % 2 ? QStringLiteral("10") : QStringLiteral("12"));
        try {
            s->storeBoundSettings();
        } catch (const store::Error& e) {
            std::fprintf(stderr, "print size: %s\n", qPrintable(e.description()));
            return 1;
        }
        s->days()->CmdOne->click();
        requireNoFailure(m.c.dialogs, "settings");

        // A lookup and a new preview read the cards and the schedule.
        setText(m.p->TxtSR[4], QString::number(number - 1));
        m.p->Command4->click();
        m.p->CmdPrview->click();
        requireNoFailure(m.c.dialogs, "lookup");
    }
    return 0;
}

int startRounds(const QString& dir, int rounds)
{
    Context c(dir);
    FrmStart w(c.folder, c.dialogs, c.clock);
    w.show();
    requireNoFailure(c.dialogs, "open");
    const QStringList rules = FrmStart::dayRules();
    for (int i = 0; i < rounds; ++i) {
        // A changed day rule keeps every name, so the main program's cards still fit the schedule.
        c.dialogs.clear();
        w.CmbSum->setCurrentText(rules.at(i % 8));
        c.dialogs.answerNext(platform::Dialogs::Answer::Yes);
        w.CodRen->click();
        requireNoFailure(c.dialogs, "schedule");
        w.THead->setPlainText(QStringLiteral("第%1次").arg(i));
        // Closing writes the print texts and then asks whether to rebuild; No stays in the window.
        c.dialogs.answerNext(platform::Dialogs::Answer::No);
        w.close();
        requireNoFailure(c.dialogs, "texts");
        const char* step = i % 5 == 4 ? "MoveFirst" : "MoveNext";
        w.Data1->findChild<QToolButton*>(QString::fromLatin1(step))->click();
    }
    return 0;
}

int holdMain(const QString& dir)
{
    MainProgram m(dir);
    std::puts("open");
    std::fflush(stdout);
    // The window's event loop runs, as in the program, until standard input closes.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

int saveOnLine(const QString& dir)
{
    MainProgram m(dir);
    std::puts("open");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const qlonglong number = QByteArray(line).trimmed().toLongLong();
        if (m.saveCard(number))
            std::printf("saved %lld\n", number);
        else
            std::printf("refused %s\n", qPrintable(m.c.dialogs.lastMessage().replace(u"\r\n"_s, u" "_s)));
        std::fflush(stdout);
    }
    // The window closed as the clerk closes it: what it says then is printed too.
    m.c.dialogs.clear();
    m.w.close();
    for (const QString& told : m.c.dialogs.messages())
        std::printf("closed %s\n", qPrintable(QString(told).replace(u"\r\n"_s, u" "_s)));
    std::fflush(stdout);
    return 0;
}

/// The day's copy as a program's start makes it; prints what the start would tell the user.
int backupAtStart(const QString& dir, const QString& day)
{
    const QString told = store::backupAtStart(store::AppFolder(dir), QDate::fromString(day, Qt::ISODate));
    std::printf("%s", qPrintable(told));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    const QString dir = args.at(2);
    const int rounds = args.value(3).toInt();
    const qlonglong firstCard = args.value(4).toLongLong();
    if (mode == u"save-cards")
        return saveCards(dir);
    if (mode == u"main")
        return mainRounds(dir, rounds, firstCard);
    if (mode == u"start")
        return startRounds(dir, rounds);
    if (mode == u"hold-main")
        return holdMain(dir);
    if (mode == u"save-on-line")
        return saveOnLine(dir);
    if (mode == u"backup")
        return backupAtStart(dir, args.value(3));
    return 2;
}
