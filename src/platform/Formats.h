#pragma once
// The date and number texts of the clinic's machines: the short date "yy-M-d" (02-4-3), the long
// date "yyyy年M月d日" (2005年5月3日), the fixed "YYYY-MM-DD", the date parser, the number test,
// the leading-number reading of settings texts and the two number forms (plain and blank-prefixed).

#include "Clock.h"

#include <QString>

#include <optional>

namespace platform {

class Formats
{
public:
    explicit Formats(const Clock& clock) : m_clock(clock) {}

    static QString shortDate(const QDate& date);
    static QString longDate(const QDate& date);
    static QString isoDate(const QDate& date);

    /// Reads a typed date: the short form, year-month-day with "-" or "/" (four-digit year too),
    /// and the long form; blanks around it are allowed. A one- or two-digit year is the year with
    /// those last digits within the hundred years that end twenty years after today.
    std::optional<QDate> parseDate(const QString& text) const;
    bool isDate(const QString& text) const { return parseDate(text).has_value(); }

    /// Whether the whole text reads as a number: blanks around, a sign, digits with a decimal
    /// point, an exponent.
    static bool isNumber(const QString& text);
    static std::optional<double> number(const QString& text);
    /// The leading numeric part of a text, 0 when there is none ("2005年" is 2005, "8 " is 8).
    static double leadingNumber(const QString& text);

    static QString plainNumber(qint64 n) { return QString::number(n); }
    /// A blank in place of the sign of a number that is not negative: 3 gives " 3".
    static QString blankNumber(qint64 n) { return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n); }

    const Clock& clock() const { return m_clock; }

private:
    const Clock& m_clock;
};

} // namespace platform
