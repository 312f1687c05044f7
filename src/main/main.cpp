// Pelvarinostrum: the clinic's everyday program. It starts with the login, which hands over to
// the one working window chosen there; closing that window ends the program.

#include "AppContext.h"
#include "Form1.h"
#include "Form2.h"
#include "FrmGen.h"
#include "Pictures.h"
#include "frmLogin.h"

#include "platform/Clock.h"
#include "platform/Formats.h"
#include "platform/InputMethods.h"
#include "platform/Look.h"
#include "platform/QtDialogs.h"
#include "platform/Translations.h"
#include "platform/Shell.h"
#include "platform/QtTextPrinter.h"
#include "print/QtPreviewHost.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelvarinostrum"));
    platform::look::installFontSubstitutions();
    platform::installChineseTranslations(app);
    platform::look::widenDroppedLists(app);
    QApplication::setFont(platform::look::song(10.5));
    pictures::init();

    platform::SystemClock clock;
    platform::Formats formats(clock);
    platform::QtDialogs dialogs(QStringLiteral("Pelvarinostrum"));
    platform::DesktopShell shell(QCoreApplication::applicationDirPath());
    platform::QtTextPrinter printer;
    platform::SystemKeyboardLayouts layouts;
    print::QtPreviewHost preview(dialogs);
    const AppContext context{store::AppFolder(QCoreApplication::applicationDirPath()), dialogs, clock, formats,
                             shell, printer, layouts, preview};

    auto* login = new frmLogin(context.folder, dialogs, clock, [&context](frmLogin::Module module) {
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
        }
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    if (!login->ready()) {
        delete login;
        return 1;
    }
    login->setAttribute(Qt::WA_DeleteOnClose);
    login->show();
    return app.exec();
}
