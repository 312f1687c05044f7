#pragma once
// The setup program's login: the warning that going on may replace the card database, and the
// same accounts as the main program (the administrator's only), with the same escalating messages and the
// lockout after the fifth wrong try. Esc and "取消" end the program.

#include "clinic/Rights.h"
#include "store/AppFolder.h"
#include "ui/PasswordPanel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Clock;
class Dialogs;
} // namespace platform

namespace store {
class Database;
}

class frmLogin1 : public QWidget
{
    Q_OBJECT

public:
    frmLogin1(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
              std::function<void()> openSettings, QWidget* parent = nullptr);
    ~frmLogin1() override;

    bool ready() const { return m_start != nullptr; }
    /// The administrator's account that logged in; valid once the settings window is being opened.
    const clinic::Session& session() const { return m_session; }

    static QString warningText();

    QLabel* Image2;
    QLabel* Label1[2];
    QLabel* Label2;
    QLabel* LabUser;
    QLineEdit* txtUser;
    QLabel* LabaPass;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    store::AppFolder m_folder;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    std::function<void()> m_openSettings;
    clinic::Session m_session;
    std::unique_ptr<store::Database> m_start;
    std::unique_ptr<ui::PasswordPanel> m_password;
};
