/*
 * Keeps the filtered rows of a table in memory with a current position, and passes each change to
 * the logged write functions before touching that copy. If such a write throws, the rows and the
 * position stay as they were.
 */
#include "RecordSource.h"

namespace store {

RecordSource::RecordSource(Database& db, QString table, Filter filter)
    : m_db(db), m_table(std::move(table)), m_filter(std::move(filter))
{
    reload();
}

void RecordSource::reload()
{
    m_rows = m_db.select(m_table, m_filter);
    m_pos = m_rows.rows.isEmpty() ? -1 : 0;
}

void RecordSource::setPosition(int index)
{
    m_pos = (index >= 0 && index < recordCount()) ? index : -1;
}

// From the last row this steps to recordCount(), where eof() ends a loop; further calls do
// nothing, and movePrevious() comes back to the last row.
void RecordSource::moveNext()
{
    if (hasCurrent())
        m_pos = m_pos + 1 < recordCount() ? m_pos + 1 : recordCount();
}

void RecordSource::movePrevious()
{
    if (m_pos > 0)
        --m_pos;
}

QVariant RecordSource::value(int column) const
{
    return hasCurrent() ? m_rows.rows.at(m_pos).value(column) : QVariant();
}

qint64 RecordSource::addNew(const Values& values)
{
    const qint64 rowid = appendLogged(m_db, stamp(), m_table, values);
    reload();
    // reload() has made the first row current, and it stays so when the filter leaves the new row
    // out.
    for (int i = 0; i < recordCount(); ++i) {
        if (m_rows.rows.at(i).rowid == rowid)
            m_pos = i;
    }
    return rowid;
}

void RecordSource::update(const Values& values)
{
    if (!hasCurrent())
        throw Error(Error::Generic, QStringLiteral("没有当前记录。"));
    const qint64 rowid = m_rows.rows.at(m_pos).rowid;
    updateLogged(m_db, stamp(), m_table, rowid, values);
    const Row fresh = m_db.byRowid(m_table, rowid);
    if (!fresh.isNull() && fresh.values.size() == m_rows.columns.size())
        m_rows.rows[m_pos] = fresh;
}

void RecordSource::deleteCurrent()
{
    if (!hasCurrent())
        throw Error(Error::Generic, QStringLiteral("没有当前记录。"));
    removeLogged(m_db, stamp(), m_table, m_rows.rows.at(m_pos).rowid);
    m_rows.rows.removeAt(m_pos);
    // Deleting index 2 of three rows leaves 1 current; deleting the sole row leaves -1.
    if (m_pos >= recordCount())
        m_pos = recordCount() - 1;
}

} // namespace store
