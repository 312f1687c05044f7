#pragma once
// The settings page (the main window's third page). For now it holds the lists the main page
// reads: the clinic's vaccination weekdays and days of the month (ticking one list clears the
// other, and the due dates follow the ticks at once), the address list, the column display
// list and the print size of the schedule, which is written back when the window closes.

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace store {
class Database;
}

class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    /// start is Start.sjk and adjust Adjust.mdb; either may be null when its file is missing.
    SettingsPage(store::Database* start, store::Database* adjust, QWidget* parent = nullptr);

    QLabel* LabSjkP[13] = {};
    QListWidget* ListOne;
    QListWidget* ListTwo;
    QListWidget* ListDiZi;
    QListWidget* ListSjkP;
    QComboBox* ComboSize;

    /// The window has become active for the first time: fills every list from its table.
    /// cardColumns are the card table's columns, which the column display list names.
    void load(const QStringList& cardColumns);

    /// The check marks of a list, item by item.
    static QList<bool> marks(const QListWidget* list);
    QStringList addresses() const;

    /// Writes the settings shown in bound boxes (the print size). Throws store::Error.
    void storeBoundSettings();

public slots:
    void ListOne_ItemCheck(QListWidgetItem* item);
    void ListTwo_ItemCheck(QListWidgetItem* item);

signals:
    /// The address list was filled again; the main page offers the same addresses.
    void addressesChanged(const QStringList& addresses);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillChecks(QListWidget* list, const QString& table);
    static void uncheckAll(QListWidget* list);

    store::Database* m_start;
    store::Database* m_adjust;
    QString m_storedSize;
};
