/*
 * Holds two check lists, weekdays and days of the month, of which the user may use one at a time.
 * Ticking an entry in either list clears the other through the itemChanged handlers. clinicDays()
 * turns the present ticks into the form the schedule uses, while the file changes only when
 * CmdOne_Click stores both lists. No tick at all means that every day is a vaccination day.
 */
#include "DaysPanel.h"

#include "store/Tables.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using ui::look::twips;

namespace settings {

namespace {

// Each item that really changes emits itemChanged and so calls the other list's handler. That
// handler acts on checked items only, which keeps the two lists from clearing each other in a
// circle.
void uncheckAll(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

} // namespace

DaysPanel::DaysPanel(const AppContext& context, store::Database* adjust, QWidget* page)
    : Panel(context, page), m_adjust(adjust)
{
    Caption = ui::caption(page, QStringLiteral("LabSjkP(10)"),
                          QStringLiteral("特定接种日期设置(如果每天接种就不要选取）："))
                  .heading()
                  .at(120, 3360);
    ListOne = list(page, QStringLiteral("ListOne"), twips(120, 3600, 2175, 1530));
    for (const QString& day : store::weekdayNames())
        addCheckItem(ListOne, day, false);
    ListTwo = list(page, QStringLiteral("ListTwo"), twips(2400, 3600, 2175, 1530));
    for (int d = 1; d <= 31; ++d)
        addCheckItem(ListTwo, QStringLiteral("%1日").arg(d), false);
    CmdOne = button(page, QStringLiteral("CmdOne"), QStringLiteral("确定"), twips(3480, 5160, 1095, 495));

    // Connected after the lists are filled, so building them does not run the handlers.
    connect(ListOne, &QListWidget::itemChanged, this, &DaysPanel::ListOne_ItemCheck);
    connect(ListTwo, &QListWidget::itemChanged, this, &DaysPanel::ListTwo_ItemCheck);
    connect(CmdOne, &QPushButton::clicked, this, &DaysPanel::CmdOne_Click);
}

void DaysPanel::load()
{
    if (!m_adjust)
        return;
    // An unreadable list stays unticked, so every day counts until the file is mended.
    fillChecks(*m_adjust, ListOne, store::table::kClinicWeekdays, QStringLiteral("特定接种日期"));
    fillChecks(*m_adjust, ListTwo, store::table::kClinicDays, QStringLiteral("特定接种日期"));
}

schedule::ClinicDays DaysPanel::clinicDays() const
{
    schedule::ClinicDays days;
    const QList<bool> weekdays = marks(ListOne);
    const QList<bool> monthDays = marks(ListTwo);
    // Positions count from 0: weekday 0 is Monday, and "15日" sits at index 14 of the month days.
    // value() gives false for a row the list does not have.
    for (int i = 0; i < 7; ++i)
        days.weekdays[i] = weekdays.value(i);
    for (int i = 0; i < 31; ++i)
        days.days[i] = monthDays.value(i);
    return days;
}

void DaysPanel::ListOne_ItemCheck(QListWidgetItem* item)
{
    // Ticking Monday while "1日" and "15日" are ticked removes both; unticking Monday later does not
    // bring them back.
    if (item->checkState() == Qt::Checked)
        uncheckAll(ListTwo);
}

void DaysPanel::ListTwo_ItemCheck(QListWidgetItem* item)
{
    if (item->checkState() == Qt::Checked)
        uncheckAll(ListOne);
}

void DaysPanel::CmdOne_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    try {
        // Both lists are stored together, because ticking one may have cleared the other. Storing
        // one alone could leave old days of the other kind in the file.
        storeChecks(*m_adjust,
                    {{store::table::kClinicWeekdays, ListOne}, {store::table::kClinicDays, ListTwo}});
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    m_context.dialogs.message(QStringLiteral("特定接种日期设置成功！"));
}

} // namespace settings
