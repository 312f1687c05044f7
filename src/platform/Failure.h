#pragma once
// One rule for telling the user about a failure of the store: what stopped chooses the icon and
// whether the folder's advice for a file that did not open goes with the error's own words; the
// window adds only what did not happen before them and what it means now after them.

#include "platform/Dialogs.h"
#include "store/Error.h"

#include <QString>

namespace store {
class AppFolder;
}

namespace platform {

/// What a failure of the store stopped.
enum class Stopped {
    Step,   ///< one step the user asked for (a change, a read, an export); the window goes on: warning
    Work,   ///< the work the window is for (the card, the report, the schedule) cannot go on: critical
    Part,   ///< a file that a part of the window needs did not open, the rest works: advice, warning
    Window, ///< a file the window needs did not open: advice, critical
};

/// How a caller names a failure: what stopped, what did not happen (before the error's words,
/// "导出失败：") and what it means now (after them, "\r\n这项设置没有保存。").
struct Failure
{
    Stopped stopped = Stopped::Step;
    QString before;
    QString after;
    /// Where the advice for a file that did not open points; needed by Part and Window.
    const store::AppFolder* folder = nullptr;

    static Failure step(QString before = {}, QString after = {})
    {
        return {Stopped::Step, std::move(before), std::move(after), nullptr};
    }
    static Failure work(QString before = {}, QString after = {})
    {
        return {Stopped::Work, std::move(before), std::move(after), nullptr};
    }
    static Failure part(const store::AppFolder& folder, QString after = {})
    {
        return {Stopped::Part, {}, std::move(after), &folder};
    }
    static Failure window(const store::AppFolder& folder, QString after = {})
    {
        return {Stopped::Window, {}, std::move(after), &folder};
    }
};

struct FailureMessage
{
    QString text;
    Dialogs::Icon icon;
};

/// The message and the icon for a failure of the store.
FailureMessage failureMessage(const store::Error& error, const Failure& failure = {});

/// Shows failureMessage() in a box with only OK, under the title given or the program's.
void tellFailure(Dialogs& dialogs, const store::Error& error, const Failure& failure = {},
                 const QString& title = {});

} // namespace platform
