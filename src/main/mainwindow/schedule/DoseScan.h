#pragma once
// The scan box of the main page: a scanner types a vaccine pack's trace code and Enter; the dose
// chosen in 疫苗名称 gets today's date and the pack's product, lot and expiry, checked before
// anything is kept. A text with Chinese characters in the box is the clinic where a dose was
// given elsewhere. 确定 then writes, for every recorded dose, the register row (scanned, typed
// only: 未扫码, or elsewhere: 外单位) in the same transaction as the card's date.

#include "AppContext.h"
#include "clinic/DoseRegister.h"

#include <QHash>
#include <QObject>

#include <memory>

class QComboBox;
class QLineEdit;
class QWidget;

namespace store {
class Database;
}

class DoseScan : public QObject
{
    Q_OBJECT

public:
    /// Makes the scan box and the site box on the page; `doses` is the page's 疫苗名称.
    DoseScan(AppContext context, QWidget* page, QComboBox* doses);
    ~DoseScan() override;

    QLineEdit* scanBox; // where the scanner types
    QComboBox* siteBox; // 接种部位

    /// Forgets the scanned packs: the list of recorded doses was emptied or written.
    void clear();
    /// The register rows of these recorded doses of a card, scanned or not. The dose names and
    /// dates are those about to be written on the card.
    QList<clinic::DoseRecord> rowsFor(const QList<QPair<QString, QDate>>& doses, qlonglong goldCard,
                                      const QString& child, const QDate& birthDate) const;
    /// Why these rows may not be written (checked again just before the write), after asking the
    /// stock's questions (StockCheck.h); empty when they may.
    QString refusal(const QList<clinic::DoseRecord>& rows);
    /// Whether Records.mdb can be written; false when the clinic on a server still lacks it.
    bool registerReady();

protected:
    /// The group separator a scanner sends after a variable field is no character a line edit
    /// keeps: the box shows it as "␝", which the code reader takes for it.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    /// A pack was scanned for the dose at this place of 疫苗名称, given on this day.
    void scanned(int dose, const QDate& given);

private:
    void scanBox_Enter();
    /// The product of a code no product knows, asked once; the product then keeps the code's
    /// identifier. Nothing when the clerk gives none.
    std::optional<clinic::Product> askProduct(const clinic::TraceCode& code);
    store::Database& records();

    AppContext m_context;
    QComboBox* m_doses;
    std::unique_ptr<store::Database> m_records;
    QHash<QString, clinic::DoseRecord> m_pending; // by dose name
};
