// Pelvarinostrum: the clinic's everyday program. It starts with the login, which hands over to
// the one working window chosen there; closing that window ends the program.

#include "AppContext.h"
#include "Pictures.h"
#include "login/frmLogin.h"
#include "mainwindow/FrmGen.h"
#include "reports/Form2.h"
#include "stats/Form1.h"
#include "stock/FrmStock.h"

#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/InputMethods.h"
#include "platform/QtTextPrinter.h"
#include "platform/Shell.h"
#include "platform/Translations.h"
#include "print/QtPreviewHost.h"
#include "store/Backup.h"
#include "store/DataFolder.h"
#include "store/Records.h"
#include "store/Tables.h"
#include "ui/Look.h"
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelvarinostrum"));
    ui::look::installFontSubstitutions();
    platform::installChineseTranslations(app);
    ui::look::widenDroppedLists(app);
    QApplication::setFont(ui::look::song(10.5));
    pictures::init();

    platform::SystemClock clock;
    platform::Formats formats(clock);
    ui::QtDialogs dialogs(QStringLiteral("Pelvarinostrum"));
    const QString exeDir = QCoreApplication::applicationDirPath();
    const store::DataFolderChoice data = store::chooseDataFolder(
        app.arguments(), exeDir, true, store::userDataFolder(), [&dialogs](const QString& q) {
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
    // A restore cut short is completed first: the files are never left half old, half restored.
    if (const QString told = store::finishInterruptedRestore(store::AppFolder(data.dir)); !told.isEmpty())
        dialogs.message(told, platform::Dialogs::Icon::Warning, platform::Dialogs::Buttons::Ok, {});
    // A clinic made before the dose register gains Records.mdb now, before its first copy.
    if (const QString told = store::ensureRecordsFile(store::AppFolder(data.dir)); !told.isEmpty())
        dialogs.message(told, platform::Dialogs::Icon::Warning, platform::Dialogs::Buttons::Ok, {});
    // Today's copy of the files, before the login; a large clinic's copy takes a while, and a
    // clerk who sees nothing starts the program again: the copy shows its progress.
    QProgressDialog copying(QStringLiteral("正在备份今天的数据……"), QString(), 0, 100);
    copying.setWindowTitle(QStringLiteral("Pelvarinostrum"));
    copying.setCancelButton(nullptr);
    copying.setAutoClose(false);
    const auto onCopy = [&copying](const QString& file, int percent) {
        // Shown with the copy's first step, not after a guess of how long it will take.
        if (!copying.isVisible())
            copying.show();
        if (percent == store::kWaiting) {
            copying.setLabelText(QStringLiteral("另一个程序正在备份今天的数据，请稍候……"));
            copying.setValue(0);
        } else if (percent == store::kChecking) {
            copying.setLabelText(QStringLiteral("正在检查今天的备份：%1").arg(file));
        } else {
            copying.setLabelText(QStringLiteral("正在备份今天的数据：%1（%2%）").arg(file).arg(percent));
            copying.setValue(percent);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const QString problem = store::backupAtStart(store::AppFolder(data.dir), clock.today(), onCopy);
    copying.close();
    if (!problem.isEmpty())
        dialogs.message(problem, platform::Dialogs::Icon::Warning, platform::Dialogs::Buttons::Ok, {});
    // The user guide sits beside a copied program, else with the installed shipped files.
    const QString helpDir = QFileInfo::exists(QDir(exeDir).filePath(QStringLiteral("help.html")))
                                ? exeDir
                                : store::shippedFolder(exeDir);
    platform::DesktopShell shell(helpDir);
    platform::QtTextPrinter printer;
    platform::SystemKeyboardLayouts layouts;
    print::QtPreviewHost preview(dialogs);
    clinic::Session session;
    const AppContext context{
        store::AppFolder(data.dir), dialogs, clock, formats, shell, printer, layouts, preview, session};

    frmLogin* login = nullptr;
    login =
        new frmLogin(context.folder, dialogs, clock, [&context, &session, &login](frmLogin::Module module) {
            session = login->session();
            QWidget* window = nullptr;
            switch (module) {
            case frmLogin::Module::Main:
                window = new FrmGen(context);
                break;
            case frmLogin::Module::Stats:
                window = new Form1(context);
                break;
            case frmLogin::Module::Reports:
                window = new Form2(context);
                break;
            case frmLogin::Module::Stock:
                window = new FrmStock(context);
                break;
            }
            window->setAttribute(Qt::WA_DeleteOnClose);
            // 界面大小 of the settings page: the working window drawn larger as a whole, as far as
            // it fits on the screen with its title bar.
            double scale = store::interfaceSize(context.folder) / 100.0;
            if (const QScreen* screen = window->screen())
                scale = ui::look::fittingScale(window->size(),
                                               screen->availableGeometry().size() - QSize(0, 40), scale);
            ui::look::scaleWindow(window, scale);
            window->show();
        });
    if (!login->ready()) {
        delete login;
        return 1;
    }
    login->setWindowTitle(login->windowTitle() + QStringLiteral(" - ") + store::whereKept(context.folder));
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    return app.exec();
}
