#include "clinic/LunarText.h"

#include "store/Vocabulary.h"

#include "platform/Formats.h"

#include <QStringList>

namespace schedule {

namespace {

/// Four empty lines first: the printed text starts at the panel's top-left corner.
QString printed(const QStringList& lines)
{
    return QStringList{QString(), QString(), QString(), QString()}.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

} // namespace

QString lunarDisplay(const QString& lunar)
{
    // The year is the first two characters; the month begins after the dash that follows it.
    QString display = lunar.left(2) + QStringLiteral("年") + lunar.mid(3);
    display.replace(QLatin1Char('-'), QStringLiteral("月"));
    return display + QStringLiteral("号");
}

QString weekdayName(const QDate& date)
{
    const int day = date.dayOfWeek();
    return day >= 1 && day <= 7 ? store::weekdayNames().at(day - 1) : QString();
}

QString lunarHelpText(const std::optional<CalendarDay>& first, const std::optional<CalendarDay>& last)
{
    QStringList lines{QStringLiteral(" 阳历换阴历：输入如“02-4-3”的格式；"),
                      QStringLiteral(" 阴历换阳历：输入如“02-3-21”的格式；"),
                      QStringLiteral(" 阴历为闰月：输入如“01-闰4-3”格式。")};
    if (first && last) {
        using platform::Formats;
        // The solar range with its centuries: in the short form it read backwards (51-1-1 到 50-12-31).
        lines << QStringLiteral(" 阳历从") + Formats::longDate(first->solar) + QStringLiteral("到") +
                     Formats::longDate(last->solar) + QStringLiteral("有效。");
        lines << QStringLiteral(" 阴历从") + first->lunar + QStringLiteral("到") + last->lunar +
                     QStringLiteral("有效。");
    }
    return printed(lines);
}

QString outDateText(const CalendarDay& day)
{
    return printed({QStringLiteral(" 阳历为：") + platform::Formats::longDate(day.solar),
                    QStringLiteral(" 阴历为：") + lunarDisplay(day.lunar),
                    QLatin1Char(' ') + weekdayName(day.solar)});
}

QString lunarErrorText()
{
    return printed({QStringLiteral(" 日期输入出错或日期超出查询范围。")});
}

QString lunarFailureText(const QString& description)
{
    QString text = description;
    return printed({QLatin1Char(' ') + text.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n "))});
}

QString todayLunarCaption(const QString& lunar)
{
    return QStringLiteral("今天阴历为：") + lunar;
}

} // namespace schedule
