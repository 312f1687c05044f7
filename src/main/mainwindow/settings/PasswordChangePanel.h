#pragma once
// 修改密码: the password change of the account that logged in, the old password asked first, the
// new one twice.

#include "Panel.h"

class QLabel;
class QPushButton;

namespace settings {

class PasswordChangePanel : public Panel
{
    Q_OBJECT

public:
    PasswordChangePanel(const AppContext& context, store::Database* start, QWidget* page);

    QLabel* Caption; ///< "LabSjkP(9)"
    QPushButton* CmdReSN;

public slots:
    void CmdReSN_Click();

private:
    store::Database* m_start;
};

} // namespace settings
