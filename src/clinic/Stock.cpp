/*
 * Keeps vaccine stock per product and lot. Receipts, moves, counts and settings are written here
 * by appending rows, and the stock on hand is worked out from them each time: standing receipts,
 * less moves, less the doses given. Each writing function first checks the session's right to
 * record stock, then the input, and throws store::Error with the text to show. The
 * receiptProblem() and moveProblem() checks block a record, while doseQuestions() and
 * moveQuestion() only return questions for the user to answer. ledger() is the base for stockOn(),
 * which in turn feeds the warnings and the count sheet; a count's differences go back in as moves.
 */
#include "Stock.h"

#include "store/Error.h"
#include "store/Records.h"
#include "store/Vocabulary.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace clinic::stock {

namespace {

namespace rc = store::receiptColumn;
namespace mc = store::moveColumn;
namespace cc = store::countColumn;
namespace sc = store::stockSettingColumn;

using Key = QPair<int, QString>; // 产品号, 批号

// An invalid time becomes an empty string instead of failing. Reading back uses the same
// kStoredTimeFormat, so both sides have to change together.
QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(store::kStoredTimeFormat) : QString();
}

// An empty text is stored as null, so an optional column holds one kind of "nothing", not two.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Called first in each function that writes, so a session without the right is turned away before
// anything else is checked or stored.
void refuseWithout(const Session& session)
{
    if (!session.may(Action::RecordStock))
        throw store::Error(store::Error::Generic, session.refusal(Action::RecordStock));
}

// The name written as the recorder of a row: the login stands in when the session has no name, and
// either is cut to 20 characters.
QString who(const Session& session)
{
    return (session.name.isEmpty() ? session.login : session.name).left(20);
}

/// The last name of every product, retired ones too: an old lot keeps its product's name.
QHash<int, QString> productNames(store::Database& records)
{
    namespace pc = store::productColumn;
    QHash<int, QString> names;
    // A later row for the same product overwrites the earlier one in the hash, which is how the
    // last name wins.
    for (const store::Row& r : records.selectColumns(store::table::kProducts, {pc::kProduct, pc::kName}).rows)
        names.insert(r.value(0).toInt(), r.value(1).toString());
    return names;
}

// Null columns read back as 0, false or an empty text. The rest of the code relies on that:
// replaces 0 means the row takes nothing back, and fridge 0 means none was given.
Receipt receiptFrom(const store::Rows& rows, int i)
{
    Receipt r;
    r.rowid = rows.rows.at(i).rowid;
    r.date = rows.value(i, rc::kDate).toDate();
    r.product = rows.value(i, rc::kProduct).toInt();
    r.productName = rows.value(i, rc::kProductName).toString();
    r.lot = rows.value(i, rc::kLot).toString();
    r.expiry = rows.value(i, rc::kExpiry).toDate();
    r.quantity = rows.value(i, rc::kQuantity).toInt();
    r.supplier = rows.value(i, rc::kSupplier).toString();
    r.temperatureRecord = rows.value(i, rc::kTemperatureRecord).toBool();
    r.fridge = rows.value(i, rc::kFridge).toInt();
    r.by = rows.value(i, rc::kBy).toString();
    r.at = QDateTime::fromString(rows.value(i, rc::kAt).toString(), store::kStoredTimeFormat);
    r.replaces = rows.value(i, rc::kReplaces).toLongLong();
    r.isVoid = rows.value(i, rc::kVoid).toBool();
    r.reason = rows.value(i, rc::kReason).toString();
    return r;
}

// The reverse of receiptFrom(): a fridge or replaced row of 0 is written as null, and so are an
// empty product name, supplier and reason.
store::Values receiptValues(const Receipt& r)
{
    return {{rc::kDate, r.date},
            {rc::kProduct, r.product},
            {rc::kProductName, textOrNull(r.productName.left(60))},
            {rc::kLot, r.lot},
            {rc::kExpiry, r.expiry},
            {rc::kQuantity, r.quantity},
            {rc::kSupplier, textOrNull(r.supplier)},
            {rc::kTemperatureRecord, r.temperatureRecord},
            {rc::kFridge, r.fridge > 0 ? QVariant(r.fridge) : QVariant()},
            {rc::kBy, r.by},
            {rc::kAt, timeText(r.at)},
            {rc::kReplaces, r.replaces > 0 ? QVariant(r.replaces) : QVariant()},
            {rc::kVoid, r.isVoid},
            {rc::kReason, textOrNull(r.reason)}};
}

/// Every receipt row, void ones and the rows they take back included.
QList<Receipt> allReceipts(store::Database& records)
{
    const store::Rows rows = records.select(store::table::kReceipts);
    QList<Receipt> out;
    out.reserve(rows.rows.size());
    for (int i = 0; i < rows.rows.size(); ++i)
        out.append(receiptFrom(rows, i));
    return out;
}

// Drops both halves of a taken-back receipt. If row 5 received 50 doses and row 9 is void with
// replaces 5, row 5 goes because its rowid is in the set and row 9 because it is void; row 9 also
// carries the quantity 50, so keeping it would count the doses again.
QList<Receipt> standing(const QList<Receipt>& all)
{
    // Collected in a pass of its own, because the row that takes a receipt back is appended after
    // that receipt.
    QSet<qint64> gone;
    for (const Receipt& r : all) {
        if (r.replaces > 0)
            gone.insert(r.replaces);
    }
    QList<Receipt> out;
    for (const Receipt& r : all) {
        if (!r.isVoid && !gone.contains(r.rowid))
            out.append(r);
    }
    return out;
}

QString lotText(const QString& productName, const QString& lot)
{
    // Both values go into one arg() call, so a "%1" inside a product name is not taken for a
    // placeholder.
    return productName.isEmpty() ? QStringLiteral("批号 %1").arg(lot)
                                 : QStringLiteral("“%1”批号 %2").arg(productName, lot);
}

} // namespace

// The only kinds moveProblem() accepts. The last, kCountDifference, is also the only one that may
// carry a negative quantity.
const QStringList& moveKinds()
{
    static const QStringList k{QStringLiteral("退回"), QStringLiteral("破损"), QStringLiteral("过期"),
                               kColdChainDamage, kCountDifference};
    return k;
}

// Returns the first problem found, or an empty text when the receipt can be kept. The transport
// temperature record is asked for first, since without it the delivery is to be rejected whatever
// else is filled in.
QString receiptProblem(const Receipt& r, const QDate& today)
{
    if (!r.temperatureRecord)
        return QStringLiteral("没有运输温度记录的疫苗不能入库，请拒收。");
    if (r.product <= 0)
        return QStringLiteral("请选择入库的疫苗产品。");
    if (r.lot.trimmed().isEmpty())
        return QStringLiteral("请填写批号。");
    if (r.lot.size() > 20)
        return QStringLiteral("批号最长 20 个字符。");
    if (!r.date.isValid() || r.date > today)
        return QStringLiteral("入库日期不对：不能晚于今天。");
    if (!r.expiry.isValid())
        return QStringLiteral("请填写有效期。");
    // A lot that expires on the day it arrives still passes; only an earlier expiry is refused.
    if (r.expiry < r.date)
        return QStringLiteral("批号 %1 的有效期 %2 早于入库日期，已经过期的疫苗不能入库。")
            .arg(r.lot, r.expiry.toString(Qt::ISODate));
    if (r.quantity <= 0)
        return QStringLiteral("入库数量应为大于 0 的剂数。");
    if (r.supplier.trimmed().isEmpty())
        return QStringLiteral("请填写供货单位。");
    if (r.supplier.size() > 60)
        return QStringLiteral("供货单位最长 60 个字符。");
    return {};
}

// Lot and supplier are trimmed before the check, so the length limits apply to the text that is
// stored.
qint64 recordReceipt(store::Database& records, Receipt r, const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    r.lot = r.lot.trimmed();
    r.supplier = r.supplier.trimmed();
    if (const QString problem = receiptProblem(r, now.date()); !problem.isEmpty())
        throw store::Error(store::Error::Generic, problem);
    // These fields are set here whatever the caller passed, so a new receipt can't arrive already
    // void, take back another row or name another recorder.
    r.by = who(session);
    r.at = now;
    r.replaces = 0;
    r.isVoid = false;
    r.reason.clear();
    if (r.productName.isEmpty())
        r.productName = productNames(records).value(r.product);
    return records.append(store::table::kReceipts, receiptValues(r));
}

// Takes a receipt back without touching its row: a void copy is appended that points to it through
// replaces, and standing() then leaves out both.
qint64 voidReceipt(store::Database& records, const Receipt& old, const QString& reason,
                   const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    if (reason.trimmed().isEmpty())
        throw store::Error(store::Error::Generic, QStringLiteral("撤销入库须写明原因。"));
    // The look for an earlier void and the append belong to one transaction, so that the answer
    // still holds when the row is written. A receipt can be taken back once.
    store::Database::Transaction tx(records);
    if (records.count(store::table::kReceipts,
                      store::Filter::where(rc::kReplaces, store::Op::Eq, old.rowid)) > 0)
        throw store::Error(store::Error::Generic, QStringLiteral("这条入库记录已经撤销过。"));
    Receipt v = old;
    v.replaces = old.rowid;
    v.isVoid = true;
    v.reason = reason.trimmed().left(100);
    v.by = who(session);
    v.at = now;
    const qint64 rowid = records.append(store::table::kReceipts, receiptValues(v));
    tx.commit();
    return rowid;
}

// Only the receipts that still stand; ledger() and lotStock() both count from this list, so a
// taken-back receipt leaves the stock figures at once.
QList<Receipt> receipts(store::Database& records)
{
    return standing(allReceipts(records));
}

// A quantity is the number of doses taken out of stock, so it has to be above 0. Only a count
// difference may be negative, which puts doses back: -3 adds 3. Zero is refused for every kind.
QString moveProblem(const Move& m, const QDate& today)
{
    if (!moveKinds().contains(m.kind))
        return QStringLiteral("变动类别应为%1之一。").arg(moveKinds().join(QStringLiteral("、")));
    if (m.product <= 0 || m.lot.trimmed().isEmpty())
        return QStringLiteral("请选择变动的疫苗和批号。");
    if (!m.date.isValid() || m.date > today)
        return QStringLiteral("变动日期不对：不能晚于今天。");
    if (m.quantity == 0 || (m.quantity < 0 && m.kind != kCountDifference))
        return QStringLiteral("变动数量应为大于 0 的剂数。");
    if (m.reason.trimmed().isEmpty())
        return QStringLiteral("请写明库存变动的原因。");
    if (m.reason.size() > 100)
        return QStringLiteral("原因最长 100 个字符。");
    return {};
}

// The recorder and time come from the session and now; the by and at of the given move are
// ignored. A count of 0 is stored as null, marking a move that belongs to no stock count.
qint64 recordMove(store::Database& records, Move m, const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    if (const QString problem = moveProblem(m, now.date()); !problem.isEmpty())
        throw store::Error(store::Error::Generic, problem);
    return records.append(store::table::kStockMoves,
                          {{mc::kDate, m.date},
                           {mc::kProduct, m.product},
                           {mc::kLot, m.lot.trimmed()},
                           {mc::kKind, m.kind},
                           {mc::kQuantity, m.quantity},
                           {mc::kReason, m.reason.trimmed()},
                           {mc::kCount, m.count > 0 ? QVariant(m.count) : QVariant()},
                           {mc::kBy, who(session)},
                           {mc::kAt, timeText(now)}});
}

// All moves in the order the table returns them; a null count reads as 0, the value recordMove()
// turned into null.
QList<Move> moves(store::Database& records)
{
    const store::Rows rows = records.select(store::table::kStockMoves);
    QList<Move> out;
    for (int i = 0; i < rows.rows.size(); ++i) {
        Move m;
        m.rowid = rows.rows.at(i).rowid;
        m.date = rows.value(i, mc::kDate).toDate();
        m.product = rows.value(i, mc::kProduct).toInt();
        m.lot = rows.value(i, mc::kLot).toString();
        m.kind = rows.value(i, mc::kKind).toString();
        m.quantity = rows.value(i, mc::kQuantity).toInt();
        m.reason = rows.value(i, mc::kReason).toString();
        m.count = rows.value(i, mc::kCount).toInt();
        m.by = rows.value(i, mc::kBy).toString();
        m.at = QDateTime::fromString(rows.value(i, mc::kAt).toString(), store::kStoredTimeFormat);
        out.append(m);
    }
    return out;
}

// One line for each product and lot over the days from to to, both included. Whatever is dated
// before from is folded into the opening, and whatever is dated after to is ignored. With 100
// opening, 20 received, 30 used and 5 moved out, the closing is 100 + 20 - 30 - 5 = 85.
QList<LedgerLine> ledger(store::Database& records, const QDate& from, const QDate& to)
{
    QMap<Key, LedgerLine> lines;
    // Finds the line of a lot or starts an empty one. Moves and doses use it too, so a lot that
    // was never received still gets a line, and its figures can go below zero.
    const auto line = [&lines](int product, const QString& lot) -> LedgerLine& {
        auto it = lines.find(Key{product, lot});
        if (it == lines.end()) {
            LedgerLine l;
            l.product = product;
            l.lot = lot;
            it = lines.insert(Key{product, lot}, l);
        }
        return *it;
    };
    for (const Receipt& r : receipts(records)) {
        if (r.date > to)
            continue;
        LedgerLine& l = line(r.product, r.lot);
        (r.date < from ? l.opening : l.received) += r.quantity;
        // The first receipt of the lot with a valid expiry sets it, while the last one that names
        // a fridge wins.
        if (!l.expiry.isValid())
            l.expiry = r.expiry;
        if (r.fridge > 0)
            l.fridge = r.fridge;
        if (l.productName.isEmpty())
            l.productName = r.productName;
    }
    for (const Move& m : moves(records)) {
        if (m.date > to)
            continue;
        LedgerLine& l = line(m.product, m.lot);
        if (m.date < from)
            l.opening -= m.quantity;
        else
            l.moved += m.quantity;
    }
    // The doses come already summed by lot and split at from: before lowers the opening, within is
    // the use in the period.
    for (const store::LotDoses& d : store::standingDosesByLot(records, from, to)) {
        LedgerLine& l = line(d.product, d.lot);
        l.opening -= d.before;
        l.used += d.within;
    }
    // The product table's name replaces the one copied into the receipt, so a renamed product
    // shows under one name. The receipt's name stays for a product the table lacks.
    const QHash<int, QString> names = productNames(records);
    QList<LedgerLine> out;
    for (LedgerLine& l : lines) {
        // Worked out before the zero test. A lot that opens with 5 and uses 5 closes at 0 but is
        // still listed, because it moved in the period.
        l.closing = l.opening + l.received - l.used - l.moved;
        if (l.opening == 0 && l.received == 0 && l.used == 0 && l.moved == 0)
            continue; // a lot finished before the period
        if (names.contains(l.product))
            l.productName = names.value(l.product);
        out.append(l);
    }
    // Sorted by name, then lot. Lines equal in both keep the map's order, which is by product
    // number.
    std::stable_sort(out.begin(), out.end(), [](const LedgerLine& a, const LedgerLine& b) {
        return a.productName != b.productName ? a.productName < b.productName : a.lot < b.lot;
    });
    return out;
}

// Starting the period a day after it ends leaves nothing inside it: each row dated up to day is
// before from and lands in the opening, so closing equals opening. Lots whose balance is zero are
// dropped by ledger().
QList<LedgerLine> stockOn(store::Database& records, const QDate& day)
{
    return ledger(records, day.addDays(1), day);
}

// The balance of one lot over all dates, without building the whole ledger. received tells a lot
// with a standing receipt from one that merely has moves or doses against it.
LotStock lotStock(store::Database& records, int product, const QString& lot)
{
    LotStock s;
    for (const Receipt& r : receipts(records)) {
        if (r.product == product && r.lot == lot) {
            s.stock += r.quantity;
            s.received = true;
        }
    }
    // The query narrows to the lot number only, and the loop checks the product, since two
    // products may share a lot number. Subtracting a negative count difference adds doses.
    for (const store::Row& r : records
                                   .selectColumns(store::table::kStockMoves, {mc::kProduct, mc::kQuantity},
                                                  store::Filter::where(mc::kLot, store::Op::Eq, lot))
                                   .rows) {
        if (r.value(0).toInt() == product)
            s.stock -= r.value(1).toLongLong();
    }
    // With both ends of the period on the last day of year 9999, before and within together cover
    // every dose dated up to then, so their sum needs no split.
    const QDate far(9999, 12, 31);
    for (const store::LotDoses& d : store::standingDosesByLot(records, far, far, Key{product, lot}))
        s.stock -= d.before + d.within;
    return s;
}

// Asks about the doses about to be registered, at most one question a lot. Only scanned doses that
// are not void and have both a product and a lot are looked at; an empty list means nothing needs
// asking.
QStringList doseQuestions(store::Database& records, const QList<DoseRecord>& rows)
{
    QMap<Key, int> taking;
    QHash<Key, QString> names;
    for (const DoseRecord& d : rows) {
        if (d.source != kScanned || d.product <= 0 || d.lot.isEmpty() || d.isVoid)
            continue;
        // Doses of the same lot are added up first, because each alone could pass. With 1 dose in
        // stock and 2 to register, 1 - 2 = -1 brings the question, while 2 in stock leaves 0 and
        // asks nothing.
        taking[Key{d.product, d.lot}] += 1;
        names.insert(Key{d.product, d.lot}, d.productName);
    }
    // A clinic that has recorded no receipt keeps its stock elsewhere: its doses ask nothing.
    if (taking.isEmpty() || records.count(store::table::kReceipts) == 0)
        return {};
    QStringList questions;
    for (auto it = taking.cbegin(); it != taking.cend(); ++it) {
        const LotStock s = lotStock(records, it.key().first, it.key().second);
        const QString lot = lotText(names.value(it.key()), it.key().second);
        // Tested before the balance: for a lot without a receipt the missing entry is the thing to
        // ask about, not the negative figure that follows from it.
        if (!s.received)
            questions << QStringLiteral(
                             "%1没有入库记录（可能是外单位的疫苗，或漏登了入库）。仍要登记这剂疫苗吗？")
                             .arg(lot);
        else if (s.stock - it.value() < 0)
            questions << QStringLiteral(
                             "%1的账面库存只有 %2 剂，登记后将成为负数。请核对入库和库存变动。仍要登记吗？")
                             .arg(lot)
                             .arg(s.stock);
    }
    return questions;
}

// Empty when the move leaves 0 or more. A quantity of 0 or less takes nothing out, so it can't
// push the balance below zero and isn't looked up.
QString moveQuestion(store::Database& records, const Move& m)
{
    if (m.quantity <= 0)
        return {};
    const LotStock s = lotStock(records, m.product, m.lot);
    if (s.stock - m.quantity >= 0)
        return {};
    return QStringLiteral("批号 %1 的账面库存只有 %2 剂，减去 %3 剂后将成为负数。仍要记录吗？")
        .arg(m.lot)
        .arg(s.stock)
        .arg(m.quantity);
}

// Settings share one table: a row without a product holds the warning days, a row with one holds
// that product's minimum. The last matching row read wins, and kDefaultWarnDays applies when there
// is none.
int warnDays(store::Database& records)
{
    int days = kDefaultWarnDays;
    for (const store::Row& r :
         records.selectColumns(store::table::kStockSettings, {sc::kProduct, sc::kWarnDays}).rows) {
        if (r.value(0).isNull() && !r.value(1).isNull())
            days = r.value(1).toInt();
    }
    return days;
}

// The later row of a product replaces the earlier one, so setMinimum() can append a change without
// touching the old row.
QHash<int, int> minimums(store::Database& records)
{
    QHash<int, int> out;
    for (const store::Row& r :
         records.selectColumns(store::table::kStockSettings, {sc::kProduct, sc::kMinimum}).rows) {
        if (!r.value(0).isNull())
            out.insert(r.value(0).toInt(), r.value(1).toInt());
    }
    return out;
}

// Leaves the product column out of the row; its being null is what makes warnDays() pick the row
// up and minimums() pass over it.
void setWarnDays(store::Database& records, int days, const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    if (days < 1 || days > 365)
        throw store::Error(store::Error::Generic, QStringLiteral("近效期提醒天数应在 1 到 365 之间。"));
    records.append(store::table::kStockSettings,
                   {{sc::kWarnDays, days}, {sc::kBy, who(session)}, {sc::kAt, timeText(now)}});
}

// A minimum of 0 is allowed and turns the low-stock warning off, since warnings() only looks at
// minimums above 0.
void setMinimum(store::Database& records, int product, int minimum, const Session& session,
                const QDateTime& now)
{
    refuseWithout(session);
    if (product <= 0 || minimum < 0)
        throw store::Error(store::Error::Generic, QStringLiteral("最低库存应为 0 或更多的剂数。"));
    records.append(store::table::kStockSettings, {{sc::kProduct, product},
                                                  {sc::kMinimum, minimum},
                                                  {sc::kBy, who(session)},
                                                  {sc::kAt, timeText(now)}});
}

// Expiry warnings come first, lot by lot, then the products below their minimum. Only lots with
// doses left are warned about for expiry.
QStringList warnings(store::Database& records, const QDate& today)
{
    const int days = warnDays(records);
    const QList<LedgerLine> lines = stockOn(records, today);
    QStringList out;
    QHash<int, qint64> byProduct;
    for (const LedgerLine& l : lines) {
        // A lot below zero counts as none, so it can't hide doses that are there: lots of 10 and
        // -4 make 10, not 6. Expired lots still on hand are included in the sum.
        byProduct[l.product] += std::max<qint64>(0, l.closing);
        if (l.closing <= 0 || !l.expiry.isValid())
            continue;
        // The expiry day itself is not yet expired: it falls to the next branch with 0 days left.
        if (l.expiry < today)
            out << QStringLiteral("%1已于 %2 过期，仍有库存 %3 剂，请移出并登记过期。")
                       .arg(lotText(l.productName, l.lot), l.expiry.toString(Qt::ISODate))
                       .arg(l.closing);
        else if (today.daysTo(l.expiry) <= days)
            out << QStringLiteral("%1将于 %2 过期（还有 %3 天），库存 %4 剂。")
                       .arg(lotText(l.productName, l.lot), l.expiry.toString(Qt::ISODate))
                       .arg(today.daysTo(l.expiry))
                       .arg(l.closing);
    }
    const QHash<int, int> least = minimums(records);
    // Goes through the current products rather than the stock lines, so a product with no lot at
    // all counts as 0 and is still warned about, while one no longer current is not.
    for (const Product& p : currentProducts(records)) {
        const int minimum = least.value(p.id);
        if (minimum > 0 && byProduct.value(p.id) < minimum)
            out << QStringLiteral("“%1”库存 %2 剂，低于最低库存 %3 剂。")
                       .arg(p.name)
                       .arg(byProduct.value(p.id))
                       .arg(minimum);
    }
    return out;
}

// The counted figure starts out equal to the computed one, so a line left as it is records no
// difference. Lots at zero are left out, but negative ones stay, since they need clearing up.
QList<CountLine> countSheet(store::Database& records, const QDate& day)
{
    QList<CountLine> out;
    for (const LedgerLine& l : stockOn(records, day)) {
        if (l.closing == 0)
            continue;
        out.append(CountLine{l.product, l.productName, l.lot, l.expiry, l.closing, l.closing, {}});
    }
    return out;
}

// Stores a whole count under one number and books each difference as a move, so that the ledger
// agrees with what was counted. Returns the number, which keptCount() takes.
int recordCount(store::Database& records, const QDate& day, const QList<CountLine>& lines,
                const Session& session, const QDateTime& now)
{
    refuseWithout(session);
    if (!day.isValid() || day > now.date())
        throw store::Error(store::Error::Generic, QStringLiteral("盘点日期不对：不能晚于今天。"));
    // All lines are checked before the first row is written. A line needs a reason only when its
    // two figures differ.
    for (const CountLine& l : lines) {
        if (l.counted < 0)
            throw store::Error(store::Error::Generic,
                               QStringLiteral("%1的实盘数不能是负数。").arg(lotText(l.productName, l.lot)));
        if (l.counted != l.computed && l.reason.trimmed().isEmpty())
            throw store::Error(store::Error::Generic,
                               QStringLiteral("%1账面 %2 剂，实盘 %3 剂，请写明差异的原因。")
                                   .arg(lotText(l.productName, l.lot))
                                   .arg(l.computed)
                                   .arg(l.counted));
    }
    // Finding the highest number and writing the rows under the next one happen in one
    // transaction. An error thrown by recordMove() on the way leaves before the commit, so the
    // count and its moves are kept together or not at all.
    store::Database::Transaction tx(records);
    int count = 0;
    for (const store::Row& r : records.selectColumns(store::table::kStockCounts, {cc::kCount}).rows)
        count = std::max(count, r.value(0).toInt());
    ++count;
    for (const CountLine& l : lines) {
        records.append(store::table::kStockCounts,
                       {{cc::kCount, count},
                        {cc::kDate, day},
                        {cc::kProduct, l.product},
                        {cc::kLot, l.lot},
                        {cc::kExpiry, l.expiry.isValid() ? QVariant(l.expiry) : QVariant()},
                        {cc::kComputed, l.computed},
                        {cc::kCounted, l.counted},
                        {cc::kReason, textOrNull(l.reason.trimmed().left(100))},
                        {cc::kBy, who(session)},
                        {cc::kAt, timeText(now)}});
        if (l.counted != l.computed) {
            Move m;
            m.date = day;
            m.product = l.product;
            m.lot = l.lot;
            m.kind = kCountDifference;
            // Computed less counted, in the sense of a move out: 12 computed and 10 counted gives
            // 2, which lowers the stock; 12 and 15 gives -3, which raises it.
            m.quantity = int(l.computed - l.counted);
            m.reason = l.reason.trimmed().left(100);
            // Ties the move to its count, so a difference booked here can be told from a move
            // recorded by hand.
            m.count = count;
            recordMove(records, m, session, now);
        }
    }
    tx.commit();
    return count;
}

// Reads one count back; 0 asks for the latest, meaning the highest number. With no counts stored
// the list is empty.
QList<CountLine> keptCount(store::Database& records, int count, QDate* day)
{
    const store::Rows rows = records.select(store::table::kStockCounts);
    if (count == 0) {
        for (int i = 0; i < rows.rows.size(); ++i)
            count = std::max(count, rows.value(i, cc::kCount).toInt());
    }
    // Count rows keep only the product number, so the name shown is the product table's present
    // one, not the one at the time of the count.
    const QHash<int, QString> names = productNames(records);
    QList<CountLine> out;
    for (int i = 0; i < rows.rows.size(); ++i) {
        if (rows.value(i, cc::kCount).toInt() != count)
            continue;
        // day may be null when the caller doesn't need the date. It is written only when a row
        // matches, so for an unknown count it keeps the caller's value.
        if (day)
            *day = rows.value(i, cc::kDate).toDate();
        CountLine l;
        l.product = rows.value(i, cc::kProduct).toInt();
        l.productName = names.value(l.product);
        l.lot = rows.value(i, cc::kLot).toString();
        l.expiry = rows.value(i, cc::kExpiry).toDate();
        l.computed = rows.value(i, cc::kComputed).toLongLong();
        l.counted = rows.value(i, cc::kCounted).toLongLong();
        l.reason = rows.value(i, cc::kReason).toString();
        out.append(l);
    }
    return out;
}

} // namespace clinic::stock
