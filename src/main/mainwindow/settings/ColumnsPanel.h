#pragma once
// 数据库显示调整: which of the card table's columns the grid shows, kept in DBview by "确定".

#include "Panel.h"

#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace settings {

class ColumnsPanel : public Panel
{
    Q_OBJECT

public:
    ColumnsPanel(const AppContext& context, store::Database* adjust, QWidget* page);

    QLabel* Caption; ///< "LabSjkP(0)"
    QListWidget* ListSjkP;
    QPushButton* CmdSjkP;
    QPushButton* CmdSjkAll;  ///< "全选": checks every column of the list
    QPushButton* CmdSjkNone; ///< "全不选": unchecks every column

    /// Lists cardColumns, the card table's columns, ticked as DBview marks them.
    void load(const QStringList& cardColumns);
    /// The marks as ticked now, column by column, saved or not.
    QList<bool> columnMarks() const;

public slots:
    void CmdSjkP_Click();

private:
    store::Database* m_adjust;
};

} // namespace settings
