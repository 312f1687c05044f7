#pragma once
// What the main program's windows are given when they open: the application folder, the
// platform stand-ins and the print preview. The programs pass the real ones; tests pass fakes.

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Formats.h"
#include "platform/KeyboardLayouts.h"
#include "platform/Shell.h"
#include "platform/TextPrinter.h"
#include "print/PreviewHost.h"
#include "store/AppFolder.h"

struct AppContext
{
    store::AppFolder folder;
    platform::Dialogs& dialogs;
    const platform::Clock& clock;
    const platform::Formats& formats;
    platform::Shell& shell;
    platform::TextPrinter& printer;
    platform::KeyboardLayouts& layouts;
    print::PreviewHost& preview; ///< where the windows' print surfaces show their previews
};
