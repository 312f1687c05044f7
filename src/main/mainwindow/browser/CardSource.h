#pragma once
// The main window's card source (Sjk): the card table of New.mdb, narrowed by a condition, with a
// current card. The pages share it: the main page's lookups point it at one card number and
// write given dates into the card it selects. The condition is data with bound values, never a
// query text, so nothing typed into a card box reaches the SQL. When the card file could not be
// opened, every use throws the reason, so each action tells the clerk why it cannot be done.

#include "store/Database.h"
#include "store/RecordSource.h"

#include <memory>
#include <optional>

namespace browser {

class CardSource
{
public:
    explicit CardSource(store::Database& cards);
    /// A source without a card file: every use throws why.
    explicit CardSource(store::Error why);
    ~CardSource();

    /// The card file. Throws store::Error when it could not be opened.
    store::Database& database();
    /// The card table's columns, in order.
    QStringList columnNames();

    /// Replaces the condition and reads the matching cards; the first becomes current.
    void select(store::Filter filter);
    /// Selects the card with this 金卡号 (none when there is no such card).
    void selectCard(qlonglong goldCard);

    int recordCount() const;
    bool hasCurrent() const;
    QVariantList currentValues() const;
    /// Writes columns of the current card and reads it back.
    void updateCurrent(const store::Values& values);

    /// The number of cards in the whole table.
    qint64 tableCount();
    /// The 编号 of the last card in stored order; nothing when the table is empty.
    std::optional<qlonglong> lastRunningNumber();

private:
    store::Database* m_cards = nullptr;
    std::optional<store::Error> m_why;
    std::unique_ptr<store::RecordSource> m_source;
};

} // namespace browser
