#include "print/Printer.h"

#include <QPrinter>

namespace print {

Outcome printPages(PageSpool& pages, QPrinter& printer, Progress& progress)
{
    printer.setFullPage(true);
    PaintSink sink(printer, pages.setup);
    Outcome outcome = copyPages(pages, sink, progress, QStringLiteral("打印"));
    if (outcome != Outcome::Done) {
        // Nothing of a cancelled or broken job reaches the paper.
        printer.abort();
        return outcome;
    }
    return sink.finish() ? Outcome::Done : Outcome::Failed;
}

} // namespace print
