#pragma once
// The main window's card source (Sjk): the card table of New.mdb, narrowed by a condition, with a
// current card. The pages share it: the database page's grid shows it, the main page's lookups
// point it at one card number and write given dates into the card it selects.
//
// A result of any size is held without loading it: a selection reads only the matching rowids in
// stored order, and rows are read in blocks by rowid when they are asked for, into a bounded cache.
// A selection may also come in two steps, the first rows and then the rest, so a grid can show its
// first screen before a million rowids have come from a server.
// The condition is data with bound values, never a query text, so nothing typed reaches the SQL.
// A new card added by hand waits in the source, after the last row, until it is stored. When the
// card file could not be opened, every use throws the reason, so each action tells the clerk why
// it cannot be done.

#include "Audit.h"
#include "Database.h"

#include <QObject>

#include <functional>

#include <list>
#include <optional>
#include <vector>

namespace store {

class CardSource : public QObject
{
    Q_OBJECT

public:
    explicit CardSource(Database& cards, QObject* parent = nullptr);
    /// A source without a card file: every use throws why.
    explicit CardSource(Error why, QObject* parent = nullptr);
    ~CardSource() override;

    /// The card file. Throws Error when it could not be opened.
    Database& database();
    /// The card table's columns, in order.
    QStringList columnNames();
    QList<Column> columns();

    /// Replaces the condition and reads which cards match; the first becomes current. On failure
    /// (a column the table lacks, a value the column cannot compare) it throws and nothing changes.
    /// A new card that was not stored is dropped.
    void select(const Filter& filter);
    /// The first step of a selection: as select(), but only the first `rows` matching cards are read.
    /// readRest() reads the others; until then the result holds the first ones only.
    void selectFirst(const Filter& filter, int rows);
    /// Reads the rest of a selection made in steps and appends it; nothing when it is complete.
    /// On failure it throws and the result stays as it was, to be completed at the next try.
    void readRest();
    bool isComplete() const { return !m_rest.has_value(); }
    /// Selects the card with this 金卡号 (none when there is no such card).
    void selectCard(qlonglong goldCard);
    /// Whether a selection has been made.
    bool isOpen() const { return m_open; }

    /// The stored cards of the result (read so far, while it is not complete).
    int recordCount() const { return int(m_rowids.size()); }
    /// The current row: 0 to recordCount() - 1 for a card, recordCount() for the new card, -1 for none.
    int position() const { return m_pos; }
    void setPosition(int row);
    bool hasCurrent() const { return m_pos >= 0 && m_pos < recordCount(); }
    /// The current card's values in column order; empty when there is none. Throws Error.
    QVariantList currentValues();
    /// The values of a card of the result, in column order. Throws Error.
    QVariantList values(int row);
    qint64 rowid(int row) const { return m_rowids.at(std::size_t(row)); }

    /// Who the card writes are logged for, asked at each write. Every write of a card adds its log
    /// rows (Audit.h) in the same transaction.
    void setAuditStamp(std::function<AuditStamp()> stamp) { m_stamp = std::move(stamp); }

    /// Writes columns of the current card.
    void updateCurrent(const Values& values);
    /// The same, with `alongside` writing more rows through the card file's connection in the
    /// same transaction (the dose register's, see Records.h); whatever it throws undoes both.
    void updateCurrent(const Values& values, const std::function<void(Database&)>& alongside);
    /// Appends a card made elsewhere (the main page's 输入数据库); the result does not change.
    void appendCard(const Values& values);
    /// The same, with `alongside` writing through the card file's connection in the same
    /// transaction (the register rows of the doses the new card is stored with).
    void appendCard(const Values& values, const std::function<void(Database&)>& alongside);
    /// Deletes a card of the result from the table; the card that followed takes its place.
    void removeRow(int row);
    /// The same, with `alongside` writing through the card file's connection in the same
    /// transaction (the register's note that the card is gone).
    void removeRow(int row, const std::function<void(Database&)>& alongside);

    // The new card added by hand: its fields as typed, stored as a whole or not at all.
    bool hasNewRow() const { return m_newRow.has_value(); }
    int newRow() const { return hasNewRow() ? recordCount() : -1; }
    /// Adds an empty new card after the last row (nothing when there is one already).
    void addNew();
    QString newText(int column) const;
    void setNewText(int column, const QString& text);
    /// Stores the new card with these values, made from its texts and completed, at the end of
    /// the table; it stays in the result as its last card. On failure it throws and the new card
    /// stays as typed, for correction.
    void storeNew(const Values& values);
    /// The new card's fields as typed.
    QStringList newTexts() const { return m_newRow.value_or(QStringList()); }
    void cancelNew();

    /// The number of cards in the whole table.
    qint64 tableCount();
    /// The 编号 of the last card in stored order; nothing when the table is empty.
    std::optional<qlonglong> lastRunningNumber();

    /// Rows read per block, and blocks kept.
    static constexpr int kBlockRows = 128;
    static constexpr int kCachedBlocks = 32;
    int cachedBlocks() const { return int(m_cache.size()); }

signals:
    void aboutToReset();
    void reset();
    void rowChanged(int row);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToAppendRows(int first, int last);
    void rowsAppended();
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);

private:
    struct Block
    {
        int index = 0;
        std::vector<QVariantList> rows;
    };

    /// The result becomes these rowids, the first card current; `rest` is the condition of the
    /// cards still to read.
    void replaceResult(std::vector<qint64> rowids, std::optional<Filter> rest);
    const Block& block(int index);
    void forget() { m_cache.clear(); }

    AuditStamp stamp() const;
    /// The key of a card in the log: its 金卡号.
    QString keyOf(const QVariantList& values);
    qint64 appendLogged(const Values& values, const std::function<void(Database&)>& alongside = {});

    std::function<AuditStamp()> m_stamp;
    Database* m_cards = nullptr;
    std::optional<Error> m_why;
    QList<Column> m_columns;
    bool m_open = false;
    std::vector<qint64> m_rowids;
    std::optional<Filter> m_rest; // the condition of rows not read yet
    int m_pos = -1;
    std::list<Block> m_cache; // most recently used first
    std::optional<QStringList> m_newRow;
};

} // namespace store
