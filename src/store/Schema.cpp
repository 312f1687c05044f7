#include "Schema.h"

#include <QRegularExpression>

namespace store {

namespace {

Column col(const char16_t* name, ColumnType type, int width = 0)
{
    return Column{QString::fromUtf16(name), type, width};
}

Column text(const char16_t* name, int width = 0)
{
    return col(name, ColumnType::Text, width);
}
Column yesno(const char16_t* name)
{
    return col(name, ColumnType::YesNo);
}

TableDef def(const char16_t* name, TableKind kind, QList<Column> columns)
{
    return TableDef{QString::fromUtf16(name), kind, std::move(columns)};
}

} // namespace

QString fileName(DbFile file)
{
    switch (file) {
    case DbFile::Start:
        return QStringLiteral("Start.sjk");
    case DbFile::Adjust:
        return QStringLiteral("Adjust.mdb");
    case DbFile::New:
        return QStringLiteral("New.mdb");
    case DbFile::Baobiao:
        return QStringLiteral("baobiao.mdb");
    }
    return {};
}

const QList<TableDef>& tablesOf(DbFile file)
{
    using K = TableKind;
    static const QList<TableDef> start{
        def(u"password", K::Settings, {text(u"password")}),
        def(u"疫苗名称表", K::List,
            {text(u"疫苗名称", 15), text(u"参照时间", 15), text(u"间隔时间", 4), text(u"特定时间", 3)}),
        def(u"添加文本表", K::Settings, {text(u"文本前加"), text(u"文本后加")}),
        def(u"DiZi", K::List, {text(u"DiZi")}),
        def(u"PrintSize", K::Settings, {text(u"Wsize")}),
        def(u"CtoE", K::Lookup, {col(u"阳历", ColumnType::Date), text(u"阴历", 9)}),
        def(u"web", K::Settings, {text(u"web")}),
        // The staff accounts; the password only as its Argon2id hash. A file made before them gets
        // the table at its first login.
        def(u"账户", K::List,
            {text(u"登录名", 20), text(u"姓名", 20), text(u"角色", 4), text(u"密码"), yesno(u"启用"),
             yesno(u"须改密码"), col(u"连错次数", ColumnType::Integer), text(u"锁定至", 19)}),
    };
    static const QList<TableDef> adjust{
        def(u"TellMeThings", K::List,
            {text(u"事件"), text(u"年", 5), text(u"月", 3), text(u"日", 3), text(u"几天前")}),
        def(u"OnlyDate", K::FixedRows, {text(u"TheItem"), yesno(u"TheCheck")}),
        def(u"TwoDate", K::FixedRows, {text(u"TheItem"), yesno(u"TheCheck")}),
        def(u"DBview", K::FixedRows, {text(u"TheItem"), yesno(u"TheCheck")}),
        def(u"printdo", K::Settings,
            {text(u"ThePaper", 27), text(u"TheFacan", 4), text(u"TheTop"), text(u"TheDown"), text(u"TheLeft"),
             text(u"TheRight")}),
        // The folder chosen for the daily copies; empty for "备份" of the data folder.
        def(u"backupdo", K::Settings, {text(u"TheFolder")}),
        // 界面大小: the size of the windows in percent; a file made before it gets it when first set.
        def(u"JieMian", K::Settings, {text(u"TheSize", 4)}),
    };
    static const QList<TableDef> baobiao{
        def(u"baobiao2dizhi", K::Settings, {text(u"shen"), text(u"shi"), text(u"xian"), text(u"xiang")}),
        def(u"baobiao2yimiao", K::Settings,
            {text(u"BCG", 15), text(u"OPV1", 15), text(u"OPV2", 15), text(u"OPV3", 15), text(u"DPT1", 15),
             text(u"DPT2", 15), text(u"DPT3", 15), text(u"MV", 15), text(u"HepB1", 15), text(u"HepB2", 15),
             text(u"HepB3", 15)}),
        def(u"baobiao2danwei", K::List, {text(u"DanWei", 20)}),
        def(u"baobiao3", K::Settings, {text(u"OPV", 15), text(u"DPT", 15), text(u"MV", 15), text(u"DT", 15)}),
    };
    static const QList<TableDef> none;
    switch (file) {
    case DbFile::Start:
        return start;
    case DbFile::Adjust:
        return adjust;
    case DbFile::Baobiao:
        return baobiao;
    case DbFile::New:
        return none;
    }
    return none;
}

TableDef tableDef(DbFile file, const QString& name)
{
    for (const TableDef& t : tablesOf(file)) {
        if (t.name == name)
            return t;
    }
    return {};
}

TableDef cardTable(const QStringList& vaccineNames)
{
    TableDef t{kCardTable,
               TableKind::List,
               {col(u"金卡号", ColumnType::Integer), col(u"编号", ColumnType::Integer), text(u"父名", 8),
                text(u"母名", 8), text(u"姓名", 8), text(u"住址", 20), text(u"性别", 4),
                col(u"出生日期", ColumnType::Date), text(u"电话", 20)}};
    for (int k = 1; k <= vaccineNames.size(); ++k) {
        t.columns.append(Column{vaccineNames.at(k - 1), ColumnType::Date, 0});
        t.columns.append(Column{givenColumnName(k), ColumnType::Date, 0});
    }
    return t;
}

QString declaredType(const Column& column)
{
    switch (column.type) {
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::YesNo:
        return QStringLiteral("BOOLEAN");
    case ColumnType::Text:
        return column.width > 0 ? QStringLiteral("TEXT(%1)").arg(column.width) : QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

Column columnFromDeclared(const QString& name, const QString& declared)
{
    const QString d = declared.trimmed().toUpper();
    if (d == u"INTEGER")
        return Column{name, ColumnType::Integer, 0};
    if (d == u"DATE")
        return Column{name, ColumnType::Date, 0};
    if (d == u"BOOLEAN")
        return Column{name, ColumnType::YesNo, 0};
    static const QRegularExpression width(QStringLiteral(R"(^TEXT\s*\(\s*(\d+)\s*\)$)"));
    const auto m = width.match(d);
    return Column{name, ColumnType::Text, m.hasMatch() ? m.captured(1).toInt() : 0};
}

QString quoteIdent(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

namespace {

QString checkOf(const Column& c)
{
    const QString q = quoteIdent(c.name);
    switch (c.type) {
    case ColumnType::Integer:
        return QStringLiteral(
                   "%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN -2147483648 AND 2147483647)")
            .arg(q);
    case ColumnType::Date:
        return QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND date(%1) IS %1)").arg(q);
    case ColumnType::YesNo:
        return QStringLiteral("%1 IS NULL OR %1 IN (0, 1)").arg(q);
    case ColumnType::Text:
        if (c.width > 0)
            return QStringLiteral("%1 IS NULL OR length(%1) <= %2").arg(q).arg(c.width);
        return {};
    }
    return {};
}

} // namespace

QString createTableSql(const TableDef& table)
{
    QStringList parts;
    for (const Column& c : table.columns) {
        QString def = quoteIdent(c.name) + QLatin1Char(' ') + declaredType(c);
        const QString check = checkOf(c);
        if (!check.isEmpty())
            def += QStringLiteral(" CONSTRAINT %1 CHECK(%2)").arg(quoteIdent(c.name), check);
        parts.append(def);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteIdent(table.name), parts.join(QStringLiteral(", ")));
}

} // namespace store
