#pragma once
// The school-entry check as a sheet: one row a child of the list, with the card found, the doses
// missing at the check and those given since, so a script gets what the 查验 page shows.

#include "sheet/Sheet.h"

#include "clinic/SchoolCheck.h"

namespace exporting {

/// problems: the list's rows not taken (or taken with a note), as rows of their own at the end.
Sheet schoolSheet(const school::SchoolCheck& check, const QStringList& problems);

} // namespace exporting
