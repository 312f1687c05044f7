#pragma once
// The words in which the two engines' SQL differs: a card file (SQLite) and a clinic kept on a
// server (PostgreSQL). The store writes each statement once and takes these words from the open
// file's dialect, so an engine's peculiarities are found here and nowhere else. What the engines
// do differently beyond words (write locks, the file's own checks, backups) stays with Database.

#include "Schema.h"

#include <QString>
#include <QVariant>

namespace store {

class Dialect
{
public:
    static const Dialect& file();
    static const Dialect& server();

    virtual ~Dialect() = default;

    // The layout, each statement with the table's name bound.
    /// A row when the open file or schema has the table.
    virtual QString tableSql() const = 0;
    /// The name and declared type of each column of the table, in order; never the rowid.
    virtual QString columnsSql() const = 0;
    virtual Column columnFrom(const QString& name, const QString& declared) const = 0;
    /// The name of each index of the table.
    virtual QString indexesSql() const = 0;
    virtual QString createTableSql(const TableDef& table) const = 0;

    // Values.
    /// What an INSERT ends with to hand back the new rowid as a row; empty where the driver
    /// tells it without (lastInsertId).
    virtual QString returningRowid() const = 0;
    /// A text may hold the null character.
    virtual bool keepsNul() const = 0;
    /// The placeholder of a number compared with an integer column.
    virtual QString numberMark(const QVariant& value) const = 0;
    /// The placeholder of a text bound alone as a row of VALUES.
    virtual QString textMark() const = 0;
    /// "包含": the operator of a LIKE that ignores the case of Latin letters.
    virtual QString likeOperator() const = 0;

    // Counting address by address.
    /// One step of the recursion over every 住址, a scalar subquery, typed alike in both halves.
    virtual QString addressStep(const QString& subquery) const = 0;
    /// 住址 is the recursion's address a.
    virtual QString atAddress(const QString& addressColumn) const = 0;
    /// atAddress cannot find the cards without an address through the index: they are counted
    /// by a statement of their own, and the recursion's final NULL matches nothing.
    virtual bool countsNoAddressApart() const = 0;
    /// A date column that holds no date.
    virtual QString noDate(const QString& column) const = 0;
};

} // namespace store
