/*
 * Recognises a scanned trace code and reduces it to one canonical text, or returns a Chinese
 * explanation of why it does not read. readTraceCode cleans the text and picks the form: 20 digits
 * are taken directly, while bracketed and separator-delimited GS1 texts are each split into pairs
 * of AI and value. Both splitters end in fromFields, so the two notations pass the same checks and
 * give the same canonical text. The splitters themselves check little about values and rely on
 * fromFields to refuse wrong lengths and characters.
 */
#include "TraceCode.h"

#include <QHash>

namespace clinic {

namespace {

constexpr QChar kGroupSeparator(0x1d);

// ASCII digits alone count, not the digits of other scripts, and an empty text fails, so callers
// may convert or index what passes.
bool allDigits(const QString& s)
{
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !s.isEmpty();
}

/// The GS1 character set 82 (printable ASCII but a few), which lots and serials are written in,
/// without brackets: the stored form brackets the AIs, and must read back as it was.
bool gs1Text(const QString& s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x21 || u > 0x7a || u == u'#' || u == u'$' || u == u'(' || u == u')' || u == u'@' ||
            u == u'[' || u == u'\\' || u == u']' || u == u'^' || u == u'`')
            return false;
    }
    return true;
}

// How long a field's value is and what it may contain. Exactly one of fixed and longest is set in
// the table; fixed above 0 also tells the splitter that no separator is needed to end the field.
struct AiRule
{
    int fixed = 0;   // the length of a fixed field, 0 for a variable one
    int longest = 0; // the longest a variable field may be
    bool digits = true;
};

/// The AIs a vaccine pack's code carries, and a few more that appear on medicine packs.
const QHash<QString, AiRule>& aiRules()
{
    static const QHash<QString, AiRule> rules{
        {QStringLiteral("00"), {18, 0, true}},   {QStringLiteral("01"), {14, 0, true}},
        {QStringLiteral("02"), {14, 0, true}},   {QStringLiteral("10"), {0, 20, false}},
        {QStringLiteral("11"), {6, 0, true}},    {QStringLiteral("13"), {6, 0, true}},
        {QStringLiteral("15"), {6, 0, true}},    {QStringLiteral("16"), {6, 0, true}},
        {QStringLiteral("17"), {6, 0, true}},    {QStringLiteral("21"), {0, 20, false}},
        {QStringLiteral("30"), {0, 8, true}},    {QStringLiteral("240"), {0, 30, false}},
        {QStringLiteral("710"), {0, 20, false}}, {QStringLiteral("711"), {0, 20, false}},
        {QStringLiteral("712"), {0, 20, false}}, {QStringLiteral("714"), {0, 20, false}},
    };
    return rules;
}

/// The AI at the start of rest: two, three or four digits, whichever the table knows.
QString aiAt(const QString& rest)
{
    // The shortest match wins, which works because no two-digit AI in the table begins a longer
    // one: for "714…" the table has no "71", so three digits are tried. An added AI must keep that
    // so.
    for (int n = 2; n <= 4 && n <= rest.size(); ++n) {
        if (aiRules().contains(rest.left(n)))
            return rest.left(n);
    }
    return {};
}

TraceCodeReading refuse(const QString& why)
{
    return TraceCodeReading{std::nullopt, why};
}

/// Checks the fields read from either GS1 form and fills the code.
TraceCodeReading fromFields(const QList<QPair<QString, QString>>& fields)
{
    TraceCode code;
    code.form = TraceCode::Form::Gs1;
    QHash<QString, QString> seen;
    for (const auto& [ai, value] : fields) {
        const auto rule = aiRules().constFind(ai);
        if (rule == aiRules().cend())
            return refuse(QStringLiteral("追溯码中有不认识的标识符（%1）。").arg(ai));
        // A second value would otherwise overwrite the first without notice, so a repeat is
        // refused even when both agree.
        if (seen.contains(ai))
            return refuse(QStringLiteral("追溯码中的（%1）出现了两次。").arg(ai));
        // This also catches a scan that was cut off, since the splitter passes on whatever is left
        // of a fixed field.
        if (rule->fixed > 0 && value.size() != rule->fixed)
            return refuse(QStringLiteral("追溯码中（%1）应为 %2 位，现在是 %3 位。")
                              .arg(ai)
                              .arg(rule->fixed)
                              .arg(value.size()));
        if (rule->fixed == 0 && (value.isEmpty() || value.size() > rule->longest))
            return refuse(
                QStringLiteral("追溯码中（%1）的长度不对（应为 1 到 %2 位）。").arg(ai).arg(rule->longest));
        if (rule->digits ? !allDigits(value) : !gs1Text(value))
            return refuse(QStringLiteral("追溯码中（%1）含有不允许的字符。").arg(ai));
        seen.insert(ai, value);
    }
    code.gtin = seen.value(QStringLiteral("01"));
    if (code.gtin.isEmpty())
        return refuse(QStringLiteral("追溯码中没有产品编码（01）。"));
    if (!gs1CheckDigitHolds(code.gtin))
        return refuse(
            QStringLiteral("追溯码中产品编码（01）%1 的校验位不对，可能扫错了，请重扫。").arg(code.gtin));
    // The expiry is optional, but one that is present has to be a real date.
    if (seen.contains(QStringLiteral("17"))) {
        code.expiry = gs1Date(seen.value(QStringLiteral("17")));
        if (!code.expiry.isValid())
            return refuse(QStringLiteral("追溯码中的有效期（17）%1 不是一个日期。")
                              .arg(seen.value(QStringLiteral("17"))));
    }
    code.lot = seen.value(QStringLiteral("10"));
    code.serial = seen.value(QStringLiteral("21"));
    // Built from the fields in a set order, not the scanned one: (10)A1 before (17)270331 still
    // gives (01)…(17)270331(10)A1. Other AIs, such as (11), are checked above but left out. Stored
    // codes are compared in this form, so a changed order would stop old ones matching.
    code.canonical = QStringLiteral("(01)") + code.gtin;
    for (const QString& ai : {QStringLiteral("17"), QStringLiteral("10"), QStringLiteral("21")}) {
        if (seen.contains(ai))
            code.canonical += QLatin1Char('(') + ai + QLatin1Char(')') + seen.value(ai);
    }
    return TraceCodeReading{code, {}};
}

// Splits "(AI)value(AI)value…". A value runs to the next opening bracket or the end; no valid
// value is cut by this, as gs1Text forbids brackets.
TraceCodeReading readBracketed(const QString& text)
{
    QList<QPair<QString, QString>> fields;
    int at = 0;
    while (at < text.size()) {
        if (text.at(at) != u'(')
            return refuse(QStringLiteral("追溯码的括号写法不对：每一项应写成（标识符）内容。"));
        const int close = text.indexOf(u')', at);
        if (close < 0)
            return refuse(QStringLiteral("追溯码的括号没有配对。"));
        const QString ai = text.mid(at + 1, close - at - 1);
        if (!allDigits(ai) || ai.size() < 2 || ai.size() > 4)
            return refuse(QStringLiteral("追溯码的括号中应是标识符的数字。"));
        int next = text.indexOf(u'(', close + 1);
        if (next < 0)
            next = text.size();
        fields.append({ai, text.mid(close + 1, next - close - 1)});
        at = next;
    }
    return fromFields(fields);
}

// Splits unbracketed GS1 text, where the AI table alone tells where a field ends.
TraceCodeReading readElementStrings(const QString& text)
{
    QList<QPair<QString, QString>> fields;
    int at = 0;
    while (at < text.size()) {
        // Separators between fields are skipped, so one sent after a fixed field, or two in a row,
        // does no harm.
        if (text.at(at) == kGroupSeparator) {
            ++at;
            continue;
        }
        const QString ai = aiAt(text.mid(at, 4));
        if (ai.isEmpty())
            return refuse(QStringLiteral("追溯码中有不认识的标识符（%1）。").arg(text.mid(at, 2)));
        const AiRule rule = aiRules().value(ai);
        at += ai.size();
        int end = 0;
        if (rule.fixed > 0) {
            // A fixed field that runs past the end is kept short here, and fromFields then refuses
            // its length.
            end = std::min<int>(at + rule.fixed, text.size());
        } else {
            // A variable field takes everything up to the separator. Without one, "10A117270331"
            // reads as the lot A117270331, not as lot A1 and an expiry.
            end = text.indexOf(kGroupSeparator, at);
            if (end < 0)
                end = text.size();
        }
        fields.append({ai, text.mid(at, end - at)});
        at = end;
    }
    return fromFields(fields);
}

} // namespace

bool gs1CheckDigitHolds(const QString& digits)
{
    if (!allDigits(digits) || digits.size() < 8 || digits.size() > 18)
        return false;
    // For 96385074 the digits before the last, from the right, give 7×3 + 0 + 5×3 + 8 + 3×3 + 6 +
    // 9×3 = 86, and 10 − 6 = 4 matches the last digit. The outer % 10 turns 10 into 0 when the sum
    // is a multiple of ten.
    int sum = 0;
    // Counted from the digit before the check digit, weights 3, 1, 3 …
    for (int i = digits.size() - 2, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += (digits.at(i).unicode() - u'0') * weight;
    return (10 - sum % 10) % 10 == digits.back().unicode() - u'0';
}

QDate gs1Date(const QString& yymmdd)
{
    if (yymmdd.size() != 6 || !allDigits(yymmdd))
        return {};
    const int year = 2000 + yymmdd.left(2).toInt();
    const int month = yymmdd.mid(2, 2).toInt();
    const int day = yymmdd.mid(4, 2).toInt();
    if (month < 1 || month > 12)
        return {};
    // Day 00: 270200 goes to 1 February 2027, a month on, then a day back, giving 28 February.
    if (day == 0)
        return QDate(year, month, 1).addMonths(1).addDays(-1);
    // A day the month lacks, such as 270230, makes an invalid QDate, which callers test for.
    return QDate(year, month, day);
}

TraceCodeReading readTraceCode(const QString& scanned)
{
    QString text = scanned.trimmed();
    // The scan box shows the separator, which no line edit keeps, as its picture "␝".
    text.replace(QChar(0x241d), kGroupSeparator);
    for (const QString& prefix : {QStringLiteral("]d2"), QStringLiteral("]C1"), QStringLiteral("]Q3")}) {
        if (text.startsWith(prefix))
            text = text.mid(prefix.size());
    }
    // A leading separator stands for FNC1, which some scanners send first.
    while (text.startsWith(kGroupSeparator))
        text = text.mid(1);
    if (text.isEmpty())
        return refuse(QStringLiteral("没有扫到追溯码。"));
    if (text.startsWith(u'('))
        return readBracketed(text);
    // Tested before the GS1 forms, so 20 digits that happen to begin with 01 are read as the
    // 20-digit code.
    if (allDigits(text) && text.size() == 20) {
        TraceCode code;
        code.form = TraceCode::Form::Digits20;
        code.canonical = text;
        code.productId = text.left(7);
        return TraceCodeReading{code, {}};
    }
    // A separator is enough to choose GS1, whichever field comes first. Without one the text must
    // start with 01 and be longer than 20 characters.
    if (text.contains(kGroupSeparator) || (text.startsWith(QStringLiteral("01")) && text.size() > 20))
        return readElementStrings(text);
    if (allDigits(text))
        return refuse(QStringLiteral("追溯码应为 20 位数字，扫到的是 %1 位。").arg(text.size()));
    return refuse(
        QStringLiteral("“%1”不是疫苗追溯码：应为 20 位数字，或以（01）开头的 GS1 码。").arg(text.left(40)));
}

} // namespace clinic
