#pragma once
// 疑似预防接种异常反应报告: one report for a card and the register doses it follows (product, lot,
// trace code). Opened from 留观 for the child watched, or from the list of reports; 保存 keeps
// it only when clinic::reactionProblem finds nothing wrong. Also the list of reports with each
// one's deadline, what is overdue, and the reports on one lot within a week shown together.

#include "AppContext.h"
#include "clinic/Reactions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace print {
class PrintSurface;
}

class FrmReaction : public QWidget
{
    Q_OBJECT

public:
    /// A new report for the card; `report` a stored one to change instead.
    FrmReaction(AppContext context, qlonglong goldCard, const clinic::Reaction* report = nullptr,
                QWidget* parent = nullptr);

    QLabel* LabChild;
    QListWidget* LstDoses; // the card's register doses, checked for those the report names
    QDateTimeEdit* DTPOnset;
    QListWidget* LstSymptoms;
    QPlainTextEdit* TxtDescription;
    QCheckBox* ChkSerious;
    QLineEdit* TxtTreatment;
    QComboBox* CmbOutcome;
    QLineEdit* TxtReporter;
    QPushButton* CmdSave;

    /// The report as the controls hold it.
    clinic::Reaction reaction() const;
    /// The 报告号 stored by the last 保存, 0 before.
    int saved() const { return m_saved; }

signals:
    void reportSaved(int report);

private:
    void CmdSave_Click();

    AppContext m_context;
    clinic::Reaction m_start;
    QList<clinic::ReactionDose> m_doses;
    int m_saved = 0;
};

class FrmReactions : public QWidget
{
    Q_OBJECT

public:
    explicit FrmReactions(AppContext context, QWidget* parent = nullptr);
    ~FrmReactions() override;

    QDateEdit* DTPFrom;
    QDateEdit* DTPTo;
    QTableWidget* GrdReports; // 报告号 儿童 金卡号 疫苗（批号） 发生时间 严重 转归 上报截止 状态 聚集
    QLabel* LabOverdue;
    QPushButton* CmdRefresh;
    QPushButton* CmdNew;
    QPushButton* CmdSent;
    QPushButton* CmdPrint;

    /// Reads the reports again and shows those found in the period, clusters together.
    void refresh();
    const QList<clinic::Reaction>& shown() const { return m_shown; }

private:
    void CmdNew_Click();
    void CmdSent_Click();
    void CmdPrint_Click();
    void surface_RenderPages(int reason);
    const clinic::Reaction* chosen() const;

    AppContext m_context;
    QList<clinic::Reaction> m_shown;
    QList<bool> m_inCluster; // beside m_shown
    print::PrintSurface* m_surface = nullptr;
    clinic::Reaction m_printing;
    bool m_printingCluster = false;
};
