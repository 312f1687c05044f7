#pragma once
// 事件提醒设置: the reminders the login shows, added, changed and deleted in TellMeThings at once.

#include "Panel.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace store {
class RecordSource;
}

namespace settings {

class RemindersPanel : public Panel
{
    Q_OBJECT

public:
    RemindersPanel(const AppContext& context, store::Database* adjust, QWidget* page);
    ~RemindersPanel() override;

    QLabel* Labtell[7] = {};
    QComboBox* Cmbtelly;
    QComboBox* Cmbtellm;
    QComboBox* Cmbtelld;
    QLineEdit* Txtell;
    QComboBox* Cmbtellf;
    QListWidget* ListTell;
    QPushButton* CmdNewt;
    QPushButton* CmdRent;
    QPushButton* CmdDelt;

    /// Fills the list from TellMeThings and shows its first reminder.
    void load();

public slots:
    void Cmbtell_Change();
    void ListTell_Click();
    void CmdNewt_Click();
    void CmdRent_Click();
    void CmdDelt_Click();

private:
    void reload();
    void showRow();
    /// The reminder as its boxes stand, as "新增" and "修改" write it.
    store::Values fields() const;

    store::Database* m_adjust;
    std::unique_ptr<store::RecordSource> m_tell;
};

} // namespace settings
