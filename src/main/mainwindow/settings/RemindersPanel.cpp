#include "RemindersPanel.h"

#include "Reminders.h"

#include "store/RecordSource.h"
#include "store/Tables.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

using ui::look::twips;

namespace settings {

RemindersPanel::RemindersPanel(const AppContext& context, store::Database* adjust, QWidget* page)
    : Panel(context, page), m_adjust(adjust)
{
    Labtell[6] = ui::caption(page, QStringLiteral("Labtell(6)"), QStringLiteral("事件提醒设置："))
                     .heading()
                     .at(120, 240);
    Labtell[0] =
        ui::caption(page, QStringLiteral("Labtell(0)"), QStringLiteral("需要提醒事件日期：")).at(120, 540);
    Cmbtelly = ui::dropDown(page, QStringLiteral("Cmbtelly"))
                   .items(yearItems(m_context.clock.today().year()))
                   .visibleItems(12)
                   .at(1800, 480, 855, 330);
    Cmbtellm = ui::dropDown(page, QStringLiteral("Cmbtellm"))
                   .items(monthItems())
                   .visibleItems(12)
                   .at(2760, 480, 855, 330);
    Cmbtelld = ui::dropDown(page, QStringLiteral("Cmbtelld"))
                   .items(dayItems())
                   .visibleItems(12)
                   .at(3720, 480, 855, 330);
    Labtell[1] = ui::caption(page, QStringLiteral("Labtell(1)"), QStringLiteral("事件描述：")).at(120, 900);
    Txtell = ui::textBox(page, QStringLiteral("Txtell")).at(960, 840, 3615, 330);
    Labtell[5] = ui::caption(page, QStringLiteral("Labtell(5)"), QStringLiteral("距事件日期几天开始提醒您："))
                     .at(120, 1260);
    Cmbtellf = ui::dropDown(page, QStringLiteral("Cmbtellf"))
                   .editable()
                   .items(daysAheadItems())
                   .visibleItems(12)
                   .at(2520, 1200, 855, 330);
    Cmbtellf->setCurrentIndex(0);
    ListTell = list(page, QStringLiteral("ListTell"), twips(120, 1620, 3255, 1500));
    CmdNewt = button(page, QStringLiteral("CmdNewt"), QStringLiteral("新增"), twips(3480, 1440, 1095, 495));
    CmdRent = button(page, QStringLiteral("CmdRent"), QStringLiteral("修改"), twips(3480, 2040, 1095, 495));
    CmdDelt = button(page, QStringLiteral("CmdDelt"), QStringLiteral("删除"), twips(3480, 2640, 1095, 495));
    for (QPushButton* b : {CmdNewt, CmdRent, CmdDelt})
        b->setEnabled(false);
    // The date lists are narrow: a slim margin leaves "2000年" room beside the arrow.
    for (QComboBox* box : {Cmbtelly, Cmbtellm, Cmbtelld, Cmbtellf})
        box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; padding: 0px 0px 0px 2px; }"));

    for (QComboBox* box : {Cmbtelly, Cmbtellm, Cmbtelld})
        connect(box, &QComboBox::currentIndexChanged, this, &RemindersPanel::Cmbtell_Change);
    connect(Cmbtellf, &QComboBox::editTextChanged, this, &RemindersPanel::Cmbtell_Change);
    connect(Txtell, &QLineEdit::textChanged, this, &RemindersPanel::Cmbtell_Change);
    connect(ListTell, &QListWidget::itemSelectionChanged, this, &RemindersPanel::ListTell_Click);
    connect(CmdNewt, &QPushButton::clicked, this, &RemindersPanel::CmdNewt_Click);
    connect(CmdRent, &QPushButton::clicked, this, &RemindersPanel::CmdRent_Click);
    connect(CmdDelt, &QPushButton::clicked, this, &RemindersPanel::CmdDelt_Click);
    followInputMethod(Txtell);
}

RemindersPanel::~RemindersPanel() = default;

void RemindersPanel::load()
{
    if (m_adjust) {
        try {
            m_tell = std::make_unique<store::RecordSource>(*m_adjust, store::table::kReminders);
            m_tell->setAuditStamp([this] { return m_context.session.stamp(m_context.clock.now()); });
        } catch (const store::Error& e) {
            refused(e);
        }
    }
    reload();
    if (m_tell && m_tell->hasCurrent())
        showRow();
}

void RemindersPanel::showRow()
{
    showChoice(Cmbtelly, m_tell->value(1).toString());
    showChoice(Cmbtellm, m_tell->value(2).toString());
    showChoice(Cmbtelld, m_tell->value(3).toString());
    Cmbtellf->setEditText(m_tell->value(4).toString());
    Txtell->setText(m_tell->value(0).toString());
}

void RemindersPanel::reload()
{
    {
        const QSignalBlocker block(ListTell);
        ListTell->clear();
        if (m_tell) {
            try {
                m_tell->reload();
            } catch (const store::Error& e) {
                refused(e);
            }
            for (const store::Row& r : m_tell->rows().rows) {
                ListTell->addItem(
                    reminderLine({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                  r.value(3).toString(), r.value(4).toString()}));
            }
        }
    }
    const bool selected = selectedRow(ListTell) >= 0;
    CmdRent->setEnabled(selected);
    CmdDelt->setEnabled(selected);
}

void RemindersPanel::Cmbtell_Change()
{
    const bool complete = !Cmbtelly->currentText().isEmpty() && !Cmbtellm->currentText().isEmpty() &&
                          !Cmbtelld->currentText().isEmpty() && !Cmbtellf->currentText().isEmpty() &&
                          !Txtell->text().isEmpty();
    CmdNewt->setEnabled(complete);
    CmdRent->setEnabled(complete && selectedRow(ListTell) >= 0);
}

void RemindersPanel::ListTell_Click()
{
    const int row = selectedRow(ListTell);
    if (row < 0 || !m_tell)
        return;
    m_tell->setPosition(row);
    if (!m_tell->hasCurrent())
        return;
    showRow();
    CmdRent->setEnabled(true);
    CmdDelt->setEnabled(true);
}

store::Values RemindersPanel::fields() const
{
    return {{QStringLiteral("年"), Cmbtelly->currentText()},
            {QStringLiteral("月"), Cmbtellm->currentText()},
            {QStringLiteral("日"), Cmbtelld->currentText()},
            {QStringLiteral("事件"), Txtell->text()},
            {QStringLiteral("几天前"), Cmbtellf->currentText()}};
}

void RemindersPanel::CmdNewt_Click()
{
    if (!available(m_tell ? m_adjust : nullptr, store::DbFile::Adjust))
        return;
    try {
        m_tell->addNew(fields());
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reload();
}

void RemindersPanel::CmdRent_Click()
{
    if (!available(m_tell ? m_adjust : nullptr, store::DbFile::Adjust) || !m_tell->hasCurrent())
        return;
    try {
        m_tell->update(fields());
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reload();
}

void RemindersPanel::CmdDelt_Click()
{
    if (!available(m_tell ? m_adjust : nullptr, store::DbFile::Adjust) || !m_tell->hasCurrent())
        return;
    try {
        m_tell->deleteCurrent();
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reload();
}

} // namespace settings
