#include "CardSource.h"

namespace browser {

CardSource::CardSource(store::Database& cards) : m_cards(&cards) {}

CardSource::CardSource(store::Error why) : m_why(std::move(why)) {}

CardSource::~CardSource() = default;

store::Database& CardSource::database()
{
    if (!m_cards)
        throw *m_why;
    return *m_cards;
}

QStringList CardSource::columnNames()
{
    return database().columnNames(store::kCardTable);
}

void CardSource::select(store::Filter filter)
{
    // The rows of the previous selection go only once the new one has been read.
    auto source = std::make_unique<store::RecordSource>(database(), store::kCardTable, std::move(filter));
    m_source = std::move(source);
}

void CardSource::selectCard(qlonglong goldCard)
{
    select(store::Filter::where(QStringLiteral("金卡号"), store::Op::Eq, goldCard));
}

int CardSource::recordCount() const
{
    return m_source ? m_source->recordCount() : 0;
}

bool CardSource::hasCurrent() const
{
    return m_source && m_source->hasCurrent();
}

QVariantList CardSource::currentValues() const
{
    return hasCurrent() ? m_source->row(m_source->position()).values : QVariantList();
}

void CardSource::updateCurrent(const store::Values& values)
{
    if (!hasCurrent())
        throw store::Error(store::Error::Generic, QStringLiteral("没有选中的儿童卡片，无法写入。"));
    m_source->update(values);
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
    return last.value(cards.columnNames(store::kCardTable).indexOf(QStringLiteral("编号"))).toLongLong();
}

} // namespace browser
