#include "Failure.h"

#include "store/AppFolder.h"
#include "store/Trouble.h"

namespace platform {

FailureMessage failureMessage(const store::Error& error, const Failure& failure)
{
    const bool fileNotOpen = failure.stopped == Stopped::Part || failure.stopped == Stopped::Window;
    Q_ASSERT(!fileNotOpen || failure.folder);
    const QString words =
        fileNotOpen && failure.folder ? store::troubleText(error, *failure.folder) : error.description();
    const bool critical = failure.stopped == Stopped::Work || failure.stopped == Stopped::Window;
    return {failure.before + words + failure.after,
            critical ? Dialogs::Icon::Critical : Dialogs::Icon::Warning};
}

void tellFailure(Dialogs& dialogs, const store::Error& error, const Failure& failure, const QString& title)
{
    const FailureMessage told = failureMessage(error, failure);
    dialogs.message(told.text, told.icon, Dialogs::Buttons::Ok, title);
}

} // namespace platform
