#include "PasswordChangePanel.h"

#include "store/Password.h"
#include "ui/Look.h"

#include <QLabel>
#include <QPushButton>

#include <optional>

using ui::look::twips;

namespace settings {

PasswordChangePanel::PasswordChangePanel(const AppContext& context, store::Database* start, QWidget* page)
    : Panel(context, page), m_start(start)
{
    Caption = caption(page, QStringLiteral("LabSjkP(9)"), QStringLiteral("修改密码："), 4800, 7680, true);
    CmdReSN =
        button(page, QStringLiteral("CmdReSN"), QStringLiteral("修改密码"), twips(5880, 7560, 1095, 495));
    connect(CmdReSN, &QPushButton::clicked, this, &PasswordChangePanel::CmdReSN_Click);
}

void PasswordChangePanel::CmdReSN_Click()
{
    if (!available(m_start, store::DbFile::Start))
        return;
    platform::Dialogs& dialogs = m_context.dialogs;
    // A cancelled box cancels the whole change: the stored password stays as it is.
    const std::optional<QString> old =
        dialogs.input(QStringLiteral("请输入旧密码！"), QStringLiteral("旧密码输入"), {}, true);
    if (!old)
        return;
    try {
        if (!store::checkPassword(*m_start, *old)) {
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
        store::setPassword(*m_start, *first);
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    dialogs.message(QStringLiteral("密码修改成功！"));
}

} // namespace settings
