#pragma once
// The audit trail: one row per changed value (when, who, table, key, column, old and new value),
// appended to the log table of the same file as the change, in the same transaction, so a change
// and its row are kept or lost together. Nothing in the programs updates or deletes a log row. A
// password or its hash never enters the log: the accounts' password column is logged as changed,
// without its value.
//
// Restrictions: appendAudit must run inside a Database::Transaction of the file that holds the
// change (transactions do not nest).

#include "Database.h"
#include "Vocabulary.h"

#include <QDateTime>

#include <list>
#include <memory>
#include <vector>

namespace store {

inline const QString kAuditTable = table::kAudit;

/// The log table's layout; every file of the clinic may hold one.
const TableDef& auditTable();

/// Who makes a change and when; the login name of the account, or a word in brackets for the
/// programs' own writes ("（登录）").
struct AuditStamp
{
    QString who;
    QDateTime when;
};

/// One changed value. A new row is logged with an empty old value, a removed one with an empty new
/// value; a whole card added or deleted is one change whose value lists its filled columns.
struct Change
{
    QString table;
    QString key;
    QString column;
    QString oldValue;
    QString newValue;
};

/// One row of the log as it is read back, with the file it was kept in.
struct AuditEntry
{
    QDateTime when;
    QString who;
    QString file;
    Change change;
};

/// Commits a write and its log rows. A COMMIT that fails for a full disk is told as the store
/// tells a full disk elsewhere (Transaction::commit passes on only the driver's text). Throws Error.
void commitWrite(Database& db, Database::Transaction& tx);

/// Adds the log table and its index on the time to a file that lacks them. Throws Error.
void ensureAuditTable(Database& db);

/// Appends the rows of these changes; nothing when there are none. Throws Error.
void appendAudit(Database& db, const AuditStamp& stamp, const QList<Change>& changes);

/// The changes between two versions of a row, one per column whose text differs.
QList<Change> changesOf(const QString& table, const QString& key, const QStringList& columns,
                        const QVariantList& before, const QVariantList& after);

/// A row as one text, "列=值" for each filled column joined by "；", for a row added or removed.
QString rowText(const QStringList& columns, const QVariantList& values);

/// A value as the log keeps it: dates as YYYY-MM-DD, yes/no as 是 or 否.
QString auditText(const QVariant& value);

// Writes with their log rows, each in a transaction of its own. The key of a row in the log is its
// place in the table ("第3行"); a settings row's is "设置".
qint64 appendLogged(Database& db, const AuditStamp& stamp, const QString& table, const Values& values);
void updateLogged(Database& db, const AuditStamp& stamp, const QString& table, qint64 rowid,
                  const Values& values);
void updateFirstLogged(Database& db, const AuditStamp& stamp, const QString& table, const Values& values);
void removeLogged(Database& db, const AuditStamp& stamp, const QString& table, qint64 rowid);
/// Writes a settings row (its first row, appended when the table has none) inside the caller's
/// transaction, with its log rows when `stamp` names someone.
void writeSettingsRow(Database& db, const AuditStamp& stamp, const QString& table, const Values& values);
/// The log rows of an update, read from the row as it stands: for a caller that holds its own
/// transaction, before it writes.
QList<Change> updateChanges(Database& db, const QString& table, qint64 rowid, const Values& values,
                            const QString& key);

/// The log row of a rebuild of the card file: the copy that keeps the old cards (empty when there
/// were none) and the new file's vaccines.
Change rebuildChange(const QString& oldCopy, const QStringList& vaccineNames);

/// Copies every log row of a file into another (the card file's log into the file that a rebuild
/// makes to replace it), in one transaction of the receiving file. Throws Error.
void carryAudit(Database& from, Database& into);

/// What the log window and the export filter by; an empty part does not narrow.
struct AuditFilter
{
    QDateTime from; ///< first moment included
    QDateTime to;   ///< last moment included
    QString who;
    QString key;
};

/// The log rows of a file that the filter selects, oldest first. A file without the log table has
/// none. Throws Error.
QList<AuditEntry> readAudit(Database& db, const AuditFilter& filter);

/// The log rows of every file of the clinic that can be opened, merged oldest first.
/// Throws Error when a file holding a log cannot be read.
QList<AuditEntry> readClinicAudit(const AppFolder& folder, const AuditFilter& filter);

/// The same rows for a window, held without loading them: a month of a county's clinic is
/// hundreds of thousands of rows. Only each row's file and key are read at once, in time order
/// through the index on the time; the rows themselves are read a block at a time when asked for,
/// into a bounded cache. The files stay open while the listing lives.
class AuditListing
{
public:
    /// Reads which rows the filter selects. Throws Error when a file holding a log cannot be read.
    AuditListing(const AppFolder& folder, const AuditFilter& filter);
    ~AuditListing();
    AuditListing(const AuditListing&) = delete;
    AuditListing& operator=(const AuditListing&) = delete;

    int size() const { return int(m_keys.size()); }
    /// A row of the listing, 0 oldest. Throws Error.
    const AuditEntry& entry(int row);

    static constexpr int kBlockRows = 256;
    static constexpr int kCachedBlocks = 16;

private:
    struct Key
    {
        int file;
        qint64 rowid;
    };
    struct Block
    {
        int index;
        std::vector<AuditEntry> entries;
    };

    std::vector<std::unique_ptr<Database>> m_files;
    std::vector<Key> m_keys;
    std::list<Block> m_cache; // most recently used first
};

} // namespace store
