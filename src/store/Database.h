#pragma once
// One open database file of the application folder. Every read without an ordering comes back
// in stored order (rowid order); every write is checked against the column's declared type and
// width first, so a too-long text or a non-date is refused with a message that names the column.
// Each object owns its own SQLite connection with a busy timeout, so the two programs and
// several windows may have the same file open at once.
//
// What a caller must do:
// - use an object from one thread only: its connection belongs to the thread that opened it;
// - never open a Transaction inside another on the same object: transactions do not nest, and a
//   write outside one is a transaction of its own;
// - name tables and columns from the vocabulary (Vocabulary.h), never from what someone typed;
//   values are always bound, so any text is safe as a value;
// - expect every call to throw Error: its description is meant for the clerk (Trouble.h adds the
//   advice for the folder).
//
// The parts: the connection and the layout here (Database.cpp), the statements that read
// (DatabaseReads.cpp) and write (DatabaseWrites.cpp), the value mapping (ValueMapping.cpp), the
// guard of the open file (FileGuard.cpp) and the errors in words (DatabaseErrors.cpp).

#include "AppFolder.h"
#include "Error.h"
#include "Filter.h"
#include "Schema.h"
#include "Server.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace store {

class Dialect;

using Values = QList<QPair<QString, QVariant>>;

struct Row
{
    qint64 rowid = 0;
    QVariantList values;

    bool isNull() const { return rowid == 0; }
    QVariant value(int i) const { return i >= 0 && i < values.size() ? values.at(i) : QVariant(); }
};

struct Rows
{
    QStringList columns;
    QList<Row> rows;

    int indexOf(const QString& column) const { return columns.indexOf(column); }
    /// Throws Error(NoSuchColumn) for a column the rows were not read with: a misspelled name
    /// must not read as an empty value.
    QVariant value(int row, const QString& column) const
    {
        const int i = indexOf(column);
        if (i < 0)
            throw Error(Error::NoSuchColumn, QStringLiteral("读取的数据中没有“%1”这一项。").arg(column));
        return rows.at(row).value(i);
    }
};

class Database
{
public:
    /// Opens an existing file; throws Error (MissingFile, "找不到数据库文件：New.mdb") when it is not there.
    Database(const AppFolder& folder, DbFile file);
    /// Opens an existing file by its path (used by tools that work on copies).
    explicit Database(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    /// For a new file that nothing else has open, filled with its journal off: this connection's
    /// own writes then change the first page directly, so the check for a file overwritten in
    /// place takes every first page it finds as its own until this is turned off again.
    void setWritingWithoutJournal(bool on) { m_withoutJournal = on; }
    QString displayName() const; // the file name for messages
    /// The tables are a schema on a PostgreSQL server rather than a file.
    bool onServer() const { return m_server.has_value(); }

    // Layout, read from the file itself.
    bool hasTable(const QString& table);
    QList<Column> columns(const QString& table);
    QStringList columnNames(const QString& table);
    int columnCount(const QString& table) { return columns(table).size(); }
    /// The column of a table by exact name; throws Error(NoSuchColumn) when the table has none.
    Column column(const QString& table, const QString& name);

    // Reading, always in stored order.
    Rows select(const QString& table, const Filter& filter = {});
    Rows selectColumns(const QString& table, const QStringList& columns, const Filter& filter = {});
    /// The same rows, a block of at most `block` at a time handed to `take`, so that a million
    /// cards never sit in memory at once. Throws Error, and whatever `take` throws.
    void scanColumns(const QString& table, const QStringList& columns, int block,
                     const std::function<void(const Rows&)>& take, const Filter& filter = {});
    qint64 count(const QString& table, const Filter& filter = {});
    /// The settings row: the first row in stored order (a null Row when the table is empty).
    Row first(const QString& table);
    /// The last row in stored order (a null Row when the table is empty).
    Row last(const QString& table);
    Row byRowid(const QString& table, qint64 rowid);
    /// The first row in stored order that the filter selects (a null Row when none does).
    Row firstWhere(const QString& table, const Filter& filter);

    // Writing.
    /// Adds a table that a file made by an older version lacks.
    void createTable(const TableDef& table);
    qint64 append(const QString& table, const Values& values);
    /// Appends many rows of the same columns, each row's values in the columns' order.
    void appendMany(const QString& table, const QStringList& columns, const QList<QVariantList>& rows);
    void update(const QString& table, qint64 rowid, const Values& values);
    void updateFirst(const QString& table, const Values& values);
    void remove(const QString& table, qint64 rowid);

    // Whole-file care.
    /// SQLite's check of every page and record: "ok", or what is wrong.
    QString quickCheck();
    /// Writes the journal into the file itself; false when another connection keeps it busy.
    bool checkpoint();
    /// A compact, consistent copy of the whole file into a new file at path.
    void copyInto(const QString& path);

    /// The value as it is bound for a column: a date as ISO text, yes/no as 0 or 1. Throws Error
    /// naming the column when the value does not fit.
    QVariant toStored(const Column& column, const QVariant& value) const;
    static QVariant fromStored(const Column& column, const QVariant& stored);
    /// Throws Error naming the column for a text holding the null character, which the server
    /// cannot keep or compare; a query's is a Mismatch, a write's a CheckFailed.
    static void refuseNul(const Column& column, const QString& text, bool query);

    /// A transaction that rolls back unless committed. It holds the file's write lock from its
    /// start, so its reads and writes see no other program's writes in between (on a server,
    /// none over the whole file; see Scope).
    class Transaction
    {
    public:
        /// On a server the store's own writes of one row share the lock with each other: desks
        /// adding cards at once do not queue behind one another, and still wait for, and keep
        /// out, a transaction over the whole file. A SQLite file has one writer either way.
        enum class Scope { WholeFile, OneRow };
        explicit Transaction(Database& db, Scope scope = Scope::WholeFile);
        ~Transaction();
        void commit();

    private:
        Database& m_db;
        bool m_done = false;
    };

    /// Throws Error when the open file is no longer the sound file at its path: moved, deleted or
    /// replaced (Moved), or overwritten or cut short in place (Corrupt). Every read and write asks
    /// it first, so nothing is written into a file that is gone and nothing is confirmed after it.
    void verifyFile();

    /// For a window that closes: when the open file is no longer at its path (moved or deleted
    /// while the program ran), what this connection still reads, the last confirmed cards among
    /// it, is written into a copy beside the path before the connection closes. Returns what to
    /// tell the clerk, empty when the file is where it was. Never throws.
    QString rescueAtClose();

private:
    friend class Statements;

    /// Runs a statement whose identifiers were quoted by quoteIdent and whose values are bound;
    /// a failure names the table when one is given.
    QSqlQuery run(const QString& sql, const QVariantList& binds = {}, const QString& table = {});
    /// Runs a statement as run() does and hands its result to read, which is the only one to see
    /// it. On a server the statement's prepared form stays on the connection for the next run of
    /// the same text: QPSQL would otherwise prepare and free it anew on every run, two round trips
    /// more for each of a save's statements. For the statements a desk runs again and again.
    void runKept(const QString& sql, const QVariantList& binds,
                 const std::function<void(QSqlQuery&)>& read = {}, const QString& table = {});
    QSqlQuery runOnce(const QString& sql, const QVariantList& binds, const QString& table);
    void runKeptOnce(const QString& sql, const QVariantList& binds,
                     const std::function<void(QSqlQuery&)>& read, const QString& table);
    /// The WHERE clause of a filter on a table (empty when the filter is), with its bound values
    /// appended to binds. Throws Error for an unknown column or a value the column cannot compare.
    QString whereSql(const QString& table, const Filter& filter, QVariantList& binds);
    Error errorFrom(const QSqlError& error, const QString& table = {}) const;
    /// Throws the error of a failed statement (errorFrom).
    [[noreturn]] void throwFailed(QSqlQuery& q, const QString& table = {});

    void open();
    void openServer(DbFile file);
    /// The connection, opened anew first when the server dropped the last one: a server restarted
    /// or a network that came back is then only one failed action for the desk, not a window to
    /// close. Never inside a transaction, whose work died with the old connection.
    QSqlDatabase& live();
    /// Runs `send` once more, on a new connection, when it failed because the server had dropped
    /// the connection and the statement only reads (or begins a transaction): the server did
    /// nothing for it, so the clerk's action, a preview or a save, goes on after a server restart.
    /// A write is never sent twice: whether the server did it cannot be known.
    void againIfDropped(const QString& sql, const std::function<void()>& send);
    /// Runs a write in a transaction of its own on the server, so that it waits for the file's
    /// write lock as every write to a SQLite file does; as it is elsewhere.
    template <class F> auto writing(Transaction::Scope scope, F f);
    Column columnNamed(const QString& name, const QString& table) const;
    /// Appends the rows of a query that selects the rowid and then these columns.
    void readRows(QSqlQuery& q, const QList<Column>& cols, const QString& table, Rows& into) const;
    /// Why the open file's own first bytes are no database any more; empty while they are.
    QString headerDamage();
    /// Whether a first page that differs from the one last seen is a newer one of the same file,
    /// which a checkpoint copied from the journal.
    /// `journalRestarted`: the journal's own header changed since the last look.
    bool checkpointedHeader(const QByteArray& header, bool journalRestarted);
    /// Keeps SQLite from writing this connection's journal into the file now at the path.
    void keepJournalOut();
    QString damageInPlaceKey() const;
    bool isDamagedInPlace() const;
    /// For a file overwritten or cut in place: keeps its journal out of it and aside, and makes a
    /// copy of a backup with the journal over it, once for all connections of the process.
    /// Returns what to tell the clerk and ask of them.
    QString rescueDamagedInPlace();
    /// Writes what this connection still reads into a copy beside the file; its name, or empty.
    QString rescueCopy();
    void checkBeforeWrite();
    qint64 appendRow(const QString& table, const Values& values);
    void appendRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows);
    void updateRow(const QString& table, qint64 rowid, const Values& values);
    void removeRow(const QString& table, qint64 rowid);

    QString m_path;
    QString m_connectionName;
    std::unique_ptr<QSqlDatabase> m_db;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    // The file's first bytes and size as this connection last found them its own: a first page
    // changed other than by a checkpoint, or a file shorter than it says, is another file now.
    QByteArray m_seenHeader;
    qint64 m_seenSize = 0;
    int m_seenRewrites = 0;
    bool m_withoutJournal = false;
    QByteArray m_seenJournal; // the journal's header then: it changes when the journal starts again
    bool m_registered = false;
    // The journal files this connection uses, so that they can be told from another file's.
    quint64 m_walInode = 0;
    quint64 m_shmInode = 0;
    QHash<QString, QList<Column>> m_columns;
    std::optional<ServerConfig> m_server;
    const Dialect* m_dialect = nullptr; // the engine's words, chosen as the file is opened
    QString m_fileName;
    int m_lockKey = 0;
    DbFile m_file = DbFile::Start;
    bool m_inTransaction = false;
    // A statement that failed inside a server transaction, kept until the transaction ends: the
    // server frees its prepared form only then.
    std::vector<QSqlQuery> m_failedInTransaction;
    // The statements kept prepared on the server connection, by their text (runKept).
    std::map<QString, std::unique_ptr<QSqlQuery>> m_kept;
    // Set by errorFrom when the server connection was lost, so that the next statement reconnects.
    mutable bool m_lost = false;
};

} // namespace store
