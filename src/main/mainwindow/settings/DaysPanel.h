#pragma once
// 特定接种日期设置: the clinic's vaccination days, weekdays or days of the month. Ticking one kind
// clears the other; the due dates follow the ticks at once, the file only after "确定".

#include "Panel.h"

#include "clinic/DueDates.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace settings {

class DaysPanel : public Panel
{
    Q_OBJECT

public:
    DaysPanel(const AppContext& context, store::Database* adjust, QWidget* page);

    QLabel* Caption;      ///< "LabSjkP(10)"
    QListWidget* ListOne; ///< the weekdays, Monday first
    QListWidget* ListTwo; ///< the days of the month
    QPushButton* CmdOne;

    /// Ticks the lists from the stored days.
    void load();
    /// The days as ticked now, saved or not.
    schedule::ClinicDays clinicDays() const;

public slots:
    void ListOne_ItemCheck(QListWidgetItem* item);
    void ListTwo_ItemCheck(QListWidgetItem* item);
    void CmdOne_Click();

private:
    store::Database* m_adjust;
};

} // namespace settings
