// Start: the setup program. It edits the vaccine schedule and the print texts and, after a
// schedule change, rebuilds the card database. It starts with its own login.

#include "FrmStart.h"
#include "Pictures.h"
#include "frmLogin1.h"

#include "platform/Clock.h"
#include "platform/Translations.h"
#include "store/Backup.h"
#include "store/DataFolder.h"
#include "store/Records.h"
#include "ui/Look.h"
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Start"));
    ui::look::installFontSubstitutions();
    platform::installChineseTranslations(app);
    ui::look::widenDroppedLists(app);
    QApplication::setFont(ui::look::song(10.5));
    pictures::init();

    platform::SystemClock clock;
    ui::QtDialogs dialogs(QStringLiteral("Start"));
    const store::DataFolderChoice data = store::chooseDataFolder(
        app.arguments(), QCoreApplication::applicationDirPath(), true, store::userDataFolder(),
        [&dialogs](const QString& q) {
            return dialogs.ask(q, platform::Dialogs::Icon::Question, {}, platform::Dialogs::Answer::No);
        });
    if (data.declined)
        return 1;
    if (data.dir.isEmpty()) {
        dialogs.message(data.problem, platform::Dialogs::Icon::Critical, platform::Dialogs::Buttons::Ok, {});
        return 2;
    }
    if (!data.problem.isEmpty())
        dialogs.message(data.problem, platform::Dialogs::Icon::Warning, platform::Dialogs::Buttons::Ok, {});
    const store::AppFolder folder(data.dir);
    // A restore cut short is completed first: the files are never left half old, half restored.
    if (const QString told = store::finishInterruptedRestore(folder); !told.isEmpty())
        dialogs.message(told, platform::Dialogs::Icon::Warning, platform::Dialogs::Buttons::Ok, {});
    // A clinic made before the dose register gains Records.mdb now.
    if (const QString told = store::ensureRecordsFile(folder); !told.isEmpty())
        dialogs.message(told, platform::Dialogs::Icon::Warning, platform::Dialogs::Buttons::Ok, {});

    frmLogin1* login = nullptr;
    login = new frmLogin1(folder, dialogs, clock, [&] {
        auto* settings = new FrmStart(folder, dialogs, clock);
        settings->setSession(login->session());
        settings->setAttribute(Qt::WA_DeleteOnClose);
        settings->show();
    });
    if (!login->ready()) {
        delete login;
        return 1;
    }
    login->setWindowTitle(login->windowTitle() + QStringLiteral(" - ") + store::whereKept(folder));
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    return app.exec();
}
