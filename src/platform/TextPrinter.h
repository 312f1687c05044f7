#pragma once
// The system's default printer for plain text: a face, a size and lines printed from the top-left
// corner of the printable area, a new page whenever the page is full.

#include <QString>
#include <QStringList>

namespace platform {

class TextPrinter
{
public:
    virtual ~TextPrinter() = default;
    /// Prints and ends the document; false when nothing could be printed.
    virtual bool print(const QString& face, int points, const QStringList& lines) = 0;
};

} // namespace platform
