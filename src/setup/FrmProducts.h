#pragma once
// 疫苗产品: the vaccine products the clinic uses, beside the schedule. Every save is a new
// version row of the product (Records.mdb never changes a row), and a product no longer used
// is retired, not deleted, so the register's rows keep naming it.

#include "clinic/DoseRegister.h"
#include "clinic/Rights.h"
#include "clinic/Screening.h"
#include "store/AppFolder.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace platform {
class Clock;
class Dialogs;
} // namespace platform

namespace store {
class Database;
}

class FrmProducts : public QWidget
{
    Q_OBJECT

public:
    FrmProducts(store::AppFolder folder, platform::Dialogs& dialogs, const platform::Clock& clock,
                clinic::Session session, const QStringList& doseNames, QWidget* parent = nullptr);
    ~FrmProducts() override;

    QTableWidget* productGrid;
    QListWidget* doseList; // the schedule's doses, checked for those the product serves
    QLineEdit* nameBox;
    QLineEdit* packBox;
    QLineEdit* makerBox;
    QLineEdit* holderBox;
    QLineEdit* prefixBox;
    QLineEdit* gtinBox;
    QComboBox* routeBox;
    QComboBox* siteBox;
    QComboBox* kindBox;
    QPushButton* newProduct;
    QPushButton* saveProduct;
    QPushButton* retireProduct;
    QPushButton* closeButton;
    // The screening questions and the consent text of the product shown, or of every product
    // without its own while no product is chosen.
    QLabel* screeningLabel;
    QPlainTextEdit* questionsBox; // one question a line
    QPlainTextEdit* consentBox;
    QPushButton* saveScreening;

    void reload();

private:
    void newProduct_Click();
    void saveProduct_Click();
    void retireProduct_Click();
    void saveScreening_Click();
    void showScreening();
    void showProduct(int row);
    clinic::Product typed() const;
    bool save(const clinic::Product& product, const QString& done);

    store::AppFolder m_folder;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    clinic::Session m_session;
    std::unique_ptr<store::Database> m_records;
    QList<clinic::Product> m_products;
    int m_editing = 0; // the 产品号 shown in the boxes; 0 for a new product
};
