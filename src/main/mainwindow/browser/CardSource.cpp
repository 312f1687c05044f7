/*
 * Keeps a selection of the card table as a sorted list of rowids and reads the cards themselves in
 * blocks when a row is asked for. A query fills the list, the current position is an index into
 * it, and recently used blocks stay in a small cache. One card being typed in may sit as an extra
 * row after the last record, held as text until it is stored or cancelled. Database work comes
 * before the change in memory and its signals, so a thrown error leaves the selection as it was.
 */
#include "CardSource.h"

#include "platform/Formats.h"

#include <QHash>
#include <QSqlError>

#include <algorithm>

namespace browser {

CardSource::CardSource(store::Database& cards, QObject* parent) : QObject(parent), m_cards(&cards) {}

// A source made this way has no database: it keeps the error and throws it again from database(),
// so the failure surfaces at first use.
CardSource::CardSource(store::Error why, QObject* parent) : QObject(parent), m_why(std::move(why)) {}

CardSource::~CardSource() = default;

store::Database& CardSource::database()
{
    if (!m_cards)
        throw *m_why;
    return *m_cards;
}

QList<store::Column> CardSource::columns()
{
    // The columns are read once and kept. If reading throws, the list stays empty and the next
    // call tries again.
    if (m_columns.isEmpty())
        m_columns = database().columns(store::kCardTable);
    return m_columns;
}

QStringList CardSource::columnNames()
{
    QStringList names;
    for (const store::Column& c : columns())
        names.append(c.name);
    return names;
}

void CardSource::select(const store::Filter& filter)
{
    store::Database& db = database();
    // The new selection is read completely before anything of the old one goes.
    QVariantList binds;
    const QString where = db.whereSql(store::kCardTable, filter, binds);
    // Without an ordering SQLite reads the rowids from its narrowest index instead of walking every
    // card of the table; stored order is restored here.
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(store::quoteIdent(store::kCardTable));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QSqlQuery q = db.run(sql, binds);
    std::vector<qint64> rowids;
    while (q.next())
        rowids.push_back(q.value(0).toLongLong());
    // next() returns false both at the end and on a failure, so only this check keeps a half-read
    // list from passing as a result.
    if (q.lastError().isValid())
        throw db.errorFrom(q.lastError(), store::kCardTable);
    std::sort(rowids.begin(), rowids.end());
    columns(); // a grid without its columns is no result either

    emit aboutToReset();
    m_rowids = std::move(rowids);
    m_pos = m_rowids.empty() ? -1 : 0;
    m_open = true;
    // Text typed into a row not yet stored is dropped here; a caller that wants to keep it must
    // store it before selecting.
    m_newRow.reset();
    forget();
    emit reset();
}

void CardSource::selectCard(qlonglong goldCard)
{
    select(store::Filter::where(QStringLiteral("金卡号"), store::Op::Eq, goldCard));
}

void CardSource::setPosition(int row)
{
    // With five records the valid rows are 0 to 4, and also 5 while a new row is open; anything
    // else means no current row (-1).
    const int last = hasNewRow() ? recordCount() : recordCount() - 1;
    m_pos = row < 0 || row > last ? -1 : row;
}

QVariantList CardSource::currentValues()
{
    return hasCurrent() ? values(m_pos) : QVariantList();
}

// The reference points into the cache and may dangle once later calls evict the block, so use it
// at once or copy from it, as values() does.
const CardSource::Block& CardSource::block(int index)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->index == index) {
            // Moves the block to the front without copying it, which keeps the least recently used
            // one at the back for eviction.
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front();
        }
    }

    store::Database& db = database();
    const QList<store::Column> cols = columns();
    const std::size_t first = std::size_t(index) * kBlockRows;
    // The last block may be short: if blocks held 100 rows, block 2 of 250 records would cover
    // rows 200 to 249.
    const std::size_t end = std::min(m_rowids.size(), first + kBlockRows);
    QStringList names;
    for (const store::Column& c : cols)
        names.append(store::quoteIdent(c.name));
    QStringList marks;
    QVariantList binds;
    for (std::size_t i = first; i < end; ++i) {
        marks.append(QStringLiteral("?"));
        binds.append(m_rowids[i]);
    }
    QSqlQuery q = db.run(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                             .arg(names.join(QStringLiteral(", ")), store::quoteIdent(store::kCardTable),
                                  marks.join(QLatin1Char(','))),
                         binds);
    // IN returns rows in no promised order, so they are gathered by rowid and then laid out in the
    // order of m_rowids.
    QHash<qint64, QVariantList> read;
    while (q.next()) {
        QVariantList values;
        values.reserve(cols.size());
        for (int c = 0; c < cols.size(); ++c)
            values.append(store::Database::fromStored(cols.at(c), q.value(c + 1)));
        read.insert(q.value(0).toLongLong(), std::move(values));
    }
    if (q.lastError().isValid())
        throw db.errorFrom(q.lastError(), store::kCardTable);

    Block b;
    b.index = index;
    b.rows.reserve(end - first);
    // A card that another program deleted meanwhile reads as empty.
    for (std::size_t i = first; i < end; ++i)
        b.rows.push_back(read.value(m_rowids[i], QVariantList(cols.size())));
    m_cache.push_front(std::move(b));
    if (m_cache.size() > std::size_t(kCachedBlocks))
        m_cache.pop_back();
    return m_cache.front();
}

QVariantList CardSource::values(int row)
{
    if (row < 0 || row >= recordCount())
        return {};
    return block(row / kBlockRows).rows.at(std::size_t(row % kBlockRows));
}

void CardSource::updateCurrent(const store::Values& values)
{
    if (!hasCurrent())
        throw store::Error(store::Error::Generic, QStringLiteral("没有选中的儿童卡片，无法写入。"));
    database().update(store::kCardTable, m_rowids[std::size_t(m_pos)], values);
    forget();
    emit rowChanged(m_pos);
}

void CardSource::removeRow(int row)
{
    if (row < 0 || row >= recordCount())
        return;
    database().remove(store::kCardTable, m_rowids[std::size_t(row)]);
    emit aboutToRemoveRow(row);
    // Later rows move up one place, so blocks cached by number no longer match the list.
    m_rowids.erase(m_rowids.begin() + row);
    forget();
    // The position follows its card: at 3, removing row 1 gives 2. Removing the current row leaves
    // the position on the next card, or on the new last one; an emptied list gives -1.
    if (m_pos > row)
        --m_pos;
    else if (m_pos == row && m_pos >= recordCount())
        m_pos = recordCount() - 1;
    emit rowRemoved(row);
}

void CardSource::addNew()
{
    if (hasNewRow())
        return;
    const int cols = int(columns().size());
    // The new row takes the index just past the last record; the current position is not moved to
    // it.
    const int row = recordCount();
    emit aboutToInsertRow(row);
    m_newRow = QStringList();
    for (int i = 0; i < cols; ++i)
        m_newRow->append(QString());
    emit rowInserted(row);
}

QString CardSource::newText(int column) const
{
    return m_newRow ? m_newRow->value(column) : QString();
}

void CardSource::setNewText(int column, const QString& text)
{
    if (!m_newRow || column < 0 || column >= m_newRow->size())
        return;
    (*m_newRow)[column] = text;
}

void CardSource::storeNew(const platform::Formats& formats)
{
    if (!m_newRow)
        return;
    // Texts that cannot be converted throw here, before the database is touched, and the typed row
    // stays open for correction.
    storeNew(newCardValues(columns(), *m_newRow, formats));
}

void CardSource::storeNew(const store::Values& values)
{
    if (!m_newRow)
        return;
    const qint64 rowid = database().append(store::kCardTable, values);
    // Taken before the rowid is added, this is the index the typed row already had. The row turns
    // into a record in place, hence rowChanged and not an insertion.
    const int row = recordCount();
    m_rowids.push_back(rowid);
    m_newRow.reset();
    forget();
    emit rowChanged(row);
}

void CardSource::cancelNew()
{
    if (!m_newRow)
        return;
    const int row = recordCount();
    emit aboutToRemoveRow(row);
    m_newRow.reset();
    // A position on the cancelled row falls back to the last record, or to -1 when there is none.
    if (m_pos >= recordCount())
        m_pos = recordCount() - 1;
    emit rowRemoved(row);
}

qint64 CardSource::tableCount()
{
    return database().count(store::kCardTable);
}

std::optional<qlonglong> CardSource::lastRunningNumber()
{
    store::Database& cards = database();
    const store::Row last = cards.last(store::kCardTable);
    if (last.isNull())
        return std::nullopt;
    // This is the 编号 of the last row, not a maximum over the table; a value that is not a number
    // reads as 0.
    return last.value(cards.columnNames(store::kCardTable).indexOf(QStringLiteral("编号"))).toLongLong();
}

store::Values newCardValues(const QList<store::Column>& columns, const QStringList& texts,
                            const platform::Formats& formats)
{
    store::Values values;
    for (int i = 0; i < columns.size(); ++i) {
        const store::Column& c = columns.at(i);
        // A list shorter than the columns yields empty text here, which counts as not filled in.
        const QString text = texts.value(i);
        if (text.trimmed().isEmpty()) {
            if (c.name == u"金卡号" || c.name == u"编号")
                throw store::Error(store::Error::NotNull,
                                   QStringLiteral("没有填写%1：每张卡片都要有%1。").arg(c.name));
            // Blank columns are left out of the values altogether instead of being passed as empty
            // text.
            continue;
        }
        switch (c.type) {
        case store::ColumnType::Date: {
            const std::optional<QDate> date = formats.parseDate(text);
            if (!date)
                throw store::Error(store::Error::CheckFailed,
                                   QStringLiteral("%1不是有效的日期：%2").arg(c.name, text.trimmed()));
            values.append({c.name, *date});
            break;
        }
        case store::ColumnType::Integer:
        case store::ColumnType::YesNo:
            // Passed on as trimmed text; no check that it is a number happens here.
            values.append({c.name, text.trimmed()});
            break;
        case store::ColumnType::Text:
            // Text keeps its leading and trailing spaces, unlike the numeric columns.
            values.append({c.name, text});
            break;
        }
    }
    return values;
}

} // namespace browser
