#pragma once
// What the main program's windows are given when they open: the application folder, the
// platform stand-ins, the print preview and the account that logged in. The programs pass the real ones;
// tests pass fakes.

#include "clinic/Rights.h"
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
    /// The account that logged in: what its role may do is checked by every handler that writes.
    const clinic::Session& session;
};

/// False, after telling the clerk why, when the account that logged in may not do this: asked by
/// the handler that does it, before anything is written.
inline bool allowed(const AppContext& context, clinic::Action action)
{
    if (context.session.may(action))
        return true;
    context.dialogs.message(context.session.refusal(action), platform::Dialogs::Icon::Warning);
    return false;
}
