/*
 * Keeps a log of changes in the database file they were made in: who changed which column of which
 * row, from what, to what. The helpers named `...Logged` open a transaction, make the change,
 * append its log rows and end with `commitWrite`, so that data and log stand or fall together.
 * `auditText` gives the text by which values are compared and logged. For reading, `readAudit`
 * takes one file, `readClinicAudit` joins the files in memory, and `AuditListing` holds only the
 * merged keys and fetches the entries in cached blocks.
 */
#include "Audit.h"

#include "Statements.h"

#include <QDate>

#include <algorithm>

namespace store {

namespace {

const QString kWhen = QStringLiteral("时间");
const QString kWho = QStringLiteral("账户");
const QString kTable = QStringLiteral("表");
const QString kKey = QStringLiteral("键");
const QString kColumn = QStringLiteral("列");
const QString kOld = QStringLiteral("旧值");
const QString kNew = QStringLiteral("新值");

const QString& kTimeFormat = kStoredTimeFormat;

// Used for the stored times and for the bounds of a filter alike: they are compared as text, which
// works only while both have the same format.
QString timeText(const QDateTime& t)
{
    return t.toString(kTimeFormat);
}

} // namespace

const TableDef& auditTable()
{
    static const TableDef t{kAuditTable,
                            TableKind::List,
                            {Column{kWhen, ColumnType::Text, 19}, Column{kWho, ColumnType::Text, 20},
                             Column{kTable, ColumnType::Text, 0}, Column{kKey, ColumnType::Text, 0},
                             Column{kColumn, ColumnType::Text, 0}, Column{kOld, ColumnType::Text, 0},
                             Column{kNew, ColumnType::Text, 0}}};
    return t;
}

// Gives a full disk one error number and a message naming the file, whichever way it was reported.
// An Error that already has the number Full, and any other, is passed on unchanged.
void commitWrite(Database& db, Database::Transaction& tx)
{
    try {
        tx.commit();
    } catch (const Error& e) {
        // SQLite's own text for SQLITE_FULL.
        if (e.number() != Error::Full && e.description().contains(QLatin1String("disk is full")))
            throw Error(
                Error::Full,
                QStringLiteral("磁盘已满，不能写入：%1。请腾出磁盘空间后再试。").arg(db.displayName()));
        throw;
    }
}

void ensureAuditTable(Database& db)
{
    if (!db.hasTable(kAuditTable))
        db.createTable(auditTable());
    // The log window asks for a period: a month of a large clinic is read through this index.
    Statements::run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                            .arg(quoteIdent(kAuditTable + QStringLiteral("_时间")), quoteIdent(kAuditTable),
                                 quoteIdent(kWhen)));
}

void appendAudit(Database& db, const AuditStamp& stamp, const QList<Change>& changes)
{
    if (changes.isEmpty())
        return;
    // Spares the index statement on each logged write; it runs from here only when the table is
    // first made.
    if (!db.hasTable(kAuditTable))
        ensureAuditTable(db);
    // Taken once, so all rows of one call carry the same time; their order within it is that of
    // their rowids.
    const QString when = timeText(stamp.when);
    QList<QVariantList> rows;
    // The name is cut to the 20 characters the column 账户 is declared with.
    for (const Change& c : changes)
        rows.append({when, stamp.who.left(20), c.table, c.key, c.column, c.oldValue, c.newValue});
    if (rows.size() == 1) {
        const QVariantList& r = rows.first();
        db.append(kAuditTable, {{kWhen, r.at(0)},
                                {kWho, r.at(1)},
                                {kTable, r.at(2)},
                                {kKey, r.at(3)},
                                {kColumn, r.at(4)},
                                {kOld, r.at(5)},
                                {kNew, r.at(6)}});
        return;
    }
    db.appendMany(kAuditTable, {kWhen, kWho, kTable, kKey, kColumn, kOld, kNew}, rows);
}

namespace {

// Names a row by its rowid, so rowid 12 gives 第12行. A reader who filters the log by key must use
// this same form.
QString rowKey(qint64 rowid)
{
    return QStringLiteral("第%1行").arg(rowid);
}

} // namespace

// Must run before the update is written, because it reads the old values from the file. It only
// compares: a column set to the value it has gives no change, and an empty list means there is
// nothing to log.
QList<Change> updateChanges(Database& db, const QString& table, qint64 rowid, const Values& values,
                            const QString& key)
{
    const Row before = db.byRowid(table, rowid);
    const QStringList names = db.columnNames(table);
    QList<Change> changes;
    for (const auto& [column, value] : values) {
        const QString was = auditText(before.value(int(names.indexOf(column))));
        const QString now = auditText(value);
        if (was != now)
            changes.append(Change{table, key, column, was, now});
    }
    return changes;
}

// The row is logged as one entry with its filled columns in the new value, not as one entry per
// column. The log key is made from the rowid, which is known only after the append, hence the
// order inside the transaction.
qint64 appendLogged(Database& db, const AuditStamp& stamp, const QString& table, const Values& values)
{
    QStringList names;
    QVariantList list;
    for (const auto& [column, value] : values) {
        names.append(column);
        list.append(value);
    }
    Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
    const qint64 rowid = db.append(table, values);
    appendAudit(db, stamp,
                {Change{table, rowKey(rowid), QStringLiteral("（新建）"), {}, rowText(names, list)}});
    commitWrite(db, tx);
    return rowid;
}

void updateLogged(Database& db, const AuditStamp& stamp, const QString& table, qint64 rowid,
                  const Values& values)
{
    Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
    // Taken inside the transaction and before `update`; after it, old and new would be equal and
    // nothing would be logged.
    const QList<Change> changes = updateChanges(db, table, rowid, values, rowKey(rowid));
    db.update(table, rowid, values);
    appendAudit(db, stamp, changes);
    commitWrite(db, tx);
}

void updateFirstLogged(Database& db, const AuditStamp& stamp, const QString& table, const Values& values)
{
    Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
    const Row first = db.first(table);
    QList<Change> changes;
    // An empty table has no old values to compare, so `changes` stays empty and `appendAudit`
    // returns without writing.
    if (!first.isNull())
        changes = updateChanges(db, table, first.rowid, values, QStringLiteral("设置"));
    db.updateFirst(table, values);
    appendAudit(db, stamp, changes);
    commitWrite(db, tx);
}

// Opens no transaction and commits nothing, unlike its neighbours: a caller who needs the row and
// its log kept together must hold a transaction around the call.
void writeSettingsRow(Database& db, const AuditStamp& stamp, const QString& table, const Values& values)
{
    const Row first = db.first(table);
    QList<Change> changes;
    if (first.isNull()) {
        db.append(table, values);
        // A new row logs each given column with an empty old value, even when the new value is
        // empty too.
        for (const auto& [column, value] : values)
            changes.append(Change{table, QStringLiteral("设置"), column, {}, auditText(value)});
    } else {
        changes = updateChanges(db, table, first.rowid, values, QStringLiteral("设置"));
        db.updateFirst(table, values);
    }
    // An empty account name in the stamp means that the settings are written without a log.
    if (!stamp.who.isEmpty())
        appendAudit(db, stamp, changes);
}

void removeLogged(Database& db, const AuditStamp& stamp, const QString& table, qint64 rowid)
{
    Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
    // The row is read before it is removed, since its whole text becomes the old value of the log
    // entry.
    const Row before = db.byRowid(table, rowid);
    db.remove(table, rowid);
    appendAudit(db, stamp,
                {Change{table,
                        rowKey(rowid),
                        QStringLiteral("（删除）"),
                        rowText(db.columnNames(table), before.values),
                        {}}});
    commitWrite(db, tx);
}

// Only builds the entry; the caller has to append it. It concerns the table as a whole, so the key
// is empty.
Change rebuildChange(const QString& oldCopy, const QStringList& vaccineNames)
{
    return Change{kCardTable, QString(), QStringLiteral("（重建）"), oldCopy,
                  vaccineNames.join(QStringLiteral("、"))};
}

// Adds the log of `from` to whatever `into` already holds, so a second call would enter the same
// rows twice.
void carryAudit(Database& from, Database& into)
{
    if (!from.hasTable(kAuditTable))
        return;
    ensureAuditTable(into);
    QStringList names;
    for (const Column& c : auditTable().columns)
        names.append(c.name);
    // One transaction spans all blocks: if reading or writing fails halfway, no part of the log is
    // left behind in `into`. The blocks of 2000 rows keep a long log from being held in memory at
    // once.
    Database::Transaction tx(into);
    from.scanColumns(kAuditTable, names, 2000, [&](const Rows& rows) {
        QList<QVariantList> block;
        for (const Row& r : rows.rows)
            block.append(r.values);
        into.appendMany(kAuditTable, names, block);
    });
    commitWrite(into, tx);
}

// Null and empty text both become an empty text, so a change from one to the other does not count
// as a change. The same holds for the time of day: 2024-03-05 14:30 and 2024-03-05 16:00 both give
// 2024-03-05.
QString auditText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return value.toString();
    }
}

QList<Change> changesOf(const QString& table, const QString& key, const QStringList& columns,
                        const QVariantList& before, const QVariantList& after)
{
    QList<Change> changes;
    // Columns and values are matched by position. `value(i)` gives an invalid QVariant past the
    // end of a list, so a shorter `before` or `after` counts as empty there.
    for (int i = 0; i < columns.size(); ++i) {
        const QString was = auditText(before.value(i));
        const QString now = auditText(after.value(i));
        if (was != now)
            changes.append(Change{table, key, columns.at(i), was, now});
    }
    return changes;
}

QString rowText(const QStringList& columns, const QVariantList& values)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        const QString v = auditText(values.value(i));
        // Empty columns are left out: 姓名 = 张, 电话 empty and 剂次 = 2 give 姓名=张；剂次=2.
        if (!v.isEmpty())
            parts.append(columns.at(i) + QLatin1Char('=') + v);
    }
    return parts.join(QStringLiteral("；"));
}

namespace {

/// The filter as a WHERE clause of bound values; empty when it narrows nothing.
QString auditWhere(const AuditFilter& filter, QVariantList& binds)
{
    // Each condition adds its `?` and its bound value together; the values are bound by position,
    // so the two must stay in the same order. Both time bounds are inclusive.
    QStringList where;
    if (filter.from.isValid()) {
        where.append(quoteIdent(kWhen) + QStringLiteral(" >= ?"));
        binds.append(timeText(filter.from));
    }
    if (filter.to.isValid()) {
        where.append(quoteIdent(kWhen) + QStringLiteral(" <= ?"));
        binds.append(timeText(filter.to));
    }
    if (!filter.who.isEmpty()) {
        where.append(quoteIdent(kWho) + QStringLiteral(" = ?"));
        binds.append(filter.who);
    }
    if (!filter.key.isEmpty()) {
        where.append(quoteIdent(kKey) + QStringLiteral(" = ?"));
        binds.append(filter.key);
    }
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

// Lists the columns in the order of `auditTable()`. `entryFrom` reads them by offset, so a column
// added or moved there must be moved in it too.
QString auditColumnsSql()
{
    QStringList cols;
    for (const Column& c : auditTable().columns)
        cols.append(quoteIdent(c.name));
    return cols.join(QStringLiteral(", "));
}

/// A log row read with auditColumnsSql() from column `first` on.
AuditEntry entryFrom(const QSqlQuery& q, int first, const QString& file)
{
    return AuditEntry{
        QDateTime::fromString(q.value(first).toString(), kTimeFormat), q.value(first + 1).toString(), file,
        Change{q.value(first + 2).toString(), q.value(first + 3).toString(), q.value(first + 4).toString(),
               q.value(first + 5).toString(), q.value(first + 6).toString()}};
}

} // namespace

QList<AuditEntry> readAudit(Database& db, const AuditFilter& filter)
{
    QList<AuditEntry> out;
    if (!db.hasTable(kAuditTable))
        return out;
    QVariantList binds;
    // Building the text also fills `binds`, so this must come before the query is run. The rowid
    // in the order keeps entries of the same second as they were written.
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4, rowid")
            .arg(auditColumnsSql(), quoteIdent(kAuditTable), auditWhere(filter, binds), quoteIdent(kWhen));
    QSqlQuery q = Statements::run(db, sql, binds);
    const QString file = db.displayName();
    while (q.next())
        out.append(entryFrom(q, 0, file));
    // `next()` returns false at the end and on an error alike; without this check a broken read
    // would pass for a short log.
    if (q.lastError().isValid())
        throw Statements::errorFrom(db, q.lastError(), kAuditTable);
    return out;
}

QList<AuditEntry> readClinicAudit(const AppFolder& folder, const AuditFilter& filter)
{
    QList<AuditEntry> all;
    for (DbFile file : kDbFiles) {
        std::unique_ptr<Database> db;
        try {
            db = std::make_unique<Database>(folder, file);
        } catch (const Error&) {
            continue; // a file that is not there holds no log
        }
        all.append(readAudit(*db, filter));
    }
    // Stable, so entries of the same second keep the order of the files and, within a file, that
    // of their rowids.
    std::stable_sort(all.begin(), all.end(),
                     [](const AuditEntry& a, const AuditEntry& b) { return a.when < b.when; });
    return all;
}

AuditListing::AuditListing(const AppFolder& folder, const AuditFilter& filter)
{
    // Each file's keys in time order, read from the index on the time alone on a file.
    std::vector<std::vector<std::pair<QString, qint64>>> parts;
    for (DbFile file : kDbFiles) {
        std::unique_ptr<Database> db;
        try {
            db = std::make_unique<Database>(folder, file);
        } catch (const Error&) {
            continue; // a file that is not there holds no log
        }
        if (!db->hasTable(kAuditTable))
            continue;
        QVariantList binds;
        QSqlQuery q =
            Statements::run(*db,
                            QStringLiteral("SELECT rowid, %1 FROM %2%3 ORDER BY %1, rowid")
                                .arg(quoteIdent(kWhen), quoteIdent(kAuditTable), auditWhere(filter, binds)),
                            binds);
        std::vector<std::pair<QString, qint64>> keys;
        while (q.next())
            keys.emplace_back(q.value(1).toString(), q.value(0).toLongLong());
        if (q.lastError().isValid())
            throw Statements::errorFrom(*db, q.lastError(), kAuditTable);
        // Both lists grow together and only here, so a part and its database have the same index
        // even when files were skipped. `Key::file` relies on this. The databases stay open for
        // `entry`.
        parts.push_back(std::move(keys));
        m_files.push_back(std::move(db));
    }
    // Merged oldest first; the stored time text sorts as the time does, and a tie keeps file order.
    std::size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    m_keys.reserve(total);
    std::vector<std::size_t> next(parts.size(), 0);
    // Each turn takes the earliest of the parts' next keys. With 09:00 and 09:05 in the first file
    // and 09:00 in the second, the order is first, second, first: the strict `<` leaves a tie with
    // the earlier file. As long as fewer than `total` keys are taken, some part has one left, so
    // `pick` is set.
    while (m_keys.size() < total) {
        int pick = -1;
        for (int f = 0; f < int(parts.size()); ++f) {
            if (next[f] < parts[f].size() &&
                (pick < 0 || parts[f][next[f]].first < parts[pick][next[pick]].first))
                pick = f;
        }
        m_keys.push_back(Key{pick, parts[pick][next[pick]++].second});
    }
}

AuditListing::~AuditListing() = default;

// `row` must be from 0 to below the number of keys. The returned reference points into the cache
// and holds only until its block is dropped, so copy the entry to keep it across further calls.
const AuditEntry& AuditListing::entry(int row)
{
    // If kBlockRows were 100, row 250 would be place 50 of block 2, which covers the keys 200 to
    // 299 or to the end of the list.
    const int index = row / kBlockRows;
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->index == index) {
            // Moves the block to the front without copying it, so the one at the back is the one
            // unused for longest.
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().entries.at(std::size_t(row % kBlockRows));
        }
    }
    const std::size_t first = std::size_t(index) * kBlockRows;
    const std::size_t end = std::min(m_keys.size(), first + kBlockRows);
    Block block{index, {}};
    block.entries.resize(end - first);
    for (int f = 0; f < int(m_files.size()); ++f) {
        QVariantList rowids;
        // The query returns its rows in no promised order and a block mixes files, so each rowid
        // is mapped to its place in the block.
        QHash<qint64, std::size_t> place;
        for (std::size_t k = first; k < end; ++k) {
            if (m_keys[k].file == f) {
                rowids.append(m_keys[k].rowid);
                place.insert(m_keys[k].rowid, k - first);
            }
        }
        if (rowids.isEmpty())
            continue;
        QStringList marks(rowids.size(), QStringLiteral("?"));
        Database& db = *m_files[std::size_t(f)];
        QSqlQuery q = Statements::run(
            db,
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                .arg(auditColumnsSql(), quoteIdent(kAuditTable), marks.join(QStringLiteral(", "))),
            rowids);
        const QString file = db.displayName();
        // A row deleted since the keys were read is not returned, and its place keeps a default
        // entry.
        while (q.next())
            block.entries[place.value(q.value(0).toLongLong())] = entryFrom(q, 1, file);
        if (q.lastError().isValid())
            throw Statements::errorFrom(db, q.lastError(), kAuditTable);
    }
    // Stored only when every file has been read, so an error above leaves no half-filled block in
    // the cache.
    m_cache.push_front(std::move(block));
    if (m_cache.size() > std::size_t(kCachedBlocks))
        m_cache.pop_back();
    return m_cache.front().entries.at(std::size_t(row % kBlockRows));
}

} // namespace store
