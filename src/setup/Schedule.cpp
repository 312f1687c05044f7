#include "Schedule.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/Vocabulary.h"

#include <QRegularExpression>

namespace setup {

namespace {

const QString kTable = store::table::kSchedule;
const QString kName = store::scheduleColumn::kName;
const QString kReference = store::scheduleColumn::kReference;

QString asciiLower(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

bool isCardColumn(const QString& name)
{
    // The nine fixed columns, and "接种(k)" for any k, since adding rows later makes any k a column.
    static const QRegularExpression given(QStringLiteral(R"(^接种\([1-9][0-9]*\)$)"));
    const QList<store::Column> fixed = store::cardTable({}).columns;
    for (const store::Column& c : fixed) {
        if (sameColumnName(c.name, name))
            return true;
    }
    return given.match(name).hasMatch();
}

bool isRowidName(const QString& name)
{
    // A column with one of these names hides the row id that keeps the cards in stored order.
    for (const char* reserved : {"rowid", "oid", "_rowid_"}) {
        if (asciiLower(name) == QLatin1String(reserved))
            return true;
    }
    return false;
}

} // namespace

bool sameColumnName(const QString& a, const QString& b)
{
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

std::optional<QString> nameProblem(const QString& name, const QStringList& otherNames)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("疫苗名称不能为空，请输入疫苗名称。");
    if (name.size() > kNameWidth)
        return QStringLiteral("疫苗名称“%1”太长：最多 %2 个字。").arg(name).arg(kNameWidth);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A control character cannot be printed, and a NUL ends the statement that makes the column.
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("疫苗名称中不能有制表符、换行等控制字符。请换一个名称。");
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return QStringLiteral(
                "疫苗名称中有一个不完整的字符（粘贴的表情或生僻字被截断了），请删去它后再试。");
    }
    if (name == store::kBirth)
        return QStringLiteral("疫苗名称不能是“出生时”：“出生时”表示从出生日期起算。请换一个名称。");
    if (isCardColumn(name))
        return QStringLiteral("“%1”是儿童建卡数据库中已有的栏目名称，不能用作疫苗名称。请换一个名称。")
            .arg(name);
    if (isRowidName(name))
        return QStringLiteral("“%1”是数据库保留的名称，不能用作疫苗名称。请换一个名称。").arg(name);
    for (const QString& other : otherNames) {
        if (other == name)
            return QStringLiteral("已经有名为“%1”的疫苗，疫苗名称不能重复。请换一个名称。").arg(name);
        if (sameColumnName(other, name))
            return QStringLiteral("“%1”和已有的疫苗“%2”只差英文字母的大小写，数据库会把它们当作同一个名称。"
                                  "请换一个名称。")
                .arg(name, other);
    }
    return std::nullopt;
}

std::optional<QString> scheduleProblem(const QStringList& names)
{
    if (names.isEmpty())
        return QStringLiteral("疫苗名称表是空的，不能建立新数据库。请至少添加一种疫苗。");
    for (int i = 0; i < names.size(); ++i) {
        if (auto problem = nameProblem(names.at(i), names.mid(0, i)))
            return QStringLiteral("疫苗名称表第 %1 行：%2\r\n新数据库没有建立，原有数据库没有改动。"
                                  "请先在“初始设定”中更改这个疫苗名称。")
                .arg(i + 1)
                .arg(*problem);
    }
    return std::nullopt;
}

QStringList repairReferences(store::Database& start)
{
    const store::Rows rows = start.selectColumns(kTable, {kName, kReference});
    QStringList names;
    for (const store::Row& r : rows.rows)
        names.append(r.value(0).toString());
    store::Database::Transaction tx(start);
    for (const store::Row& r : rows.rows) {
        const QString reference = r.value(1).toString();
        if (reference != store::kBirth && !names.contains(reference))
            start.update(kTable, r.rowid, {{kReference, store::kBirth}});
    }
    tx.commit();
    return names;
}

} // namespace setup
