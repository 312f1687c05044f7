#pragma once
// The settings page (the main window's third page). It owns its panels, each a block of the page:
// the reminders the login shows, the clinic's vaccination days, the address list, the order of
// the input methods, the grid's columns, the page setup of the grid print and the print size, the
// password change, the folder for the daily copies, the size of the windows, and the
// administrator's accounts and audit trail. The main window
// reads the settings through the typed accessors; the controls stay reachable by their names.

#include "AppContext.h"
#include "browser/GridTable.h"
#include "clinic/DueDates.h"
#include "store/Database.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace settings {
class AccountsPanel;
class AddressesPanel;
class BackupPanel;
class ColumnsPanel;
class DaysPanel;
class InputMethodsPanel;
class InterfaceSizePanel;
class PasswordChangePanel;
class PrintPanel;
class RemindersPanel;
} // namespace settings

class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    /// start is Start.sjk and adjust Adjust.mdb; either may be null when its file is missing.
    SettingsPage(const AppContext& context, store::Database* start, store::Database* adjust,
                 QWidget* parent = nullptr);
    ~SettingsPage() override;

    settings::RemindersPanel* reminders() const { return m_reminders; }
    settings::DaysPanel* days() const { return m_days; }
    settings::AddressesPanel* addressPanel() const { return m_addresses; }
    settings::InputMethodsPanel* inputMethods() const { return m_inputMethods; }
    settings::ColumnsPanel* columns() const { return m_columns; }
    settings::PrintPanel* printSetup() const { return m_print; }
    settings::PasswordChangePanel* password() const { return m_password; }
    settings::BackupPanel* backup() const { return m_backup; }
    settings::InterfaceSizePanel* interfaceSize() const { return m_interfaceSize; }
    settings::AccountsPanel* accounts() const { return m_accounts; }

    // The settings as the page shows them now, saved or not.
    schedule::ClinicDays clinicDays() const;
    QString printSize() const;
    browser::GridPrintSettings gridPrintSettings() const;
    QList<bool> columnMarks() const;
    QStringList addresses() const;
    /// The keyboard layout that was active when the input-method list was built.
    const QString& startingLayout() const;

    /// The window has become active for the first time: fills the day lists, the column display
    /// list and the address list from their tables. cardColumns are the card table's columns.
    void load(const QStringList& cardColumns);

    /// The page shows for the first time: fills the input-method lists and the reminder list.
    void loadOnFirstShowing();

    /// Writes the page setup and the print size where they differ from the stored rows.
    /// Throws store::Error (the first refusal) after trying every row.
    void storeBoundSettings();

    /// The check marks of a list, item by item.
    static QList<bool> marks(const QListWidget* list);

signals:
    /// The address list was filled again; the main page offers the same addresses.
    void addressesChanged(const QStringList& addresses);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    settings::RemindersPanel* m_reminders;
    settings::DaysPanel* m_days;
    settings::AddressesPanel* m_addresses;
    settings::InputMethodsPanel* m_inputMethods;
    settings::ColumnsPanel* m_columns;
    settings::PrintPanel* m_print;
    settings::PasswordChangePanel* m_password;
    settings::BackupPanel* m_backup;
    settings::InterfaceSizePanel* m_interfaceSize;
    settings::AccountsPanel* m_accounts;
};
