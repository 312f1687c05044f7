/*
 * Builds the login controls on a window it is given and decides what a press of OK leads to.
 * check() hands the typed name and password to store::login, and the outcome picks a message box,
 * a counted try through refuse(), or the forced password change in chooseNewPassword(). check()
 * raises the count of presses first; refuse() then derives the caption and the state of the OK
 * button from it. The accepted account is stored as the last step, after a required password
 * change has succeeded.
 */
#include "PasswordPanel.h"

#include "LoginCaptions.h"
#include "Look.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "store/Database.h"
#include "store/Password.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

// The end of the lock is shown to the minute with the seconds cut off: a lock until 08:05:05 reads
// 08:05.
QString lockedMessage(const store::Account& account)
{
    return QStringLiteral("账户“%1”连续%2次输错密码，已被锁定%3分钟，请在 %4 以后再试。")
        .arg(account.login)
        .arg(store::kLockTries)
        .arg(store::kLockMinutes)
        .arg(account.lockedUntil.toString(QStringLiteral("HH:mm")));
}

// The window is the Qt parent of every control and deletes them, so the pointers hold while it
// lives. Dialogs and clock are kept as references and must outlive the panel. No signal is
// connected here; the buttons are reached through ok() and cancel().
PasswordPanel::PasswordPanel(QWidget* window, int captionWidth, platform::Dialogs& dialogs,
                             const platform::Clock& clock)
    : m_dialogs(dialogs), m_clock(clock)
{
    using look::twips;
    // Each of the staff logs in with an account of their own: the login name above the password.
    m_userCaption = new QLabel(QStringLiteral("登录名："), window);
    m_userCaption->setObjectName(QStringLiteral("LabUser"));
    look::styleLabel(m_userCaption, Qt::black, look::song(10.5));
    m_userCaption->setGeometry(twips(2520, 1790, captionWidth, 255));
    m_user = new QLineEdit(window);
    m_user->setObjectName(QStringLiteral("txtUser"));
    m_user->setMaxLength(20);
    m_user->setFont(look::song(12));
    m_user->setGeometry(twips(2520, 2040, 2325, 345));
    look::styleInput(m_user);

    m_caption = new QLabel(QStringLiteral("请输入密码："), window);
    m_caption->setObjectName(QStringLiteral("LabaPass"));
    look::styleLabel(m_caption, Qt::black, look::song(10.5));
    m_caption->setGeometry(twips(2520, 2450, captionWidth, 255));

    m_box = new QLineEdit(window);
    m_box->setObjectName(QStringLiteral("txtPassword"));
    m_box->setEchoMode(QLineEdit::Password);
    m_box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    m_box->setFont(look::song(12));
    m_box->setGeometry(twips(2520, 2700, 2325, 345));
    look::styleInput(m_box);

    m_ok = new QPushButton(QStringLiteral("确定"), window);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setGeometry(twips(2520, 3180, 1140, 390));
    m_cancel = new QPushButton(QStringLiteral("取消"), window);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setGeometry(twips(3720, 3180, 1140, 390));
    for (QPushButton* b : {m_ok, m_cancel})
        look::styleButton(b);
}

PasswordPanel::Result PasswordPanel::check(store::Database* start)
{
    store::LoginResult result;
    try {
        if (start)
            result = store::login(*start, m_user->text(), m_box->text(), m_clock.now());
    } catch (const store::Error& e) {
        // A file that cannot be read says so; it is not a wrong password and costs no try.
        platform::tellFailure(m_dialogs, e);
        return Result::Unreadable;
    }
    using Outcome = store::LoginResult::Outcome;
    switch (result.outcome) {
    case Outcome::Accepted:
        break;
    case Outcome::Locked:
        // The press that sets the lock counts as a try and changes the caption; later presses on
        // an account already locked show the message and leave the count alone.
        if (result.nowLocked) {
            ++m_presses;
            refuse();
        }
        m_dialogs.message(lockedMessage(result.account), platform::Dialogs::Icon::Warning);
        m_box->setFocus();
        m_box->selectAll();
        return Result::Refused;
    case Outcome::Inactive:
        m_dialogs.message(QStringLiteral("账户“%1”已停用，请找管理员。").arg(result.account.login),
                          platform::Dialogs::Icon::Warning);
        return Result::Refused;
    case Outcome::Wrong:
        ++m_presses;
        refuse();
        return Result::Refused;
    }
    // Reached by an accepted password alone, since the other outcomes return inside the switch.
    ++m_presses;
    if (result.account.mustChange && !chooseNewPassword(*start, m_box->text())) {
        m_box->setFocus();
        m_box->selectAll();
        return Result::Refused;
    }
    // The copy was read at login, before a new password was chosen, so its mark is cleared by
    // hand.
    m_account = result.account;
    m_account.mustChange = false;
    return Result::Accepted;
}

// Expects m_presses to be raised already, because both the caption and the limit are read from it.
void PasswordPanel::refuse()
{
    m_caption->setText(wrongPasswordCaption(m_presses));
    if (placeCaption)
        placeCaption(m_caption);
    else
        m_caption->adjustSize();
    if (m_presses >= kPasswordTries)
        m_ok->setEnabled(false);
    m_box->setFocus();
    m_box->selectAll();
}

bool PasswordPanel::chooseNewPassword(store::Database& start, const QString& old)
{
    // value_or returns by value, and binding it to the reference keeps that account alive to the
    // end of the method. A name that is not found gives a blank account.
    const store::Account& a = store::findAccount(start, m_user->text().trimmed()).value_or(store::Account{});
    const QString title = QStringLiteral("新密码输入");
    m_dialogs.message(QStringLiteral("账户“%1”第一次登录，请设置您自己的新密码。").arg(a.login),
                      platform::Dialogs::Icon::Information);
    const std::optional<QString> first = m_dialogs.input(QStringLiteral("请输入新密码！"), title, {}, true);
    if (!first)
        return false;
    const std::optional<QString> second =
        m_dialogs.input(QStringLiteral("再次输入新密码！"), title, {}, true);
    if (!second)
        return false;
    if (*first != *second) {
        m_dialogs.message(QStringLiteral("两次密码输入不相同，密码修改失败，再试一次！"));
        return false;
    }
    if (first->isEmpty() || *first == old) {
        m_dialogs.message(QStringLiteral("新密码不能为空，也不能与原来的密码相同，请重新登录后再设置。"));
        return false;
    }
    try {
        // The account itself is stamped as the author, and the final false clears its must-change
        // mark.
        store::setAccountPassword(start, store::AuditStamp{a.login, m_clock.now()}, a.login, *first, false);
    } catch (const store::Error& e) {
        platform::tellFailure(m_dialogs, e);
        return false;
    }
    QString done = QStringLiteral("密码修改成功！");
    if (a.role == store::role::kAdmin && store::accounts(start).size() == 1)
        done += QStringLiteral("\r\n请在主程序“设置项”页的“账户管理”中为每位工作人员建立自己的账户。");
    m_dialogs.message(done);
    return true;
}

} // namespace ui
