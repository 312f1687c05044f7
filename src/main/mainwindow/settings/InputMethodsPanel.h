#pragma once
// 输入法调整: the order of the system's keyboard layouts, changed in the list and applied by "确定".

#include "Panel.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace settings {

class InputMethodsPanel : public Panel
{
    Q_OBJECT

public:
    InputMethodsPanel(const AppContext& context, QWidget* page);

    QLabel* Labsrf;
    QListWidget* LstSrf; ///< the layouts as the user reads them
    QListWidget* LstSrH; ///< their identifiers, hidden, in the same order
    QPushButton* CmdUp1;
    QPushButton* CmdDn1;
    QPushButton* CmdChSrf;

    /// Fills the lists with the installed layouts.
    void load();
    bool loaded() const;
    /// The keyboard layout that was active when the list was built.
    const QString& startingLayout() const { return m_startLayout; }

public slots:
    void LstSrf_Click();
    void CmdUp1_Click();
    void CmdDn1_Click();
    void CmdChSrf_Click();

private:
    void swap(int row, int other);

    QString m_startLayout;
};

} // namespace settings
