#pragma once
// The password part of both logins: the caption above the box, the box and the OK button. A wrong
// password costs one of five tries, each answered by its own caption; after the fifth the button
// is disabled. A start file that cannot be read is told and costs no try.

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
}
namespace store {
class Database;
}

namespace ui {

class PasswordPanel
{
public:
    PasswordPanel(QLabel* caption, QLineEdit* box, QPushButton* ok, platform::Dialogs& dialogs);

    enum class Result { Accepted, Refused, Unreadable };

    /// Checks the typed password against the start file's (none open refuses it).
    Result check(store::Database* start);
    /// The presses of OK that counted as a try.
    int presses() const { return m_presses; }
    /// Lays the caption out again after its text changed; by default it takes its text's size.
    std::function<void(QLabel*)> placeCaption;

private:
    QLabel* m_caption;
    QLineEdit* m_box;
    QPushButton* m_ok;
    platform::Dialogs& m_dialogs;
    int m_presses = 0;
};

} // namespace ui
