#pragma once
// 备份位置: where the daily copies of the files go, a folder chosen here (a USB stick) or the data
// folder's own "备份".

#include "Panel.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace settings {

class BackupPanel : public Panel
{
    Q_OBJECT

public:
    BackupPanel(const AppContext& context, store::Database* adjust, QWidget* page);

    QLabel* LabBackup;
    QLineEdit* TxtBackup;          ///< the folder the copies go into, read-only
    QPushButton* CmdBackup;        ///< "选择…": chooses the folder
    QPushButton* CmdBackupDefault; ///< "默认": back to "备份" of the data folder

public slots:
    void CmdBackup_Click();
    void CmdBackupDefault_Click();

private:
    void showFolder();
    void storeFolder(const QString& dir);

    store::Database* m_adjust;
};

} // namespace settings
