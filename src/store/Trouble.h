#pragma once
// A store error in the words the clerk is told, with the advice that fits its cause.

#include "AppFolder.h"
#include "Error.h"

#include <QString>

namespace store {

/// A store error as the user is told it, with the advice that fits its cause: a missing file is
/// to be put back into the program folder (named); a damaged, busy, full or read-only file carries
/// its own advice in its description, and any other failure is told to check the disk and rights.
QString troubleText(const Error& error, const AppFolder& folder);

/// Why a file of the folder that a window could not open is still of no use, as a message for the
/// user: the reason a new attempt to open it gives, with the advice for a missing file, or, when it
/// opens now, that the window has to be opened again.
QString whyUnavailable(const AppFolder& folder, DbFile file);

} // namespace store
