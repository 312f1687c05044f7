#pragma once
// The names of the records kept before and after the needle in Records.mdb: the screening
// questions and consent texts, the screenings, and the suspected adverse reactions. Apart from
// the card's and the register's words, since only the store and the screens that keep these
// records read them.

#include <QString>

namespace store {

namespace table {
inline const QString kScreeningSetup = QStringLiteral("筛查与告知");
inline const QString kScreenings = QStringLiteral("接种筛查");
inline const QString kReactions = QStringLiteral("异常反应报告");
} // namespace table
// A product's screening questions and the informed-consent text read to the guardian: a change is
// a new row with the same 产品号; 产品号 0 holds the list of every product without its own.
namespace screeningSetupColumn {
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kQuestions = QStringLiteral("筛查问题"); // one question a line
inline const QString kConsentText = QStringLiteral("告知内容");
inline const QString kBy = QStringLiteral("修改人");
inline const QString kAt = QStringLiteral("修改时间");
} // namespace screeningSetupColumn

// One row a dose screened before the needle: the answers, the decision and the guardian's consent.
namespace screeningColumn {
inline const QString kGoldCard = QStringLiteral("金卡号");
inline const QString kChild = QStringLiteral("受种者");
inline const QString kDose = QStringLiteral("剂次");
inline const QString kProduct = QStringLiteral("产品号");
inline const QString kProductName = QStringLiteral("产品名称");
inline const QString kQuestions = QStringLiteral("筛查问题"); // one question a line
inline const QString kAnswers = QStringLiteral("回答");       // 是 or 否 a question, in order
inline const QString kDecision = QStringLiteral("决定");      // 接种, 暂缓 or 拒种
inline const QString kReason = QStringLiteral("原因");
inline const QString kNewDate = QStringLiteral("暂缓至");
inline const QString kGuardian = QStringLiteral("监护人");
inline const QString kRelation = QStringLiteral("关系");
inline const QString kInformed = QStringLiteral("已告知");
inline const QString kConsented = QStringLiteral("同意");
inline const QString kConsentAt = QStringLiteral("同意时间");
inline const QString kFee = QStringLiteral("费用"); // 免费 or 自费
inline const QString kBy = QStringLiteral("筛查人");
inline const QString kAt = QStringLiteral("筛查时间");
inline const QString kReplaces = QStringLiteral("更正行");
} // namespace screeningColumn

// A suspected adverse reaction (疑似预防接种异常反应) after one or more of a card's doses. A
// report's doses are kept side by side, one a line in each of 剂次, 产品名称, 批号, 追溯码 and
// 接种日期. 上报 (sent to the authorities) and any change are a new row naming the one it replaces.
namespace reactionColumn {
inline const QString kReport = QStringLiteral("报告号");
inline const QString kGoldCard = QStringLiteral("金卡号");
inline const QString kChild = QStringLiteral("受种者");
inline const QString kBirthDate = QStringLiteral("出生日期");
inline const QString kDoses = QStringLiteral("剂次");
inline const QString kProducts = QStringLiteral("产品名称");
inline const QString kLots = QStringLiteral("批号");
inline const QString kCodes = QStringLiteral("追溯码");
inline const QString kGivenDates = QStringLiteral("接种日期");
inline const QString kOnset = QStringLiteral("发生时间");
inline const QString kFound = QStringLiteral("发现时间");
inline const QString kSymptoms = QStringLiteral("症状");
inline const QString kDescription = QStringLiteral("症状描述");
inline const QString kSerious = QStringLiteral("严重");
inline const QString kTreatment = QStringLiteral("处理");
inline const QString kOutcome = QStringLiteral("转归");
inline const QString kReporter = QStringLiteral("报告人");
inline const QString kSentAt = QStringLiteral("上报时间");
inline const QString kReplaces = QStringLiteral("更正行");
inline const QString kBy = QStringLiteral("登记人");
inline const QString kAt = QStringLiteral("登记时间");
} // namespace reactionColumn

} // namespace store
