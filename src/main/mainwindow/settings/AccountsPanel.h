#pragma once
// 账户管理 and 操作记录: the administrator's two buttons of the settings page. The first opens the
// list of the staff's accounts (add one, set a password, change the role, stop or restart one),
// the second the audit trail with its filters by person, card and date. Both are checked against
// the account that logged in when pressed, not only shown to it.

#include "Panel.h"

#include "store/Audit.h"

#include <QDialog>

#include <QAbstractTableModel>

#include <memory>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace settings {

/// The staff's accounts; every change goes through the store with its log row.
class AccountsWindow : public QDialog
{
    Q_OBJECT

public:
    AccountsWindow(const AppContext& context, store::Database& start, QWidget* parent = nullptr);

    QTableWidget* GridAccounts;
    QPushButton* CmdNew;
    QPushButton* CmdPassword;
    QPushButton* CmdRole;
    QPushButton* CmdActive;

public slots:
    void CmdNew_Click();
    void CmdPassword_Click();
    void CmdRole_Click();
    void CmdActive_Click();

private:
    void reload();
    /// The login name of the selected row; empty, after saying so, when none is selected.
    QString selectedLogin();
    /// Asks for a password twice; nothing when cancelled or when the two differ (said).
    std::optional<QString> askPassword();
    std::optional<QString> askRole(const QString& current);
    /// Runs a change; false after telling the store's refusal.
    bool change(const std::function<void()>& write);

    AppContext m_context;
    store::Database& m_start;
};

/// The rows of a listing of the log, read from the store as the view shows them.
class AuditModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AuditModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    /// Shows this listing instead of the last one (none: an empty table).
    void setListing(std::unique_ptr<store::AuditListing> listing);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// The text of a cell, as shown.
    QString text(int row, int column) const;

private:
    std::unique_ptr<store::AuditListing> m_listing;
};

/// The audit trail, newest last, of the period and the person or card asked for.
class AuditWindow : public QDialog
{
    Q_OBJECT

public:
    AuditWindow(const AppContext& context, QWidget* parent = nullptr);

    QLineEdit* TxtWho;
    QLineEdit* TxtCard;
    QDateEdit* DTPickerFrom;
    QDateEdit* DTPickerTo;
    QPushButton* CmdFind;
    QTableView* GridLog;
    AuditModel* log() const { return m_log; }

public slots:
    void CmdFind_Click();

private:
    AppContext m_context;
    AuditModel* m_log;
};

/// The server's own words of its errors (the log the store keeps of them), for the administrator:
/// the clerks' messages say what to do, in Chinese, and point here.
class ServerLogWindow : public QDialog
{
    Q_OBJECT

public:
    ServerLogWindow(const QString& text, QWidget* parent = nullptr);

    QPlainTextEdit* TxtLog;
};

class AccountsPanel : public Panel
{
    Q_OBJECT

public:
    AccountsPanel(const AppContext& context, store::Database* start, QWidget* page);

    QPushButton* CmdAccounts;
    QPushButton* CmdAudit;
    QPushButton* CmdServerLog;

public slots:
    void CmdAccounts_Click();
    void CmdAudit_Click();
    void CmdServerLog_Click();

private:
    store::Database* m_start;
};

} // namespace settings
