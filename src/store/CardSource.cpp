/*
 * Keeps a selection of cards as a list of rowids and fetches their values on demand, a block at a
 * time. Selecting fills the list, in one read or as first rows plus a rest that readRest() appends
 * later. Row numbers index that list, and a hand-typed new card takes the number just past its
 * end. Updates, deletions and new cards go to the database together with their audit rows; after
 * the commit, those that alter the result adjust the list, drop the cached blocks and emit the
 * signals views follow. A failed write therefore leaves the result as it was.
 */
#include "CardSource.h"

#include "Cards.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace store {

CardSource::CardSource(Database& cards, QObject* parent) : QObject(parent), m_cards(&cards) {}

CardSource::CardSource(Error why, QObject* parent) : QObject(parent), m_why(std::move(why)) {}

CardSource::~CardSource() = default;

Database& CardSource::database()
{
    // Without a database, m_why is set, since each constructor fills one of the two.
    if (!m_cards)
        throw *m_why;
    return *m_cards;
}

QList<Column> CardSource::columns()
{
    // Read once and kept for the life of the source. An empty list means not read yet, so a read
    // that throws is tried again at the next call.
    if (m_columns.isEmpty())
        m_columns = database().columns(kCardTable);
    return m_columns;
}

QStringList CardSource::columnNames()
{
    QStringList names;
    for (const Column& c : columns())
        names.append(c.name);
    return names;
}

void CardSource::select(const Filter& filter)
{
    // The new selection is read completely before anything of the old one goes.
    replaceResult(selectedCards(database(), filter), std::nullopt);
}

void CardSource::selectFirst(const Filter& filter, int rows)
{
    std::vector<qint64> rowids = selectedCards(database(), filter, rows);
    // A full first step may hide more matches. With rows = 100, 100 rowids keep the condition for
    // readRest(), even if there are exactly 100 matches; 99 mean the selection is complete.
    const bool more = rowids.size() >= std::size_t(rows);
    replaceResult(std::move(rowids), more ? std::optional<Filter>(filter) : std::nullopt);
}

// What can throw comes before the first signal, so a failure never leaves views halfway through a
// reset.
void CardSource::replaceResult(std::vector<qint64> rowids, std::optional<Filter> rest)
{
    columns(); // a grid without its columns is no result either

    emit aboutToReset();
    m_rowids = std::move(rowids);
    m_rest = std::move(rest);
    m_pos = m_rowids.empty() ? -1 : 0;
    m_open = true;
    m_newRow.reset();
    forget();
    emit reset();
}

void CardSource::readRest()
{
    if (!m_rest)
        return;
    // Every match read anew: those not among the first rows (in stored order) are the rest. A card
    // another desk stored meanwhile is among them, also one whose rowid is below the last read: on
    // a server, desks' saves run side by side and one may end after a later one. A card deleted
    // meanwhile reads as empty, as in any result.
    const std::vector<qint64> all = selectedCards(database(), *m_rest);
    // Cleared only after the read succeeded; a throw above leaves the condition for the next try.
    m_rest.reset();
    std::vector<qint64> rest;
    // Needs both lists ascending: selectedCards() sorts, and removing rows keeps the order.
    // Holding 1, 2, 5 and reading 1, 2, 3, 5, 9 leaves 3, 9; the result becomes 1, 2, 5, 3, 9, so
    // rows already shown keep their numbers.
    std::set_difference(all.begin(), all.end(), m_rowids.begin(), m_rowids.end(), std::back_inserter(rest));
    if (rest.empty())
        return;
    // No new card is typed meanwhile: addNew() reads the rest first.
    const int first = recordCount();
    emit aboutToAppendRows(first, first + int(rest.size()) - 1);
    m_rowids.insert(m_rowids.end(), rest.begin(), rest.end());
    emit rowsAppended();
}

void CardSource::selectCard(qlonglong goldCard)
{
    select(Filter::where(QStringLiteral("金卡号"), Op::Eq, goldCard));
}

void CardSource::setPosition(int row)
{
    // With three cards, rows 0 to 2 are accepted, and 3 only while a new card waits; anything else
    // means no current row.
    const int last = hasNewRow() ? recordCount() : recordCount() - 1;
    m_pos = row < 0 || row > last ? -1 : row;
}

QVariantList CardSource::currentValues()
{
    return hasCurrent() ? values(m_pos) : QVariantList();
}

// The reference holds until the block is evicted or forget() runs, so callers copy what they need
// at once.
const CardSource::Block& CardSource::block(int index)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->index == index) {
            // Moves the block to the front without copying its rows, which keeps the least
            // recently used one at the back for eviction.
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front();
        }
    }

    Database& db = database();
    const QList<Column> cols = columns();
    const std::size_t first = std::size_t(index) * kBlockRows;
    // The last block may be short.
    const std::size_t end = std::min(m_rowids.size(), first + kBlockRows);
    const QHash<qint64, QVariantList> read = cardValues(
        db, cols,
        std::vector<qint64>(m_rowids.begin() + qsizetype(first), m_rowids.begin() + qsizetype(end)));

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
    // Row 300 is in block 2, which starts at row 256, at place 44.
    return block(row / kBlockRows).rows.at(std::size_t(row % kBlockRows));
}

AuditStamp CardSource::stamp() const
{
    return m_stamp ? m_stamp() : AuditStamp{QStringLiteral("（未知）"), QDateTime()};
}

QString CardSource::keyOf(const QVariantList& values)
{
    return auditText(values.value(int(columnNames().indexOf(cardColumn::kGoldCard))));
}

void CardSource::updateCurrent(const Values& values)
{
    updateCurrent(values, {});
}

void CardSource::updateCurrent(const Values& values, const std::function<void(Database&)>& alongside)
{
    if (!hasCurrent())
        throw Error(Error::Generic, QStringLiteral("没有选中的儿童卡片，无法写入。"));
    const QStringList names = columnNames();
    // Read before the write, since the log needs the old values. The log key also comes from them,
    // so a changed 金卡号 is logged under the old number.
    const QVariantList before = currentValues();
    QVariantList after = before;
    for (const auto& [column, value] : values) {
        if (const int i = int(names.indexOf(column)); i >= 0)
            after[i] = value;
    }
    Database& db = database();
    {
        Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
        db.update(kCardTable, m_rowids[std::size_t(m_pos)], values);
        appendAudit(db, stamp(), changesOf(kCardTable, keyOf(before), names, before, after));
        if (alongside)
            alongside(db);
        commitWrite(db, tx);
    }
    // The cached block still holds the old values; the next read fetches what was stored.
    forget();
    emit rowChanged(m_pos);
}

void CardSource::removeRow(int row)
{
    removeRow(row, {});
}

void CardSource::removeRow(int row, const std::function<void(Database&)>& alongside)
{
    // Appends at the end only, so `row` still means the same card afterwards.
    readRest();
    if (row < 0 || row >= recordCount())
        return;
    const QVariantList before = values(row);
    Database& db = database();
    {
        // The log keeps the whole card: a card deleted by mistake can be typed in again from it.
        Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
        db.remove(kCardTable, m_rowids[std::size_t(row)]);
        appendAudit(
            db, stamp(),
            {Change{
                kCardTable, keyOf(before), QStringLiteral("（删除）"), rowText(columnNames(), before), {}}});
        if (alongside)
            alongside(db);
        commitWrite(db, tx);
    }
    emit aboutToRemoveRow(row);
    m_rowids.erase(m_rowids.begin() + row);
    forget();
    // At row 5, deleting row 2 moves the position to 4. Deleting the current row keeps the number,
    // which now names the card that followed; if it was the last, the position steps back, to -1
    // when no card is left.
    if (m_pos > row)
        --m_pos;
    else if (m_pos == row && m_pos >= recordCount())
        m_pos = recordCount() - 1;
    emit rowRemoved(row);
}

// Leaves the result and cache alone; storeNew() uses the returned rowid to add the card to the
// result. The log key stays empty when the values have no 金卡号.
qint64 CardSource::appendLogged(const Values& values, const std::function<void(Database&)>& alongside)
{
    QStringList names;
    QVariantList list;
    QString key;
    for (const auto& [column, value] : values) {
        names.append(column);
        list.append(value);
        if (column == cardColumn::kGoldCard)
            key = auditText(value);
    }
    Database& db = database();
    Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
    const qint64 rowid = db.append(kCardTable, values);
    appendAudit(db, stamp(), {Change{kCardTable, key, QStringLiteral("（新建）"), {}, rowText(names, list)}});
    if (alongside)
        alongside(db);
    commitWrite(db, tx);
    return rowid;
}

void CardSource::appendCard(const Values& values)
{
    appendLogged(values);
}

void CardSource::appendCard(const Values& values, const std::function<void(Database&)>& alongside)
{
    appendLogged(values, alongside);
}

void CardSource::addNew()
{
    if (hasNewRow())
        return;
    readRest(); // the new card goes after the last of them
    const int cols = int(columns().size());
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

void CardSource::storeNew(const Values& values)
{
    if (!m_newRow)
        return;
    readRest();
    const qint64 rowid = appendLogged(values);
    // Taken before the rowid is appended, this is the number the new card already had. The row
    // count views see is unchanged, hence rowChanged and no insertion.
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
    // A position on the cancelled card falls back to the last stored one, or to -1 in an empty
    // result.
    if (m_pos >= recordCount())
        m_pos = recordCount() - 1;
    emit rowRemoved(row);
}

qint64 CardSource::tableCount()
{
    return database().count(kCardTable);
}

// Looks at the whole table, whatever is selected. A 编号 that is not a number comes back as 0, not
// as nothing.
std::optional<qlonglong> CardSource::lastRunningNumber()
{
    Database& cards = database();
    const Row last = cards.last(kCardTable);
    if (last.isNull())
        return std::nullopt;
    return last.value(cards.columnNames(kCardTable).indexOf(QStringLiteral("编号"))).toLongLong();
}

} // namespace store
