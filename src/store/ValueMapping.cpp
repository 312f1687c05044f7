// How a value is stored in a column and read back: checked against the column's type and width
// first, so that what was written is what is read.

#include "Database.h"

#include "DatabaseParts.h"
#include "Dialect.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace store {

namespace {

int codePoints(const QString& s)
{
    int n = 0;
    for (auto it = s.cbegin(); it != s.cend(); ++it) {
        if (!it->isLowSurrogate())
            ++n;
    }
    return n;
}

/// Half of a surrogate pair, as a length limit leaves when it cuts an emoji or a rare character in
/// two: SQLite would store it as bytes that never read back as the text that was written.
bool hasBrokenPair(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (s.at(i).isSurrogate())
            return true;
    }
    return false;
}

} // namespace

namespace parts {

bool isNumberVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

} // namespace parts

using parts::isNumberVariant;

QVariant Database::toStored(const Column& c, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (c.type) {
    case ColumnType::Integer: {
        const Error notWhole(Error::CheckFailed, QStringLiteral("%1必须是整数。").arg(c.name));
        const Error outOfRange(Error::CheckFailed,
                               QStringLiteral("%1必须是 -2147483648 到 2147483647 之间的整数。").arg(c.name));
        // Every number is checked against the range before it is converted: a double or a text
        // beyond 64 bits has no whole-number value to convert to.
        double d = 0;
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            d = value.toDouble();
            if (!std::isfinite(d) || d != std::trunc(d))
                throw notWhole;
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            d = value.toULongLong() > 2147483647ULL ? 4294967296.0 : double(value.toULongLong());
            break;
        case QMetaType::QString: {
            static const QRegularExpression whole(QStringLiteral(R"(^\s*[+-]?[0-9]+\s*$)"));
            if (!whole.match(value.toString()).hasMatch())
                throw notWhole;
            bool ok = false;
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            d = ok ? double(n) : 4294967296.0;
            break;
        }
        default:
            if (!isNumberVariant(value))
                throw notWhole;
            d = double(value.toLongLong());
            break;
        }
        if (d < -2147483648.0 || d > 2147483647.0)
            throw outOfRange;
        return QVariant(qlonglong(d));
    }
    case ColumnType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (value.typeId() == QMetaType::QString) {
            if (value.toString().isEmpty())
                return QVariant();
            d = QDate::fromString(value.toString(), Qt::ISODate);
        }
        if (!d.isValid() || d.year() < 1 || d.year() > 9999)
            throw Error(Error::CheckFailed, QStringLiteral("%1不是有效的日期。").arg(c.name));
        return QVariant(d.toString(Qt::ISODate));
    }
    case ColumnType::YesNo:
        return QVariant(value.toBool() ? 1 : 0);
    case ColumnType::Text: {
        const QString s = value.toString();
        if (hasBrokenPair(s))
            throw Error(
                Error::CheckFailed,
                QStringLiteral("%1中有一个不完整的字符（粘贴的表情或生僻字被截断了），请删去它后再试。")
                    .arg(c.name));
        if (c.width > 0 && codePoints(s) > c.width)
            throw Error(Error::CheckFailed,
                        QStringLiteral("%1太长：最多 %2 个字。").arg(c.name).arg(c.width));
        if (!m_dialect->keepsNul())
            refuseNul(c, s, false);
        return QVariant(s);
    }
    }
    return value;
}

void Database::refuseNul(const Column& c, const QString& text, bool query)
{
    // A PostgreSQL text holds every character but the null character.
    if (!text.contains(QChar(0)))
        return;
    throw Error(
        query ? int(Error::Mismatch) : int(Error::CheckFailed),
        QStringLiteral("%1中有一个数据库服务器不能保存的控制字符（空字符），请删去它后再试。").arg(c.name));
}

QVariant Database::fromStored(const Column& c, const QVariant& stored)
{
    if (stored.isNull())
        return QVariant();
    switch (c.type) {
    case ColumnType::Integer:
        return QVariant(stored.toLongLong());
    case ColumnType::Date:
        if (stored.typeId() == QMetaType::QDate)
            return stored;
        return QVariant(QDate::fromString(stored.toString(), Qt::ISODate));
    case ColumnType::YesNo:
        return QVariant(stored.toLongLong() != 0);
    case ColumnType::Text:
        return QVariant(stored.toString());
    }
    return stored;
}

} // namespace store
