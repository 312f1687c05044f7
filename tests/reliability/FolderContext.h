#pragma once
// What a main-program window is given, made of fakes over an application folder that the test
// chose itself: a folder on a small disk, or the folder of another process's test.

#include "FakeClock.h"
#include "FakeDialogs.h"
#include "FakePlatform.h"

#include "AppContext.h"

#include "platform/Formats.h"
#include "print/PreviewHost.h"

namespace reliability {

struct FolderContext
{
    explicit FolderContext(const QString& dir) : folder(dir) {}

    AppContext context()
    {
        return AppContext{folder, dialogs, clock, formats, shell, printer, layouts, preview, session};
    }

    store::AppFolder folder;
    testsupport::FakeDialogs dialogs;
    testsupport::FakeClock clock;
    platform::Formats formats{clock};
    testsupport::FakeShell shell;
    testsupport::FakeTextPrinter printer;
    testsupport::FakeKeyboardLayouts layouts;
    print::HeadlessPreviewHost preview;
    clinic::Session session{QStringLiteral("admin"), QStringLiteral("管理员"), clinic::Role::Admin};
};

} // namespace reliability
