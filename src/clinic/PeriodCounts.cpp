/*
 * Formats one count line; zero is written directly instead of going through the number formatter.
 */
#include "clinic/PeriodCounts.h"

#include "platform/Formats.h"

namespace stats {

QString countLine(const QString& vaccine, qint64 count)
{
    const QString blanks(5, QLatin1Char(' '));
    return vaccine + blanks + (count == 0 ? QStringLiteral("0") : platform::Formats::blankNumber(count));
}

} // namespace stats
