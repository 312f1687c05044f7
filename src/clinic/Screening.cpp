/*
 * Handles the questions and the consent taken before a dose. screeningSetupFor supplies the
 * questions and consent text for a product, screeningProblem tells what still keeps a filled-in
 * Screening from being kept, screeningValues turns it into a row and screeningsOf reads the rows
 * back. refusedDoses boils the stored rows down to the doses whose latest decision is a refusal,
 * and postponedDueDates works out the card's new due dates after a postponement. Texts that come
 * back empty from the checks mean there is no objection. Setups are only appended here, so the
 * order of rows decides which one holds.
 */
#include "Screening.h"

#include "clinic/CardRecord.h"
#include "clinic/CardRules.h"
#include "store/Error.h"
#include "store/RecordsVocabulary.h"
#include "store/Vocabulary.h"

#include <QHash>

namespace clinic {

namespace {

using store::Filter;
using store::Op;
namespace sc = store::screeningColumn;
namespace ssc = store::screeningSetupColumn;

// Both words must stay one character long: the answers are stored side by side without a separator
// and read back one character at a time.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const QChar kLine = QLatin1Char('\n');

// Only builds the error; the caller has to throw it.
store::Error refused(const QString& text)
{
    return store::Error(store::Error::CheckFailed, text);
}

QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(store::kStoredTimeFormat) : QString();
}

QDateTime storedTime(const QVariant& value)
{
    // The counterpart of timeText. An empty or unreadable text gives an invalid time, not an
    // error.
    return QDateTime::fromString(value.toString(), store::kStoredTimeFormat);
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

/// A text typed into a field: no control character (a line break only where lines are allowed),
/// at most `width` characters. Empty when it may be kept.
QString fieldProblem(const QString& what, const QString& text, int width, bool lines = false)
{
    // Catches half of a surrogate pair, which could not be encoded as UTF-8. The loop then refuses
    // control characters, the byte order mark and noncharacters. A carriage return is refused even
    // where lines are allowed, as only LF separates lines here.
    bool bad = !text.isValidUtf16();
    for (const QChar c : text)
        bad = bad || (c.category() == QChar::Other_Control && !(lines && c == kLine)) || c == QChar(0xfeff) ||
              c.isNonCharacter();
    if (bad)
        return QStringLiteral("%1含有不能保存的字符。").arg(what);
    // size() counts UTF-16 units, so a rare character outside the basic plane uses two of the
    // allowed width.
    if (text.size() > width)
        return QStringLiteral("%1太长了，最多%2个字。").arg(what).arg(width);
    return {};
}

// Blank lines must go before questions are stored, because reading splits at line breaks and skips
// empty parts.
QStringList cleanLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines) {
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    }
    return out;
}

} // namespace

QString decisionText(Decision decision)
{
    switch (decision) {
    case Decision::Give:
        return QStringLiteral("接种");
    case Decision::Postpone:
        return QStringLiteral("暂缓");
    case Decision::Refuse:
        return QStringLiteral("拒种");
    }
    return {};
}

std::optional<Decision> decisionFromText(const QString& text)
{
    // Compares with the same words decisionText writes, so the two directions agree. Any other
    // text gives nullopt and leaves the choice to the caller.
    for (Decision d : {Decision::Give, Decision::Postpone, Decision::Refuse}) {
        if (decisionText(d) == text)
            return d;
    }
    return std::nullopt;
}

const QStringList& defaultScreeningQuestions()
{
    static const QStringList q{
        QStringLiteral("今天是否发热（腋温37.3℃及以上）或有其他不适？"),
        QStringLiteral("以前接种疫苗后是否有过敏反应，或对本疫苗的成分过敏？"),
        QStringLiteral("是否有免疫缺陷病，或正在接受免疫抑制治疗（激素、放化疗等）？"),
        QStringLiteral("是否有过惊厥（抽风）、癫痫或其他神经系统疾病？"),
        QStringLiteral("近期是否接种过其他疫苗，或使用过血液制品、免疫球蛋白？"),
    };
    return q;
}

QString defaultConsentText()
{
    // The %1 stays in the text as the place for what is being given; this function does not fill
    // it.
    return QStringLiteral(
        "尊敬的家长/监护人：\n"
        "您的孩子今天将接种%1。接种前请您仔细阅读本告知书，如实回答医生的询问。\n"
        "一、疫苗的品种和作用：本疫苗用于预防相应的传染病，按免疫程序完成全程接种后可产生保护。\n"
        "二、禁忌：发热、急性疾病或慢性病急性发作期，对疫苗成分过敏，免疫缺陷或正在接受免疫抑制治疗，"
        "未控制的癫痫和其他进行性神经系统疾病者，应暂缓或不予接种。\n"
        "三、可能出现的不良反应：接种部位红肿、疼痛、硬结，一过性发热、烦躁、食欲减退等，一般可自行缓解；"
        "极少数可能出现过敏反应等异常反应。\n"
        "四、注意事项：接种后须在接种单位留观30分钟；接种部位24小时内保持清洁干燥；"
        "如出现高热或其他异常情况，请及时就医并告知接种单位。\n"
        "我已阅读并理解以上内容，如实告知了孩子的健康状况，同意接种。");
}

const QStringList& guardianRelations()
{
    static const QStringList r{QStringLiteral("母亲"), QStringLiteral("父亲"), QStringLiteral("祖父母"),
                               QStringLiteral("外祖父母"), QStringLiteral("其他监护人")};
    return r;
}

const QStringList& fees()
{
    // The order matters: screeningValues writes entry 0 for free and entry 1 for self-paid, and
    // screeningsOf compares with entry 1. Swapping them would reverse the meaning of stored rows.
    static const QStringList f{QStringLiteral("免费"), QStringLiteral("自费")};
    return f;
}

QString screeningSetupProblem(const ScreeningSetup& setup)
{
    // Product 0 is allowed: it is the setup for products without one of their own.
    if (setup.product < 0)
        return QStringLiteral("没有这个疫苗产品。");
    // Checked in the cleaned form in which they are saved, so blank lines neither count towards
    // the 20 nor satisfy the need for one question.
    const QStringList questions = cleanLines(setup.questions);
    if (questions.isEmpty())
        return QStringLiteral("请至少填写一个筛查问题。");
    if (questions.size() > 20)
        return QStringLiteral("筛查问题最多20个。");
    for (const QString& q : questions) {
        if (const QString p = fieldProblem(QStringLiteral("筛查问题"), q, 100); !p.isEmpty())
            return p;
    }
    // The joined text has its own limit besides the one per question. Ten questions of 100
    // characters pass one by one, but with nine line breaks they make 1009 and are refused.
    if (const QString p = fieldProblem(QStringLiteral("筛查问题"), questions.join(kLine), 1000, true);
        !p.isEmpty())
        return p;
    if (setup.consentText.trimmed().isEmpty())
        return QStringLiteral("请填写知情告知的内容。");
    return fieldProblem(QStringLiteral("知情告知的内容"), setup.consentText, 4000, true);
}

// Looks for the product's own setup first, then the one stored under product 0, then the built-in
// texts. A file without the table goes straight to the built-in ones.
ScreeningSetup screeningSetupFor(store::Database& records, int product)
{
    ScreeningSetup own;
    ScreeningSetup every;
    bool hasOwn = false;
    bool hasEvery = false;
    if (records.hasTable(store::table::kScreeningSetup)) {
        const store::Rows rows = records.select(store::table::kScreeningSetup);
        for (int i = 0; i < rows.rows.size(); ++i) {
            const int id = rows.value(i, ssc::kProduct).toInt();
            if (id != product && id != 0)
                continue;
            ScreeningSetup s{id, rows.value(i, ssc::kQuestions).toString().split(kLine, Qt::SkipEmptyParts),
                             rows.value(i, ssc::kConsentText).toString()};
            // The last row of a 产品号 is the setup as it stands.
            if (id == product && product != 0) {
                // Each later row overwrites the earlier one. When product 0 itself is asked for,
                // its rows go to the other branch and are returned from there.
                own = s;
                hasOwn = true;
            } else {
                every = s;
                hasEvery = true;
            }
        }
    }
    if (hasOwn)
        return own;
    if (hasEvery) {
        // The shared setup is handed out under the product asked for, so that saving an edited
        // copy creates a setup for that product and leaves the shared one alone.
        every.product = product;
        return every;
    }
    return ScreeningSetup{product, defaultScreeningQuestions(), defaultConsentText()};
}

void saveScreeningSetup(store::Database& records, const ScreeningSetup& setup, const QString& who,
                        const QDateTime& when)
{
    // Checked before anything is written, so a refused setup leaves the table as it was.
    if (const QString problem = screeningSetupProblem(setup); !problem.isEmpty())
        throw refused(problem);
    // A new row is added rather than the old one changed. Earlier setups stay in the table, and
    // the reader above takes the newest.
    records.append(store::table::kScreeningSetup, {{ssc::kProduct, setup.product},
                                                   {ssc::kQuestions, cleanLines(setup.questions).join(kLine)},
                                                   {ssc::kConsentText, setup.consentText.trimmed()},
                                                   {ssc::kBy, who.left(20)},
                                                   {ssc::kAt, timeText(when)}});
}

bool Screening::anyYes() const
{
    for (const std::optional<bool>& a : answers) {
        // An unanswered question does not count as a yes; that it is unanswered is reported by
        // screeningProblem.
        if (a.value_or(false))
            return true;
    }
    return false;
}

// Returns the first problem found, in the order the checks stand, or an empty text. The later
// checks rely on the earlier ones.
QString screeningProblem(const Screening& s, const QDate& today)
{
    // The loop below uses one index for both lists, so their lengths must agree first.
    if (s.answers.size() != s.questions.size())
        return QStringLiteral("筛查问题和回答对不上，请重新筛查。");
    for (int i = 0; i < s.answers.size(); ++i) {
        // Tests whether there is an answer, not what it is: a given "no" passes, and only a
        // missing answer is reported.
        if (!s.answers.at(i))
            return QStringLiteral("请回答第%1个筛查问题：%2").arg(i + 1).arg(s.questions.at(i));
    }
    const QString guardian = s.guardian.trimmed();
    if (guardian.isEmpty())
        return QStringLiteral("请填写监护人的姓名。");
    if (const QString p = fieldProblem(QStringLiteral("监护人的姓名"), guardian, 20); !p.isEmpty())
        return p;
    if (s.relation.trimmed().isEmpty())
        return QStringLiteral("请填写监护人与儿童的关系。");
    if (const QString p = fieldProblem(QStringLiteral("监护人与儿童的关系"), s.relation.trimmed(), 10);
        !p.isEmpty())
        return p;
    if (const QString p = fieldProblem(QStringLiteral("原因"), s.reason.trimmed(), 100); !p.isEmpty())
        return p;
    const bool hasReason = !s.reason.trimmed().isEmpty();
    // Each decision has its own conditions. Giving needs information and consent, and a reason
    // only if a question was answered yes; postponing needs a reason and a date; refusing needs
    // just a reason.
    switch (s.decision) {
    case Decision::Give:
        if (!s.informed)
            return QStringLiteral("还没有向监护人告知%1的品种、作用、禁忌、不良反应和注意事项，不能接种。")
                .arg(s.dose);
        if (!s.consented)
            return QStringLiteral("监护人没有同意接种%1，不能接种。").arg(s.dose);
        if (s.anyYes() && !hasReason)
            return QStringLiteral("筛查中有回答“是”的问题，仍要接种%1须写明原因（医生的意见）。").arg(s.dose);
        break;
    case Decision::Postpone:
        if (!hasReason)
            return QStringLiteral("请写明%1暂缓接种的原因。").arg(s.dose);
        if (!s.newDate.isValid())
            return QStringLiteral("请填写%1暂缓到哪一天。").arg(s.dose);
        // Together with the next check this allows tomorrow up to the same day next year, both
        // included. On 10 May the earliest date is 11 May and the latest 10 May a year on.
        if (s.newDate <= today)
            return QStringLiteral("%1暂缓到的日期应晚于今天。").arg(s.dose);
        if (s.newDate > today.addYears(1))
            return QStringLiteral("%1暂缓到的日期不能晚于一年以后。").arg(s.dose);
        break;
    case Decision::Refuse:
        if (!hasReason)
            return QStringLiteral("请写明%1拒种的原因。").arg(s.dose);
        break;
    }
    // Matters for postponed and refused doses; for a dose to be given, missing information was
    // already reported above.
    if (s.consented && !s.informed)
        return QStringLiteral("未告知就不能记为同意。");
    return {};
}

// Expects a screening for which screeningProblem found nothing, as it checks nothing itself.
store::Values screeningValues(const Screening& s)
{
    QStringList answers;
    // An unanswered question would be written as 否 and could not be told from a real no
    // afterwards, so the check for missing answers has to come first.
    for (const std::optional<bool>& a : s.answers)
        answers << (a.value_or(false) ? kYes : kNo);
    // Fields that do not apply are stored as null: product 0, a new date unless the dose is
    // postponed, the consent time without consent, and replaces 0. A date left over in the
    // screening after the decision was changed is therefore not written.
    return {{sc::kGoldCard, s.goldCard},
            {sc::kChild, textOrNull(s.child)},
            {sc::kDose, s.dose},
            {sc::kProduct, s.product == 0 ? QVariant() : QVariant(s.product)},
            {sc::kProductName, textOrNull(s.productName)},
            {sc::kQuestions, s.questions.join(kLine)},
            {sc::kAnswers, answers.join(QString())},
            {sc::kDecision, decisionText(s.decision)},
            {sc::kReason, textOrNull(s.reason.trimmed())},
            {sc::kNewDate, s.decision == Decision::Postpone ? QVariant(s.newDate) : QVariant()},
            {sc::kGuardian, s.guardian.trimmed()},
            {sc::kRelation, s.relation.trimmed()},
            {sc::kInformed, s.informed},
            {sc::kConsented, s.consented},
            {sc::kConsentAt, s.consented ? QVariant(timeText(s.consentAt)) : QVariant()},
            {sc::kFee, s.selfPaid ? fees().at(1) : fees().at(0)},
            {sc::kBy, s.by.left(20)},
            {sc::kAt, timeText(s.at)},
            {sc::kReplaces, s.replaces == 0 ? QVariant() : QVariant(s.replaces)}};
}

QList<Screening> screeningsOf(store::Database& records, qlonglong goldCard)
{
    QList<Screening> out;
    if (!records.hasTable(store::table::kScreenings))
        return out;
    const store::Rows rows =
        records.select(store::table::kScreenings, Filter::where(sc::kGoldCard, Op::Eq, goldCard));
    for (int i = 0; i < rows.rows.size(); ++i) {
        Screening s;
        s.rowid = rows.rows.at(i).rowid;
        s.goldCard = rows.value(i, sc::kGoldCard).toLongLong();
        s.child = rows.value(i, sc::kChild).toString();
        s.dose = rows.value(i, sc::kDose).toString();
        s.product = rows.value(i, sc::kProduct).toInt();
        s.productName = rows.value(i, sc::kProductName).toString();
        s.questions = rows.value(i, sc::kQuestions).toString().split(kLine, Qt::SkipEmptyParts);
        // Reverses the joined answers: 是否否 becomes yes, no, no, in the order of the questions.
        for (const QChar c : rows.value(i, sc::kAnswers).toString())
            s.answers << std::optional<bool>(c == kYes.at(0));
        s.decision = decisionFromText(rows.value(i, sc::kDecision).toString()).value_or(Decision::Give);
        s.reason = rows.value(i, sc::kReason).toString();
        s.newDate = rows.value(i, sc::kNewDate).toDate();
        s.guardian = rows.value(i, sc::kGuardian).toString();
        s.relation = rows.value(i, sc::kRelation).toString();
        s.informed = rows.value(i, sc::kInformed).toBool();
        s.consented = rows.value(i, sc::kConsented).toBool();
        s.consentAt = storedTime(rows.value(i, sc::kConsentAt));
        s.selfPaid = rows.value(i, sc::kFee).toString() == fees().at(1);
        s.by = rows.value(i, sc::kBy).toString();
        s.at = storedTime(rows.value(i, sc::kAt));
        s.replaces = rows.value(i, sc::kReplaces).toLongLong();
        out << s;
    }
    return out;
}

// The separator keeps the parts apart: card 1 with dose "23" and card 12 with dose "3" would
// otherwise share a key. The set from refusedDoses holds these keys, so lookups must build theirs
// here too.
QString doseKey(qlonglong goldCard, const QString& dose)
{
    return QString::number(goldCard) + QChar(0x1f) + dose;
}

QSet<QString> refusedDoses(store::Database& records)
{
    QSet<QString> out;
    if (!records.hasTable(store::table::kScreenings))
        return out;
    const store::Rows rows =
        records.selectColumns(store::table::kScreenings, {sc::kGoldCard, sc::kDose, sc::kDecision});
    // Later rows replace earlier ones under the same key, so the last decision read for a dose
    // counts. A refusal followed by a row to give or postpone is lifted.
    QHash<QString, bool> latest;
    const QString refuse = decisionText(Decision::Refuse);
    for (const store::Row& r : rows.rows)
        latest.insert(doseKey(r.value(0).toLongLong(), r.value(1).toString()),
                      r.value(2).toString() == refuse);
    for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
        if (it.value())
            out.insert(it.key());
    }
    return out;
}

// Only computes the values to write: the new date for the postponed dose, and new due dates for
// the doses that depend on it. Writing them to the card is left to the caller.
store::Values postponedDueDates(const QList<schedule::ScheduleRow>& rows, const QStringList& cardColumns,
                                const QVariantList& card, const QString& dose, const QDate& newDate,
                                const schedule::ClinicDays& days)
{
    const int r = schedule::rowNamed(rows, dose);
    const int column = schedule::dueColumnOf(cardColumns, dose);
    // Thrown before any value is worked out, so an unknown dose does not lead to a partial change.
    if (r < 0 || column < 0)
        throw store::Error(store::Error::NoSuchColumn,
                           QStringLiteral("儿童卡片中没有疫苗“%1”。暂缓没有记入数据库。").arg(dose));
    // The doses counted from the postponed one count from its new date, as from a given date.
    QList<QDate> given = schedule::storedGivenDates(rows, cardColumns, card);
    // Copied before the next line puts the new date in. The loop needs the real dates to tell
    // doses actually given from the one only treated as given.
    const QList<QDate> stored = given;
    given[r] = newDate;
    const QVariant birthValue = card.value(cardColumns.indexOf(store::cardColumn::kBirthDate));
    // Only a value stored as a real date is used. Text that could be converted to one is not, and
    // the engine then gets an invalid birth date.
    const QDate birth = birthValue.typeId() == QMetaType::QDate ? birthValue.toDate() : QDate();
    const QString sex = card.value(cardColumns.indexOf(store::cardColumn::kSex)).toString();
    store::Values values{{cardColumns.at(column), newDate}};
    const schedule::DueDateEngine engine(rows, birth, birth, given, days, sex);
    for (int d : schedule::dependentRows(rows, {r})) {
        // The postponed dose already has its value, and a dose that was really given keeps its due
        // date.
        if (d == r || stored.value(d).isValid())
            continue;
        const int c = schedule::dueColumnOf(cardColumns, rows.at(d).name);
        // A schedule row without a column in this card table has nowhere to be written and is
        // passed over; the remaining doses are still handled.
        if (c < 0)
            continue;
        const schedule::ScheduleRow& row = rows.at(d);
        // A dose that does not apply to this child gets null, which clears a due date the card may
        // still hold.
        values.append({cardColumns.at(c),
                       engine.applies(d) ? QVariant(engine.xDate(row.reference, row.interval, row.dayRule))
                                         : QVariant()});
    }
    return values;
}

} // namespace clinic
