/*
 * Offers the window sizes the store allows and saves a choice as soon as it is made, without a
 * confirming button. The box and store::interfaceSizes() share their order, so an index in one is
 * used directly in the other. A failed save sets the box back to the size in force.
 */
#include "InterfaceSizePanel.h"

#include "store/Tables.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QLabel>

using ui::look::twips;

namespace settings {

InterfaceSizePanel::InterfaceSizePanel(const AppContext& context, store::Database* adjust, QWidget* page)
    : Panel(context, page), m_adjust(adjust)
{
    LabJieMian = ui::caption(page, QStringLiteral("LabJieMian"), QStringLiteral("界面大小："))
                     .heading()
                     .at(2760, 7680);
    QStringList items;
    for (int percent : store::interfaceSizes())
        items.append(QStringLiteral("%1 %").arg(percent));
    CmbJieMian = ui::dropDown(page, QStringLiteral("CmbJieMian"))
                     .items(items)
                     .visibleItems(12)
                     .at(3600, 7620, 855, 330);
    LabJieMianNote = ui::caption(page, QStringLiteral("LabJieMianNote"), QStringLiteral("下次打开窗口时生效"))
                         .at(2760, 8010);
    // Stays at 100 when there is no database or the size cannot be read.
    int percent = 100;
    if (m_adjust) {
        try {
            percent = store::interfaceSize(*m_adjust);
        } catch (const store::Error&) {
            // Shown as the plain size, as the windows are then drawn.
        }
    }
    CmbJieMian->setCurrentIndex(int(store::interfaceSizes().indexOf(percent)));
    // activated is emitted for the user's choices only, so setting the index in code, here or
    // after a failure, does not write to the store.
    connect(CmbJieMian, &QComboBox::activated, this, &InterfaceSizePanel::CmbJieMian_Click);
}

void InterfaceSizePanel::CmbJieMian_Click(int index)
{
    // The range is tested first, so an index outside the list is dropped silently and never
    // reaches at() below.
    if (index < 0 || index >= store::interfaceSizes().size() || !available(m_adjust, store::DbFile::Adjust))
        return;
    try {
        store::setInterfaceSize(*m_adjust, store::interfaceSizes().at(index),
                                m_context.session.stamp(m_context.clock.now()));
    } catch (const store::Error& e) {
        refused(e);
        // The box shows what the windows will be drawn at.
        CmbJieMian->setCurrentIndex(
            int(store::interfaceSizes().indexOf(store::interfaceSize(m_context.folder))));
    }
}

} // namespace settings
