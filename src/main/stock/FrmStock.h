#pragma once
// 疫苗库存: the clinic's vaccine stock in one window. 库存 shows each lot's stock and the warnings;
// 入库 records a receipt (scanning a pack fills its product, lot and expiry; refused without the
// transport temperature record); 变动 records returns, breakage, expiry and cold-chain damage;
// 盘点 is the monthly count, printed and kept; 冰箱 keeps the fridges and their readings. Every
// account reads it; writing needs the right to record stock (接种, 管理员), checked by each
// handler and again by the rules it calls.

#include "AppContext.h"
#include "clinic/ColdChain.h"
#include "clinic/DoseRegister.h"
#include "clinic/Stock.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace print {
class PrintSurface;
}
namespace store {
class Database;
}

class FrmStock : public QWidget
{
    Q_OBJECT

public:
    explicit FrmStock(const AppContext& context, QWidget* parent = nullptr);
    ~FrmStock() override;

    /// Reads the stock, the warnings, the count sheet and the fridges again.
    void reload();

private:
    QWidget* makeStockTab();
    QWidget* makeReceiptTab();
    QWidget* makeMoveTab();
    QWidget* makeCountTab();
    QWidget* makeFridgeTab();

    void receiptScan_Enter();
    void saveReceipt_Click();
    void saveMove_Click();
    void saveCount_Click();
    void printLedger_Click();
    void saveWarnDays_Click();
    void saveMinimum_Click();
    void saveFridge_Click();
    void saveReading_Click();
    void decide_Click(const QString& decision);
    void printFridgeLog_Click();
    /// Shows a print through the preview; `draw` fills the surface at each rendering.
    void preview(const std::function<void(print::PrintSurface&)>& draw);
    bool mayWrite();

    AppContext m_context;
    std::unique_ptr<store::Database> m_records;
    QList<clinic::Product> m_products;
    QList<clinic::stock::LedgerLine> m_stock;
    QList<clinic::coldchain::Fridge> m_fridges;
    QList<clinic::coldchain::Reading> m_undecided;
    QList<clinic::stock::CountLine> m_count;

    QTabWidget* m_tabs = nullptr;
    QListWidget* m_warnings = nullptr;
    QTableWidget* m_stockGrid = nullptr;
    QDateEdit* m_ledgerFrom = nullptr;
    QDateEdit* m_ledgerTo = nullptr;
    QLineEdit* m_warnDays = nullptr;
    QComboBox* m_minimumProduct = nullptr;
    QLineEdit* m_minimum = nullptr;

    QLineEdit* m_receiptScan = nullptr;
    QComboBox* m_receiptProduct = nullptr;
    QLineEdit* m_receiptLot = nullptr;
    QDateEdit* m_receiptExpiry = nullptr;
    QDateEdit* m_receiptDate = nullptr;
    QLineEdit* m_receiptQuantity = nullptr;
    QLineEdit* m_receiptSupplier = nullptr;
    QCheckBox* m_receiptTemperature = nullptr;
    QComboBox* m_receiptFridge = nullptr;

    QComboBox* m_moveLot = nullptr;
    QComboBox* m_moveKind = nullptr;
    QDateEdit* m_moveDate = nullptr;
    QLineEdit* m_moveQuantity = nullptr;
    QLineEdit* m_moveReason = nullptr;

    QTableWidget* m_countGrid = nullptr;

    QListWidget* m_fridgeList = nullptr;
    QLineEdit* m_fridgeName = nullptr;
    QLineEdit* m_fridgePlace = nullptr;
    QComboBox* m_readingFridge = nullptr;
    QDateTimeEdit* m_readingTime = nullptr;
    QLineEdit* m_readingCelsius = nullptr;
    QListWidget* m_undecidedList = nullptr;
    QDateEdit* m_logMonth = nullptr;

    QList<QPushButton*> m_writeButtons;
};
