#pragma once
// The printer's end of the page stream: what needs Qt's print support, kept apart so that a PDF
// can be written where no screen is.

#include "print/PageStream.h"

class QPrinter;

namespace print {

/// The spooled pages sent to a printer page by page, on the whole sheet (the pages carry their
/// own margins); a cancelled job is aborted, so nothing of it prints.
Outcome printPages(PageSpool& pages, QPrinter& printer, Progress& progress);

} // namespace print
