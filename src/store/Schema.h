#pragma once
// The layout of the database files: every table, its kind and its columns in order.
// The files describe themselves with the same declared types (INTEGER, TEXT, TEXT(n), DATE,
// BOOLEAN), so the store reads widths and kinds back from any file, the card table included.

#include "Vocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace store {

enum class DbFile { Start, Adjust, New, Baobiao, Records };
/// The files of a clinic, in the order they are made, copied and checked.
inline constexpr std::array<DbFile, 5> kDbFiles{DbFile::Start, DbFile::Adjust, DbFile::New, DbFile::Baobiao,
                                                DbFile::Records};
/// Records.mdb came after the other four: a folder or a copy made before it is whole without it,
/// and the programs make it at their first start (see Records.h).
constexpr bool addedLater(DbFile file)
{
    return file == DbFile::Records;
}

enum class ColumnType { Integer, Text, Date, YesNo };

enum class TableKind { Settings, FixedRows, List, Lookup };

struct Column
{
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0; // characters; 0 means free
};

struct TableDef
{
    QString name;
    TableKind kind = TableKind::List;
    QList<Column> columns;
};

/// The canonical file name, as shipped ("Start.sjk", "Adjust.mdb", "New.mdb", "baobiao.mdb",
/// "Records.mdb").
QString fileName(DbFile file);

/// Every table of a file except the card table, whose columns follow the schedule.
const QList<TableDef>& tablesOf(DbFile file);

/// The table definition of one named table of a file; an empty name when there is none.
TableDef tableDef(DbFile file, const QString& table);

/// The nine fixed columns of a card followed by a due-date and a given-date column per vaccine.
TableDef cardTable(const QStringList& vaccineNames);

/// The type as the files declare it: INTEGER, TEXT, TEXT(n), DATE, BOOLEAN.
QString declaredType(const Column& column);
Column columnFromDeclared(const QString& name, const QString& declared);

/// An identifier between double quotes, inner quotes doubled, so any vaccine name is a safe column.
QString quoteIdent(const QString& name);

/// The CREATE TABLE statement, with the checks that refuse too-long texts and non-dates.
QString createTableSql(const TableDef& table);

} // namespace store
