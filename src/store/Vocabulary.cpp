/*
 * Holds the fixed Chinese wording for intervals and clinic day rules, along with the table list
 * and the names of card columns. The list functions give the words in a set order, and the rule
 * functions turn a chosen word back into a number, with 0 meaning that the rule is of another
 * kind. Changing a word or its place in a list therefore changes how it is read back.
 */
#include "Vocabulary.h"
#include "RecordsVocabulary.h"

namespace store {

QStringList table::names()
{
    return {kPassword,        kSchedule,     kScheduleText,  kAddresses,      kPrintSize,
            kLunar,           kWeb,          kReminders,     kClinicWeekdays, kClinicDays,
            kColumnMarks,     kPrintSetup,   kReportPlace,   kReportVaccines, kReportUnits,
            kBoosterVaccines, kBackupFolder, kInterfaceSize, kAccounts,       kProducts,
            kDoseRegister,    kDeletedCards, kBookletPlace,  kPrintedDoses,   kReceipts,
            kStockMoves,      kStockCounts,  kStockSettings, kFridges,        kFridgeReadings,
            kScreeningSetup,  kScreenings,   kReactions};
}

QString givenColumnName(int k)
{
    return QStringLiteral("接种(%1)").arg(k);
}

// The number of vaccines is worked out from the number of columns and each name is taken by
// position, so the card table's full column list must be passed in table order.
QStringList dueColumnNames(const QStringList& cardColumns)
{
    QStringList names;
    const int n = vaccineCount(int(cardColumns.size()));
    for (int k = 1; k <= n; ++k)
        names.append(cardColumns.at(dueColumn(k)));
    return names;
}

// Each word carries years, then months: 十二个月 is one year and no months, 一岁半 one year and six
// months. The list is built once and shared by reference.
const QList<IntervalWord>& intervalWords()
{
    // 一岁半 adds a year and then six months: from 29 February that is 28 August, not 29 August.
    static const QList<IntervalWord> words{
        {QStringLiteral("零个月"), 0, 0},
        {QStringLiteral("一个月"), 0, 1},
        {QStringLiteral("二个月"), 0, 2},
        {QStringLiteral("三个月"), 0, 3},
        {QStringLiteral("四个月"), 0, 4},
        {QStringLiteral("五个月"), 0, 5},
        {QStringLiteral("六个月"), 0, 6},
        {QStringLiteral("七个月"), 0, 7},
        {QStringLiteral("八个月"), 0, 8},
        {QStringLiteral("九个月"), 0, 9},
        {QStringLiteral("十个月"), 0, 10},
        {QStringLiteral("十一个月"), 0, 11},
        {QStringLiteral("十二个月"), 1, 0},
        {QStringLiteral("一岁半"), 1, 6},
        {QStringLiteral("二岁"), 2, 0},
        {QStringLiteral("三岁"), 3, 0},
        {QStringLiteral("四岁"), 4, 0},
        {QStringLiteral("五岁"), 5, 0},
        {QStringLiteral("六岁"), 6, 0},
        {QStringLiteral("七岁"), 7, 0},
        // The HPV dose is given at 13; schedules before it never counted past 7 years.
        {QStringLiteral("十三岁"), 13, 0},
    };
    return words;
}

QStringList intervalNames()
{
    QStringList names;
    for (const IntervalWord& w : intervalWords())
        names.append(w.word);
    return names;
}

QStringList weekdayNames()
{
    return {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
            QStringLiteral("星期天")};
}

// The no-rule entry comes first, then seven weekdays, then 1日 to 30日, 38 entries in all; there is
// no 31日.
QStringList dayRuleNames()
{
    QStringList rules{kNoDayRule};
    rules += weekdayNames();
    for (int day = 1; day <= 30; ++day)
        rules.append(QStringLiteral("%1日").arg(day));
    return rules;
}

// 星期一 gives 1 and 星期天 gives 7, the numbering QDate uses; a word not found has index -1 and so
// gives 0.
int ruleWeekday(const QString& rule)
{
    return int(weekdayNames().indexOf(rule)) + 1;
}

int ruleMonthDay(const QString& rule)
{
    if (!rule.endsWith(u'日'))
        return 0;
    bool ok = false;
    const int day = rule.chopped(1).toInt(&ok);
    // Comparing with the number written anew accepts just the spelling dayRuleNames() makes: "5日"
    // gives 5, but "05日" parses as 5 and is still turned down.
    if (!ok || day < 1 || day > 30 || rule.chopped(1) != QString::number(day))
        return 0;
    return day;
}

} // namespace store
