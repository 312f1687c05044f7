#include "PasswordPanel.h"

#include "LoginCaptions.h"

#include "platform/Dialogs.h"
#include "store/Database.h"
#include "store/Password.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

PasswordPanel::PasswordPanel(QLabel* caption, QLineEdit* box, QPushButton* ok, platform::Dialogs& dialogs)
    : m_caption(caption), m_box(box), m_ok(ok), m_dialogs(dialogs)
{
}

PasswordPanel::Result PasswordPanel::check(store::Database* start)
{
    bool match = false;
    try {
        match = start && store::checkPassword(*start, m_box->text());
    } catch (const store::Error& e) {
        // A file that cannot be read says so; it is not a wrong password and costs no try.
        m_dialogs.message(e.description(), platform::Dialogs::Icon::Warning);
        return Result::Unreadable;
    }
    ++m_presses;
    if (match)
        return Result::Accepted;
    m_caption->setText(wrongPasswordCaption(m_presses));
    if (placeCaption)
        placeCaption(m_caption);
    else
        m_caption->adjustSize();
    if (m_presses >= kPasswordTries)
        m_ok->setEnabled(false);
    m_box->setFocus();
    m_box->selectAll();
    return Result::Refused;
}

} // namespace ui
