#include "Formats.h"

#include <QRegularExpression>

namespace platform {

QString Formats::shortDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(date.month())
        .arg(date.day());
}

QString Formats::longDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString Formats::isoDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<QDate> Formats::parseDate(const QString& text) const
{
    static const QRegularExpression dashed(QStringLiteral(R"(^\s*(\d{1,4})([-/])(\d{1,2})\2(\d{1,2})\s*$)"));
    static const QRegularExpression chinese(QStringLiteral(R"(^\s*(\d{1,4})年(\d{1,2})月(\d{1,2})日\s*$)"));
    QString y, m, d;
    if (auto match = dashed.match(text); match.hasMatch()) {
        y = match.captured(1);
        m = match.captured(3);
        d = match.captured(4);
    } else if (auto match2 = chinese.match(text); match2.hasMatch()) {
        y = match2.captured(1);
        m = match2.captured(2);
        d = match2.captured(3);
    } else {
        return std::nullopt;
    }
    int year = y.toInt();
    if (y.size() == 3)
        return std::nullopt;
    if (y.size() <= 2) {
        const int last = m_clock.today().year() + 20;
        const int first = last - 99;
        year = first + ((year - first) % 100 + 100) % 100;
    }
    const QDate date(year, m.toInt(), d.toInt());
    if (!date.isValid() || year < 100)
        return std::nullopt;
    return date;
}

bool Formats::isNumber(const QString& text)
{
    return number(text).has_value();
}

std::optional<double> Formats::number(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double Formats::leadingNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0;
    return m.captured(1).toDouble();
}

} // namespace platform
