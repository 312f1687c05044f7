// A file overwritten or cut in place under a running program: its last writes are only in its
// journal (-wal), whose pages fit the file as it was, not the file that now stands there. The
// journal is kept aside as it is and laid over the newest backup copy of the file (and, for a file
// cut short, over what is left of it) into a new copy, which counts only when SQLite finds it sound.

#include "DatabaseParts.h"

#include "AppFolder.h"
#include "Backup.h"
#include "Schema.h"
#include "Vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace store::parts {

namespace {

constexpr int kBasesTried = 3;
constexpr int kNumbersTold = 10;

/// Writes a new owner-only file; false when it exists or cannot be written whole.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        QFile::remove(path);
    return ok;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

/// The backup copies of the file, newest first.
QStringList baseCandidates(const QString& path)
{
    const QFileInfo info(path);
    const QDir root(backupRoot(AppFolder(info.absolutePath())));
    QList<QFileInfo> found;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo copy(root.filePath(name + QLatin1Char('/') + info.fileName()));
        if (copy.isFile() && copy.size() > 0)
            found.append(copy);
    }
    std::sort(found.begin(), found.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    QStringList paths;
    for (const QFileInfo& f : found)
        paths.append(f.absoluteFilePath());
    return paths;
}

class Sqlite
{
public:
    explicit Sqlite(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }
    ~Sqlite() { sqlite3_close_v2(m_db); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    bool ok() const { return m_db != nullptr; }

    /// The first column of each row; `bind` is bound to the one parameter when given.
    QStringList column(const QString& sql, const QString& bind = {})
    {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (!m_db ||
            sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
            return {QString()};
        const QByteArray value = bind.toUtf8();
        if (!bind.isNull())
            sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            values.prepend(QString()); // a failure reads as a first value that is no answer
        return values;
    }

private:
    sqlite3* m_db = nullptr;
};

/// The base copied into `partial`, the damaged file's own first pages laid over it, marked as a
/// file with a journal, so that SQLite reads the journal placed beside it.
bool layBase(const QString& base, const QString& partial, quint32 pageSize, qint64 livePages,
             const std::function<bool(qint64, char*, int)>& readLive)
{
    QFile from(base);
    if (!from.open(QIODevice::ReadOnly))
        return false;
    const int fd =
        ::open(QFile::encodeName(partial).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    QByteArray page(int(pageSize), Qt::Uninitialized);
    for (qint64 n = 0; ok; ++n) {
        const qint64 got = from.read(page.data(), pageSize);
        if (got <= 0)
            break;
        if (n < livePages && !readLive(n * pageSize, page.data(), int(pageSize)))
            ok = false;
        ok = ok && ::pwrite(fd, page.constData(), size_t(got), n * pageSize) == got;
    }
    // Pages of the damaged file past the end of the base.
    for (qint64 n = from.size() / pageSize; ok && n < livePages; ++n)
        ok = readLive(n * pageSize, page.data(), int(pageSize)) &&
             ::pwrite(fd, page.constData(), pageSize, n * pageSize) == qint64(pageSize);
    // Read and write format 2: a file kept with a journal.
    const char wal[2] = {2, 2};
    ok = ok && ::pwrite(fd, wal, 2, 18) == 2 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void removeWithCompanions(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

QString journalMarker(const QString& path)
{
    const QFileInfo info(path);
    return info.absoluteDir().filePath(QStringLiteral(".%1-wal.不可用").arg(info.fileName()));
}

QString keptJournalName(const QString& path, const QString& stamp)
{
    return QFileInfo(path).fileName() + QStringLiteral("-wal.损坏前-") + stamp;
}

void setJournalAside(const QString& path)
{
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo(wal).size() > 0) {
        const QByteArray bytes = readAll(wal);
        // Already kept as it is when the damage was found: one copy is enough.
        const QDir dir = QFileInfo(path).absoluteDir();
        const QString kept = QString::fromUtf8(readAll(journalMarker(path))).trimmed();
        if (kept.isEmpty() || readAll(dir.filePath(kept)) != bytes) {
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            QString aside = dir.filePath(keptJournalName(path, stamp));
            for (int i = 2; QFileInfo::exists(aside); ++i)
                aside = dir.filePath(keptJournalName(path, stamp) + QStringLiteral("-%1").arg(i));
            if (!QFile::rename(wal, aside))
                return; // the marker stays: nobody may use this journal
        }
    }
    QFile::remove(wal);
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(journalMarker(path));
}

InPlaceRescue rescueInPlace(const QString& path, quint32 pageSize, qint64 livePages,
                            const std::function<bool(qint64, char*, int)>& readLive)
{
    InPlaceRescue r;
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));

    // The journal as it is, before anything could write it into the file now at the path.
    const QByteArray journal = readAll(path + QStringLiteral("-wal"));
    const bool hasFrames = journal.size() > 32 + 24;
    if (hasFrames && writeNewFile(dir.filePath(keptJournalName(path, stamp)), journal))
        r.keptJournal = keptJournalName(path, stamp);
    // The marker names the kept copy; while it is there no program opens the file with the journal.
    writeNewFile(journalMarker(path), r.keptJournal.toUtf8());
    if (!hasFrames && livePages == 0)
        return r;
    // The journal's pages are of its own size; a base of another size cannot take them.
    if (hasFrames && bigEndian32(journal.constData() + 8) != pageSize)
        return r;

    const QString name = QStringLiteral("%1 损坏前 %2.old").arg(info.completeBaseName(), stamp);
    const QString partial = dir.filePath(name + QStringLiteral(".partial"));
    const QStringList bases = baseCandidates(path);
    for (int i = 0; i < std::min(int(bases.size()), kBasesTried); ++i) {
        const QString& base = bases.at(i);
        removeWithCompanions(partial);
        if (!layBase(base, partial, pageSize, livePages, readLive) ||
            (hasFrames && !writeNewFile(partial + QStringLiteral("-wal"), journal)))
            continue;
        QStringList changed;
        bool cards = false;
        {
            Sqlite copy(partial);
            // SQLite's full check: a page of the base older than the journal expects shows as a
            // tree or an index that does not fit.
            if (!copy.ok() ||
                copy.column(QStringLiteral("PRAGMA integrity_check")) != QStringList{QStringLiteral("ok")})
                continue;
            if (copy.column(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).value(0).isNull() ||
                copy.column(QStringLiteral("PRAGMA journal_mode=DELETE")).value(0) !=
                    QStringLiteral("delete"))
                continue;
            const QString table = quoteIdent(kCardTable);
            cards = copy.column(
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                        kCardTable) == QStringList{kCardTable};
            if (cards) {
                // Read only: the backup is never written.
                copy.column(QStringLiteral("ATTACH DATABASE ? AS base"),
                            QUrl::fromLocalFile(base).toString(QUrl::FullyEncoded) +
                                QStringLiteral("?mode=ro"));
                changed = copy.column(
                    QStringLiteral("SELECT ifnull(%1, '') FROM (SELECT rowid AS pelv_row, * FROM main.%2 "
                                   "EXCEPT SELECT rowid AS pelv_row, * FROM base.%2) "
                                   "ORDER BY pelv_row")
                        .arg(quoteIdent(cardColumn::kGoldCard), table));
                // A backup of another layout (a rebuild since) cannot say which cards are new.
                if (!changed.isEmpty() && changed.first().isNull())
                    cards = false;
            }
        }
        QFile::remove(partial + QStringLiteral("-wal"));
        QFile::remove(partial + QStringLiteral("-shm"));
        const int fd = ::open(QFile::encodeName(partial).constData(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced || !QFile::rename(partial, dir.filePath(name)))
            continue;
        r.copy = name;
        r.base = QFileInfo(base).absoluteDir().dirName();
        r.changed = cards ? changed.size() : -1;
        r.cardNumbers = changed.mid(0, kNumbersTold);
        break;
    }
    removeWithCompanions(partial);
    return r;
}

QString InPlaceRescue::told(const QString& file) const
{
    if (!copy.isEmpty()) {
        QString cards;
        if (changed == 0)
            cards = QStringLiteral("，上次备份之后没有存入或改动的卡片");
        else if (changed > 0)
            cards = QStringLiteral("，其中上次备份之后存入或改动的卡片有 %1 张（金卡号 %2%3）")
                        .arg(changed)
                        .arg(cardNumbers.join(QStringLiteral("、")),
                             changed > cardNumbers.size() ? QStringLiteral(" 等") : QString());
        return QStringLiteral("程序已把上次的备份（%1）和临时文件中最后存入的数据合成为 %2%3。请退出程序，"
                              "把 %2 改名为 %4，替换数据文件夹中的 %4。")
            .arg(base, copy, cards, file);
    }
    if (!keptJournal.isEmpty())
        return QStringLiteral("临时文件中最后存入的数据已另存为 %1，但没有能和它合成的备份。"
                              "请退出程序，用备份文件替换 %2，并保留 %1。")
            .arg(keptJournal, file);
    return QStringLiteral("请退出程序，用备份文件替换它。");
}

} // namespace store::parts
