#pragma once
// A card file read through the SQLite C API itself, without the store or Qt SQL: the yardstick
// the program's counts are held against. Statements are written out here by hand; values are
// bound as text.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

/// One row of a result: the text of the first column (a unit, or empty) and the rest as numbers.
struct SqlRow
{
    QString key;
    std::vector<qint64> numbers;
};

class SqliteFile
{
public:
    /// Opens the file read-only; throws std::runtime_error when it cannot.
    explicit SqliteFile(const QString& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    /// Prepares, binds ?1, ?2 … to the texts, steps through every row and finalizes. With a key,
    /// the first column is the row's key and the numbers follow; without, all columns are numbers.
    std::vector<SqlRow> rows(const QString& sql, const QStringList& binds, bool keyed = false);
    /// Every row with each column as text; an empty column is a null QString.
    std::vector<QStringList> texts(const QString& sql, const QStringList& binds);
    /// The first number of the first row, for a statement that counts.
    qint64 number(const QString& sql, const QStringList& binds);

private:
    sqlite3_stmt* prepare(const QString& sql, const QStringList& binds);

    sqlite3* m_db = nullptr;
};

/// An identifier between double quotes, written out here so the yardstick owes nothing to the store.
QString sqlName(const QString& name);

} // namespace bench
