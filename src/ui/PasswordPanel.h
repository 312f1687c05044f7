#pragma once
// The login part of both logins: the login name, the caption above the password box, the box and
// the buttons "确定" and "取消", built at the places both forms give them. A wrong password costs one of five
// tries, each answered by its own caption; after the fifth the button is disabled. Five wrong passwords in a
// row for one account also lock that account for five minutes, kept in the file. A start file that cannot be
// read is told and costs no try. An account that must choose a new password (the first login after the
// upgrade, or a password set by the administrator) chooses it before it is let in.

#include "store/Accounts.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace platform {
class Clock;
class Dialogs;
} // namespace platform
namespace store {
class Database;
}

namespace ui {

class PasswordPanel
{
public:
    /// Builds the controls on the login window; the two captions are captionWidth twips wide.
    PasswordPanel(QWidget* window, int captionWidth, platform::Dialogs& dialogs,
                  const platform::Clock& clock);

    QLabel* userCaption() const { return m_userCaption; } ///< LabUser
    QLineEdit* user() const { return m_user; }            ///< txtUser
    QLabel* caption() const { return m_caption; }         ///< LabaPass
    QLineEdit* box() const { return m_box; }              ///< txtPassword
    QPushButton* ok() const { return m_ok; }              ///< cmdOK
    QPushButton* cancel() const { return m_cancel; }      ///< cmdCancel

    enum class Result { Accepted, Refused, Unreadable };

    /// Checks the typed login against the start file's accounts (none open refuses it).
    Result check(store::Database* start);
    /// The account that was accepted.
    const store::Account& account() const { return m_account; }
    /// The presses of OK that counted as a try.
    int presses() const { return m_presses; }
    /// Lays the caption out again after its text changed; by default it takes its text's size.
    std::function<void(QLabel*)> placeCaption;

private:
    /// Asks the account for a new password; false when it was not set.
    bool chooseNewPassword(store::Database& start, const QString& old);
    void refuse();

    QLabel* m_userCaption;
    QLineEdit* m_user;
    QLabel* m_caption;
    QLineEdit* m_box;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    int m_presses = 0;
    store::Account m_account;
};

/// The message of a locked account.
QString lockedMessage(const store::Account& account);

} // namespace ui
