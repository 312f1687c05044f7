#pragma once
// The login part of both logins: the login name, the caption above the password box, the box and
// the OK button. A wrong password costs one of five tries, each answered by its own caption; after
// the fifth the button is disabled. Five wrong passwords in a row for one account also lock that
// account for five minutes, kept in the file. A start file that cannot be read is told and costs
// no try. An account that must choose a new password (the first login after the upgrade, or a
// password set by the administrator) chooses it before it is let in.

#include "store/Accounts.h"

#include <functional>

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

namespace ui {

class PasswordPanel
{
public:
    PasswordPanel(QLineEdit* user, QLabel* caption, QLineEdit* box, QPushButton* ok,
                  platform::Dialogs& dialogs, const platform::Clock& clock);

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

    QLineEdit* m_user;
    QLabel* m_caption;
    QLineEdit* m_box;
    QPushButton* m_ok;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    int m_presses = 0;
    store::Account m_account;
};

/// The message of a locked account.
QString lockedMessage(const store::Account& account);

} // namespace ui
