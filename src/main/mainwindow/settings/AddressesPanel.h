#pragma once
// 儿童建卡住址设置: the addresses the main page offers, added and removed in DiZi of Start.sjk.

#include "Panel.h"

#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace store {
class RecordSource;
}

namespace settings {

class AddressesPanel : public Panel
{
    Q_OBJECT

public:
    AddressesPanel(const AppContext& context, store::Database* start, QWidget* page);
    ~AddressesPanel() override;

    QLabel* Caption; ///< "LabSjkP(12)"
    QLineEdit* TxtDiZi;
    QPushButton* CmdDiZiIn;
    QPushButton* CmdDiZiOut;
    QListWidget* ListDiZi;

    /// Fills the list from the address table.
    void load();
    QStringList addresses() const;

public slots:
    void ListDiZi_Click();
    void CmdDiZiIn_Click();
    void CmdDiZiOut_Click();

signals:
    /// The list was filled again; the main page offers the same addresses.
    void addressesChanged(const QStringList& addresses);

private:
    void reload();

    store::Database* m_start;
    std::unique_ptr<store::RecordSource> m_diZi;
};

} // namespace settings
