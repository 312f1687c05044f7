/*
 * Finds a day in the lunar table by solar date, typed solar text or lunar text. Reads go through
 * db(), which throws when there is no store, and dayOf, which turns a null row into nothing, so a
 * missing file and a day not found stay distinct. Input that cannot match is turned away before
 * the file is read.
 */
#include "clinic/LunarTable.h"

#include "platform/Formats.h"
#include "store/Database.h"
#include "store/Filter.h"

#include <QRegularExpression>

namespace schedule {

namespace {

const QString& kTable = store::table::kLunar;
const QString kSolar = QStringLiteral("阳历");
const QString kLunar = QStringLiteral("阴历");

std::optional<CalendarDay> dayOf(const store::Row& row)
{
    if (row.isNull())
        return std::nullopt;
    // Columns are read by position, solar date first and lunar text second, so the table's column
    // order matters here.
    return CalendarDay{row.value(0).toDate(), row.value(1).toString()};
}

} // namespace

store::Database& LunarTable::db()
{
    if (!m_db) {
        throw store::Error(store::Error::MissingFile,
                           QStringLiteral("找不到数据库文件：%1").arg(store::fileName(store::DbFile::Start)));
    }
    return *m_db;
}

std::optional<CalendarDay> LunarTable::first()
{
    return dayOf(db().first(kTable));
}

std::optional<CalendarDay> LunarTable::last()
{
    return dayOf(db().last(kTable));
}

std::optional<CalendarDay> LunarTable::firstWhere(const store::Filter& filter)
{
    return dayOf(db().firstWhere(kTable, filter));
}

std::optional<CalendarDay> LunarTable::bySolarDate(const QDate& date)
{
    if (!date.isValid())
        return std::nullopt;
    return firstWhere(store::Filter::where(kSolar, store::Op::Eq, date));
}

std::optional<CalendarDay> LunarTable::bySolarText(const QString& text)
{
    // The short form drops the century: every date of the table's centuries that is written
    // exactly as the text is a candidate, and the first of them in stored order is the one.
    static const QRegularExpression shortForm(QStringLiteral("^([0-9]{2})-([0-9]{1,2})-([0-9]{1,2})$"));
    // A four-digit year names its century: the date itself.
    static const QRegularExpression fullYear(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$"));
    // An impossible day such as 2001-2-30 makes an invalid QDate, for which bySolarDate returns
    // nothing.
    if (const QRegularExpressionMatch full = fullYear.match(text); full.hasMatch())
        return bySolarDate(
            QDate(full.captured(1).toInt(), full.captured(2).toInt(), full.captured(3).toInt()));
    const QRegularExpressionMatch m = shortForm.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const std::optional<CalendarDay> from = first();
    const std::optional<CalendarDay> to = last();
    if (!from || !to)
        return std::nullopt;
    // Stored order need not be date order, hence min and max. For a table from 1951 to 2050 the
    // centuries are 19 and 20, so "02-4-3" tries 1902 and 2002, and only 2002 has a row.
    const int lowCentury = std::min(from->solar.year(), to->solar.year()) / 100;
    const int highCentury = std::max(from->solar.year(), to->solar.year()) / 100;
    store::Filter candidates;
    for (int century = lowCentury; century <= highCentury; ++century) {
        const QDate date(century * 100 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Validity depends on the century: "00-2-29" fails for 1900 and passes for 2000. Writing
        // the date back refuses other spellings, such as "02-04-03" where the short form is
        // "02-4-3".
        if (date.isValid() && platform::Formats::shortDate(date) == text)
            candidates.or_(kSolar, store::Op::Eq, date);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    return firstWhere(candidates);
}

std::optional<CalendarDay> LunarTable::byLunarText(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return firstWhere(store::Filter::where(kLunar, store::Op::Eq, text));
}

} // namespace schedule
