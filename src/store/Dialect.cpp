#include "Dialect.h"

#include "Server.h"

#include <limits>

namespace store {

namespace {

class FileDialect final : public Dialect
{
public:
    QString tableSql() const override
    {
        return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    }
    QString columnsSql() const override
    {
        return QStringLiteral("SELECT name, type FROM pragma_table_info(?)");
    }
    Column columnFrom(const QString& name, const QString& declared) const override
    {
        return columnFromDeclared(name, declared);
    }
    QString indexesSql() const override
    {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?");
    }
    QString createTableSql(const TableDef& table) const override { return store::createTableSql(table); }

    QString returningRowid() const override { return {}; }
    bool keepsNul() const override { return true; }
    QString numberMark(const QVariant&) const override { return QStringLiteral("?"); }
    QString textMark() const override { return QStringLiteral("?"); }
    // SQLite's LIKE ignores the case of Latin letters.
    QString likeOperator() const override { return QStringLiteral("LIKE"); }

    QString addressStep(const QString& subquery) const override { return subquery; }
    // IS matches NULL to NULL and still finds it in the index.
    QString atAddress(const QString& addressColumn) const override
    {
        return addressColumn + QStringLiteral(" IS addresses.a");
    }
    bool countsNoAddressApart() const override { return false; }
    // Only a file can hold an empty text in a date column.
    QString noDate(const QString& column) const override
    {
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(column);
    }
};

class ServerDialect final : public Dialect
{
public:
    QString tableSql() const override
    {
        return QStringLiteral(
            "SELECT 1 FROM pg_tables WHERE schemaname = current_schema() AND tablename = ?");
    }
    // From the catalogue itself: information_schema takes many times as long, at every window's
    // opening. The serial key is the server's stored order, not a column of the clinic's.
    QString columnsSql() const override
    {
        return QStringLiteral(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a JOIN pg_class c ON "
            "c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
            "current_schema() AND c.relname = ? AND c.relkind = 'r' AND a.attnum > 0 AND NOT "
            "a.attisdropped AND a.attname <> 'rowid' ORDER BY a.attnum");
    }
    Column columnFrom(const QString& name, const QString& declared) const override
    {
        return columnFromServer(name, declared);
    }
    QString indexesSql() const override
    {
        return QStringLiteral(
            "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = ?");
    }
    QString createTableSql(const TableDef& table) const override { return serverCreateTableSql(table); }

    QString returningRowid() const override { return QStringLiteral(" RETURNING rowid"); }
    bool keepsNul() const override { return false; }
    // The server would take the value as the column's own type: round a fraction, and refuse a
    // number beyond it instead of finding nothing. bigint keeps the index.
    QString numberMark(const QVariant& value) const override
    {
        const bool whole = value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float &&
                           !(value.typeId() == QMetaType::ULongLong &&
                             value.toULongLong() > quint64(std::numeric_limits<qint64>::max()));
        return whole ? QStringLiteral("CAST(? AS bigint)") : QStringLiteral("CAST(? AS double precision)");
    }
    // The server must know each bound value's type, and a row of VALUES alone gives it none.
    QString textMark() const override { return QStringLiteral("CAST(? AS text)"); }
    QString likeOperator() const override { return QStringLiteral("ILIKE"); }

    // Both halves of the recursion of one type, without the column's width.
    QString addressStep(const QString& subquery) const override
    {
        return QStringLiteral("CAST(%1 AS text)").arg(subquery);
    }
    // IS NOT DISTINCT FROM would not use the index, and an OR would make two lookups of every
    // address.
    QString atAddress(const QString& addressColumn) const override
    {
        return addressColumn + QStringLiteral(" = addresses.a");
    }
    bool countsNoAddressApart() const override { return true; }
    QString noDate(const QString& column) const override { return QStringLiteral("%1 IS NULL").arg(column); }
};

} // namespace

const Dialect& Dialect::file()
{
    static const FileDialect dialect;
    return dialect;
}

const Dialect& Dialect::server()
{
    static const ServerDialect dialect;
    return dialect;
}

} // namespace store
