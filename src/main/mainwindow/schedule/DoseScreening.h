#pragma once
// Before a dose recorded today is written: the screening questions of its product, the guardian's
// answers and consent, and the decision, asked in FrmScreening for each dose. A dose postponed or
// refused is not written as given; its screening row is written with the card in one transaction
// (see SchedulePage::writeWithRegister), and a postponement moves the dose's due date.

#include "AppContext.h"
#include "clinic/DoseRegister.h"
#include "clinic/Screening.h"

#include <QDialog>
#include <QObject>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// The screening of one dose: its questions, each answered 是 or 否, the decision, the guardian and
/// the consent. 确定 keeps it only when clinic::screeningProblem finds nothing wrong.
class FrmScreening : public QDialog
{
    Q_OBJECT

public:
    FrmScreening(platform::Dialogs& dialogs, clinic::Screening start, const QString& consentText,
                 const QDate& today, QWidget* parent = nullptr);

    QLabel* LabDose;
    QList<QComboBox*> CmbAnswer; // one a question: empty, 否 or 是
    QComboBox* CmbDecision;
    QLineEdit* TxtReason;
    QDateEdit* DTPNewDate;
    QLineEdit* TxtGuardian;
    QComboBox* CmbRelation;
    QCheckBox* ChkInformed;
    QCheckBox* ChkConsented;
    QComboBox* CmbFee;
    QPlainTextEdit* TxtConsent;
    QPushButton* CmdOk;
    QPushButton* CmdCancel;
    QPushButton* CmdPrintConsent; // 打印告知书: the consent text for the guardian to sign

    /// The screening as the controls hold it.
    clinic::Screening screening() const;

    /// What 打印告知书 does: prints the consent text shown.
    std::function<void()> printConsent;

private:
    void CmdOk_Click();
    void CmbDecision_Change();

    platform::Dialogs& m_dialogs;
    clinic::Screening m_start;
    QDate m_today;
};

/// What the screening of a visit's doses decided.
struct ScreenedVisit
{
    QList<clinic::Screening> screenings; ///< one a dose screened, to append with the card's write
    QStringList withheld;                ///< the doses postponed or refused: not written as given
};

/// What 确定 writes on a stored card once its doses are screened.
struct VisitWrite
{
    store::Values update;               ///< the card's columns: given dates and the due dates they move
    QList<QPair<QString, QDate>> doses; ///< the doses written as given, for the register
};
/// The given dates of the doses not withheld (schedule::givenDateUpdate), then the due dates the
/// postponements move (clinic::postponedDueDates), which win over a column both would write.
/// `recorded` holds one date a schedule row, `doses` the list's doses. Throws store::Error.
VisitWrite visitWrite(const ScreenedVisit& visit, const QList<schedule::ScheduleRow>& rows,
                      const QStringList& cardColumns, const QVariantList& card, QList<QDate> recorded,
                      QList<QPair<QString, QDate>> doses, const schedule::ClinicDays& days,
                      const QDate& today);
/// Appends the visit's screenings through the card file's connection, inside its transaction.
void appendScreenings(store::Database& through, const ScreenedVisit& visit);
/// What 确定 says once the visit is written: "接种日期已经记入数据库！" when a dose was given, then a
/// line for each dose postponed or refused.
QString visitMessage(const ScreenedVisit& visit, bool anyGiven);

/// Why a new card is not stored when a dose on it was postponed or refused: the card is stored
/// first, the screening then recorded on it with 确定.
QString newCardWithheldMessage(const QStringList& withheld);

class DoseScreening : public QObject
{
    Q_OBJECT

public:
    DoseScreening(AppContext context, QWidget* page);

    /// How a screening dialog runs: modal in the program; a test fills its controls and answers.
    std::function<bool(FrmScreening&)> run;

    /// Screens the doses given today at this clinic among these register rows, one dialog each;
    /// doses given on another day or elsewhere are not screened. Nothing when the clerk cancels.
    /// `guardian` is proposed as the guardian's name. Throws store::Error when the setup cannot
    /// be read.
    std::optional<ScreenedVisit> screen(const QList<clinic::DoseRecord>& doses, const QString& guardian);

private:
    AppContext m_context;
    QWidget* m_page;
};
