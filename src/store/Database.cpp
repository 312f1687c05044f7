#include "Database.h"

#include "Dialect.h"

#include "CardLock.h"
#include "Statements.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStorageInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>

namespace store {

namespace {

QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("pelv-db-%1").arg(++counter);
}

struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId&) const = default;
};

/// The files this process has open, by absolute path, so that a file put back at a path where
/// another file is still open is never given that file's journal.
QHash<QString, QList<FileId>>& openFiles()
{
    static QHash<QString, QList<FileId>> files;
    return files;
}

std::optional<FileId> fileIdOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{quint64(st.st_dev), quint64(st.st_ino)};
}

/// The copies already written for a file found gone, so that the windows of one program make one.
QSet<QString>& rescuedFiles()
{
    static QSet<QString> rescued;
    return rescued;
}

int codePoints(const QString& s)
{
    int n = 0;
    for (auto it = s.cbegin(); it != s.cend(); ++it) {
        if (!it->isLowSurrogate())
            ++n;
    }
    return n;
}

/// Half of a surrogate pair, as a length limit leaves when it cuts an emoji or a rare character in
/// two: SQLite would store it as bytes that never read back as the text that was written.
bool hasBrokenPair(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (s.at(i).isSurrogate())
            return true;
    }
    return false;
}

bool isNumberVariant(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

} // namespace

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
    if (!last || fileIdOf(m_path) == mine || journalInUseElsewhere(m_path))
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
        throw serverError(q.lastError(), m_server->displayName());
    q.bindValue(0, schema);
    if (!q.exec())
        throw serverError(q.lastError(), m_server->displayName());
    if (!q.next())
        throw Error(Error::MissingFile, QStringLiteral("数据库服务器 %1 上找不到 %2（%3 的数据）")
                                            .arg(m_server->displayName(), schema, m_fileName));
    // The schema names are the store's own words, never typed by anyone.
    if (!q.exec(QStringLiteral("SET search_path TO %1").arg(schema)))
        throw serverError(q.lastError(), m_server->displayName());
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

template <class F> auto Database::writing(Transaction::Scope scope, F f)
{
    if (!onServer() || m_inTransaction)
        return f();
    Transaction tx(*this, scope);
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        tx.commit();
    } else {
        auto result = f();
        tx.commit();
        return result;
    }
}

namespace {

/// Why a file could not be opened or first read, and what the clerk can do about it. Only a file
/// that SQLite finds damaged is called damaged: the advice to replace it must never be given for
/// a good file in a bad place.
Error openFailure(const QSqlError& error, const QFileInfo& info)
{
    const QString file = info.fileName();
    const int code = error.nativeErrorCode().toInt();
    switch (code & 0xff) {
    case 11:
    case 26:
        return Error(
            Error::Corrupt,
            QStringLiteral("数据库文件已损坏或不是本系统的数据库文件：%1。请用备份文件替换它。").arg(file));
    case 5:
    case 6:
        return Error(Error::Busy, QStringLiteral("数据库文件正被另一个程序使用：%1。请稍后再试。").arg(file));
    case 13:
        return Error(Error::Full,
                     QStringLiteral("磁盘已满，无法打开数据库文件：%1。请腾出磁盘空间后再试。").arg(file));
    default:
        break;
    }
    // SQLite tells a full disk only as an I/O error when it cannot size the shared-memory file.
    const QStorageInfo disk(info.absolutePath());
    if ((code & 0xff) == 10 && disk.isValid() && disk.bytesAvailable() < 64 * 1024)
        return Error(Error::Full,
                     QStringLiteral("磁盘已满，无法打开数据库文件：%1。请腾出磁盘空间后再试。").arg(file));
    return Error(
        code != 0 ? code : int(Error::CantOpen),
        QStringLiteral("无法打开数据库文件：%1（%2）。程序要在数据文件夹 %3 中读写这个文件和它的临时文件，"
                       "请检查这个文件和数据文件夹的权限。")
            .arg(file, error.databaseText(), QDir::toNativeSeparators(info.absolutePath())));
}

} // namespace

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
}

namespace {

sqlite3* sqliteHandle(QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

} // namespace

QString Database::headerDamage()
{
    // Read through SQLite's own descriptor of the open file: opening and closing another one
    // would drop SQLite's locks on it.
    sqlite3* handle = sqliteHandle(*m_db);
    sqlite3_file* file = nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return {};
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return {};
    unsigned char header[100] = {};
    if (size < qint64(sizeof header) || file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return QStringLiteral("文件被截短了");
    if (std::memcmp(header, "SQLite format 3", 16) != 0)
        return QStringLiteral("文件的开头不再是数据库");
    // The file grows and shrinks by whole pages only; anything else was cut by hand.
    const quint32 pageSize =
        header[16] == 0 && header[17] == 1 ? 65536u : (quint32(header[16]) << 8) | header[17];
    if (pageSize < 512 || size % pageSize != 0)
        return QStringLiteral("文件被截短了");
    return {};
}

QString Database::rescueAtClose()
{
    if (onServer() || !m_db || !m_db->isOpen())
        return {};
    const std::optional<FileId> now = fileIdOf(m_path);
    if (now && *now == FileId{m_device, m_inode})
        return {};
    const QString rescued = rescueCopy();
    const QString file = displayName();
    if (rescued.isEmpty())
        return QStringLiteral("数据库文件 %1 在程序运行时被移走或删除了。请把它放回数据文件夹 %2，"
                              "或用“移走前”的副本、备份替换它，再重新打开程序。")
            .arg(file, QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()));
    return QStringLiteral(
               "数据库文件 %1 在程序运行时被移走或删除了。程序关闭前把它最后的数据（包括最后存入的卡片）"
               "另存为 %2。请把这个文件改名为 %1，放回数据文件夹 %3，再重新打开程序。")
        .arg(file, rescued, QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()));
}

QString Database::rescueCopy()
{
    const QFileInfo info(m_path);
    const QString key = info.absoluteFilePath() + QLatin1Char('@') + QString::number(m_inode);
    if (rescuedFiles().contains(key))
        return {};
    rescuedFiles().insert(key);
    const QString name = QStringLiteral("%1 移走前 %2.old")
                             .arg(info.completeBaseName(),
                                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = info.absoluteDir().filePath(name);
    const QString partial = path + QStringLiteral(".partial");
    {
        // Owner-only before SQLite writes a byte of personal data into it.
        QFile f(partial);
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            return {};
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QSqlQuery q(*m_db);
    if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
        QFile::remove(partial);
        return {};
    }
    q.bindValue(0, partial);
    if (!q.exec() || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        return {};
    }
    return name;
}

void Database::verifyFile()
{
    if (onServer())
        return; // the server keeps its own files
    const QString file = displayName();
    const std::optional<FileId> now = fileIdOf(m_path);
    if (now && *now == FileId{m_device, m_inode}) {
        const QString damage = headerDamage();
        if (damage.isEmpty())
            return;
        const QString rescued = rescueCopy();
        throw Error(Error::Corrupt,
                    QStringLiteral("数据库文件 %1 在程序运行时被改坏了（%2），程序不再写入它。%3"
                                   "请退出程序，用备份文件替换它。")
                        .arg(file, damage,
                             rescued.isEmpty() ? QString()
                                               : QStringLiteral("还能读到的数据已另存为 %1。").arg(rescued)));
    }
    const QString rescued = rescueCopy();
    const QString kept =
        rescued.isEmpty() ? QString() : QStringLiteral("程序打开时的数据已另存为 %1。").arg(rescued);
    if (!now)
        throw Error(Error::Moved,
                    QStringLiteral("数据库文件 %1 在程序运行时被移走或删除了，程序不再读写它，"
                                   "以免数据丢失。%2请把数据库文件放回数据文件夹，再重新打开程序。")
                        .arg(file, kept));
    throw Error(Error::Moved, QStringLiteral("数据库文件 %1 在程序运行时被另一个文件替换了，程序不再读写它，"
                                             "以免数据丢失。%2请退出程序，再重新打开。")
                                  .arg(file, kept));
}

void Database::checkBeforeWrite()
{
    if (onServer())
        return;
    verifyFile();
    QString why;
    if (!CardLock::renewFor(m_path, &why))
        throw Error(Error::Busy, why);
}

Error Database::errorFrom(const QSqlError& error, const QString& table) const
{
    if (onServer()) {
        Error e = serverError(error, displayName());
        if (e.number() == Error::CantOpen)
            m_lost = true;
        return e;
    }
    const QString text = error.databaseText();
    const int code = error.nativeErrorCode().toInt();
    const int primary = code & 0xff;
    const QString file = displayName();

    static const QRegularExpression unique(QStringLiteral(R"(UNIQUE constraint failed: [^.]*\.(.+))"));
    static const QRegularExpression check(QStringLiteral(R"(CHECK constraint failed: (.+))"));
    if (auto m = unique.match(text); m.hasMatch()) {
        const QString col = m.captured(1).trimmed();
        return Error(Error::Duplicate,
                     QStringLiteral("%1重复：数据库中已经有相同%1的记录，%1不能重复。").arg(col));
    }
    if (auto m = check.match(text); m.hasMatch()) {
        QString col = m.captured(1).trimmed();
        if (col.startsWith(QLatin1Char('"')) && col.endsWith(QLatin1Char('"')))
            col = col.mid(1, col.size() - 2);
        const Column c = columnNamed(col, table);
        switch (c.type) {
        case ColumnType::Date:
            return Error(Error::CheckFailed, QStringLiteral("%1不是有效的日期。").arg(col));
        case ColumnType::Integer:
            return Error(Error::CheckFailed,
                         QStringLiteral("%1必须是 -2147483648 到 2147483647 之间的整数。").arg(col));
        case ColumnType::YesNo:
            return Error(Error::CheckFailed, QStringLiteral("%1只能是“是”或“否”。").arg(col));
        case ColumnType::Text:
            return Error(Error::CheckFailed,
                         c.width > 0 ? QStringLiteral("%1太长：最多 %2 个字。").arg(col).arg(c.width)
                                     : QStringLiteral("%1的内容不符合要求。").arg(col));
        }
    }
    switch (primary) {
    case 5:
    case 6:
        return Error(Error::Busy, QStringLiteral("数据库文件正被另一个程序使用：%1。请稍后再试。").arg(file));
    case 8:
        return Error(
            Error::ReadOnly,
            QStringLiteral("数据库文件是只读的，不能写入：%1。请检查文件和文件夹的权限。").arg(file));
    case 13:
        return Error(Error::Full, QStringLiteral("磁盘已满，不能写入：%1。请腾出磁盘空间后再试。").arg(file));
    case 11:
    case 26:
        return Error(Error::Corrupt, QStringLiteral("数据库文件已损坏：%1。请用备份文件替换它。").arg(file));
    case 10:
        return Error(code, QStringLiteral("读写数据库文件出错：%1（%2）").arg(file, text));
    default:
        break;
    }
    return Error(code != 0 ? code : Error::Generic, text.isEmpty() ? error.text() : text);
}

Column Database::columnNamed(const QString& name, const QString& table) const
{
    // The check's constraint carries the column's name; its type and width come from the file.
    QStringList tables;
    if (!table.isEmpty())
        tables.append(table);
    QSqlQuery q(*m_db);
    if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        while (q.next())
            tables.append(q.value(0).toString());
    }
    for (const QString& t : tables) {
        QSqlQuery info(*m_db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(t))))
            continue;
        while (info.next()) {
            if (info.value(1).toString() == name)
                return columnFromDeclared(name, info.value(2).toString());
        }
    }
    return Column{name, ColumnType::Text, 0};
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

QVariant Database::toStored(const Column& c, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (c.type) {
    case ColumnType::Integer: {
        const Error notWhole(Error::CheckFailed, QStringLiteral("%1必须是整数。").arg(c.name));
        const Error outOfRange(Error::CheckFailed,
                               QStringLiteral("%1必须是 -2147483648 到 2147483647 之间的整数。").arg(c.name));
        // Every number is checked against the range before it is converted: a double or a text
        // beyond 64 bits has no whole-number value to convert to.
        double d = 0;
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            d = value.toDouble();
            if (!std::isfinite(d) || d != std::trunc(d))
                throw notWhole;
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            d = value.toULongLong() > 2147483647ULL ? 4294967296.0 : double(value.toULongLong());
            break;
        case QMetaType::QString: {
            static const QRegularExpression whole(QStringLiteral(R"(^\s*[+-]?[0-9]+\s*$)"));
            if (!whole.match(value.toString()).hasMatch())
                throw notWhole;
            bool ok = false;
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            d = ok ? double(n) : 4294967296.0;
            break;
        }
        default:
            if (!isNumberVariant(value))
                throw notWhole;
            d = double(value.toLongLong());
            break;
        }
        if (d < -2147483648.0 || d > 2147483647.0)
            throw outOfRange;
        return QVariant(qlonglong(d));
    }
    case ColumnType::Date: {
        QDate d;
        if (value.typeId() == QMetaType::QDate)
            d = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (value.typeId() == QMetaType::QString) {
            if (value.toString().isEmpty())
                return QVariant();
            d = QDate::fromString(value.toString(), Qt::ISODate);
        }
        if (!d.isValid() || d.year() < 1 || d.year() > 9999)
            throw Error(Error::CheckFailed, QStringLiteral("%1不是有效的日期。").arg(c.name));
        return QVariant(d.toString(Qt::ISODate));
    }
    case ColumnType::YesNo:
        return QVariant(value.toBool() ? 1 : 0);
    case ColumnType::Text: {
        const QString s = value.toString();
        if (hasBrokenPair(s))
            throw Error(
                Error::CheckFailed,
                QStringLiteral("%1中有一个不完整的字符（粘贴的表情或生僻字被截断了），请删去它后再试。")
                    .arg(c.name));
        if (c.width > 0 && codePoints(s) > c.width)
            throw Error(Error::CheckFailed,
                        QStringLiteral("%1太长：最多 %2 个字。").arg(c.name).arg(c.width));
        if (!m_dialect->keepsNul())
            refuseNul(c, s, false);
        return QVariant(s);
    }
    }
    return value;
}

void Database::refuseNul(const Column& c, const QString& text, bool query)
{
    // A PostgreSQL text holds every character but the null character.
    if (!text.contains(QChar(0)))
        return;
    throw Error(
        query ? int(Error::Mismatch) : int(Error::CheckFailed),
        QStringLiteral("%1中有一个数据库服务器不能保存的控制字符（空字符），请删去它后再试。").arg(c.name));
}

QVariant Database::fromStored(const Column& c, const QVariant& stored)
{
    if (stored.isNull())
        return QVariant();
    switch (c.type) {
    case ColumnType::Integer:
        return QVariant(stored.toLongLong());
    case ColumnType::Date:
        if (stored.typeId() == QMetaType::QDate)
            return stored;
        return QVariant(QDate::fromString(stored.toString(), Qt::ISODate));
    case ColumnType::YesNo:
        return QVariant(stored.toLongLong() != 0);
    case ColumnType::Text:
        return QVariant(stored.toString());
    }
    return stored;
}

QString Database::whereSql(const QString& table, const Filter& filter, QVariantList& binds)
{
    if (filter.isEmpty())
        return {};
    QString sql;
    for (int i = 0; i < filter.terms().size(); ++i) {
        const Condition& t = filter.terms().at(i);
        if (i > 0)
            sql += filter.joins().at(i - 1) == Conj::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        const Column c = column(table, t.column);
        if (!t.otherColumn.isEmpty()) {
            const Column other = column(table, t.otherColumn);
            sql += quoteIdent(c.name) + opSql(t.op) + quoteIdent(other.name);
            continue;
        }
        QVariant v = t.value;
        if (t.op == Op::Contains) {
            if (c.type != ColumnType::Text)
                throw Error(Error::Mismatch,
                            QStringLiteral("“%1”不是文字项目，不能用“包含”查询。").arg(c.name));
            // % and _ typed by the clerk are letters, not wildcards.
            QString text = v.toString();
            if (!m_dialect->keepsNul())
                refuseNul(c, text, true);
            text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('%'), QStringLiteral("\\%"))
                .replace(QLatin1Char('_'), QStringLiteral("\\_"));
            sql += QStringLiteral("%1 %2 ? ESCAPE '\\'").arg(quoteIdent(c.name), m_dialect->likeOperator());
            binds.append(QVariant(QLatin1Char('%') + text + QLatin1Char('%')));
            continue;
        }
        const bool number = isNumberVariant(v);
        const bool date = v.typeId() == QMetaType::QDate;
        switch (c.type) {
        case ColumnType::Integer:
        case ColumnType::YesNo:
            if (!number)
                throw Error(Error::Mismatch, QStringLiteral("“%1”只能和数字比较，请输入数字。").arg(c.name));
            break;
        case ColumnType::Date:
            if (!date || !v.toDate().isValid())
                throw Error(Error::Mismatch, QStringLiteral("“%1”只能和日期比较，请输入日期。").arg(c.name));
            v = v.toDate().toString(Qt::ISODate);
            break;
        case ColumnType::Text:
            if (date)
                throw Error(Error::Mismatch,
                            QStringLiteral("“%1”只能和文字比较，不能和日期比较。").arg(c.name));
            // A number typed for a text column (a telephone) is compared as the text it is.
            v = v.toString();
            break;
        }
        const QString mark = number && (c.type == ColumnType::Integer || c.type == ColumnType::YesNo)
                                 ? m_dialect->numberMark(v)
                                 : QStringLiteral("?");
        if (!m_dialect->keepsNul() && v.typeId() == QMetaType::QString)
            refuseNul(c, v.toString(), true);
        sql += quoteIdent(c.name) + opSql(t.op) + mark;
        binds.append(v);
    }
    return sql;
}

QSqlQuery Database::run(const QString& sql, const QVariantList& binds, const QString& table)
{
    checkBeforeWrite(); // a statement may write
    QSqlQuery q(live());
    q.setForwardOnly(true);
    // The server cannot prepare a statement that changes its layout; one without values needs none.
    if (binds.isEmpty()) {
        if (!q.exec(sql))
            throwFailed(q, table);
        return q;
    }
    if (!q.prepare(sql))
        throwFailed(q, table);
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        throwFailed(q, table);
    return q;
}

namespace {
// Enough for every statement a desk repeats: a card's save, change and lookups, a grid's blocks.
constexpr std::size_t kKeptStatements = 64;
} // namespace

void Database::runKept(const QString& sql, const QVariantList& binds,
                       const std::function<void(QSqlQuery&)>& read, const QString& table)
{
    // Without values it is sent as it stands, one round trip on a server too; SQLite's cost none.
    if (binds.isEmpty() || !onServer()) {
        QSqlQuery q = run(sql, binds, table);
        if (read)
            read(q);
        q.finish(); // a SQLite statement not reset would hold its read snapshot
        return;
    }
    QSqlDatabase& db = live();
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        // Freed only outside a transaction: one that failed could not free them.
        if (m_kept.size() >= kKeptStatements && !m_inTransaction)
            m_kept.clear();
        auto fresh = std::make_unique<QSqlQuery>(db);
        fresh->setForwardOnly(true);
        if (!fresh->prepare(sql))
            throwFailed(*fresh, table);
        it = m_kept.emplace(sql, std::move(fresh)).first;
    }
    QSqlQuery* q = it->second.get();
    for (int i = 0; i < binds.size(); ++i)
        q->bindValue(i, binds.at(i));
    if (!q->exec()) {
        // Prepared anew next time: the statement that failed may no longer fit its table. The
        // server keeps a prepared form through a rollback, so it is freed as any failed one is.
        QSqlQuery failed = std::move(*m_kept.extract(sql).mapped());
        throwFailed(failed, table);
    }
    if (read)
        read(*q);
    q->finish();
}

Rows Database::select(const QString& table, const Filter& filter)
{
    return selectColumns(table, columnNames(table), filter);
}

Rows Database::selectColumns(const QString& table, const QStringList& wanted, const Filter& filter)
{
    QList<Column> cols;
    QStringList quoted;
    for (const QString& name : wanted) {
        cols.append(column(table, name));
        quoted.append(quoteIdent(name));
    }
    QVariantList binds;
    const QString where = whereSql(table, filter, binds);
    QString sql = QStringLiteral("SELECT rowid%1%2 FROM %3")
                      .arg(quoted.isEmpty() ? QString() : QStringLiteral(", "),
                           quoted.join(QStringLiteral(", ")), quoteIdent(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY rowid");
    Rows result;
    result.columns = wanted;
    runKept(
        sql, binds, [&](QSqlQuery& q) { readRows(q, cols, table, result); }, table);
    return result;
}

void Database::readRows(QSqlQuery& q, const QList<Column>& cols, const QString& table, Rows& into) const
{
    while (q.next()) {
        Row row;
        row.rowid = q.value(0).toLongLong();
        row.values.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            row.values.append(fromStored(cols.at(i), q.value(i + 1)));
        into.rows.append(std::move(row));
    }
    if (q.lastError().isValid())
        throw errorFrom(q.lastError(), table);
}

void Database::scanColumns(const QString& table, const QStringList& wanted, int block,
                           const std::function<void(const Rows&)>& take, const Filter& filter)
{
    QList<Column> cols;
    QStringList quoted;
    for (const QString& name : wanted) {
        cols.append(column(table, name));
        quoted.append(quoteIdent(name));
    }
    QVariantList filterBinds;
    const QString where = whereSql(table, filter, filterBinds);
    const QString sql =
        QStringLiteral("SELECT rowid%1%2 FROM %3 WHERE %4rowid > ? ORDER BY rowid LIMIT %5")
            .arg(quoted.isEmpty() ? QString() : QStringLiteral(", "), quoted.join(QStringLiteral(", ")),
                 quoteIdent(table),
                 where.isEmpty() ? QString() : QStringLiteral("(") + where + QStringLiteral(") AND "))
            .arg(block);
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        Rows rows;
        rows.columns = wanted;
        runKept(
            sql, filterBinds + QVariantList{after}, [&](QSqlQuery& q) { readRows(q, cols, table, rows); },
            table);
        if (rows.rows.isEmpty())
            return;
        after = rows.rows.last().rowid;
        take(rows);
        if (rows.rows.size() < block)
            return;
    }
}

qint64 Database::count(const QString& table, const Filter& filter)
{
    QVariantList binds;
    const QString where = whereSql(table, filter, binds);
    QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QSqlQuery q = run(sql, binds);
    return q.next() ? q.value(0).toLongLong() : 0;
}

Row Database::byRowid(const QString& table, qint64 rowid)
{
    const QList<Column> cols = columns(table);
    QStringList quoted;
    for (const Column& c : cols)
        quoted.append(quoteIdent(c.name));
    Row row;
    runKept(
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?")
            .arg(quoted.join(QStringLiteral(", ")), quoteIdent(table)),
        {rowid},
        [&](QSqlQuery& q) {
            if (!q.next())
                return;
            row.rowid = q.value(0).toLongLong();
            for (int i = 0; i < cols.size(); ++i)
                row.values.append(fromStored(cols.at(i), q.value(i + 1)));
        },
        table);
    return row;
}

Row Database::firstWhere(const QString& table, const Filter& filter)
{
    QVariantList binds;
    const QString where = whereSql(table, filter, binds);
    QSqlQuery q =
        run(QStringLiteral("SELECT rowid FROM %1%2 ORDER BY rowid LIMIT 1")
                .arg(quoteIdent(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
            binds);
    if (!q.next())
        return {};
    return byRowid(table, q.value(0).toLongLong());
}

QString Database::quickCheck()
{
    if (onServer())
        return QStringLiteral("ok"); // the server checks its own pages
    QSqlQuery q = run(QStringLiteral("PRAGMA quick_check"));
    return q.next() ? q.value(0).toString() : QString();
}

bool Database::checkpoint()
{
    if (onServer())
        return true;
    QSqlQuery q = run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return !(q.next() && q.value(0).toInt() != 0);
}

void Database::copyInto(const QString& path)
{
    if (onServer())
        throw Error(Error::Generic,
                    QStringLiteral("服务器上的数据由服务器备份（pg_dump），不能复制成文件。"));
    run(QStringLiteral("VACUUM INTO ?"), {path});
}

Row Database::first(const QString& table)
{
    QSqlQuery q = run(QStringLiteral("SELECT min(rowid) FROM %1").arg(quoteIdent(table)));
    if (!q.next() || q.value(0).isNull())
        return {};
    return byRowid(table, q.value(0).toLongLong());
}

Row Database::last(const QString& table)
{
    QSqlQuery q = run(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdent(table)));
    if (!q.next() || q.value(0).isNull())
        return {};
    return byRowid(table, q.value(0).toLongLong());
}

qint64 Database::append(const QString& table, const Values& values)
{
    return writing(Transaction::Scope::OneRow, [&] { return appendRow(table, values); });
}

qint64 Database::appendRow(const QString& table, const Values& values)
{
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (const auto& [name, value] : values) {
        names.append(quoteIdent(name));
        marks.append(QStringLiteral("?"));
        binds.append(toStored(column(table, name), value));
    }
    // Stored order is rowid order: a new row always takes a rowid above every other.
    QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table))
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoteIdent(table), names.join(QStringLiteral(", ")),
                                             marks.join(QStringLiteral(", ")));
    const QString returning = m_dialect->returningRowid();
    sql += returning;
    qint64 rowid = 0;
    runKept(
        sql, binds,
        [&](QSqlQuery& q) {
            if (returning.isEmpty())
                rowid = q.lastInsertId().toLongLong();
            else if (q.next())
                rowid = q.value(0).toLongLong();
        },
        table);
    verifyFile(); // a file gone meanwhile would keep the row only in its journal: not stored
    return rowid;
}

void Database::createTable(const TableDef& table)
{
    run(m_dialect->createTableSql(table));
    m_columns.remove(table.name);
    m_kept.clear(); // a kept statement of a table of that name may not fit the new one
}

void Database::appendMany(const QString& table, const QStringList& names, const QList<QVariantList>& rows)
{
    writing(Transaction::Scope::WholeFile, [&] { appendRows(table, names, rows); });
}

void Database::appendRows(const QString& table, const QStringList& names, const QList<QVariantList>& rows)
{
    checkBeforeWrite();
    QList<Column> cols;
    QStringList quoted;
    QStringList marks;
    for (const QString& name : names) {
        cols.append(column(table, name));
        quoted.append(quoteIdent(name));
        marks.append(QStringLiteral("?"));
    }
    // One statement prepared once: a lunar table is tens of thousands of rows.
    QSqlQuery q(live());
    if (!q.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoteIdent(table), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throwFailed(q, table);
    for (const QVariantList& row : rows) {
        for (int i = 0; i < cols.size(); ++i)
            q.bindValue(i, toStored(cols.at(i), row.value(i)));
        if (!q.exec())
            throwFailed(q, table);
    }
    verifyFile();
}

void Database::update(const QString& table, qint64 rowid, const Values& values)
{
    if (values.isEmpty())
        return;
    writing(Transaction::Scope::OneRow, [&] { updateRow(table, rowid, values); });
}

void Database::updateRow(const QString& table, qint64 rowid, const Values& values)
{
    QStringList sets;
    QVariantList binds;
    for (const auto& [name, value] : values) {
        sets.append(quoteIdent(name) + QStringLiteral(" = ?"));
        binds.append(toStored(column(table, name), value));
    }
    binds.append(rowid);
    runKept(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                .arg(quoteIdent(table), sets.join(QStringLiteral(", "))),
            binds, {}, table);
    verifyFile();
}

void Database::updateFirst(const QString& table, const Values& values)
{
    const Row row = first(table);
    if (row.isNull())
        throw Error(
            Error::Generic,
            QStringLiteral("数据库文件 %1 的数据表 %2 是空的，设置无法保存。").arg(displayName(), table));
    update(table, row.rowid, values);
}

void Database::remove(const QString& table, qint64 rowid)
{
    writing(Transaction::Scope::OneRow, [&] { removeRow(table, rowid); });
}

void Database::removeRow(const QString& table, qint64 rowid)
{
    runKept(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(table)), {rowid}, {}, table);
    verifyFile();
}

Database::Transaction::Transaction(Database& db, Scope scope) : m_db(db)
{
    // IMMEDIATE takes the write lock at once, waiting under the busy timeout. A deferred
    // transaction that read first could not take it later, once another program had written
    // meanwhile: SQLite refuses that at once, without waiting.
    m_db.checkBeforeWrite();
    QSqlQuery begin(m_db.live());
    if (m_db.onServer()) {
        // The file's write lock is an advisory lock held to the end of the transaction, waited
        // for under the connection's lock timeout. Sent with the BEGIN, in one round trip.
        const QString take = scope == Scope::OneRow ? QStringLiteral("pg_advisory_xact_lock_shared")
                                                    : QStringLiteral("pg_advisory_xact_lock");
        if (!begin.exec(
                QStringLiteral("BEGIN; SELECT %1(%2, %3)").arg(take).arg(kLockClass).arg(m_db.m_lockKey)))
            throw m_db.errorFrom(begin.lastError());
        if (!begin.nextResult()) {
            const Error e = m_db.errorFrom(begin.lastError());
            m_db.m_db->rollback();
            throw e;
        }
    } else if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        throw m_db.errorFrom(begin.lastError());
    }
    m_db.m_inTransaction = true;
}

void Database::throwFailed(QSqlQuery& q, const QString& table)
{
    const Error e = errorFrom(q.lastError(), table);
    // Freed now, the failed statement's prepared form would meet the aborted transaction: the
    // driver would warn and leave it on the connection for the rest of the day.
    if (onServer() && m_inTransaction)
        m_failedInTransaction.push_back(std::move(q));
    throw e;
}

Database::Transaction::~Transaction()
{
    m_db.m_inTransaction = false;
    if (!m_done)
        m_db.m_db->rollback();
    m_db.m_failedInTransaction.clear();
}

void Database::Transaction::commit()
{
    m_db.m_inTransaction = false;
    if (!m_db.m_db->commit()) {
        const Error e = m_db.errorFrom(m_db.m_db->lastError());
        m_db.m_db->rollback();
        m_db.m_failedInTransaction.clear();
        m_done = true;
        throw e;
    }
    m_db.m_failedInTransaction.clear();
    m_done = true;
    m_db.verifyFile();
}

QString troubleText(const Error& error, const AppFolder& folder)
{
    if (error.number() == Error::MissingFile && folder.onServer())
        return error.description() +
               QStringLiteral("\r\n请检查数据文件夹 %1 中的 server.ini 是否指向诊所的数据库。")
                   .arg(folder.dir());
    if (error.number() == Error::MissingFile)
        return error.description() + QStringLiteral("\r\n请把数据库文件放回数据文件夹：") + folder.dir();
    if (error.description().contains(QStringLiteral("请")))
        return error.description();
    return error.description() + QStringLiteral("\r\n请检查磁盘和数据文件夹的权限后再试。");
}

QString whyUnavailable(const AppFolder& folder, DbFile file)
{
    try {
        const Database probe(folder, file);
    } catch (const Error& e) {
        return troubleText(e, folder);
    }
    return QStringLiteral("窗口打开时数据库文件%1不能打开。请关闭这个窗口，再重新打开。").arg(fileName(file));
}

QStringList cardIndexSql()
{
    return {QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 ASC)")
                .arg(quoteIdent(QStringLiteral("金卡号")), quoteIdent(kCardTable),
                     quoteIdent(QStringLiteral("金卡号"))),
            QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 ASC)")
                .arg(quoteIdent(QStringLiteral("编号")), quoteIdent(kCardTable),
                     quoteIdent(QStringLiteral("编号"))),
            // Finds a child who may have a card already before another is made for the same child.
            QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)")
                .arg(quoteIdent(QStringLiteral("姓名+出生日期")), quoteIdent(kCardTable),
                     quoteIdent(QStringLiteral("姓名")), quoteIdent(QStringLiteral("出生日期")))};
}

namespace {

const QString kAddress = QStringLiteral("住址");

} // namespace

QStringList cardDateIndexSql(const QStringList& vaccineNames)
{
    QStringList sql;
    // The name tells addressDateIndexed which column the index is for. The third column lets the
    // counts and lists decide from the index alone: the given date answers whether a dose due in
    // the period is missed, the birth date whether a dose was given on the day of birth.
    const auto index = [&sql](const QString& column, const QString& third) {
        sql.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4, %5)")
                       .arg(quoteIdent(kAddress + QLatin1Char('+') + column), quoteIdent(kCardTable),
                            quoteIdent(kAddress), quoteIdent(column), quoteIdent(third)));
    };
    for (int k = 1; k <= vaccineNames.size(); ++k) {
        index(vaccineNames.at(k - 1), givenColumnName(k));
        index(givenColumnName(k), QStringLiteral("出生日期"));
    }
    return sql;
}

QSet<QString> addressDateIndexed(Database& cards)
{
    // Read by name from the schema table, which is quick enough to ask before every count; only
    // cardDateIndexSql makes indexes so named.
    const QString prefix = kAddress + QLatin1Char('+');
    QSqlQuery q = Statements::run(cards, Statements::dialect(cards).indexesSql(), {kCardTable});
    QSet<QString> indexed;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name.startsWith(prefix))
            indexed.insert(name.mid(prefix.size()));
    }
    return indexed;
}

namespace {

/// The cause of a failure to make a file, in words: SQLite often has none for a full disk.
QString causeOf(const QSqlError& error, const QString& dir)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    QStorageInfo disk(dir);
    if (code == 13 || (disk.isValid() && disk.bytesAvailable() < 64 * 1024))
        return QStringLiteral("磁盘已满");
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed().isEmpty() ? QStringLiteral("错误代码 %1").arg(error.nativeErrorCode()) : text;
}

void createWith(const QString& path, const QStringList& statements)
{
    QFileInfo info(path);
    if (info.exists())
        throw Error(Error::Generic, QStringLiteral("文件已经存在，不能覆盖：%1").arg(info.fileName()));
    {
        // Made empty with owner-only rights before SQLite writes a byte of personal data into it.
        QFile f(path);
        if (!f.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw Error(f.error() == QFileDevice::ResourceError ? int(Error::Full) : int(Error::CantOpen),
                        QStringLiteral("无法建立数据库文件：%1（%2）").arg(info.fileName(), f.errorString()));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString name = nextConnectionName();
    bool ok = true;
    QString failure;
    bool full = false;
    const auto failed = [&](const QSqlError& error) {
        ok = false;
        failure = causeOf(error, info.absolutePath());
        full = full || failure == QStringLiteral("磁盘已满");
    };
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            failed(db.lastError());
        } else {
            QSqlQuery q(db);
            // WAL lets one program read while the other writes; FULL makes a returned commit durable.
            if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
                !q.exec(QStringLiteral("PRAGMA synchronous = FULL")) || !db.transaction())
                failed(q.lastError().isValid() ? q.lastError() : db.lastError());
            for (const QString& sql : statements) {
                if (!ok)
                    break;
                if (!q.exec(sql))
                    failed(q.lastError());
            }
            if (ok && !db.commit())
                failed(db.lastError());
            else if (!ok)
                db.rollback();
            // Everything into the file itself, so that it is whole without its journal.
            if (ok && (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next() ||
                       q.value(0).toInt() != 0))
                failed(q.lastError());
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (ok && QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        ok = false;
        failure = QStringLiteral("数据没能全部写入文件");
    }
    if (!ok) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw Error(full ? int(Error::Full) : int(Error::Generic),
                    QStringLiteral("无法建立数据库文件：%1（%2）").arg(info.fileName(), failure));
    }
}

} // namespace

void createDatabaseFile(const QString& path, const QList<TableDef>& tables)
{
    QStringList statements;
    for (const TableDef& t : tables)
        statements.append(createTableSql(t));
    createWith(path, statements);
}

void createCardFile(const QString& path, const QStringList& vaccineNames)
{
    createWith(path, QStringList{createTableSql(cardTable(vaccineNames))} + cardIndexSql() +
                         cardDateIndexSql(vaccineNames));
}

} // namespace store
