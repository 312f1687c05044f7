#pragma once
// The main program's first window: the login name and password, the choice of the working window and the
// start-up reminders. After the fifth wrong password only "取消" is left. Once the password is
// accepted, the reminders that fall due scroll slowly up the same window; otherwise, or when the
// user goes on from them, the chosen working window opens and this one goes away.

#include "clinic/Rights.h"
#include "store/AppFolder.h"
#include "ui/PasswordPanel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace platform {
class Clock;
class Dialogs;
} // namespace platform

namespace store {
class Database;
}

class frmLogin : public QWidget
{
    Q_OBJECT

public:
    enum class Module { Main, Stats, Reports, Stock };
    using Opener = std::function<void(Module)>;

    frmLogin(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
             Opener open, QWidget* parent = nullptr);
    ~frmLogin() override;

    /// False when the password file could not be opened; the user has been told which file.
    bool ready() const { return m_start != nullptr; }
    int okPresses() const { return m_password->presses(); }
    /// The account that logged in; valid once the chosen window is being opened.
    const clinic::Session& session() const { return m_session; }

    QLabel* Image1;
    QLabel* Label2[2];
    QLabel* Label1[2];
    QComboBox* Combo1;
    QLabel* LabUser;
    QLineEdit* txtUser;
    QLabel* LabaPass;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* CmdInGen;
    QLabel* LabTell;
    QTimer* Timer1;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void CmdInGen_Click();
    void Timer1_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showReminders(const QString& text);
    void openChosen();
    QString scanReminders();

    store::AppFolder m_folder;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    Opener m_open;
    std::unique_ptr<store::Database> m_start;
    std::unique_ptr<store::Database> m_adjust;
    std::unique_ptr<ui::PasswordPanel> m_password;
    clinic::Session m_session;
    bool m_onReminders = false;
    bool m_handedOver = false;
};
