/*
 * Reads and writes the register of given doses and the catalogue of vaccine products, both kept by
 * appending rows. A product's last row is its current version; a dose is corrected by a new row
 * whose replaces holds the old rowid, so a row stands only while no other replaces it and it is
 * not void. doseFrom and doseValues translate between rows and DoseRecord and have to cover the
 * same columns. For a scanned code, productOfCode finds the product, scannedDose fills a record
 * from it, and doseRefusal tells why that record may not be stored.
 */
#include "DoseRegister.h"

#include "store/Error.h"
#include "store/Records.h"
#include "store/Vocabulary.h"

#include <QHash>
#include <QSet>

#include <array>

namespace clinic {

namespace {

using store::Filter;
using store::Op;
namespace pc = store::productColumn;
namespace dc = store::doseColumn;

// Also the separator inside the stored list of a product's doses: saveProduct joins with it and
// productFrom splits on it, so changing it would make the rows already stored read as one long
// dose name.
const QString kJoin = QStringLiteral("、");

QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(store::kStoredTimeFormat) : QString();
}

QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Accepts ASCII digits only, so full-width ones are refused. An empty text passes, which is why
// callers test the length as well.
bool digitsOnly(const QString& s)
{
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

Product productFrom(const store::Rows& rows, int i)
{
    Product p;
    p.id = rows.value(i, pc::kProduct).toInt();
    // SkipEmptyParts turns an empty cell into an empty list; a plain split would give a list with
    // one empty dose name.
    p.doses = rows.value(i, pc::kDoses).toString().split(kJoin, Qt::SkipEmptyParts);
    p.name = rows.value(i, pc::kName).toString();
    p.packSize = rows.value(i, pc::kPackSize).toString();
    p.maker = rows.value(i, pc::kMaker).toString();
    p.holder = rows.value(i, pc::kHolder).toString();
    p.codePrefix = rows.value(i, pc::kCodePrefix).toString();
    p.gtin = rows.value(i, pc::kGtin).toString();
    p.route = rows.value(i, pc::kRoute).toString();
    p.site = rows.value(i, pc::kSite).toString();
    p.kind = rows.value(i, pc::kKind).toString();
    p.retired = rows.value(i, pc::kRetired).toBool();
    return p;
}

/// A stored time "yyyy-MM-dd HH:mm:ss", read without the general parser: a recall reads it twice
/// for every one of thousands of rows.
QDateTime storedTime(const QVariant& value)
{
    const QString t = value.toString();
    if (t.size() != 19)
        return {};
    const QStringView v(t);
    // "2024-03-05 09:07:00" has its year at 0, month at 5, day at 8, hour at 11, minute at 14 and
    // second at 17. The separators are not looked at, and a date part that is no number becomes 0
    // and makes the time invalid.
    return QDateTime(QDate(v.mid(0, 4).toInt(), v.mid(5, 2).toInt(), v.mid(8, 2).toInt()),
                     QTime(v.mid(11, 2).toInt(), v.mid(14, 2).toInt(), v.mid(17, 2).toInt()));
}

/// Where each column of the register stands among the columns read, found once for all the rows.
struct DosePlaces
{
    // Throws when a column is absent, so doseFrom can use the places without testing them. A query
    // that feeds dosesFrom must therefore return all the columns of kNames.
    explicit DosePlaces(const store::Rows& rows)
    {
        for (int i = 0; i < kNames.size(); ++i) {
            places[i] = int(rows.indexOf(kNames.at(i)));
            if (places[i] < 0)
                throw store::Error(store::Error::NoSuchColumn,
                                   QStringLiteral("读取的数据中没有“%1”这一项。").arg(kNames.at(i)));
        }
    }
    // The order is a contract with doseFrom, which asks for columns by their position here: 0 is
    // the gold card, 18 the replaced row, 22 the time of entry. A new column goes at the end,
    // together with a larger places array and a new line in doseFrom.
    inline static const QStringList kNames{
        dc::kGoldCard, dc::kChild,       dc::kBirthDate, dc::kDose,       dc::kGivenDate, dc::kGivenAt,
        dc::kProduct,  dc::kProductName, dc::kMaker,     dc::kHolder,     dc::kLot,       dc::kExpiry,
        dc::kCode,     dc::kRoute,       dc::kSite,      dc::kVaccinator, dc::kPlace,     dc::kSource,
        dc::kReplaces, dc::kVoid,        dc::kReason,    dc::kBy,         dc::kAt};
    std::array<int, 23> places{};
};

DoseRecord doseFrom(const store::Row& row, const DosePlaces& at)
{
    const auto v = [&](int n) { return row.value(at.places[std::size_t(n)]); };
    DoseRecord d;
    d.rowid = row.rowid;
    // Null cells become 0, an empty text or an invalid date here, and doseValues turns those back
    // into null for the columns that may be empty.
    d.goldCard = v(0).toLongLong();
    d.child = v(1).toString();
    d.birthDate = v(2).toDate();
    d.dose = v(3).toString();
    d.givenDate = v(4).toDate();
    d.givenAt = storedTime(v(5));
    d.product = v(6).toInt();
    d.productName = v(7).toString();
    d.maker = v(8).toString();
    d.holder = v(9).toString();
    d.lot = v(10).toString();
    d.expiry = v(11).toDate();
    d.code = v(12).toString();
    d.route = v(13).toString();
    d.site = v(14).toString();
    d.vaccinator = v(15).toString();
    d.place = v(16).toString();
    d.source = v(17).toString();
    d.replaces = v(18).toLongLong();
    d.isVoid = v(19).toBool();
    d.reason = v(20).toString();
    d.by = v(21).toString();
    d.at = storedTime(v(22));
    return d;
}

QList<DoseRecord> dosesFrom(const store::Rows& rows)
{
    // The column names are looked up once per result and not once per row, which matters for a
    // recall over thousands of rows.
    const DosePlaces at(rows);
    QList<DoseRecord> out;
    out.reserve(rows.rows.size());
    for (const store::Row& row : rows.rows)
        out.append(doseFrom(row, at));
    return out;
}

QList<DoseRecord> dosesWhere(store::Database& records, const Filter& filter)
{
    return dosesFrom(records.select(store::table::kDoseRegister, filter));
}

/// Whether a later row replaces this one.
bool replaced(store::Database& records, qint64 rowid)
{
    return records.count(store::table::kDoseRegister, Filter::where(dc::kReplaces, Op::Eq, rowid)) > 0;
}

} // namespace

const QStringList& routes()
{
    static const QStringList r{QStringLiteral("肌内"), QStringLiteral("皮下"), QStringLiteral("皮内"),
                               QStringLiteral("口服")};
    return r;
}

const QStringList& productKinds()
{
    // productProblem compares with these texts exactly but spells both out in its message, so a
    // change here has to be made there too; the message about routes is joined from its list.
    static const QStringList k{QStringLiteral("免疫规划"), QStringLiteral("非免疫规划")};
    return k;
}

QString productProblem(const Product& p)
{
    if (p.name.trimmed().isEmpty())
        return QStringLiteral("请填写疫苗产品的名称。");
    if (p.doses.isEmpty())
        return QStringLiteral("请选择产品“%1”用于哪些剂次。").arg(p.name);
    // One of the two identifiers is enough, because productOfCode compares only the one that fits
    // the form of the scanned code.
    if (p.codePrefix.isEmpty() && p.gtin.isEmpty())
        return QStringLiteral("请填写产品“%1”追溯码的前 7 位产品标识或它的 GTIN，扫码时才能认出它。")
            .arg(p.name);
    if (!p.codePrefix.isEmpty() && (p.codePrefix.size() != 7 || !digitsOnly(p.codePrefix)))
        return QStringLiteral("产品标识应为 7 位数字（追溯码的前 7 位），现在是“%1”。").arg(p.codePrefix);
    if (!p.gtin.isEmpty() && (p.gtin.size() != 14 || !gs1CheckDigitHolds(p.gtin)))
        return QStringLiteral("GTIN 应为 14 位数字且校验位正确，“%1”不对。").arg(p.gtin);
    if (!routes().contains(p.route))
        return QStringLiteral("接种途径应为%1之一。").arg(routes().join(kJoin));
    if (!productKinds().contains(p.kind))
        return QStringLiteral("类别应为“免疫规划”或“非免疫规划”。");
    return {};
}

// Folds the versions: a later row overwrites the earlier one with the same id, while order keeps
// the place of its first row. A product is left out when its last version is retired, and a later
// version that is not retired brings it back at its old place.
QList<Product> currentProducts(store::Database& records)
{
    const store::Rows rows = records.select(store::table::kProducts);
    QList<int> order;
    QHash<int, Product> last;
    for (int i = 0; i < rows.rows.size(); ++i) {
        const Product p = productFrom(rows, i);
        if (!last.contains(p.id))
            order.append(p.id);
        last.insert(p.id, p);
    }
    QList<Product> out;
    for (int id : std::as_const(order)) {
        if (!last.value(id).retired)
            out.append(last.value(id));
    }
    return out;
}

int saveProduct(store::Database& records, Product p, const QString& who, const QDateTime& when)
{
    if (const QString problem = productProblem(p); !problem.isEmpty())
        throw store::Error(store::Error::Generic, problem);
    store::Database::Transaction tx(records);
    const QList<Product> others = currentProducts(records);
    // Two current products with the same identifier would leave productOfCode to pick whichever
    // comes first. The product's own earlier version is passed over so it can keep its code, and
    // retired products are not in the list, so their identifiers may be used again.
    for (const Product& o : others) {
        if (o.id == p.id)
            continue;
        if ((!p.codePrefix.isEmpty() && o.codePrefix == p.codePrefix) ||
            (!p.gtin.isEmpty() && o.gtin == p.gtin))
            throw store::Error(
                store::Error::Generic,
                QStringLiteral("产品“%1”的产品标识或 GTIN 与已有的产品“%2”相同。").arg(p.name, o.name));
    }
    if (p.id == 0) {
        int top = 0;
        // Goes over all stored rows and not over others, which lacks the retired products: with 1,
        // 2 and a retired 3 the next id is 4. Taking 3 again would tie old doses to the new
        // product.
        for (const store::Row& r : records.selectColumns(store::table::kProducts, {pc::kProduct}).rows)
            top = std::max(top, r.value(0).toInt());
        p.id = top + 1;
    }
    records.append(store::table::kProducts, {{pc::kProduct, p.id},
                                             {pc::kDoses, p.doses.join(kJoin)},
                                             {pc::kName, p.name.trimmed()},
                                             {pc::kPackSize, textOrNull(p.packSize)},
                                             {pc::kMaker, textOrNull(p.maker)},
                                             {pc::kHolder, textOrNull(p.holder)},
                                             {pc::kCodePrefix, textOrNull(p.codePrefix)},
                                             {pc::kGtin, textOrNull(p.gtin)},
                                             {pc::kRoute, p.route},
                                             {pc::kSite, textOrNull(p.site)},
                                             {pc::kKind, p.kind},
                                             {pc::kRetired, p.retired},
                                             {pc::kBy, who.left(20)},
                                             {pc::kAt, timeText(when)}});
    tx.commit();
    return p.id;
}

std::optional<Product> productOfCode(const QList<Product>& products, const TraceCode& code)
{
    for (const Product& p : products) {
        // A 20-digit code is matched by its product part, any other form by its GTIN. No match
        // gives nothing, which is also the answer for a retired product when the list comes from
        // currentProducts.
        if (code.form == TraceCode::Form::Digits20 ? p.codePrefix == code.productId : p.gtin == code.gtin)
            return p;
    }
    return std::nullopt;
}

// Fills in only what the code and the product tell; child, dose name, dates of giving and
// vaccinator are left to the caller. The product's texts are copied into the record, so a later
// version of the product does not alter what was registered.
DoseRecord scannedDose(const TraceCode& code, const Product& product)
{
    DoseRecord d;
    d.code = code.canonical;
    d.lot = code.lot;
    d.expiry = code.expiry;
    d.product = product.id;
    d.productName = product.name;
    d.maker = product.maker;
    d.holder = product.holder;
    d.route = product.route;
    d.site = product.site;
    d.source = kScanned;
    return d;
}

// The counterpart of doseFrom. Unset texts, dates and numbers are written as null; in particular
// replaces is null for a first entry, so that a search for rows replacing a given rowid does not
// find it.
store::Values doseValues(const DoseRecord& d)
{
    return {{dc::kGoldCard, d.goldCard},
            {dc::kChild, textOrNull(d.child)},
            {dc::kBirthDate, dateOrNull(d.birthDate)},
            {dc::kDose, d.dose},
            {dc::kGivenDate, dateOrNull(d.givenDate)},
            {dc::kGivenAt, textOrNull(timeText(d.givenAt))},
            {dc::kProduct, d.product > 0 ? QVariant(d.product) : QVariant()},
            {dc::kProductName, textOrNull(d.productName)},
            {dc::kMaker, textOrNull(d.maker)},
            {dc::kHolder, textOrNull(d.holder)},
            {dc::kLot, textOrNull(d.lot)},
            {dc::kExpiry, dateOrNull(d.expiry)},
            {dc::kCode, textOrNull(d.code)},
            {dc::kRoute, textOrNull(d.route)},
            {dc::kSite, textOrNull(d.site)},
            {dc::kVaccinator, textOrNull(d.vaccinator)},
            {dc::kPlace, textOrNull(d.place)},
            {dc::kSource, d.source},
            {dc::kReplaces, d.replaces > 0 ? QVariant(d.replaces) : QVariant()},
            {dc::kVoid, d.isVoid},
            {dc::kReason, textOrNull(d.reason)},
            {dc::kBy, textOrNull(d.by)},
            {dc::kAt, textOrNull(timeText(d.at))}};
}

// Returns the first reason against storing d, or an empty text. A row that takes a dose back uses
// no vaccine and is let through at once. Without a product the check of the dose name is left out,
// and without both dates the check of the expiry.
QString doseRefusal(store::Database& records, const DoseRecord& d, const Product* product)
{
    if (d.isVoid)
        return {};
    if (product && !product->serves(d.dose))
        return QStringLiteral("这支疫苗是“%1”，不能用于“%2”。请核对疫苗或剂次。").arg(product->name, d.dose);
    // The last day of validity still counts: with expiry 2024-06-30 a dose given on 30 June passes
    // and one given on 1 July is refused.
    if (d.expiry.isValid() && d.givenDate.isValid() && d.expiry < d.givenDate)
        return QStringLiteral("这支疫苗（批号 %1）的有效期到 %2，早于接种日期 %3，已经过期，不能使用。")
            .arg(d.lot, d.expiry.toString(Qt::ISODate), d.givenDate.toString(Qt::ISODate));
    if (!d.code.isEmpty()) {
        for (const DoseRecord& other : dosesWhere(records, Filter::where(dc::kCode, Op::Eq, d.code))) {
            // A code is free again once its dose was taken back. If row 5 is corrected by row 9,
            // row 5 is passed over as replaced and row 9 still blocks the code; a correction of
            // row 9 itself passes, since its replaces is 9. The query in replaced() comes last, so
            // it runs only when the cheap tests have not decided.
            if (other.rowid == d.replaces || other.isVoid || replaced(records, other.rowid))
                continue;
            return QStringLiteral(
                       "这个追溯码已经登记过：%1 在 %2 接种了“%3”（金卡号 %4）。一个包装只能用于一剂，"
                       "请扫这支疫苗自己的追溯码。")
                .arg(other.child, other.givenDate.toString(Qt::ISODate), other.dose)
                .arg(other.goldCard);
        }
    }
    return {};
}

// The complete history of a card, with replaced and void rows still in it; standingDoses reduces
// it to what counts.
QList<DoseRecord> doseHistory(store::Database& records, qlonglong goldCard)
{
    return dosesWhere(records, Filter::where(dc::kGoldCard, Op::Eq, goldCard));
}

// Needs the whole history, because a row whose replacement is not in the list would seem to stand.
// appendCorrection gives a correction the gold card of the old row, so one card's history holds
// both.
QList<DoseRecord> standingDoses(const QList<DoseRecord>& history)
{
    QSet<qint64> gone;
    // A first pass collects the replaced rowids, since the replacing row comes later in the list.
    // With rows 5, 9 replacing 5, and a void 12 replacing 9, rows 5 and 9 are gone and 12 is void,
    // so nothing stands.
    for (const DoseRecord& d : history) {
        if (d.replaces > 0)
            gone.insert(d.replaces);
    }
    QList<DoseRecord> out;
    for (const DoseRecord& d : history) {
        if (!gone.contains(d.rowid) && !d.isVoid)
            out.append(d);
    }
    return out;
}

// Keyed by dose name, so if two standing rows share one, the later row's text remains. Rows from
// other sources than a scan or another clinic get no entry.
QHash<QString, QString> doseDetails(const QList<DoseRecord>& standing)
{
    QHash<QString, QString> details;
    for (const DoseRecord& d : standing) {
        if (d.source == kElsewhere) {
            details.insert(d.dose, QStringLiteral("外单位：") + d.place);
        } else if (d.source == kScanned) {
            QStringList parts{d.productName, QStringLiteral("批号 ") + d.lot};
            if (!d.site.isEmpty())
                parts << d.site;
            details.insert(d.dose, parts.join(QStringLiteral("，")));
        }
    }
    return details;
}

certificate::DetailsProvider registerDetails(const store::AppFolder& folder)
{
    // The folder is captured by value, so the provider can outlive this call. Each question opens
    // the register anew and so sees corrections made since the last one.
    return [folder](const QString& goldCard, const QString& dose,
                    const QDate& given) -> std::optional<certificate::DoseDetails> {
        bool isNumber = false;
        const qlonglong card = goldCard.toLongLong(&isNumber);
        if (!isNumber)
            return std::nullopt;
        QList<DoseRecord> standing;
        try {
            store::Database records(folder, store::DbFile::Records);
            standing = standingDoses(doseHistory(records, card));
        } catch (const store::Error&) {
            return std::nullopt; // the certificate still prints the dose's name and date
        }
        for (const DoseRecord& d : standing) {
            // Name and date must both agree: a certificate line whose date differs from the
            // register gets no details rather than those of another entry.
            if (d.dose != dose || d.givenDate != given)
                continue;
            if (d.source == kElsewhere)
                return certificate::DoseDetails{{}, {}, {}, d.place};
            if (d.source == kScanned)
                return certificate::DoseDetails{d.productName, d.lot, d.maker, {}};
        }
        return std::nullopt;
    };
}

// The lot must match exactly. Replaced and void rows are left to standingDoseRows to drop, so a
// recall does not use standingDoses here.
QList<DoseRecord> dosesOfLot(store::Database& records, const QString& lot)
{
    return dosesFrom(store::standingDoseRows(records, Filter::where(dc::kLot, Op::Eq, lot)));
}

QVariantList cardsWithDoses(store::Database& records, const store::Condition& condition)
{
    store::Filter filter;
    filter.add(store::Conj::And, condition);
    const store::Rows rows = store::standingDoseRows(records, filter);
    QVariantList cards;
    QSet<qlonglong> seen;
    for (int i = 0; i < rows.rows.size(); ++i) {
        const qlonglong card = rows.value(i, dc::kGoldCard).toLongLong();
        // The set is there for a quick test, the list keeps the order of first appearance: rows of
        // cards 7, 3, 7 give 7, 3.
        if (!seen.contains(card)) {
            seen.insert(card);
            cards.append(card);
        }
    }
    return cards;
}

// Writes the correction as a new row and returns its rowid; the old row stays as it is. For a void
// correction only isVoid and reason are taken from c, the rest comes from old.
qint64 appendCorrection(store::Database& records, const DoseRecord& old, DoseRecord c, const QString& who,
                        const QDateTime& when)
{
    if (c.reason.trimmed().isEmpty())
        throw store::Error(store::Error::Generic, QStringLiteral("更正接种记录须写明原因。"));
    store::Database::Transaction tx(records);
    // A row may be replaced once, which keeps corrections a single chain with one newest row.
    // replaced() asks the database because old may have been read before someone else corrected
    // it.
    if (old.isVoid || replaced(records, old.rowid))
        throw store::Error(store::Error::Generic,
                           QStringLiteral("这条接种记录已经被更正过，请在最新的一条上更正。"));
    c.replaces = old.rowid;
    c.goldCard = old.goldCard;
    c.by = who;
    c.at = when;
    if (c.isVoid) {
        // A row that takes the dose back keeps what it takes back, so the row reads alone.
        const QString reason = c.reason;
        // Overwrites all of c, the fields set above included, so the reason is saved beforehand
        // and replaces, by and at are set again. Otherwise the row would carry the reason, author
        // and time of the entry it takes back.
        c = old;
        c.replaces = old.rowid;
        c.isVoid = true;
        c.reason = reason;
        c.by = who;
        c.at = when;
    }
    const qint64 rowid = records.append(store::table::kDoseRegister, doseValues(c));
    tx.commit();
    return rowid;
}

// Builds the row without writing it; markCardDeleted appends it. The name is cut to 8 characters
// and the account to 20.
store::Values deletedCardValues(qlonglong goldCard, const QString& name, const QDate& birthDate,
                                const QString& who, const QDateTime& when)
{
    namespace kc = store::deletedCardColumn;
    return {{kc::kGoldCard, goldCard},
            {kc::kName, textOrNull(name.left(8))},
            {kc::kBirthDate, dateOrNull(birthDate)},
            {kc::kBy, who.left(20)},
            {kc::kAt, timeText(when)}};
}

void markCardDeleted(store::Database& records, qlonglong goldCard, const QString& name,
                     const QDate& birthDate, const QString& who, const QDateTime& when)
{
    records.append(store::table::kDeletedCards, deletedCardValues(goldCard, name, birthDate, who, when));
}

// One mark is enough, and a card marked twice gives the same answer.
bool cardDeleted(store::Database& records, qlonglong goldCard)
{
    return records.count(store::table::kDeletedCards,
                         Filter::where(store::deletedCardColumn::kGoldCard, Op::Eq, goldCard)) > 0;
}

} // namespace clinic
