#pragma once
// One failure of the store, as the windows show it: a number and a Chinese description.
// Numbers from SQLite keep SQLite's extended result code; the store's own checks use the
// code SQLite would have given for the same refusal.

#include <QString>
#include <exception>
#include <string>

namespace store {

class Error : public std::exception
{
public:
    enum Code : int {
        Generic = 1,
        Busy = 5,
        ReadOnly = 8,
        Full = 13,
        CantOpen = 14,
        Corrupt = 11,
        NotADatabase = 26,
        CheckFailed = 275,     // SQLITE_CONSTRAINT_CHECK
        NotNull = 1299,        // SQLITE_CONSTRAINT_NOTNULL
        Duplicate = 2067,      // SQLITE_CONSTRAINT_UNIQUE
        NoSuchColumn = 9001,   // the store's own: a column name not in the table
        Mismatch = 9002,       // the store's own: a value the column cannot compare with
        MissingFile = 9003,    // the store's own: the database file is not there
        Moved = 9004,          // the store's own: the open file is no longer the file at its path
        ForeignJournal = 9005, // the store's own: the -wal/-shm beside the file belong to another file
    };

    Error(int number, QString description) : m_number(number), m_description(std::move(description))
    {
        m_what = m_description.toStdString();
    }

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_description;
    std::string m_what;
};

} // namespace store
