#pragma once
// The dose register's rules: the vaccine products, what a dose's row holds, and the checks made
// before anything is written. Rows are appended only: a product's change is a new version row
// with the same 产品号, a dose's correction a new row naming the row it replaces (作废 when the
// dose is taken back). The card's 接种(k) is written with the row in one transaction by the
// caller (store::CardSource::updateCurrent with store::appendRecordThrough).

#include "clinic/Certificate.h"
#include "clinic/TraceCode.h"
#include "store/Database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace clinic {

/// 肌内, 皮下, 皮内, 口服.
const QStringList& routes();
/// 免疫规划 (free), 非免疫规划 (self-paid).
const QStringList& productKinds();

struct Product
{
    int id = 0;        ///< 产品号; 0 for a product not stored yet
    QStringList doses; ///< the schedule's dose names it serves
    QString name;      ///< product name
    QString packSize;  ///< 规格: dose volume and pack (0.5ml/支)
    QString maker;
    QString holder;     ///< marketing-authorisation holder
    QString codePrefix; ///< the 7 leading digits of its 20-digit codes
    QString gtin;       ///< the GTIN of its GS1 codes
    QString route;
    QString site; ///< the default site
    QString kind;
    bool retired = false;

    bool serves(const QString& dose) const { return doses.contains(dose); }
};

/// Why a product cannot be kept as it is, in Chinese; empty when it can.
QString productProblem(const Product& product);

/// The products as they stand: the last version of each 产品号, retired ones left out, in the
/// order they were first stored. Throws store::Error.
QList<Product> currentProducts(store::Database& records);

/// Stores a product as a new version row (a new 产品号 when its id is 0); returns its 产品号.
/// Throws store::Error, with productProblem's text for a product that is not right.
int saveProduct(store::Database& records, Product product, const QString& who, const QDateTime& when);

/// The product a scanned code belongs to, by its 7-digit identifier or its GTIN.
std::optional<Product> productOfCode(const QList<Product>& products, const TraceCode& code);

/// 扫码, 未扫码, 外单位: how a dose came into the register.
inline const QString kScanned = QStringLiteral("扫码");
inline const QString kNotScanned = QStringLiteral("未扫码");
inline const QString kElsewhere = QStringLiteral("外单位");

struct DoseRecord
{
    qint64 rowid = 0;
    qlonglong goldCard = 0;
    QString child;
    QDate birthDate;
    QString dose;
    QDate givenDate;
    QDateTime givenAt;
    int product = 0;
    QString productName;
    QString maker;
    QString holder;
    QString lot;
    QDate expiry;
    QString code;
    QString route;
    QString site;
    QString vaccinator;
    QString place;
    QString source;
    qint64 replaces = 0;
    bool isVoid = false;
    QString reason;
    QString by;
    QDateTime at;
};

/// A dose from a scanned code and its product: product, maker, lot, expiry, route and site filled.
DoseRecord scannedDose(const TraceCode& code, const Product& product);

/// The values of a register row, for store::appendRecordThrough or Database::append.
store::Values doseValues(const DoseRecord& dose);

/// Why this dose may not be written, in Chinese; empty when it may. Checks the code (one pack,
/// one dose: a code in the register's standing rows is refused, unless it is the row being
/// replaced), the expiry against the dose's date and that the product serves the dose.
/// Throws store::Error when the register cannot be read.
QString doseRefusal(store::Database& records, const DoseRecord& dose, const Product* product);

/// Every row of a card, in stored order: the history a correction keeps.
QList<DoseRecord> doseHistory(store::Database& records, qlonglong goldCard);
/// The rows that stand: neither replaced by a later row nor taken back.
QList<DoseRecord> standingDoses(const QList<DoseRecord>& history);
/// What a card's preview adds after a given dose, by dose name: product, lot and site of a scanned
/// dose, the place of one given elsewhere; nothing for a date typed alone.
QHash<QString, QString> doseDetails(const QList<DoseRecord>& standing);
/// What the certificate prints beside a given dose: the product, lot and maker of the standing row
/// of that dose and date, or the place of a dose given elsewhere. Opens the clinic's register at
/// each call, so a certificate printed after a new dose sees it; nothing when the register cannot
/// be read or has no row (a date typed alone).
certificate::DetailsProvider registerDetails(const store::AppFolder& folder);
/// The standing rows of one lot, for a recall. Throws store::Error.
QList<DoseRecord> dosesOfLot(store::Database& records, const QString& lot);
/// The 金卡号 of the cards with a standing row meeting a condition on a register column, each once,
/// in the order of their first such row (the database page's register query). Throws store::Error.
QVariantList cardsWithDoses(store::Database& records, const store::Condition& condition);

/// A correction: the new row replaces `replaced`, saying who, when and why. `isVoid` takes the
/// dose back. Refused (store::Error) without a reason or for a row that stands no longer.
qint64 appendCorrection(store::Database& records, const DoseRecord& replaced, DoseRecord correction,
                        const QString& who, const QDateTime& when);

/// The row of 已删卡片 for a card deleted with register rows (for store::appendRecordThrough in the
/// transaction that deletes the card).
store::Values deletedCardValues(qlonglong goldCard, const QString& name, const QDate& birthDate,
                                const QString& who, const QDateTime& when);
/// Keeps the register's rows of a card that is deleted: a row in 已删卡片 says whose they were.
void markCardDeleted(store::Database& records, qlonglong goldCard, const QString& name,
                     const QDate& birthDate, const QString& who, const QDateTime& when);
/// Whether a card with this 金卡号 was deleted with its rows kept.
bool cardDeleted(store::Database& records, qlonglong goldCard);

} // namespace clinic
