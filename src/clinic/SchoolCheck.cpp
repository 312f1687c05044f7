/*
 * Checks a class list against the clinic's cards. loadClinic reads the schedule, the vaccination
 * days and the cards into memory; Matcher indexes the cards by number, name and guardian; catchUp
 * runs the due-date engine for one card as of the check date. SchoolCheck ties these together: its
 * constructor matches the whole list, decide replaces one child's match and result, and summary
 * counts from the results as they stand. Cards are referred to by their index in the loaded list,
 * so that list must keep its order while matches exist.
 */
#include "SchoolCheck.h"

#include "clinic/CardRules.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/Vocabulary.h"

#include <QRegularExpression>

namespace school {

namespace {

// The card table's columns, as the vocabulary spells them.
const QString& kGold = store::cardColumn::kGoldCard;
const QString& kFather = store::cardColumn::kFather;
const QString& kMother = store::cardColumn::kMother;
const QString& kChild = store::cardColumn::kName;
const QString& kAddress = store::cardColumn::kAddress;
const QString& kSex = store::cardColumn::kSex;
const QString& kBirth = store::cardColumn::kBirthDate;
const QString& kPhone = store::cardColumn::kPhone;

// Names are compared as people write them: without blanks, full-width letters as plain ones.
QString nameKey(const QString& name)
{
    QString key;
    for (QChar c : name) {
        if (c.isSpace())
            continue;
        // The full-width forms lie 0xFEE0 above their ASCII counterparts: U+FF21 becomes U+0041,
        // the letter A.
        key += c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E ? QChar(c.unicode() - 0xFEE0) : c;
    }
    return key.toLower();
}

// Numbers are compared by value, so " 00123 " and "123" give the same key. A text that is not a
// number is kept trimmed, and an empty one stays empty, which the index leaves out.
QString goldKey(const QVariant& value)
{
    bool ok = false;
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : value.toString().trimmed();
}

QString withBirth(const QString& name, const QDate& birth)
{
    // The tab cannot occur in the name part, because nameKey drops white space, so the name and
    // the date cannot run into each other.
    return nameKey(name) + QLatin1Char('\t') + birth.toString(Qt::ISODate);
}

QList<bool> checks(store::Database& adjust, const QString& table)
{
    QList<bool> marks;
    // Without the table the list is empty and the days it would have ticked all read as false.
    if (!adjust.hasTable(table))
        return marks;
    for (const store::Row& r : adjust.selectColumns(table, {QStringLiteral("TheCheck")}).rows)
        marks.append(r.value(0).toBool());
    return marks;
}

} // namespace

ClinicCards loadClinic(const store::AppFolder& folder)
{
    ClinicCards clinic;
    {
        store::Database start(folder, store::DbFile::Start);
        for (const store::Row& r : start.select(store::table::kSchedule).rows)
            clinic.rows.append(schedule::ScheduleRow{r.value(0).toString(), r.value(1).toString(),
                                                     r.value(2).toString(), r.value(3).toString()});
        const QString head = start.first(store::table::kScheduleText).value(0).toString();
        // Blank lines at the top of the header text are passed over; the first line with something
        // in it becomes the signature.
        for (const QString& line : head.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
            if (!line.trimmed().isEmpty()) {
                clinic.signature = line.trimmed();
                break;
            }
        }
        if (clinic.signature.isEmpty())
            clinic.signature = QStringLiteral("预防接种门诊");
    }
    {
        store::Database adjust(folder, store::DbFile::Adjust);
        const QList<bool> weekdays = checks(adjust, store::table::kClinicWeekdays);
        const QList<bool> monthDays = checks(adjust, store::table::kClinicDays);
        for (int i = 0; i < 7; ++i)
            clinic.days.weekdays[size_t(i)] = weekdays.value(i);
        for (int i = 0; i < 31; ++i)
            clinic.days.days[size_t(i)] = monthDays.value(i);
    }
    store::Database cards(folder, store::DbFile::New);
    const QStringList columns = cards.columnNames(store::kCardTable);
    // The cards arrive in blocks of 2000 rows and are appended in reading order. That order gives
    // each card the index used by Matcher, Match and decide.
    cards.scanColumns(store::kCardTable, columns, 2000, [&](const store::Rows& block) {
        const auto at = [&block](const QString& c) { return block.indexOf(c); };
        const int gold = at(kGold), father = at(kFather), mother = at(kMother), child = at(kChild),
                  address = at(kAddress), sex = at(kSex), birth = at(kBirth), phone = at(kPhone);
        for (const store::Row& r : block.rows) {
            CheckCard card;
            card.goldCard = goldKey(r.value(gold));
            card.father = r.value(father).toString();
            card.mother = r.value(mother).toString();
            card.child = r.value(child).toString();
            card.address = r.value(address).toString();
            card.sex = r.value(sex).toString();
            card.phone = r.value(phone).toString();
            card.birth = r.value(birth).toDate();
            // Needs the schedule rows read above: the dates are placed by schedule row, so catchUp
            // can use one index for both lists.
            card.given = schedule::storedGivenDates(clinic.rows, columns, r.values);
            clinic.cards.append(card);
        }
    });
    return clinic;
}

// The index holds positions, not copies, so the results fit only the list given here.
Matcher::Matcher(const QList<CheckCard>& cards)
{
    for (int i = 0; i < cards.size(); ++i) {
        const CheckCard& c = cards.at(i);
        if (!c.goldCard.isEmpty())
            m_byGoldCard.insert(c.goldCard, i);
        // A card without a valid birth date can be found by its number only. This also keeps a
        // listed child without a birth date from meeting such cards under a key with an empty
        // date.
        if (!c.birth.isValid())
            continue;
        m_byName.insert(withBirth(c.child, c.birth), i);
        // The card's "No" stands for a name not given, not for a guardian called so.
        for (const QString& guardian : {c.father, c.mother}) {
            if (!guardian.trimmed().isEmpty() && guardian != QStringLiteral("No"))
                m_byGuardian.insert(withBirth(guardian, c.birth), i);
        }
    }
}

Match Matcher::match(const ClassChild& child) const
{
    const auto found = [](MatchBy by, QList<int> cards) {
        // The hash returns its values in no useful order, and a card is entered twice when father
        // and mother have the same name. Sorting and removing duplicates leaves such a card once,
        // so it counts as one match and not as Ambiguous.
        std::sort(cards.begin(), cards.end());
        cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
        return Match{cards.size() == 1 ? by : MatchBy::Ambiguous, cards};
    };
    if (!child.goldCard.isEmpty()) {
        // A number that finds a card settles the match without looking at the name. A number that
        // finds none falls through to the names. Several cards under one rule end the search as
        // Ambiguous; the later rules are not used to choose between them.
        const QList<int> cards = m_byGoldCard.values(goldKey(child.goldCard));
        if (!cards.isEmpty())
            return found(MatchBy::GoldCard, cards);
    }
    if (const QList<int> cards = m_byName.values(withBirth(child.name, child.birth)); !cards.isEmpty())
        return found(MatchBy::NameBirth, cards);
    if (!child.guardian.isEmpty()) {
        if (const QList<int> cards = m_byGuardian.values(withBirth(child.guardian, child.birth));
            !cards.isEmpty())
            return found(MatchBy::GuardianBirth, cards);
    }
    return Match{};
}

QStringList CatchUp::stillMissing() const
{
    QStringList names;
    for (const schedule::Due& due : missing)
        if (!givenSince.contains(due.name))
            names << due.name;
    return names;
}

CatchUp catchUp(const QList<schedule::ScheduleRow>& rows, const schedule::ClinicDays& days,
                const CheckCard& card, const QDate& checkDate)
{
    CatchUp result;
    if (!card.birth.isValid())
        return result;
    // The card as it stood on the check date: a dose given later was still missing then.
    QList<QDate> givenThen;
    for (int r = 0; r < rows.size(); ++r) {
        const QDate given = card.given.value(r);
        // With a check on 1 September, a dose given on 1 September stays, and one given on 3
        // September is blanked for the engine.
        givenThen.append(given.isValid() && given <= checkDate ? given : QDate());
    }
    const schedule::DueDateEngine engine(rows, card.birth, card.birth, givenThen, days);
    for (const schedule::Due& due : engine.DateOut()) {
        const int r = schedule::rowNamed(rows, due.name);
        // A dose due on the check date itself already counts as missing; one due the day after
        // does not.
        if (givenThen.value(r).isValid() || due.date > checkDate)
            continue;
        result.missing.append(due);
        // Looks at the card's full dates, not the blanked ones. A dose due 20 August and given 3
        // September is both missing at a check on 1 September and given since.
        if (card.given.value(r).isValid())
            result.givenSince << due.name;
    }
    return result;
}

SchoolCheck::SchoolCheck(ClinicCards clinic, QList<ClassChild> children, QDate checkDate)
    : m_clinic(std::move(clinic)), m_checkDate(checkDate)
{
    // Built from the member, not the parameter, which has been moved from by now. The indexes then
    // point into the list that results and decide use.
    const Matcher matcher(m_clinic.cards);
    for (const ClassChild& child : children) {
        ChildResult result{child, matcher.match(child), {}};
        // matched() guarantees exactly one card, which makes first() valid. Other children keep an
        // empty catch-up until decide is called for them.
        if (result.match.matched())
            result.catchUp = catchUp(m_clinic.rows, m_clinic.days,
                                     m_clinic.cards.at(result.match.cards.first()), m_checkDate);
        m_results.append(result);
    }
}

// The child is an index into results() and must be in range, as it is used unchecked. A card index
// outside the list is taken as having no card.
void SchoolCheck::decide(int child, int card)
{
    ChildResult& result = m_results[child];
    // Cleared first, so that the doses of an earlier match do not stay behind when the child is
    // left without a card.
    result.catchUp = {};
    if (card < 0 || card >= m_clinic.cards.size()) {
        result.match = Match{MatchBy::Unmatched, {}};
        return;
    }
    result.match = Match{MatchBy::Person, {card}};
    result.catchUp = catchUp(m_clinic.rows, m_clinic.days, m_clinic.cards.at(card), m_checkDate);
}

// Recounted from the results on each call, so it follows the decisions made so far. Listed is the
// sum of checked and undecided, and checked the sum of complete and toCatchUp; caughtUp is a part
// of toCatchUp.
Summary SchoolCheck::summary() const
{
    Summary s;
    // One counter per schedule row, so that the totals come out in schedule order whatever order
    // the children's doses are in.
    QList<int> missing(m_clinic.rows.size(), 0);
    QList<int> since(m_clinic.rows.size(), 0);
    for (const ChildResult& r : m_results) {
        ++s.listed;
        if (!r.match.matched()) {
            ++s.undecided;
            continue;
        }
        ++s.checked;
        if (r.catchUp.complete()) {
            ++s.complete;
            continue;
        }
        ++s.toCatchUp;
        if (r.catchUp.caughtUp())
            ++s.caughtUp;
        for (const schedule::Due& due : r.catchUp.missing) {
            // The row is used directly as an index, so the names in a catch-up must be those of
            // the same schedule rows.
            const int row = schedule::rowNamed(m_clinic.rows, due.name);
            ++missing[row];
            if (r.catchUp.givenSince.contains(due.name))
                ++since[row];
        }
    }
    for (int row = 0; row < m_clinic.rows.size(); ++row) {
        // Vaccines nobody lacked are left out. Both lists get their entry together, even when the
        // second count is 0, so the same position means the same vaccine in each.
        if (missing.at(row) > 0) {
            s.byVaccine.append({m_clinic.rows.at(row).name, missing.at(row)});
            s.givenSinceByVaccine.append({m_clinic.rows.at(row).name, since.at(row)});
        }
    }
    return s;
}

QString matchText(const Match& match)
{
    switch (match.by) {
    case MatchBy::GoldCard:
        return QStringLiteral("按金卡号找到");
    case MatchBy::NameBirth:
        return QStringLiteral("按姓名和出生日期找到");
    case MatchBy::GuardianBirth:
        return QStringLiteral("按监护人和出生日期找到");
    case MatchBy::Person:
        return QStringLiteral("人工确定");
    case MatchBy::Ambiguous:
        return QStringLiteral("有%1张卡片相符，待人工确定").arg(match.cards.size());
    case MatchBy::Unmatched:
        break;
    }
    return QStringLiteral("本门诊没有卡片，待人工确定");
}

QString clinicDaysText(const schedule::ClinicDays& days)
{
    QStringList parts;
    // Ticked weekdays go first: if there is one, ticked days of the month are not mentioned. Month
    // days are worded only when no weekday is ticked.
    if (days.anyWeekday()) {
        const QStringList names = store::weekdayNames();
        for (int i = 0; i < 7; ++i)
            if (days.weekdays[size_t(i)])
                parts << names.value(i);
        return QStringLiteral("每") + parts.join(QStringLiteral("、"));
    }
    if (days.anyDay()) {
        for (int i = 0; i < 31; ++i)
            if (days.days[size_t(i)])
                parts << QStringLiteral("%1日").arg(i + 1);
        // Index 0 is the first of the month, so ticks at 4 and 19 read as 5日 and 20日.
        return QStringLiteral("每月") + parts.join(QStringLiteral("、"));
    }
    return QStringLiteral("每天");
}

} // namespace school
