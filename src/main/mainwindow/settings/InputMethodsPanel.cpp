/*
 * Lets the user reorder the keyboard layouts in a list and hands that order to the system on
 * confirmation. Two lists run in parallel, one with readable names and a hidden one with
 * identifiers, and row i of both must mean the same layout. load() fills them together, swap()
 * changes them together, and CmdChSrf_Click reads the hidden one. Until then the system's order is
 * untouched.
 */
#include "InputMethodsPanel.h"

#include "ui/Controls.h"
#include "ui/Look.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using ui::look::twips;

namespace settings {

InputMethodsPanel::InputMethodsPanel(const AppContext& context, QWidget* page) : Panel(context, page)
{
    Labsrf =
        ui::caption(page, QStringLiteral("Labsrf"), QStringLiteral("输入法调整：")).heading().at(4800, 240);
    LstSrf = list(page, QStringLiteral("LstSrf"), twips(4800, 480, 2295, 1140));
    LstSrH = list(page, QStringLiteral("LstSrH"), twips(4800, 480, 2295, 1140));
    LstSrH->hide();
    // Arrows that every CJK face of the desktop draws.
    CmdUp1 = button(page, QStringLiteral("CmdUp1"), QStringLiteral("▲"), twips(7200, 600, 375, 375));
    CmdDn1 = button(page, QStringLiteral("CmdDn1"), QStringLiteral("▼"), twips(7200, 1080, 375, 375));
    for (QPushButton* b : {CmdUp1, CmdDn1})
        b->setFont(ui::look::song(10.5));
    CmdChSrf = button(page, QStringLiteral("CmdChSrf"), QStringLiteral("确定"), twips(6480, 1680, 1095, 495));

    connect(LstSrf, &QListWidget::itemSelectionChanged, this, &InputMethodsPanel::LstSrf_Click);
    connect(CmdUp1, &QPushButton::clicked, this, &InputMethodsPanel::CmdUp1_Click);
    connect(CmdDn1, &QPushButton::clicked, this, &InputMethodsPanel::CmdDn1_Click);
    connect(CmdChSrf, &QPushButton::clicked, this, &InputMethodsPanel::CmdChSrf_Click);
}

void InputMethodsPanel::load()
{
    // The layouts' identifiers are known directly, so the list is built without switching the
    // keyboard through every layout.
    m_startLayout = m_context.layouts.active();
    LstSrf->clear();
    LstSrH->clear();
    // At most 25 layouts are listed; later ones cannot be moved here and are not passed on when
    // the order is applied.
    for (const platform::KeyboardLayout& layout : m_context.layouts.installed().mid(0, 25)) {
        LstSrf->addItem(layout.isInputMethod ? layout.description : QStringLiteral("英语（美国）"));
        LstSrH->addItem(layout.id);
    }
}

// An empty list counts as not loaded, also when load() ran and found no layouts.
bool InputMethodsPanel::loaded() const
{
    return LstSrf->count() != 0;
}

void InputMethodsPanel::LstSrf_Click()
{
    const int row = selectedRow(LstSrf);
    if (row < 0)
        return;
    // The top row cannot go up and the bottom row cannot go down; a single row disables both
    // buttons.
    CmdUp1->setEnabled(row != 0);
    CmdDn1->setEnabled(row != LstSrf->count() - 1);
}

// Exchanges the texts and leaves the items in place. Both rows must exist, as item() returns null
// outside the list; the two callers check this.
void InputMethodsPanel::swap(int row, int other)
{
    for (QListWidget* l : {LstSrf, LstSrH}) {
        const QString text = l->item(row)->text();
        l->item(row)->setText(l->item(other)->text());
        l->item(other)->setText(text);
    }
    // The selection follows the moved layout, so pressing the same button again carries it
    // further. The change of selection also runs LstSrf_Click, which updates the arrows.
    LstSrf->setCurrentRow(other, QItemSelectionModel::ClearAndSelect);
}

void InputMethodsPanel::CmdUp1_Click()
{
    const int row = selectedRow(LstSrf);
    // Covers both no selection (-1) and the top row (0).
    if (row <= 0)
        return;
    swap(row, row - 1);
}

void InputMethodsPanel::CmdDn1_Click()
{
    const int row = selectedRow(LstSrf);
    if (row < 0 || row >= LstSrf->count() - 1)
        return;
    swap(row, row + 1);
}

// For a list A, B, C the calls are C, B, A: C goes to the front, B before it, A before both, which
// gives A, B, C. Going from first to last would leave the order reversed.
void InputMethodsPanel::CmdChSrf_Click()
{
    // Moving each to the front, from the last to the first, leaves the system in the list's order.
    for (int i = LstSrH->count() - 1; i >= 0; --i)
        m_context.layouts.moveToFront(LstSrH->item(i)->text());
    // Ends on the layout that was active at loading, whatever the moves did to the active one.
    m_context.layouts.activate(m_startLayout);
}

} // namespace settings
