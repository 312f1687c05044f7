#pragma once
// The system's default printer for plain text, as the schedule print uses it: lines in one face
// and size from the top-left corner of the printable area, a new page whenever a page is full,
// and a line wider than the page carried on to the next line rather than cut off. Where no printer
// is installed it offers to save the document as a PDF file instead.

#include "TextPrinter.h"

class QPrinter;

namespace platform {

class QtTextPrinter : public TextPrinter
{
public:
    bool print(const QString& face, int points, const QStringList& lines) override;

    /// Prints onto a printer that is set up already (a PDF file, in tests); false when it cannot start.
    static bool printOn(QPrinter& printer, const QString& face, int points, const QStringList& lines);
};

} // namespace platform
