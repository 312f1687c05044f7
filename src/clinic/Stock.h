#pragma once
// The clinic's vaccine stock: receipts (入库), moves other than doses (returns, breakage, expiry,
// cold-chain damage, count differences), the monthly count (盘点) and the warnings. No stock
// figure is ever stored: a lot's stock is its receipts less the dose register's standing scanned
// doses of it less its moves, so a dose written with its register row is off the shelf in that
// same transaction, and a correction that takes a dose back puts it back. Every row is appended;
// a receipt taken back is a new row naming it.
//
// Restrictions: the writes check the session's right (Action::RecordStock) themselves and throw
// store::Error with the refusal; a question (stock below zero, a lot never received) is the
// caller's to ask before it writes.

#include "clinic/DoseRegister.h"
#include "clinic/Rights.h"
#include "store/Database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace clinic::stock {

/// 退回, 破损, 过期, 冷链损坏, 盘点差异.
const QStringList& moveKinds();
inline const QString kCountDifference = QStringLiteral("盘点差异");
inline const QString kColdChainDamage = QStringLiteral("冷链损坏");
/// The days before expiry that a lot is warned of, until the clinic sets its own.
constexpr int kDefaultWarnDays = 30;

struct Receipt
{
    qint64 rowid = 0;
    QDate date;
    int product = 0;
    QString productName;
    QString lot;
    QDate expiry;
    int quantity = 0; ///< doses
    QString supplier;
    bool temperatureRecord = false; ///< the transport temperature record was checked
    int fridge = 0;                 ///< 冰箱号 where the lot is kept; 0 for none named
    QString by;
    QDateTime at;
    qint64 replaces = 0;
    bool isVoid = false;
    QString reason;
};

struct Move
{
    qint64 rowid = 0;
    QDate date;
    int product = 0;
    QString lot;
    QString kind;
    int quantity = 0; ///< doses taken off; a count that finds more takes a negative number off
    QString reason;
    int count = 0; ///< 盘点号 of the count that found it
    QString by;
    QDateTime at;
};

/// Why this receipt may not be recorded, in Chinese; empty when it may. Without the transport
/// temperature record the vaccine is refused.
QString receiptProblem(const Receipt& receipt, const QDate& today);
/// Records a receipt received by the session's account. Throws store::Error (the refusal, a
/// receiptProblem, a store failure).
qint64 recordReceipt(store::Database& records, Receipt receipt, const Session& session, const QDateTime& now);
/// Takes a receipt back (entered by mistake) with a reason. Throws store::Error.
qint64 voidReceipt(store::Database& records, const Receipt& receipt, const QString& reason,
                   const Session& session, const QDateTime& now);
/// The receipts that stand, in stored order.
QList<Receipt> receipts(store::Database& records);

QString moveProblem(const Move& move, const QDate& today);
/// Records a move by the session's account. Throws store::Error.
qint64 recordMove(store::Database& records, Move move, const Session& session, const QDateTime& now);
QList<Move> moves(store::Database& records);

/// One line of a ledger: a product's lot over a period.
struct LedgerLine
{
    int product = 0;
    QString productName;
    QString lot;
    QDate expiry;
    int fridge = 0;
    qint64 opening = 0;
    qint64 received = 0;
    qint64 used = 0;  ///< the register's standing doses
    qint64 moved = 0; ///< other moves, doses off
    qint64 closing = 0;
};

/// The ledger from `from` to `to`, by product and lot (every lot received, given or moved by
/// `to`), sorted by product name and lot. closing = opening + received − used − moved.
QList<LedgerLine> ledger(store::Database& records, const QDate& from, const QDate& to);
/// The stock of every lot at the end of a day.
QList<LedgerLine> stockOn(store::Database& records, const QDate& day);
/// One lot's stock now (every receipt, dose and move so far); whether the lot was ever received.
struct LotStock
{
    qint64 stock = 0;
    bool received = false;
};
LotStock lotStock(store::Database& records, int product, const QString& lot);

/// What to ask before these register rows are written, one question a lot: a lot never received,
/// or one whose stock would go below zero. Empty when nothing needs asking, and always for a clinic
/// that has recorded no receipt yet (it keeps its stock elsewhere). Throws store::Error.
QStringList doseQuestions(store::Database& records, const QList<DoseRecord>& rows);
/// What to ask before this move is recorded when it takes the lot below zero; empty otherwise.
QString moveQuestion(store::Database& records, const Move& move);

/// The days of the expiry warning and the products' minimums, as last set.
int warnDays(store::Database& records);
QHash<int, int> minimums(store::Database& records);
void setWarnDays(store::Database& records, int days, const Session& session, const QDateTime& now);
void setMinimum(store::Database& records, int product, int minimum, const Session& session,
                const QDateTime& now);

/// The warnings of the stock on a day: lots expiring within the warning's days, lots expired but
/// still in stock, products below their minimum.
QStringList warnings(store::Database& records, const QDate& today);

/// A lot's line of a monthly count.
struct CountLine
{
    int product = 0;
    QString productName;
    QString lot;
    QDate expiry;
    qint64 computed = 0;
    qint64 counted = 0;
    QString reason; ///< needed when counted differs from computed
};
/// The lots in stock on the day, counted as computed until the person enters a number.
QList<CountLine> countSheet(store::Database& records, const QDate& day);
/// Keeps a count: its lines, and a 盘点差异 move for each difference, in one transaction. Refused
/// (store::Error) when a difference has no reason. Returns the 盘点号.
int recordCount(store::Database& records, const QDate& day, const QList<CountLine>& lines,
                const Session& session, const QDateTime& now);
/// A kept count's lines, by 盘点号; the last count when `count` is 0.
QList<CountLine> keptCount(store::Database& records, int count, QDate* day = nullptr);

} // namespace clinic::stock
