#pragma once
// The setup program's login: the warning that going on may replace the card database, and the
// same password as the main program, with the same escalating messages and the lockout after the
// fifth wrong try. Esc and "取消" end the program.

#include "store/AppFolder.h"
#include "ui/PasswordPanel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
}

namespace store {
class Database;
}

class frmLogin1 : public QWidget
{
    Q_OBJECT

public:
    frmLogin1(const store::AppFolder& folder, platform::Dialogs& dialogs, std::function<void()> openSettings,
              QWidget* parent = nullptr);
    ~frmLogin1() override;

    bool ready() const { return m_start != nullptr; }

    static QString warningText();

    QLabel* Image2;
    QLabel* Label1[2];
    QLabel* Label2;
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
    std::function<void()> m_openSettings;
    std::unique_ptr<store::Database> m_start;
    std::unique_ptr<ui::PasswordPanel> m_password;
};
