#pragma once
// A condition on a table as data, never as SQL text: (column, operator, value) terms joined by
// AND or OR. The store checks each column against the table's own columns, takes the operator
// from a fixed list and binds the value, so nothing a user typed can change what a query does.

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace store {

/// Contains: a text column holding the value anywhere, every character of it taken literally.
/// In: the column equal to one of the values of a QVariantList (the cards a register query found);
/// never offered to the clerk as a comparison.
enum class Op { Eq, Lt, Le, Gt, Ge, Ne, Contains, In };
enum class Conj { And, Or };

/// "=", "<", "<=", ">", ">=", "<>", "包含" as the query builder offers them.
std::optional<Op> opFromText(const QString& text);
QString opSql(Op op);

struct Condition
{
    QString column;
    Op op = Op::Eq;
    QVariant value;      // a number (qlonglong or double), a QDate or a QString; a QVariantList for In
    QString otherColumn; // when set, the column is compared with this column instead of a value
};

class Filter
{
public:
    Filter() = default;
    static Filter where(QString column, Op op, QVariant value);
    static Filter columnsEqual(QString column, QString otherColumn);

    Filter& and_(QString column, Op op, QVariant value);
    Filter& or_(QString column, Op op, QVariant value);
    Filter& add(Conj conj, Condition condition);

    bool isEmpty() const { return m_terms.isEmpty(); }
    const QList<Condition>& terms() const { return m_terms; }
    const QList<Conj>& joins() const { return m_joins; } // joins()[i] stands between terms i and i + 1

private:
    QList<Condition> m_terms;
    QList<Conj> m_joins;
};

} // namespace store
