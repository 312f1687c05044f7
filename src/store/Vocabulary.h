#pragma once
// The words the files and the schedule are written in, spelled once: the tables and the card
// table's columns, where a vaccine's due and given dates stand, and the intervals, day rules and
// weekdays that a schedule row may name. The schedule editor offers exactly these words and the
// due-date engine understands exactly these.

#include <QList>
#include <QString>
#include <QStringList>

namespace store {

// The tables.
inline const QString kCardTable = QStringLiteral("儿童建卡数据库");
namespace table {
inline const QString kPassword = QStringLiteral("password");
inline const QString kSchedule = QStringLiteral("疫苗名称表");
inline const QString kScheduleText = QStringLiteral("添加文本表");
inline const QString kAddresses = QStringLiteral("DiZi");
inline const QString kPrintSize = QStringLiteral("PrintSize");
inline const QString kLunar = QStringLiteral("CtoE");
inline const QString kWeb = QStringLiteral("web");
inline const QString kReminders = QStringLiteral("TellMeThings");
inline const QString kClinicWeekdays = QStringLiteral("OnlyDate");
inline const QString kClinicDays = QStringLiteral("TwoDate");
inline const QString kColumnMarks = QStringLiteral("DBview");
inline const QString kPrintSetup = QStringLiteral("printdo");
inline const QString kReportPlace = QStringLiteral("baobiao2dizhi");
inline const QString kReportVaccines = QStringLiteral("baobiao2yimiao");
inline const QString kReportUnits = QStringLiteral("baobiao2danwei");
inline const QString kBoosterVaccines = QStringLiteral("baobiao3");
inline const QString kBackupFolder = QStringLiteral("backupdo");
inline const QString kInterfaceSize = QStringLiteral("JieMian");
inline const QString kAccounts = QStringLiteral("账户");
// Records.mdb: what the law makes the clinic keep beyond the card, appended to and never changed.
inline const QString kProducts = QStringLiteral("疫苗产品");
inline const QString kDoseRegister = QStringLiteral("接种登记");
inline const QString kDeletedCards = QStringLiteral("已删卡片");
inline const QString kBookletPlace = QStringLiteral("接种证位置");
inline const QString kPrintedDoses = QStringLiteral("接种证已印");
// The vaccine stock and the cold chain, in Records.mdb too: a lot's stock is its receipts less the
// register's standing doses of it less its moves, so no stock figure is ever stored.
inline const QString kReceipts = QStringLiteral("疫苗入库");
inline const QString kStockMoves = QStringLiteral("库存变动");
inline const QString kStockCounts = QStringLiteral("库存盘点");
inline const QString kStockSettings = QStringLiteral("库存设置");
inline const QString kFridges = QStringLiteral("冰箱");
inline const QString kFridgeReadings = QStringLiteral("冰箱温度");
/// The audit trail, made in any file at its first logged write, so it is in no file's layout.
inline const QString kAudit = QStringLiteral("审计日志");

/// Every table name above but the card table's, for the check that the files' layouts use no other.
QStringList names();
} // namespace table

// The accounts table's columns.
namespace accountColumn {
inline const QString kLogin = QStringLiteral("登录名");
inline const QString kName = QStringLiteral("姓名");
inline const QString kRole = QStringLiteral("角色");
inline const QString kHash = QStringLiteral("密码");
inline const QString kActive = QStringLiteral("启用");
inline const QString kMustChange = QStringLiteral("须改密码");
inline const QString kFailures = QStringLiteral("连错次数");
inline const QString kLockedUntil = QStringLiteral("锁定至");
} // namespace accountColumn

// The products table's columns. A change of a product is a new row with the same 产品号; the last
// row of a 产品号 in stored order is the product as it stands.
namespace productColumn {
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kDoses = QStringLiteral("服务剂次"); // dose names joined by "、"
inline const QString kName = QStringLiteral("产品名称");
inline const QString kPackSize = QStringLiteral("规格");
inline const QString kMaker = QStringLiteral("生产企业");
inline const QString kHolder = QStringLiteral("上市许可持有人");
inline const QString kCodePrefix = QStringLiteral("产品标识"); // the 7 leading digits of a 20-digit code
inline const QString kGtin = QStringLiteral("GTIN");
inline const QString kRoute = QStringLiteral("接种途径");
inline const QString kSite = QStringLiteral("默认部位");
inline const QString kKind = QStringLiteral("类别"); // 免疫规划 or 非免疫规划
inline const QString kRetired = QStringLiteral("停用");
inline const QString kBy = QStringLiteral("修改人");
inline const QString kAt = QStringLiteral("修改时间");
} // namespace productColumn

// The dose register's columns: one row a given dose, or a correction naming the row it replaces.
namespace doseColumn {
inline const QString kGoldCard = QStringLiteral("金卡号");
inline const QString kChild = QStringLiteral("受种者");
inline const QString kBirthDate = QStringLiteral("出生日期");
inline const QString kDose = QStringLiteral("剂次"); // the vaccine's name in the schedule
inline const QString kGivenDate = QStringLiteral("接种日期");
inline const QString kGivenAt = QStringLiteral("接种时间");
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kProductName = QStringLiteral("产品名称");
inline const QString kMaker = QStringLiteral("生产企业");
inline const QString kHolder = QStringLiteral("上市许可持有人");
inline const QString kLot = QStringLiteral("批号");
inline const QString kExpiry = QStringLiteral("有效期");
inline const QString kCode = QStringLiteral("追溯码");
inline const QString kRoute = QStringLiteral("接种途径");
inline const QString kSite = QStringLiteral("接种部位");
inline const QString kVaccinator = QStringLiteral("接种者");
inline const QString kPlace = QStringLiteral("接种单位");  // set for a dose given at another clinic
inline const QString kSource = QStringLiteral("来源");     // 扫码, 未扫码 or 外单位
inline const QString kReplaces = QStringLiteral("更正行"); // the rowid of the row this one replaces
inline const QString kVoid = QStringLiteral("作废");       // the correction takes the dose back
inline const QString kReason = QStringLiteral("更正原因");
inline const QString kBy = QStringLiteral("登记人");
inline const QString kAt = QStringLiteral("登记时间");
} // namespace doseColumn

// The cards deleted while they had register rows: the rows stay, and say so through this table.
namespace deletedCardColumn {
inline const QString kGoldCard = QStringLiteral("金卡号");
inline const QString kName = QStringLiteral("姓名");
inline const QString kBirthDate = QStringLiteral("出生日期");
inline const QString kBy = QStringLiteral("删除人");
inline const QString kAt = QStringLiteral("删除时间");
} // namespace deletedCardColumn

// A receipt of vaccine (入库). A receipt taken back is a new row naming it, with 作废.
namespace receiptColumn {
inline const QString kDate = QStringLiteral("入库日期");
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kProductName = QStringLiteral("产品名称");
inline const QString kLot = QStringLiteral("批号");
inline const QString kExpiry = QStringLiteral("有效期");
inline const QString kQuantity = QStringLiteral("数量"); // doses
inline const QString kSupplier = QStringLiteral("供货单位");
inline const QString kTemperatureRecord = QStringLiteral("运输温度记录");
inline const QString kFridge = QStringLiteral("冰箱号"); // where the lot is kept; may be empty
inline const QString kBy = QStringLiteral("收货人");
inline const QString kAt = QStringLiteral("登记时间");
inline const QString kReplaces = QStringLiteral("更正行");
inline const QString kVoid = QStringLiteral("作废");
inline const QString kReason = QStringLiteral("更正原因");
} // namespace receiptColumn

// A move of stock other than a dose: doses taken off a lot (a count that finds more takes a
// negative number off).
namespace moveColumn {
inline const QString kDate = QStringLiteral("日期");
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kLot = QStringLiteral("批号");
inline const QString kKind = QStringLiteral("类别"); // 退回, 破损, 过期, 冷链损坏, 盘点差异
inline const QString kQuantity = QStringLiteral("数量");
inline const QString kReason = QStringLiteral("原因");
inline const QString kCount = QStringLiteral("盘点号"); // the count that found the difference
inline const QString kBy = QStringLiteral("经手人");
inline const QString kAt = QStringLiteral("登记时间");
} // namespace moveColumn

// One lot's line of a monthly count: the stock the program computed and the number counted.
namespace countColumn {
inline const QString kCount = QStringLiteral("盘点号");
inline const QString kDate = QStringLiteral("盘点日期");
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kLot = QStringLiteral("批号");
inline const QString kExpiry = QStringLiteral("有效期");
inline const QString kComputed = QStringLiteral("账面数");
inline const QString kCounted = QStringLiteral("实盘数");
inline const QString kReason = QStringLiteral("差异原因");
inline const QString kBy = QStringLiteral("盘点人");
inline const QString kAt = QStringLiteral("登记时间");
} // namespace countColumn

// The stock's settings as versions: the last row of a 产品号 gives its minimum; the last row
// without one the days of the expiry warning.
namespace stockSettingColumn {
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kMinimum = QStringLiteral("最低库存");
inline const QString kWarnDays = QStringLiteral("近效期天数");
inline const QString kBy = QStringLiteral("修改人");
inline const QString kAt = QStringLiteral("修改时间");
} // namespace stockSettingColumn

// The clinic's fridges, kept as versions like the products.
namespace fridgeColumn {
inline const QString kFridge = QStringLiteral("冰箱号");
inline const QString kName = QStringLiteral("名称");
inline const QString kPlace = QStringLiteral("位置");
inline const QString kRetired = QStringLiteral("停用");
inline const QString kBy = QStringLiteral("修改人");
inline const QString kAt = QStringLiteral("修改时间");
} // namespace fridgeColumn

// A fridge's reading; one outside 2–8 °C says what was done, and a later row naming it gives the
// decision on the stock in the fridge (保留 or 报损).
namespace readingColumn {
inline const QString kFridge = QStringLiteral("冰箱号");
inline const QString kTime = QStringLiteral("读数时间");
inline const QString kTemperature = QStringLiteral("温度"); // °C, one decimal, as text
inline const QString kAction = QStringLiteral("处理措施");
inline const QString kDecides = QStringLiteral("处置读数"); // the rowid of the reading decided on
inline const QString kDecision = QStringLiteral("处置");
inline const QString kBy = QStringLiteral("记录人");
inline const QString kAt = QStringLiteral("登记时间");
} // namespace readingColumn

/// A moment kept as text (the audit trail's time, an account's lock): it sorts in time order and
/// reads back to the second.
inline const QString kStoredTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The schedule table's columns.
namespace scheduleColumn {
inline const QString kName = QStringLiteral("疫苗名称");
inline const QString kReference = QStringLiteral("参照时间");
inline const QString kInterval = QStringLiteral("间隔时间");
inline const QString kDayRule = QStringLiteral("特定时间");
} // namespace scheduleColumn

// The card table: nine fixed columns, then a due-date and a given-date column per vaccine.
namespace cardColumn {
inline const QString kGoldCard = QStringLiteral("金卡号");
inline const QString kNumber = QStringLiteral("编号");
inline const QString kFather = QStringLiteral("父名");
inline const QString kMother = QStringLiteral("母名");
inline const QString kName = QStringLiteral("姓名");
inline const QString kAddress = QStringLiteral("住址");
inline const QString kSex = QStringLiteral("性别");
inline const QString kBirthDate = QStringLiteral("出生日期");
inline const QString kPhone = QStringLiteral("电话");
constexpr int kFixedColumns = 9;
} // namespace cardColumn

/// The place of the k-th vaccine's due-date column among the card table's columns (k from 1).
constexpr int dueColumn(int k)
{
    return cardColumn::kFixedColumns + 2 * (k - 1);
}
/// The place of the k-th vaccine's given-date column, right after its due date.
constexpr int givenColumn(int k)
{
    return dueColumn(k) + 1;
}
/// "接种(k)": the name of the k-th vaccine's given-date column.
QString givenColumnName(int k);
/// The number of vaccines of a card table with this many columns.
constexpr int vaccineCount(int columnCount)
{
    return columnCount > cardColumn::kFixedColumns ? (columnCount - cardColumn::kFixedColumns) / 2 : 0;
}
/// The names of the due-date columns (the vaccines), in schedule order.
QStringList dueColumnNames(const QStringList& cardColumns);

// The schedule's words.

/// The reference of a dose that counts from the birth.
inline const QString kBirth = QStringLiteral("出生时");

/// An interval a dose may count: its word and the years and months it adds.
struct IntervalWord
{
    QString word;
    int years = 0;
    int months = 0;
};

/// "零个月" … "七岁", in the order the editor offers them.
const QList<IntervalWord>& intervalWords();
QStringList intervalNames();

/// The day rule of a dose that keeps its day.
inline const QString kNoDayRule = QStringLiteral("无");
/// "星期一" … "星期天", Monday first.
QStringList weekdayNames();
/// "无", the weekdays, then "1日" … "30日", in the order the editor offers them.
QStringList dayRuleNames();
/// The weekday a rule names (1 for Monday … 7 for Sunday); 0 for any other text.
int ruleWeekday(const QString& rule);
/// The day of the month a rule "1日" … "30日" names; 0 for any other text.
int ruleMonthDay(const QString& rule);

} // namespace store
