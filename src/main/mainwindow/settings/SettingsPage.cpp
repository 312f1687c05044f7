/*
 * Builds the settings page out of ten panels and passes the main window's questions and orders on
 * to them. The page keeps no setting of its own: an accessor asks the panel that shows the value.
 * Filling comes in two parts: load() reads the days, columns and addresses when it is called, and
 * the first show event fills the input methods and reminders.
 */
#include "SettingsPage.h"

#include "AccountsPanel.h"

#include "AddressesPanel.h"
#include "BackupPanel.h"
#include "ColumnsPanel.h"
#include "DaysPanel.h"
#include "InputMethodsPanel.h"
#include "InterfaceSizePanel.h"
#include "PasswordChangePanel.h"
#include "PrintPanel.h"
#include "RemindersPanel.h"

#include "ui/Look.h"

#include <QListWidget>
#include <QPainter>

SettingsPage::SettingsPage(const AppContext& context, store::Database* start, store::Database* adjust,
                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1(2)"));
    setFont(ui::look::song(9));

    // Built in this order, the controls keep the page's tab order.
    m_reminders = new settings::RemindersPanel(context, adjust, this);
    m_inputMethods = new settings::InputMethodsPanel(context, this);
    m_columns = new settings::ColumnsPanel(context, adjust, this);
    m_days = new settings::DaysPanel(context, adjust, this);
    m_addresses = new settings::AddressesPanel(context, start, this);
    m_print = new settings::PrintPanel(context, start, adjust, this);
    m_password = new settings::PasswordChangePanel(context, start, this);
    m_backup = new settings::BackupPanel(context, adjust, this);
    m_interfaceSize = new settings::InterfaceSizePanel(context, adjust, this);
    m_accounts = new settings::AccountsPanel(context, start, this);
    // Passed on as the page's own signal, so a listener connects to the page and need not know the
    // panel.
    connect(m_addresses, &settings::AddressesPanel::addressesChanged, this, &SettingsPage::addressesChanged);
}

SettingsPage::~SettingsPage() = default;

schedule::ClinicDays SettingsPage::clinicDays() const
{
    return m_days->clinicDays();
}

QString SettingsPage::printSize() const
{
    return m_print->printSize();
}

browser::GridPrintSettings SettingsPage::gridPrintSettings() const
{
    return m_print->gridPrintSettings();
}

QList<bool> SettingsPage::columnMarks() const
{
    return m_columns->columnMarks();
}

QStringList SettingsPage::addresses() const
{
    return m_addresses->addresses();
}

const QString& SettingsPage::startingLayout() const
{
    return m_inputMethods->startingLayout();
}

QList<bool> SettingsPage::marks(const QListWidget* list)
{
    return settings::marks(list);
}

void SettingsPage::load(const QStringList& cardColumns)
{
    m_days->load();
    m_columns->load(cardColumns);
    m_addresses->load();
}

void SettingsPage::loadOnFirstShowing()
{
    // showEvent() judges by this panel alone whether the filling is done, so a list added here is
    // filled under the same condition.
    m_inputMethods->load();
    m_reminders->load();
}

void SettingsPage::storeBoundSettings()
{
    m_print->storeBoundSettings();
}

void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The input-method panel's state stands for both lists. Once it reports itself loaded, later
    // showings skip the reminders too, and what the user has changed in the lists since is not
    // overwritten.
    if (!m_inputMethods->loaded())
        loadOnFirstShowing();
}

void SettingsPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}
