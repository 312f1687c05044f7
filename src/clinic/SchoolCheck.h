#pragma once
// The school-entry check (入托、入学查验): each child of a class list is matched to a card (by
// 金卡号, else by name and birth date, else by guardian and birth date) and the card tells which
// doses were due by the check date and not given then (补种). A child with no card or with several
// that fit is never guessed: the match waits for a person's choice. Doses are counted by the
// due-date engine from the birth date, so the answer is the schedule's, whatever the card date.

#include "clinic/ClassList.h"
#include "clinic/DueDates.h"

#include "store/AppFolder.h"

namespace school {

/// What the check needs of a card.
struct CheckCard
{
    QString goldCard; ///< as plain digits
    QString child;
    QString father;
    QString mother;
    QString sex;
    QString phone;
    QString address;
    QDate birth;
    QList<QDate> given; ///< one per schedule row, invalid where not given
};

/// The schedule, the vaccination days and the cards of a clinic.
struct ClinicCards
{
    QList<schedule::ScheduleRow> rows;
    schedule::ClinicDays days;
    QList<CheckCard> cards;
    QString signature; ///< the clinic's name: the first line of the print header, or "预防接种门诊"
};

/// Reads the clinic's schedule (Start.sjk), vaccination days (Adjust.mdb) and cards (New.mdb).
/// Throws store::Error.
ClinicCards loadClinic(const store::AppFolder& folder);

enum class MatchBy { GoldCard, NameBirth, GuardianBirth, Person, Ambiguous, Unmatched };

struct Match
{
    MatchBy by = MatchBy::Unmatched;
    QList<int> cards; ///< the card (one) or, for Ambiguous, every card that fits
    bool matched() const { return cards.size() == 1 && by != MatchBy::Ambiguous; }
};

/// The card a child is, found by the first rule that finds any card; several cards by that rule
/// make the match Ambiguous.
class Matcher
{
public:
    explicit Matcher(const QList<CheckCard>& cards);
    Match match(const ClassChild& child) const;

private:
    QMultiHash<QString, int> m_byGoldCard;
    QMultiHash<QString, int> m_byName;
    QMultiHash<QString, int> m_byGuardian;
};

/// The catch-up of one child: the doses due by the check date that were not given by then, in
/// due order, and of those the ones given since.
struct CatchUp
{
    schedule::DueList missing; ///< the dose and the day it was due
    QStringList givenSince;    ///< the names of the missing doses given after the check date
    bool complete() const { return missing.isEmpty(); }
    bool caughtUp() const { return !missing.isEmpty() && givenSince.size() == missing.size(); }
    QStringList stillMissing() const;
};

CatchUp catchUp(const QList<schedule::ScheduleRow>& rows, const schedule::ClinicDays& days,
                const CheckCard& card, const QDate& checkDate);

struct ChildResult
{
    ClassChild child;
    Match match;
    CatchUp catchUp; ///< empty until the child is matched
};

struct Summary
{
    int listed = 0;   ///< children of the list
    int checked = 0;  ///< matched to a card
    int complete = 0; ///< matched, nothing missing at the check
    int toCatchUp = 0;
    int caughtUp = 0;                     ///< every missing dose given since
    int undecided = 0;                    ///< ambiguous or unmatched, waiting for a person
    QList<QPair<QString, int>> byVaccine; ///< per vaccine in schedule order: children missing it
    QList<QPair<QString, int>> givenSinceByVaccine;
};

/// A whole list checked: the matches, a person's decisions and the result per child.
class SchoolCheck
{
public:
    SchoolCheck(ClinicCards clinic, QList<ClassChild> children, QDate checkDate);

    const ClinicCards& clinic() const { return m_clinic; }
    const QDate& checkDate() const { return m_checkDate; }
    const QList<ChildResult>& results() const { return m_results; }

    /// A person's decision for a child: the card it is (-1: the child has no card here).
    void decide(int child, int card);
    Summary summary() const;

private:
    ClinicCards m_clinic;
    QDate m_checkDate;
    QList<ChildResult> m_results;
};

/// "已匹配（金卡号）" … for a match, as the page and the sheet show it.
QString matchText(const Match& match);
/// The clinic's vaccination days in words: "每星期三、星期五", "每月5日、20日" or "每天".
QString clinicDaysText(const schedule::ClinicDays& days);

} // namespace school
