#pragma once
// A table or a filtered part of it, read in stored order, with a current row: the working set
// of the windows' small tables (settings, lists, the schedule). It holds its rows in memory,
// so it is not meant for the whole card table; the grid has its own fetching model.

#include "Audit.h"
#include "Database.h"

#include <functional>

namespace store {

class RecordSource
{
public:
    RecordSource(Database& db, QString table, Filter filter = {});

    void setFilter(Filter filter) { m_filter = std::move(filter); }
    /// Reads the rows again; the first row becomes current.
    void reload();

    int recordCount() const { return int(m_rows.rows.size()); }
    bool isEmpty() const { return m_rows.rows.isEmpty(); }
    /// The current row's index, -1 when there is none (an empty result, or past the end).
    int position() const { return m_pos; }
    bool hasCurrent() const { return m_pos >= 0 && m_pos < recordCount(); }
    void setPosition(int index);
    void moveFirst() { setPosition(isEmpty() ? -1 : 0); }
    void moveLast() { setPosition(recordCount() - 1); }
    void moveNext();
    void movePrevious();
    bool eof() const { return !hasCurrent(); }

    const QStringList& columnNames() const { return m_rows.columns; }
    int columnCount() const { return int(m_rows.columns.size()); }
    QVariant value(int column) const;
    QVariant value(const QString& column) const { return value(m_rows.indexOf(column)); }
    const Row& row(int index) const { return m_rows.rows.at(index); }
    const Rows& rows() const { return m_rows; }

    /// Who the writes are logged for, asked at each write; each write adds its log rows (Audit.h)
    /// in the same transaction.
    void setAuditStamp(std::function<AuditStamp()> stamp) { m_stamp = std::move(stamp); }

    /// Appends a row at the end of the table, reads again and makes it current.
    qint64 addNew(const Values& values);
    /// Changes columns of the current row and reads it back.
    void update(const Values& values);
    /// Deletes the current row; the row that followed it becomes current.
    void deleteCurrent();

    Database& database() { return m_db; }
    const QString& table() const { return m_table; }

private:
    AuditStamp stamp() const
    {
        return m_stamp ? m_stamp() : AuditStamp{QStringLiteral("（未知）"), QDateTime()};
    }

    std::function<AuditStamp()> m_stamp;
    Database& m_db;
    QString m_table;
    Filter m_filter;
    Rows m_rows;
    int m_pos = -1;
};

} // namespace store
