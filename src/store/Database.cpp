#include "Database.h"

#include "DatabaseParts.h"
#include "Dialect.h"

#include "CardLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace store {

using namespace parts;

namespace parts {

QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("pelv-db-%1").arg(++counter);
}

} // namespace parts

Database::Database(const AppFolder& folder, DbFile file) : m_path(folder.path(file))
{
    if (folder.onServer()) {
        if (!folder.server())
            throw Error(Error::CantOpen, folder.serverProblem());
        m_server = folder.server();
        openServer(file);
        return;
    }
    // SQLite would open an empty file as an empty database, and the clinic's cards would seem
    // gone without a word: such a file is no data file, and is said to be empty.
    const QFileInfo info(m_path);
    if (info.exists() && info.size() == 0 && !QFileInfo::exists(m_path + QStringLiteral("-wal")))
        throw Error(Error::Corrupt,
                    QStringLiteral("数据库文件 %1 是空的（0 字节），其中没有数据。请用备份恢复它"
                                   "（初始设定 → 备份与恢复）。")
                        .arg(info.fileName()));
    open();
}

Database::Database(const QString& path) : m_path(path)
{
    open();
}

Database::~Database()
{
    m_kept.clear(); // freed while the connection is open
    // A file overwritten or cut in place: SQLite's checkpoint at close would write this journal
    // into whatever file stands there now.
    bool damagedInPlace = false;
    if (m_registered && m_db && m_db->isOpen() && fileIdOf(m_path) == FileId{m_device, m_inode}) {
        try {
            damagedInPlace = !headerDamage().isEmpty() || isDamagedInPlace();
            if (damagedInPlace)
                rescueDamagedInPlace();
        } catch (...) {
            // closing goes on; the journal is set aside below all the same
        }
    }
    if (m_db && m_db->isOpen())
        m_db->close();
    m_db.reset();
    QSqlDatabase::removeDatabase(m_connectionName);
    if (!m_registered)
        return;
    const FileId mine{m_device, m_inode};
    auto it = openFiles().find(QFileInfo(m_path).absoluteFilePath());
    if (it == openFiles().end())
        return;
    it->removeOne(mine);
    const bool last = !it->contains(mine);
    if (it->isEmpty())
        openFiles().erase(it);
    // SQLite leaves the journal of a file that was moved or deleted at the file's old name, where
    // the next program would write it into whatever file stands there now. The last connection to
    // the old file sets it aside, unless another program still uses it.
    if (!last || journalInUseElsewhere(m_path))
        return;
    if (damagedInPlace) {
        setJournalAside(m_path);
        return;
    }
    if (fileIdOf(m_path) == mine)
        return;
    const QString wal = m_path + QStringLiteral("-wal");
    const QString shm = m_path + QStringLiteral("-shm");
    if (m_walInode != 0 && fileIdOf(wal) == FileId{m_device, m_walInode})
        QFile::rename(wal, wal + QStringLiteral(".moved-") +
                               QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (m_shmInode != 0 && fileIdOf(shm) == FileId{m_device, m_shmInode})
        QFile::remove(shm);
}

QString Database::displayName() const
{
    return onServer() ? m_fileName : QFileInfo(m_path).fileName();
}

void Database::openServer(DbFile file)
{
    m_file = file;
    m_dialect = &Dialect::server();
    const QString schema = schemaOf(file);
    m_fileName = fileName(file);
    m_path = QStringLiteral("postgresql://%1:%2/%3/%4")
                 .arg(m_server->host)
                 .arg(m_server->port)
                 .arg(m_server->database, schema);
    // Each file's writes wait for one another, as a SQLite file's do; the four files never.
    m_lockKey = 10 + int(file);
    m_connectionName = nextConnectionName();
    m_db = std::make_unique<QSqlDatabase>(connectServer(*m_server, m_connectionName));
    QSqlQuery q(*m_db);
    if (!q.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?")))
        throw serverError(q.lastError(), m_server->displayName(), serverRole(*m_server));
    q.bindValue(0, schema);
    if (!q.exec())
        throw serverError(q.lastError(), m_server->displayName(), serverRole(*m_server));
    if (!q.next())
        throw Error(Error::MissingFile, QStringLiteral("数据库服务器 %1 上找不到 %2（%3 的数据）")
                                            .arg(m_server->displayName(), schema, m_fileName));
    // The schema names are the store's own words, never typed by anyone.
    if (!q.exec(QStringLiteral("SET search_path TO %1").arg(schema)))
        throw serverError(q.lastError(), m_server->displayName(), serverRole(*m_server));
}

QSqlDatabase& Database::live()
{
    if (m_lost && !m_inTransaction) {
        m_kept.clear(); // they were the old connection's
        if (m_db) {
            m_db->close();
            m_db.reset();
            QSqlDatabase::removeDatabase(m_connectionName);
        }
        openServer(m_file); // throws, leaving m_lost set, while the server is still away
        m_lost = false;
    }
    return *m_db;
}

void Database::open()
{
    m_dialect = &Dialect::file();
    QFileInfo info(m_path);
    if (!info.exists())
        throw Error(Error::MissingFile, QStringLiteral("找不到数据库文件：%1").arg(info.fileName()));
    if (!info.isReadable())
        throw Error(Error::CantOpen,
                    QStringLiteral("无法读取数据库文件：%1。请检查文件的权限。").arg(info.fileName()));

    const QString key = info.absoluteFilePath();
    const std::optional<FileId> before = fileIdOf(m_path);
    if (!before)
        throw Error(Error::MissingFile, QStringLiteral("找不到数据库文件：%1").arg(info.fileName()));
    // SQLite finds a file's journal (-wal, -shm) by its name alone. When the file at this path is
    // not the one whose journal it is, the journal would be written into it and ruin it.
    const QString journal =
        QStringLiteral("数据库文件 %1 旁边的临时文件（%1-wal、%1-shm）属于一个已被移走或替换、"
                       "却还开着的旧文件，不能用在这个文件上。")
            .arg(info.fileName());
    // The journal of a file overwritten in place belongs to what the file was: set aside once
    // nobody uses it, never read over this file.
    if (QFileInfo::exists(journalMarker(m_path))) {
        const auto open = openFiles().constFind(key);
        if ((open != openFiles().constEnd() && !open->isEmpty()) || journalInUseElsewhere(m_path))
            throw Error(Error::ForeignJournal,
                        journal + QStringLiteral("请退出所有打开过这个文件的程序，再重新打开。"));
        setJournalAside(m_path);
    }
    if (const auto open = openFiles().constFind(key); open != openFiles().constEnd() && !open->isEmpty()) {
        if (!open->contains(*before))
            throw Error(Error::ForeignJournal, journal + QStringLiteral("请退出程序，再重新打开。"));
    } else if (journalInUseElsewhere(m_path) && !fileOpenElsewhere(m_path)) {
        throw Error(Error::ForeignJournal,
                    journal + QStringLiteral("请退出所有打开过这个文件的程序，再重新打开。"));
    }

    m_connectionName = nextConnectionName();
    m_db = std::make_unique<QSqlDatabase>(
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName));
    // mode=rw: a file that vanished between the check and the open is reported, never created empty.
    m_db->setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                          QStringLiteral("?mode=rw"));
    m_db->setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db->open())
        throw openFailure(m_db->lastError(), info);
    QSqlQuery q(*m_db);
    // A file of random bytes opens fine; the first read tells. So does a folder where the
    // file's companions (-wal, -shm) cannot be made: a read-only folder, a full disk.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        throw openFailure(q.lastError(), info);
    q.finish();
    q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // The file that was opened is the one that was looked at: nothing replaced it in between.
    if (fileIdOf(m_path) != before)
        throw Error(
            Error::Moved,
            QStringLiteral("数据库文件 %1 在打开时被移走或替换了。请再试一次。").arg(info.fileName()));
    m_device = before->device;
    m_inode = before->inode;
    const auto walId = fileIdOf(m_path + QStringLiteral("-wal"));
    const auto shmId = fileIdOf(m_path + QStringLiteral("-shm"));
    m_walInode = walId && walId->device == m_device ? walId->inode : 0;
    m_shmInode = shmId && shmId->device == m_device ? shmId->inode : 0;
    openFiles()[key].append(*before);
    m_registered = true;
    headerDamage(); // the first page and size as opened, for the checks before each statement
}

bool Database::hasTable(const QString& table)
{
    if (m_columns.contains(table))
        return true;
    QSqlQuery q = run(m_dialect->tableSql(), {table});
    return q.next();
}

QList<Column> Database::columns(const QString& table)
{
    auto it = m_columns.constFind(table);
    if (it != m_columns.constEnd())
        return *it;
    QList<Column> cols;
    QSqlQuery q = run(m_dialect->columnsSql(), {table});
    while (q.next())
        cols.append(m_dialect->columnFrom(q.value(0).toString(), q.value(1).toString()));
    if (cols.isEmpty())
        throw Error(Error::Generic,
                    QStringLiteral("数据库文件 %1 中找不到数据表：%2").arg(displayName(), table));
    m_columns.insert(table, cols);
    return cols;
}

QStringList Database::columnNames(const QString& table)
{
    QStringList names;
    for (const Column& c : columns(table))
        names.append(c.name);
    return names;
}

Column Database::column(const QString& table, const QString& name)
{
    for (const Column& c : columns(table)) {
        if (c.name == name)
            return c;
    }
    throw Error(Error::NoSuchColumn, QStringLiteral("数据表%1中没有“%2”这一项。").arg(table, name));
}

} // namespace store
