/*
 * Keeps a list box in step with the address table, reached through one record source that load()
 * opens. Adding and deleting both go to the table first and then through reload(), which reads the
 * rows again, refills the list and emits them, so the list shows what was stored, not what was
 * typed. The record source stays null until load() has opened it, and the buttons refuse to work
 * while it is.
 */
#include "AddressesPanel.h"

#include "store/RecordSource.h"
#include "store/Tables.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

using ui::look::twips;

namespace settings {

namespace {
const QString kDiZi = store::table::kAddresses;
}

AddressesPanel::AddressesPanel(const AppContext& context, store::Database* start, QWidget* page)
    : Panel(context, page), m_start(start)
{
    Caption = ui::caption(page, QStringLiteral("LabSjkP(12)"), QStringLiteral("儿童建卡住址设置："))
                  .heading()
                  .at(4800, 4920);
    TxtDiZi = ui::textBox(page, QStringLiteral("TxtDiZi")).at(4800, 5160, 1215, 375);
    CmdDiZiIn = button(page, QStringLiteral("CmdDiZiIn"), QStringLiteral(">>"), twips(5520, 5640, 495, 375));
    CmdDiZiOut =
        button(page, QStringLiteral("CmdDiZiOut"), QStringLiteral("<<"), twips(5520, 6120, 495, 375));
    CmdDiZiOut->setEnabled(false);
    ListDiZi = list(page, QStringLiteral("ListDiZi"), twips(6120, 5160, 1455, 2040));

    connect(ListDiZi, &QListWidget::itemSelectionChanged, this, &AddressesPanel::ListDiZi_Click);
    connect(CmdDiZiIn, &QPushButton::clicked, this, &AddressesPanel::CmdDiZiIn_Click);
    connect(CmdDiZiOut, &QPushButton::clicked, this, &AddressesPanel::CmdDiZiOut_Click);
    followInputMethod(TxtDiZi);
}

AddressesPanel::~AddressesPanel() = default;

void AddressesPanel::load()
{
    if (m_start) {
        try {
            m_diZi = std::make_unique<store::RecordSource>(*m_start, kDiZi);
            // The stamp is a callback, not a value, so session and clock are asked when it is
            // called and not when the page is loaded.
            m_diZi->setAuditStamp([this] { return m_context.session.stamp(m_context.clock.now()); });
        } catch (const store::Error&) {
            // The list stays empty; ">>" and "<<" say why the address table cannot be used.
        }
    }
    reload();
}

QStringList AddressesPanel::addresses() const
{
    QStringList texts;
    for (int i = 0; i < ListDiZi->count(); ++i)
        texts.append(ListDiZi->item(i)->text());
    return texts;
}

// Without a record source the texts stay empty, and that empty list is still emitted, so receivers
// drop what they held before.
void AddressesPanel::reload()
{
    QStringList texts;
    if (m_diZi) {
        try {
            m_diZi->reload();
        } catch (const store::Error& e) {
            refused(e);
        }
        for (const store::Row& r : m_diZi->rows().rows)
            texts.append(r.value(0).toString());
    }
    {
        // Clearing a list with a selected row would emit itemSelectionChanged and run
        // ListDiZi_Click in the middle of the refill. With that silenced, the state of "<<" has to
        // be set by hand below.
        const QSignalBlocker block(ListDiZi);
        ListDiZi->clear();
        ListDiZi->addItems(texts);
    }
    emit addressesChanged(texts);
    CmdDiZiOut->setEnabled(selectedRow(ListDiZi) >= 0);
}

void AddressesPanel::ListDiZi_Click()
{
    const int row = selectedRow(ListDiZi);
    // The list was filled from the record source's rows in their order, so list row 3 is record 3.
    // Sorting or filtering the list alone would make "<<" delete another address.
    if (m_diZi && row >= 0)
        m_diZi->setPosition(row);
    CmdDiZiOut->setEnabled(row >= 0);
}

void AddressesPanel::CmdDiZiIn_Click()
{
    // A table that failed to open is passed as null even when its database is open. The use of
    // m_diZi below relies on this check having returned for it.
    if (!available(m_diZi ? m_start : nullptr, store::DbFile::Start))
        return;
    try {
        m_diZi->addNew({{kDiZi, TxtDiZi->text()}});
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reload();
}

void AddressesPanel::CmdDiZiOut_Click()
{
    if (!available(m_diZi ? m_start : nullptr, store::DbFile::Start) || !m_diZi->hasCurrent())
        return;
    try {
        m_diZi->deleteCurrent();
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reload();
}

} // namespace settings
