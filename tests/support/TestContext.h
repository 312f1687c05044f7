#pragma once
// Everything a window of the main program is given, made of fakes over a fresh application
// folder. A test builds one, adjusts the fakes, and passes context() to the window.

#include "AppContext.h"
#include "AppFixture.h"
#include "FakeClock.h"
#include "FakeDialogs.h"
#include "FakePlatform.h"

#include "platform/Formats.h"
#include "print/PreviewHost.h"

namespace testsupport {

struct TestContext
{
    AppFixture app;
    FakeDialogs dialogs;
    FakeClock clock;
    platform::Formats formats{clock};
    FakeShell shell;
    FakeTextPrinter printer;
    FakeKeyboardLayouts layouts;
    print::HeadlessPreviewHost preview;
    /// The account the windows work for: the administrator unless a test logs in as another role.
    clinic::Session session{QStringLiteral("admin"), QStringLiteral("管理员"), clinic::Role::Admin};

    AppContext context()
    {
        return AppContext{app.folder(), dialogs, clock, formats, shell, printer, layouts, preview, session};
    }
};

} // namespace testsupport
