#include "PasswordChangePanel.h"

#include "store/Accounts.h"
#include "store/Database.h"
#include "store/Trouble.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QLabel>
#include <QPushButton>

#include <optional>

using ui::look::twips;

namespace settings {

PasswordChangePanel::PasswordChangePanel(const AppContext& context, store::Database* start, QWidget* page)
    : Panel(context, page), m_start(start)
{
    Caption = ui::caption(page, QStringLiteral("LabSjkP(9)"), QStringLiteral("修改密码："))
                  .heading()
                  .at(4800, 7680);
    CmdReSN =
        button(page, QStringLiteral("CmdReSN"), QStringLiteral("修改密码"), twips(5880, 7560, 1095, 495));
    connect(CmdReSN, &QPushButton::clicked, this, &PasswordChangePanel::CmdReSN_Click);
}

void PasswordChangePanel::CmdReSN_Click()
{
    // Every account changes its own password, whatever its role: no rights check here.
    if (!m_start) {
        m_context.dialogs.message(store::whyUnavailable(m_context.folder, store::DbFile::Start) +
                                      QStringLiteral("\r\n这项设置没有保存。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    platform::Dialogs& dialogs = m_context.dialogs;
    const QString login = m_context.session.login;
    // A cancelled box cancels the whole change: the stored password stays as it is.
    const std::optional<QString> old =
        dialogs.input(QStringLiteral("请输入旧密码！"), QStringLiteral("旧密码输入"), {}, true);
    if (!old)
        return;
    try {
        store::ensureAccounts(*m_start, m_context.clock.now());
        if (!store::accountPasswordMatches(*m_start, login, *old)) {
            dialogs.message(QStringLiteral("密码错误，您无权修改密码！"));
            return;
        }
        dialogs.message(QStringLiteral("密码正确，您可以修改密码了！"));
        const std::optional<QString> first =
            dialogs.input(QStringLiteral("请输入新密码！"), QStringLiteral("新密码输入"), {}, true);
        if (!first)
            return;
        const std::optional<QString> second =
            dialogs.input(QStringLiteral("再次输入新密码！"), QStringLiteral("新密码输入"), {}, true);
        if (!second)
            return;
        if (*first != *second) {
            dialogs.message(QStringLiteral("两次密码输入不相同，密码修改失败，再试一次！"));
            return;
        }
        store::setAccountPassword(*m_start, m_context.session.stamp(m_context.clock.now()), login, *first,
                                  false);
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    dialogs.message(QStringLiteral("密码修改成功！"));
}

} // namespace settings
