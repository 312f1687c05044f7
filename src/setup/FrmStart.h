#pragma once
// The setup program's window "初始设定": the vaccine schedule (疫苗名称表), one row at a time
// through four editors beside a read-only grid, and the two print texts (添加文本表). Every
// confirmed add, change or delete is counted, and leaving the window after a counted change
// rebuilds the card file (CardRebuild) or, when the user says No or the rebuild cannot run,
// stays open. A name that would break the card table is refused before the question and is
// not counted. The print texts are written whichever way the window or the program ends.

#include "clinic/Rights.h"
#include "store/AppFolder.h"
#include "store/Database.h"
#include "store/RecordSource.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace platform {
class Clock;
class Dialogs;
} // namespace platform

namespace setup {
class ScheduleModel;
}

class FrmStart : public QWidget
{
    Q_OBJECT

public:
    FrmStart(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
             QWidget* parent = nullptr);
    ~FrmStart() override;

    /// The administrator who logged in: the schedule's and the texts' changes are logged for them.
    void setSession(const clinic::Session& session) { m_session = session; }

    /// Confirmed schedule changes since the window opened; leaving rebuilds when it is not 0.
    int changeCount() const { return m_changes; }
    /// Whether the window has let the program end.
    bool hasEnded() const { return m_ended; }
    /// The doses renamed since the window opened, old name → new name: their dates go with them.
    const QHash<QString, QString>& renamed() const { return m_renamedTo; }
    /// The steps the last rebuild showed in its progress box, in order.
    const QStringList& rebuildProgress() const { return m_progressShown; }

    static QStringList intervalWords();
    static QStringList dayRules();
    static QString leaveQuestion();
    /// The most characters of a print text, a line break counting as two.
    static constexpr int kTextLimit = 500;

    QLabel* Label1[4];
    QLineEdit* TetName;
    QComboBox* CmbGether;
    QComboBox* CmbDate;
    QComboBox* CmbSum;
    QLabel* LabName;
    QTableView* DBGrid1;
    QWidget* Data1; // the navigator: buttons "MoveFirst", "MovePrevious", "MoveNext", "MoveLast"
    QPushButton* CodAdd;
    QPushButton* CodRen;
    QPushButton* CodDel;
    QPushButton* CodExit;
    QPushButton* CodBackup;
    QPushButton* productsButton; // 疫苗产品: the products the dose register knows packs by
    QLabel* LabForSex;
    QComboBox* CmbForSex; // who the dose is for: "全部", "男", "女"
    QLabel* LabBornFrom;
    QLineEdit* TxtBornFrom; // only children born on or after this date; empty for every child
    QLabel* Label2;
    QPlainTextEdit* THead;
    QLabel* Label3;
    QPlainTextEdit* TEnd;

public slots:
    void TetName_Change();
    void CodAdd_Click();
    void CodRen_Click();
    void CodDel_Click();
    void CodExit_Click();
    void CodBackup_Click();
    void productsButton_Click();
    void DBGrid1_RowColChange(const QModelIndex& current);
    /// Shows the current row of the schedule in the editors.
    void Data1_Reposition();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The constructor's parts, in the order the controls are made (it is the tab order).
    void buildScheduleEditor();
    void buildScheduleGrid();
    void buildButtons();
    void buildEligibility();
    void buildPrintTexts();
    /// Opens the schedule and shows it in the grid, or says why it cannot be changed.
    void openSchedule();
    QLabel* caption(const QString& name, const QString& text, int x, int y);
    void Form_Activate();
    QToolButton* navigatorButton(const QString& name, const QString& text, int index);
    void navigate(void (store::RecordSource::*step)());
    void reloadSchedule();
    void repairReferences();
    void updateEditButtons();
    QStringList namesExcept(int row) const;
    store::Values editorValues() const;
    /// False, after saying why, when the date typed for 出生不早于 is no date.
    bool eligibilityReadable();
    void showError(const store::Error& error);

    void loadPrintTexts();
    bool savePrintTexts();
    void keepWithinLimit(QPlainTextEdit* edit, int position, int added);
    bool leave();

    store::AppFolder m_folder;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    clinic::Session m_session{QStringLiteral("（设置程序）"), QString(), clinic::Role::Admin};
    store::AuditStamp stamp() const;
    /// False, after saying why, when the account that logged in may not do this.
    bool allowed(clinic::Action action);
    std::unique_ptr<store::Database> m_start;
    std::unique_ptr<store::RecordSource> m_schedule;
    setup::ScheduleModel* m_model = nullptr;
    int m_changes = 0;
    bool m_activated = false;
    bool m_ended = false;
    bool m_showingGrid = false;
    bool m_trimming = false;
    bool m_textsLoaded = false;
    QString m_savedHead;
    QString m_savedEnd;
    QString m_textError;
    QHash<QPlainTextEdit*, int> m_textLength;
    QStringList m_progressShown;
    QHash<QString, QString> m_renamedTo;
    bool m_eligibility = false; // 疫苗名称表 has its eligibility columns
};
