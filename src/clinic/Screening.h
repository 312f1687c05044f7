#pragma once
// Before the needle: the screening questions a product's dose is asked about, the guardian's
// answers, informed consent and the decision (接种, 暂缓 with a new date, 拒种), kept as rows of
// 接种筛查 in Records.mdb that are appended only. A postponement moves the dose's due date and the
// doses counted from it; a refusal keeps the dose due and the missed list says "拒种" for it.

#include "clinic/DueDates.h"
#include "store/Database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace clinic {

enum class Decision { Give, Postpone, Refuse };

/// 接种, 暂缓, 拒种: the decision as the rows and the dialog say it.
QString decisionText(Decision decision);
std::optional<Decision> decisionFromText(const QString& text);

/// The questions every clinic starts with, for a product without its own list.
const QStringList& defaultScreeningQuestions();
/// The consent text every clinic starts with; %1 stands for the product's name.
QString defaultConsentText();
/// 父亲, 母亲, …: who brings a child, offered in the dialog (another relation may be typed).
const QStringList& guardianRelations();
/// 免费 (free, in the immunization programme) and 自费 (self-paid).
const QStringList& fees();

/// A product's questions and consent text; product 0 is the list of every product without its own.
struct ScreeningSetup
{
    int product = 0;
    QStringList questions;
    QString consentText;
};

/// Why a setup cannot be kept, in Chinese; empty when it can.
QString screeningSetupProblem(const ScreeningSetup& setup);
/// The setup a dose of this product is screened with: the product's own, else product 0's, else
/// the shipped questions and text. Throws store::Error.
ScreeningSetup screeningSetupFor(store::Database& records, int product);
/// Stores a setup as a new row of its 产品号. Throws store::Error, with the problem's text.
void saveScreeningSetup(store::Database& records, const ScreeningSetup& setup, const QString& who,
                        const QDateTime& when);

/// One dose screened: what was asked and answered, the decision and the guardian's consent.
struct Screening
{
    qint64 rowid = 0;
    qlonglong goldCard = 0;
    QString child;
    QString dose;
    int product = 0;
    QString productName;
    QStringList questions;
    QList<std::optional<bool>> answers; ///< one a question: yes, no, or not answered yet
    Decision decision = Decision::Give;
    QString reason;
    QDate newDate; ///< a postponement's new due date
    QString guardian;
    QString relation;
    bool informed = false;
    bool consented = false;
    QDateTime consentAt;
    bool selfPaid = false;
    QString by;
    QDateTime at;
    qint64 replaces = 0;

    bool anyYes() const;
};

/// Why the screening cannot be kept as it is, in Chinese; empty when it can. A dose is given only
/// after every question is answered and the guardian was informed and consented; a "是" answer
/// needs the reason the dose is given all the same; a postponement needs a reason and a new date
/// after today within a year; a refusal needs its reason.
QString screeningProblem(const Screening& screening, const QDate& today);

/// The values of a 接种筛查 row, for store::appendRecordThrough.
store::Values screeningValues(const Screening& screening);
/// A card's screenings in stored order. Throws store::Error.
QList<Screening> screeningsOf(store::Database& records, qlonglong goldCard);

/// The key of a card's dose in refusedDoses.
QString doseKey(qlonglong goldCard, const QString& dose);
/// The doses whose latest screening refused them, by doseKey. Nothing when the register has no
/// screenings yet. Throws store::Error.
QSet<QString> refusedDoses(store::Database& records);

/// The due-date columns a postponement writes on a stored card: the dose's own due date becomes
/// the new date, and every dose not yet given that counts from it, directly or through others, is
/// counted again from that date. Throws store::Error for a dose the card table lacks.
store::Values postponedDueDates(const QList<schedule::ScheduleRow>& rows, const QStringList& cardColumns,
                                const QVariantList& card, const QString& dose, const QDate& newDate,
                                const schedule::ClinicDays& days);

} // namespace clinic
