#include "CardRebuild.h"

#include "Schedule.h"

#include "platform/Formats.h"
#include "store/CardLock.h"
#include "store/Database.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace setup {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/// Pushes a file, or a folder's entries, to the disk before the next step relies on it. Only ever
/// called while no SQLite connection has the file open, so no lock of SQLite's is dropped.
void sync(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

CardRebuild::CardRebuild(store::AppFolder folder) : m_folder(std::move(folder)) {}

QString CardRebuild::copyName(const QDateTime& at)
{
    return QStringLiteral("%1 %2 %3.old")
        .arg(platform::Formats::shortDate(at.date()))
        .arg(at.time().hour())
        .arg(at.time().minute());
}

QString CardRebuild::busyMessage()
{
    return QStringLiteral("主程序正在使用儿童建卡数据库，请先退出主程序。");
}

QString CardRebuild::doneMessage()
{
    return QStringLiteral("原有数据库已清空，\r\n新数据库已经建立。");
}

CardRebuild::Result CardRebuild::run(const QStringList& vaccineNames, const QDateTime& now)
{
    if (auto problem = scheduleProblem(vaccineNames))
        return {Outcome::Refused, *problem, {}};

    const QFileInfo dir(m_folder.dir());
    if (!dir.isDir() || !dir.isWritable())
        return {Outcome::Failed,
                QStringLiteral("程序文件夹不能写入：%1\r\n新数据库没有建立，原有数据库没有改动。"
                               "请检查这个文件夹的权限后再试。")
                    .arg(m_folder.dir()),
                {}};

    // Held to the end, so the main program cannot open the card table half-way through.
    const auto lock = store::CardLock::tryAcquire(m_folder, store::CardLock::Mode::Exclusive);
    if (!lock)
        return {Outcome::Busy, busyMessage(), {}};

    const QString card = m_folder.path(store::DbFile::New);
    QString copy;
    if (QFileInfo::exists(card)) {
        try {
            copy = makeCopy(card, now);
        } catch (const store::Error& e) {
            // A damaged card file says itself what to do; anything else is room or rights.
            const bool damaged =
                e.number() == store::Error::Corrupt || e.number() == store::Error::NotADatabase;
            return {
                Outcome::Failed,
                QStringLiteral("无法备份原有数据库 %1：%2\r\n新数据库没有建立，原有数据库没有改动。%3")
                    .arg(fileNameOf(card), e.description(),
                         damaged ? QString() : QStringLiteral("请检查磁盘空间和程序文件夹的权限后再试。")),
                {}};
        }
    }
    try {
        replace(card, vaccineNames);
    } catch (const store::Error& e) {
        const QString kept =
            copy.isEmpty() ? QString() : QStringLiteral("旧数据另已备份为 %1。").arg(fileNameOf(copy));
        return {
            Outcome::Failed,
            QStringLiteral(
                "无法建立新数据库 %1：%2\r\n原有数据库没有改动。%3请检查磁盘空间和程序文件夹的权限后再试。")
                .arg(fileNameOf(card), e.description(), kept),
            copy};
    }
    return {Outcome::Rebuilt, doneMessage(), copy};
}

QString CardRebuild::makeCopy(const QString& card, const QDateTime& now)
{
    // The copy is made empty first, owner-only and never over an existing file; SQLite then
    // writes into it, which it does only into an empty file.
    const QString stem = copyName(now).chopped(4);
    QString path;
    for (int n = 1; path.isEmpty(); ++n) {
        const QString name =
            n == 1 ? stem + QStringLiteral(".old") : QStringLiteral("%1 (%2).old").arg(stem).arg(n);
        const QString candidate = m_folder.resolve(name);
        QFile file(candidate);
        if (!QFileInfo::exists(candidate) && file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
            file.setPermissions(kOwnerOnly);
            path = candidate;
        } else if (!QFileInfo::exists(candidate) || n >= 1000) {
            throw store::Error(store::Error::CantOpen,
                               QStringLiteral("无法建立备份文件 %1（%2）。").arg(name, file.errorString()));
        }
    }

    try {
        qint64 cards = -1;
        {
            store::Database source(card);
            if (source.hasTable(store::kCardTable))
                cards = source.count(store::kCardTable);
            source.run(QStringLiteral("VACUUM INTO ?"), {path});
        }
        sync(path);
        store::Database check(path);
        QString verdict;
        {
            // Every page and record of the copy is read and checked; matching each of the date
            // indexes against the cards, which SQLite has just built from them, would take minutes
            // for a county's file.
            QSqlQuery q = check.run(QStringLiteral("PRAGMA quick_check"));
            verdict = q.next() ? q.value(0).toString() : QString();
        }
        if (verdict != QLatin1String("ok"))
            throw store::Error(
                store::Error::Generic,
                QStringLiteral("备份文件 %1 检查未通过（%2）。").arg(fileNameOf(path), verdict));
        if (cards >= 0 && (!check.hasTable(store::kCardTable) || check.count(store::kCardTable) != cards))
            throw store::Error(
                store::Error::Generic,
                QStringLiteral("备份文件 %1 中的卡片数和原有数据库不同。").arg(fileNameOf(path)));
    } catch (const store::Error&) {
        removeDatabaseFiles(path); // a copy that failed is no copy; the card file is untouched
        throw;
    }
    return path;
}

void CardRebuild::replace(const QString& card, const QStringList& vaccineNames)
{
    const QString temp = card + QStringLiteral(".new");
    removeDatabaseFiles(temp); // left over from a rebuild that was cut short
    store::createCardFile(temp, vaccineNames);
    sync(temp);

    // A journal left beside the card file belongs to the old file and must not meet the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = card + QLatin1String(suffix);
        if (QFileInfo::exists(side) && !QFile::remove(side)) {
            removeDatabaseFiles(temp);
            throw store::Error(store::Error::CantOpen,
                               QStringLiteral("无法删除文件 %1。").arg(fileNameOf(side)));
        }
    }
    // rename() replaces the card file in one step: never a moment without a card file.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(card).constData()) != 0) {
        const int error = errno;
        removeDatabaseFiles(temp);
        throw store::Error(
            store::Error::CantOpen,
            QStringLiteral("无法替换文件 %1（%2）。").arg(fileNameOf(card), systemError(error)));
    }
    sync(m_folder.dir());
}

} // namespace setup
