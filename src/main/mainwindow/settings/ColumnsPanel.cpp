/*
 * Offers the card table's columns as a list of check boxes and stores the ticks when the user
 * confirms. Columns and stored marks are matched by position alone, so the order of cardColumns
 * has to agree with the order of the rows in the table. load() first lets the store add missing
 * rows, then reads the marks, and still lists every column if either step fails.
 */
#include "ColumnsPanel.h"

#include "platform/Failure.h"
#include "store/Tables.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <optional>

using ui::look::twips;

namespace settings {

ColumnsPanel::ColumnsPanel(const AppContext& context, store::Database* adjust, QWidget* page)
    : Panel(context, page), m_adjust(adjust)
{
    Caption = ui::caption(page, QStringLiteral("LabSjkP(0)"), QStringLiteral("数据库显示调整："))
                  .heading()
                  .at(4800, 2400);
    ListSjkP = list(page, QStringLiteral("ListSjkP"), twips(4800, 2640, 2775, 1530));
    CmdSjkP = button(page, QStringLiteral("CmdSjkP"), QStringLiteral("确定"), twips(6480, 4200, 1095, 495));
    connect(CmdSjkP, &QPushButton::clicked, this, &ColumnsPanel::CmdSjkP_Click);
    // Marking many of the 53 columns at once; like single checks they change only the list.
    CmdSjkAll =
        button(page, QStringLiteral("CmdSjkAll"), QStringLiteral("全选"), twips(4800, 4200, 795, 495));
    CmdSjkNone =
        button(page, QStringLiteral("CmdSjkNone"), QStringLiteral("全不选"), twips(5640, 4200, 795, 495));
    // The lambda is copied into both connections, since this local variable is gone once the
    // constructor returns.
    const auto markAll = [this](Qt::CheckState state) {
        for (int i = 0; i < ListSjkP->count(); ++i)
            ListSjkP->item(i)->setCheckState(state);
    };
    connect(CmdSjkAll, &QPushButton::clicked, this, [markAll] { markAll(Qt::Checked); });
    connect(CmdSjkNone, &QPushButton::clicked, this, [markAll] { markAll(Qt::Unchecked); });
}

void ColumnsPanel::load(const QStringList& cardColumns)
{
    QList<bool> shown;
    if (m_adjust) {
        const QString dbview = store::table::kColumnMarks;
        // The failure to add rows is kept back until the marks have been read. If reading fails as
        // well, only that second failure is told, so the user does not get two messages for one
        // broken table.
        std::optional<store::Error> notRepaired;
        try {
            // A rebuilt schedule may have more card columns than DBview has rows; they are shown.
            store::ensureDbviewRows(*m_adjust, cardColumns);
        } catch (const store::Error& e) {
            notRepaired = e;
        }
        try {
            for (const store::Row& r : m_adjust->selectColumns(dbview, {QStringLiteral("TheCheck")}).rows)
                shown.append(r.value(0).toBool());
            // The rows that are there still hold the clinic's marks; the missing ones show ticked.
            if (notRepaired) {
                platform::tellFailure(
                    m_context.dialogs, *notRepaired,
                    platform::Failure::step(QStringLiteral("数据库显示设置无法补上新的列：")));
            }
        } catch (const store::Error& e) {
            // With no marks left, the loop below falls back to its default and ticks every column.
            shown.clear();
            marksUnread(dbview, QStringLiteral("数据库显示"), e);
        }
    }
    // The list is rebuilt from nothing, so load() may be called again; ticks that were not
    // confirmed are lost then.
    ListSjkP->clear();
    // A column without a mark counts as shown: with 53 columns and 51 marks, indexes 51 and 52
    // come out ticked. Marks beyond the last column are ignored.
    for (int i = 0; i < cardColumns.size(); ++i)
        addCheckItem(ListSjkP, cardColumns.at(i), shown.value(i, true));
    ListSjkP->setCurrentRow(0);
}

// Reads the list and not the table, so a caller can follow the ticks before they are confirmed.
QList<bool> ColumnsPanel::columnMarks() const
{
    return marks(ListSjkP);
}

void ColumnsPanel::CmdSjkP_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    try {
        storeChecks(*m_adjust, {{store::table::kColumnMarks, ListSjkP}});
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    m_context.dialogs.message(QStringLiteral("数据库显示调整成功！"));
}

} // namespace settings
