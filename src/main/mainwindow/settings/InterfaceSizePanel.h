#pragma once
// 界面大小: the size the windows are drawn at, from their next opening, kept in Adjust.mdb at once.

#include "Panel.h"

class QComboBox;
class QLabel;

namespace settings {

class InterfaceSizePanel : public Panel
{
    Q_OBJECT

public:
    InterfaceSizePanel(const AppContext& context, store::Database* adjust, QWidget* page);

    QLabel* LabJieMian;
    QComboBox* CmbJieMian; ///< "100 %", "125 %", "150 %", "200 %"
    QLabel* LabJieMianNote;

public slots:
    void CmbJieMian_Click(int index);

private:
    store::Database* m_adjust;
};

} // namespace settings
