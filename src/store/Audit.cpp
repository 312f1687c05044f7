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
    if (!db.hasTable(kAuditTable))
        ensureAuditTable(db);
    const QString when = timeText(stamp.when);
    QList<QVariantList> rows;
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

QString rowKey(qint64 rowid)
{
    return QStringLiteral("第%1行").arg(rowid);
}

} // namespace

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
    if (!first.isNull())
        changes = updateChanges(db, table, first.rowid, values, QStringLiteral("设置"));
    db.updateFirst(table, values);
    appendAudit(db, stamp, changes);
    commitWrite(db, tx);
}

void writeSettingsRow(Database& db, const AuditStamp& stamp, const QString& table, const Values& values)
{
    const Row first = db.first(table);
    QList<Change> changes;
    if (first.isNull()) {
        db.append(table, values);
        for (const auto& [column, value] : values)
            changes.append(Change{table, QStringLiteral("设置"), column, {}, auditText(value)});
    } else {
        changes = updateChanges(db, table, first.rowid, values, QStringLiteral("设置"));
        db.updateFirst(table, values);
    }
    if (!stamp.who.isEmpty())
        appendAudit(db, stamp, changes);
}

void removeLogged(Database& db, const AuditStamp& stamp, const QString& table, qint64 rowid)
{
    Database::Transaction tx(db, Database::Transaction::Scope::OneRow);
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

void carryAudit(Database& from, Database& into)
{
    if (!from.hasTable(kAuditTable))
        return;
    ensureAuditTable(into);
    QStringList names;
    for (const Column& c : auditTable().columns)
        names.append(c.name);
    Database::Transaction tx(into);
    from.scanColumns(kAuditTable, names, 2000, [&](const Rows& rows) {
        QList<QVariantList> block;
        for (const Row& r : rows.rows)
            block.append(r.values);
        into.appendMany(kAuditTable, names, block);
    });
    commitWrite(into, tx);
}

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
        if (!v.isEmpty())
            parts.append(columns.at(i) + QLatin1Char('=') + v);
    }
    return parts.join(QStringLiteral("；"));
}

QList<AuditEntry> readAudit(Database& db, const AuditFilter& filter)
{
    QList<AuditEntry> out;
    if (!db.hasTable(kAuditTable))
        return out;
    QStringList where;
    QVariantList binds;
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
    QStringList cols;
    for (const Column& c : auditTable().columns)
        cols.append(quoteIdent(c.name));
    QString sql =
        QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), quoteIdent(kAuditTable));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY %1, rowid").arg(quoteIdent(kWhen));
    QSqlQuery q = Statements::run(db, sql, binds);
    const QString file = db.displayName();
    while (q.next()) {
        out.append(AuditEntry{QDateTime::fromString(q.value(0).toString(), kTimeFormat),
                              q.value(1).toString(), file,
                              Change{q.value(2).toString(), q.value(3).toString(), q.value(4).toString(),
                                     q.value(5).toString(), q.value(6).toString()}});
    }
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
    std::stable_sort(all.begin(), all.end(),
                     [](const AuditEntry& a, const AuditEntry& b) { return a.when < b.when; });
    return all;
}

} // namespace store
