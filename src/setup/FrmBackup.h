#pragma once
// 备份与恢复: the daily copies of the four files, with their day, card count and size, and the
// restore of one of them. A restore first sets the current files aside as a copy of their own,
// and is refused while the main program has the card table open.

#include "store/AppFolder.h"
#include "store/Backup.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace platform {
class Clock;
class Dialogs;
} // namespace platform

class FrmBackup : public QWidget
{
    Q_OBJECT

public:
    FrmBackup(store::AppFolder folder, platform::Dialogs& dialogs, const platform::Clock& clock,
              QWidget* parent = nullptr);

    QTableWidget* GridBackups;
    QPushButton* CmdRestore;
    QPushButton* CmdClose;

    void reload();

private:
    void CmdRestore_Click();

    store::AppFolder m_folder;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    QList<store::BackupCopy> m_copies;
};
