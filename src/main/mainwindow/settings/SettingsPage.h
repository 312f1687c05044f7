#pragma once
// The settings page (the main window's third page): the reminders the login shows, the clinic's
// vaccination days (ticking a weekday clears the days of the month and the reverse; the due dates
// follow the ticks at once, the file only after "确定"), the address list, the grid's columns,
// the page setup of the grid print and the print size, the order of the input methods, the
// folder for the daily copies of the files, and the password change. Everything is written to its
// file at once, except the page setup and the print size, which are written when the user leaves
// the field and at the latest when the window closes.

#include "AppContext.h"
#include "store/Database.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace store {
class Database;
class Error;
class RecordSource;
} // namespace store

class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    /// start is Start.sjk and adjust Adjust.mdb; either may be null when its file is missing.
    SettingsPage(const AppContext& context, store::Database* start, store::Database* adjust,
                 QWidget* parent = nullptr);
    ~SettingsPage() override;

    // Reminders.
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

    // Vaccination days and addresses.
    QListWidget* ListOne;
    QListWidget* ListTwo;
    QPushButton* CmdOne;
    QLineEdit* TxtDiZi;
    QPushButton* CmdDiZiIn;
    QPushButton* CmdDiZiOut;
    QListWidget* ListDiZi;

    // Input methods.
    QLabel* Labsrf;
    QListWidget* LstSrf;
    QListWidget* LstSrH;
    QPushButton* CmdUp1;
    QPushButton* CmdDn1;
    QPushButton* CmdChSrf;

    // Column display, page setup, print size, password.
    QLabel* LabSjkP[13] = {};
    QListWidget* ListSjkP;
    QPushButton* CmdSjkP;
    QPushButton* CmdSjkAll;  ///< "全选": checks every column of the display list
    QPushButton* CmdSjkNone; ///< "全不选": unchecks every column
    QComboBox* Combpsize;
    QComboBox* Combpfanx;
    QLineEdit* TxtTop;
    QLineEdit* TxtDown;
    QLineEdit* TxtLeft;
    QLineEdit* TxtRight;
    QComboBox* ComboSize;
    QPushButton* CmdReSN;

    // Where the daily copies go: a folder chosen here (a USB stick), or the data folder's own.
    QLabel* LabBackup;
    QLineEdit* TxtBackup;          ///< the folder the copies go into, read-only
    QPushButton* CmdBackup;        ///< "选择…": chooses the folder
    QPushButton* CmdBackupDefault; ///< "默认": back to "备份" of the data folder
    // 界面大小: the size the windows are drawn at, from their next opening.
    QLabel* LabJieMian;
    QComboBox* CmbJieMian; ///< "100 %", "125 %", "150 %", "200 %"
    QLabel* LabJieMianNote;

    /// The window has become active for the first time: fills the day lists, the column display
    /// list and the address list from their tables. cardColumns are the card table's columns.
    void load(const QStringList& cardColumns);

    /// The page shows for the first time: fills the input-method lists and the reminder list.
    void loadOnFirstShowing();

    /// The check marks of a list, item by item.
    static QList<bool> marks(const QListWidget* list);
    QStringList addresses() const;
    /// The keyboard layout that was active when the input-method list was built.
    const QString& startingLayout() const { return m_startLayout; }

    /// Writes the page setup and the print size where they differ from the stored rows.
    /// Throws store::Error (the first refusal) after trying every row.
    void storeBoundSettings();

public slots:
    void Cmbtell_Change();
    void ListTell_Click();
    void CmdNewt_Click();
    void CmdRent_Click();
    void CmdDelt_Click();

    void ListOne_ItemCheck(QListWidgetItem* item);
    void ListTwo_ItemCheck(QListWidgetItem* item);
    void CmdOne_Click();
    void ListDiZi_Click();
    void CmdDiZiIn_Click();
    void CmdDiZiOut_Click();

    void LstSrf_Click();
    void CmdUp1_Click();
    void CmdDn1_Click();
    void CmdChSrf_Click();

    void CmdSjkP_Click();
    void CmdReSN_Click();
    void CmdBackup_Click();
    void CmdBackupDefault_Click();
    /// Keeps the chosen 界面大小 in Adjust.mdb at once.
    void CmbJieMian_Click(int index);

signals:
    /// The address list was filled again; the main page offers the same addresses.
    void addressesChanged(const QStringList& addresses);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bound; // a box bound to a column of a settings row

    void buildReminders();
    void buildDays();
    void buildDisplay();
    void buildInputMethods();
    void buildPrint();
    void buildBackup();
    void showBackupFolder();
    void storeBackupFolder(const QString& dir);
    void buildInterfaceSize();
    void loadBound();
    Bound* bind(store::Database* db, const QString& table, const QString& column,
                std::function<std::optional<QString>()> text);
    void writeBound(Bound& bound);
    void fillChecks(QListWidget* list, const QString& table);
    void reloadReminders();
    void showReminderRow();
    /// The reminder as its boxes stand, as "新增" and "修改" write it.
    store::Values reminderFields() const;
    void reloadAddresses();
    void swapLayouts(int row, int other);
    void storeChecks(const QList<QPair<QString, QListWidget*>>& lists);
    void marksUnread(const QString& table, const QString& what, const store::Error& error);
    void refused(const store::Error& error);
    bool available(store::Database* db, store::DbFile file);
    static void uncheckAll(QListWidget* list);

    AppContext m_context;
    store::Database* m_start;
    store::Database* m_adjust;
    std::unique_ptr<store::RecordSource> m_tell;
    std::unique_ptr<store::RecordSource> m_diZi;
    std::vector<std::unique_ptr<Bound>> m_bound;
    // Tables of Adjust.mdb whose marks could not be read: their lists show the defaults, and
    // "确定" must not store those over the clinic's choices.
    QSet<QString> m_unreadMarks;
    QString m_startLayout;
};
