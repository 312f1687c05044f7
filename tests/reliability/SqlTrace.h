#pragma once
// Records the text of every SQL statement that SQLite runs in this process, as prepared, before
// any bound value is put in. A statement that carries what a user typed was built from it, which
// the store never allows; the tests look for the typed values in these texts.

#include <QStringList>

namespace reliability {

class SqlTrace
{
public:
    /// Hooks every connection opened from now on. Call once, before the first connection.
    static void install();
    static void clear();
    static QStringList statements();
    /// The statements whose text contains this value other than inside a quoted identifier.
    static QStringList carrying(const QString& value);
    /// The statement with every double-quoted identifier taken out and its string literals kept.
    static QString withoutIdentifiers(const QString& sql);
};

} // namespace reliability
