/*
 * Keeps a filter as two lists, the terms and the conjunctions between them, and translates
 * operators from their displayed text and into SQL text. A filter starts empty or from one of the
 * static functions; and_ and or_ then pass their term to add, which returns the same filter so
 * that calls can be chained. No grouping is recorded, only the order of the terms.
 */
#include "Filter.h"

namespace store {

std::optional<Op> opFromText(const QString& text)
{
    if (text == u"=")
        return Op::Eq;
    if (text == u"<")
        return Op::Lt;
    if (text == u"<=")
        return Op::Le;
    if (text == u">")
        return Op::Gt;
    if (text == u">=")
        return Op::Ge;
    if (text == u"<>")
        return Op::Ne;
    if (text == u"包含")
        return Op::Contains;
    return std::nullopt;
}

QString opSql(Op op)
{
    switch (op) {
    case Op::Eq:
        return QStringLiteral("=");
    case Op::Lt:
        return QStringLiteral("<");
    case Op::Le:
        return QStringLiteral("<=");
    case Op::Gt:
        return QStringLiteral(">");
    case Op::Ge:
        return QStringLiteral(">=");
    case Op::Ne:
        return QStringLiteral("<>");
    case Op::Contains:
        // The word operators bring their own spaces, or they would run into the names beside them;
        // the symbols need none.
        return QStringLiteral(" LIKE ");
    case Op::In:
        return QStringLiteral(" IN ");
    }
    return QStringLiteral("=");
}

Filter Filter::where(QString column, Op op, QVariant value)
{
    Filter f;
    f.m_terms.append(Condition{std::move(column), op, std::move(value), {}});
    return f;
}

Filter Filter::columnsEqual(QString column, QString otherColumn)
{
    Filter f;
    f.m_terms.append(Condition{std::move(column), Op::Eq, {}, std::move(otherColumn)});
    return f;
}

Filter& Filter::and_(QString column, Op op, QVariant value)
{
    return add(Conj::And, Condition{std::move(column), op, std::move(value), {}});
}

Filter& Filter::or_(QString column, Op op, QVariant value)
{
    return add(Conj::Or, Condition{std::move(column), op, std::move(value), {}});
}

Filter& Filter::add(Conj conj, Condition condition)
{
    // The first term takes no conjunction, so a non-empty filter has one join fewer than terms:
    // where(a), or_(b), and_(c) gives three terms and the joins Or, And.
    if (!m_terms.isEmpty())
        m_joins.append(conj);
    m_terms.append(std::move(condition));
    return *this;
}

} // namespace store
