#include "CardRebuild.h"

#include "platform/Failure.h"
#include "store/Audit.h"

#include "Schedule.h"

#include "platform/Formats.h"
#include "store/CardFile.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/Vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace setup {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const char* const kSides[] = {"-wal", "-shm", "-journal"};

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
    QFile::remove(path);
    for (const char* suffix : kSides)
        QFile::remove(path + QLatin1String(suffix));
}

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(std::max(0.1, double(bytes) / (1024.0 * 1024.0)), 0, 'f', 1);
}

/// Room for the copy of the card file and its journal, and for the new, empty file while it is
/// built beside its own journal.
qint64 roomNeeded(const QString& card, int vaccines)
{
    return sizeOf(card) + sizeOf(card + QStringLiteral("-wal")) + 256 * 1024 + qint64(vaccines) * 32 * 1024;
}

qint64 roomLeft(const QString& dir)
{
    QStorageInfo disk(dir);
    disk.refresh();
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

/// Gives a finished file its name, never over another file. A file system without the
/// no-replace rename gets the plain one, after a look that nothing is there.
void renameNew(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    if ((error == EINVAL || error == ENOSYS) && !QFileInfo::exists(to)) {
        if (std::rename(a.constData(), b.constData()) == 0)
            return;
        error = errno;
    }
    throw store::Error(error == ENOSPC ? int(store::Error::Full) : int(store::Error::CantOpen),
                       QStringLiteral("无法把文件 %1 改名为 %2（%3）。")
                           .arg(fileNameOf(from), fileNameOf(to), systemError(error)));
}

} // namespace

CardRebuild::CardRebuild(store::AppFolder folder, Progress progress)
    : m_folder(std::move(folder)), m_progress(std::move(progress))
{
}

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

QString CardRebuild::carriedMessage()
{
    return QStringLiteral("原有儿童卡片已转入新数据库，\r\n新数据库已经建立。");
}

QString CardRebuild::carryQuestion()
{
    return QStringLiteral("把原有儿童卡片转入新数据库吗？");
}

QString CardRebuild::stepText(Step step)
{
    switch (step) {
    case Step::Copying:
        return QStringLiteral("正在备份原有数据库……");
    case Step::CheckingCopy:
        return QStringLiteral("正在检查备份文件……");
    case Step::Building:
        return QStringLiteral("正在建立新数据库……");
    case Step::Carrying:
        return QStringLiteral("正在把儿童卡片转入新数据库……");
    case Step::CheckingNew:
        return QStringLiteral("正在检查新数据库……");
    case Step::Replacing:
        return QStringLiteral("正在替换原有数据库，请不要关闭程序……");
    }
    return {};
}

void CardRebuild::step(Step s) const
{
    if (m_progress)
        m_progress(s);
}

void CardRebuild::removeLeftovers(const QString& card)
{
    // A rebuild cut short leaves its new file and its unfinished copies; none of them holds
    // anything the clinic needs: the card file is still the old one.
    removeDatabaseFiles(card + QStringLiteral(".new"));
    const QDir dir(m_folder.dir());
    for (const QString& name : dir.entryList({QStringLiteral("*.old") + partialSuffix() + QLatin1Char('*')},
                                             QDir::Files | QDir::Hidden)) {
        QFile::remove(dir.filePath(name));
    }
}

CardRebuild::Result CardRebuild::run(const QStringList& vaccineNames, const QDateTime& now)
{
    if (auto problem = scheduleProblem(vaccineNames))
        return {Outcome::Refused, *problem, {}};
    m_stamp.when = now;
    if (m_folder.onServer())
        return runOnServer(vaccineNames, now);

    const QFileInfo dir(m_folder.dir());
    if (!dir.isDir() || !dir.isWritable())
        return {Outcome::Failed,
                QStringLiteral("数据文件夹不能写入：%1\r\n新数据库没有建立，原有数据库没有改动。"
                               "请检查这个文件夹的权限后再试。")
                    .arg(m_folder.dir()),
                {}};

    // Held to the end, so the main program cannot open the card table half-way through.
    QString why;
    const auto lock = store::CardLock::tryAcquire(m_folder, store::CardLock::Mode::Exclusive, &why);
    if (!lock && !why.isEmpty())
        return {Outcome::Failed, why + QStringLiteral("\r\n新数据库没有建立，原有数据库没有改动。"), {}};
    const QString card = m_folder.path(store::DbFile::New);
    // A main program whose lock file was deleted still keeps SQLite's own locks on the card file.
    if (!lock || store::otherConnections(card))
        return {Outcome::Busy, busyMessage(), {}};

    removeLeftovers(card);
    // Carried cards need about as much room again in the new file and its journal.
    const qint64 needed = roomNeeded(card, int(vaccineNames.size())) + (m_carry ? 2 * sizeOf(card) : 0);
    const auto noRoom = [&](const QString& copy) -> std::optional<Result> {
        const qint64 left = roomLeft(m_folder.dir());
        if (left < 0 || left >= needed)
            return std::nullopt;
        return Result{
            Outcome::Failed,
            QStringLiteral("磁盘空间不足，不能重建儿童建卡数据库 %1：需要大约 %2 的空间，磁盘上只剩 %3。\r\n"
                           "新数据库没有建立，原有数据库没有改动。请腾出至少 %4 的磁盘空间后再试。")
                .arg(fileNameOf(card), megabytes(needed), megabytes(left), megabytes(needed - left)),
            copy};
    };
    if (auto full = noRoom({}))
        return *full;

    QString copy;
    if (QFileInfo::exists(card)) {
        try {
            copy = makeCopy(card, now);
        } catch (const store::Error& e) {
            removeLeftovers(card);
            if (auto full = noRoom({}))
                return *full;
            // A damaged card file says itself what to do; anything else is room or rights.
            const bool damaged =
                e.number() == store::Error::Corrupt || e.number() == store::Error::NotADatabase;
            return {Outcome::Failed,
                    platform::failureMessage(
                        e, platform::Failure::step(
                               QStringLiteral("无法备份原有数据库 %1：").arg(fileNameOf(card)),
                               QStringLiteral("\r\n新数据库没有建立，原有数据库没有改动。") +
                                   (damaged ? QString()
                                            : QStringLiteral("请检查磁盘空间和数据文件夹的权限后再试。"))))
                        .text,
                    {}};
        }
    }
    try {
        replace(card, vaccineNames, copy);
    } catch (const store::Error& e) {
        removeLeftovers(card);
        const QString kept =
            copy.isEmpty() ? QString() : QStringLiteral("旧数据另已备份为 %1。").arg(fileNameOf(copy));
        if (auto full = noRoom(copy)) {
            full->message += kept;
            return *full;
        }
        return {
            Outcome::Failed,
            platform::failureMessage(
                e, platform::Failure::step(QStringLiteral("无法建立新数据库 %1：").arg(fileNameOf(card)),
                                           QStringLiteral("\r\n原有数据库没有改动。") + kept +
                                               QStringLiteral("请检查磁盘空间和数据文件夹的权限后再试。")))
                .text,
            copy};
    }
    Result done{Outcome::Rebuilt, doneMessage(), copy};
    if (m_carried) {
        done.message = carriedMessage();
        done.carried = m_carried->cards();
        done.notCarried = schedule::CarryOver::notCarriedText(
            m_carried->dropped(), keepDropped(QStringLiteral("备份文件 %1 ").arg(fileNameOf(copy))));
    }
    return done;
}

CardRebuild::Result CardRebuild::runOnServer(const QStringList& vaccineNames, const QDateTime& now)
{
    QString why;
    const auto lock = store::CardLock::tryAcquire(m_folder, store::CardLock::Mode::Exclusive, &why);
    if (!lock && !why.isEmpty())
        return {Outcome::Failed, why + QStringLiteral("\r\n新数据库没有建立，原有数据库没有改动。"), {}};
    const auto busy = [](int desks) {
        return Result{
            Outcome::Busy,
            busyMessage() +
                (desks > 0 ? QStringLiteral("\r\n现在有 %1 个程序连着服务器上的儿童建卡数据库。").arg(desks)
                           : QString()),
            {}};
    };
    if (!lock)
        return busy(store::CardLock::desksUsingCards(m_folder));
    // A server restarted a moment ago has taken every desk's lock with it: the desks take it
    // again within a second, and one that finds it held still shows by its lock connection.
    try {
        if (const int desks = store::CardLock::desksComingBack(m_folder); desks > 0)
            return busy(desks);
    } catch (const store::Error& e) {
        return {
            Outcome::Failed,
            platform::failureMessage(
                e, platform::Failure::step({}, QStringLiteral("\r\n新数据库没有建立，原有数据库没有改动。")))
                .text,
            {}};
    }
    step(Step::Building);
    try {
        if (!m_carry) {
            const QString old =
                store::rebuildCardTableOnServer(*m_folder.server(), vaccineNames, now, m_stamp);
            step(Step::Replacing);
            return {Outcome::Rebuilt, doneMessage(), old};
        }
        // The cards go into the new table in the transaction that makes it, and are counted and
        // summed again there before it commits: the old table stays in use until they agree.
        CarriedSum back;
        store::CardCarrier carrier;
        carrier.begin = [&](const QStringList& oldColumns) {
            step(Step::Carrying);
            m_carried.emplace(m_carry->rows, oldColumns, m_carry->renamedTo, m_carry->days);
        };
        carrier.carry = [&](const QVariantList& card) { return m_carried->carry(card); };
        carrier.readBack = [&](const QVariantList& card) {
            if (back.cards == 0)
                step(Step::CheckingNew);
            back.add(card, store::vaccineCount(int(card.size())), true);
        };
        carrier.finish = [&](qint64 oldCards) { back.compare(*m_carried, oldCards, {}); };
        const QString old =
            store::rebuildCardTableOnServer(*m_folder.server(), vaccineNames, now, carrier, m_stamp);
        step(Step::Replacing);
        Result done{Outcome::Rebuilt, carriedMessage(), old};
        done.carried = m_carried->cards();
        done.notCarried = schedule::CarryOver::notCarriedText(
            m_carried->dropped(), keepDropped(QStringLiteral("服务器上的旧数据表 %1 ").arg(old)));
        return done;
    } catch (const store::Error& e) {
        return {
            Outcome::Failed,
            platform::failureMessage(e, platform::Failure::step(QStringLiteral("无法建立新数据库："),
                                                                QStringLiteral("\r\n原有数据库没有改动。")))
                .text,
            {}};
    }
}

QString CardRebuild::keepDropped(const QString& copy) const
{
    if (m_carried->droppedDates().isEmpty())
        return copy;
    // Written once the new card file stands: a rebuild that fails leaves the old cards, which
    // still hold these dates, and no row for them.
    try {
        store::ensureRecordsFile(m_folder);
        store::Database records(m_folder, store::DbFile::Records);
        store::ensureRecordsLayout(records);
        schedule::CarryOver::keepInRegister(records, m_carried->droppedDates(), m_stamp.who, m_stamp.when);
        return schedule::CarryOver::keptInRegister(copy);
    } catch (const store::Error&) {
        return copy; // the copy keeps them all the same, and the report says so
    }
}

QString CardRebuild::makeCopy(const QString& card, const QDateTime& now)
{
    step(Step::Copying);
    // The copy's name is chosen first and kept free; the copy is written under a temporary name
    // beside it, owner-only and never over an existing file, and renamed only once it is checked.
    const QString stem = copyName(now).chopped(4);
    QString path;
    for (int n = 1; path.isEmpty(); ++n) {
        const QString name =
            n == 1 ? stem + QStringLiteral(".old") : QStringLiteral("%1 (%2).old").arg(stem).arg(n);
        const QString candidate = m_folder.resolve(name);
        if (!QFileInfo::exists(candidate))
            path = candidate;
        else if (n >= 1000)
            throw store::Error(store::Error::CantOpen,
                               QStringLiteral("无法为备份文件找到一个新名字：%1。").arg(name));
    }
    const QString partial = path + partialSuffix();
    {
        QFile file(partial);
        if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw store::Error(
                store::Error::CantOpen,
                QStringLiteral("无法建立备份文件 %1（%2）。").arg(fileNameOf(partial), file.errorString()));
        file.setPermissions(kOwnerOnly);
    }

    try {
        qint64 cards = -1;
        {
            store::Database source(card);
            if (source.hasTable(store::kCardTable))
                cards = source.count(store::kCardTable);
            // The old file is made whole on its own, its journal written into it, so that it is
            // complete whatever happens to the journal later.
            if (!source.checkpoint())
                throw store::Error(store::Error::Busy, busyMessage());
            try {
                source.copyInto(partial);
            } catch (const store::Error& e) {
                // SQLite names the file it reads; what could not be written is the copy.
                if (e.number() != store::Error::Full)
                    throw;
                throw store::Error(
                    store::Error::Full,
                    QStringLiteral("磁盘已满，不能写入备份文件 %1。").arg(fileNameOf(partial)));
            }
        }
        sync(partial);
        step(Step::CheckingCopy);
        {
            store::Database check(partial);
            const QString verdict = check.quickCheck();
            if (verdict != QLatin1String("ok"))
                throw store::Error(
                    store::Error::Generic,
                    QStringLiteral("备份文件 %1 检查未通过（%2）。").arg(fileNameOf(partial), verdict));
            if (cards >= 0 && (!check.hasTable(store::kCardTable) || check.count(store::kCardTable) != cards))
                throw store::Error(
                    store::Error::Generic,
                    QStringLiteral("备份文件 %1 中的卡片数和原有数据库不同。").arg(fileNameOf(partial)));
        }
        for (const char* suffix : kSides)
            QFile::remove(partial + QLatin1String(suffix));
        renameNew(partial, path);
        sync(m_folder.dir());
    } catch (const store::Error&) {
        removeDatabaseFiles(partial); // a copy that failed is no copy; the card file is untouched
        throw;
    }
    return path;
}

void CardRebuild::replace(const QString& card, const QStringList& vaccineNames, const QString& copy)
{
    step(Step::Building);
    const QString temp = card + QStringLiteral(".new");
    removeDatabaseFiles(temp);
    const bool carrying = m_carry && !copy.isEmpty();
    store::createCardFile(temp, vaccineNames, !carrying);
    // The audit trail outlives the cards: it goes into the new file from the checked copy, and
    // the rebuild is logged there, so the new file says who rebuilt it.
    {
        store::Database into(temp);
        if (!copy.isEmpty()) {
            store::Database from(copy);
            store::carryAudit(from, into);
        }
        store::Database::Transaction tx(into);
        store::appendAudit(into, m_stamp, {store::rebuildChange(fileNameOf(copy), vaccineNames)});
        store::commitWrite(into, tx);
    }
    if (carrying)
        carryCards(copy, temp, vaccineNames);
    sync(temp);

    step(Step::CheckingNew);
    {
        store::Database check(temp);
        const QString verdict = check.quickCheck();
        if (verdict != QLatin1String("ok"))
            throw store::Error(
                store::Error::Generic,
                QStringLiteral("新数据库 %1 检查未通过（%2）。").arg(fileNameOf(temp), verdict));
        if ((!carrying && check.count(store::kCardTable) != 0) ||
            check.columnCount(store::kCardTable) != store::dueColumn(int(vaccineNames.size()) + 1))
            throw store::Error(store::Error::Generic,
                               QStringLiteral("新数据库 %1 的数据表不对。").arg(fileNameOf(temp)));
    }
    if (carrying)
        checkCarried(temp);
    // The check's connection was the last: SQLite wrote its journal into the file and removed it.
    // A journal still there holds part of the new file, which must never be left behind it.
    if (sizeOf(temp + QStringLiteral("-wal")) > 0)
        throw store::Error(store::Error::Generic,
                           QStringLiteral("新数据库 %1 没能写完整。").arg(fileNameOf(temp)));
    for (const char* suffix : kSides)
        QFile::remove(temp + QLatin1String(suffix));
    sync(temp);

    step(Step::Replacing);
    // The old file was made whole when it was copied: its journal holds nothing it lacks, and
    // must not meet the new file.
    for (const char* suffix : kSides) {
        const QString side = card + QLatin1String(suffix);
        if (QFileInfo::exists(side) && !QFile::remove(side))
            throw store::Error(store::Error::CantOpen,
                               QStringLiteral("无法删除文件 %1。").arg(fileNameOf(side)));
    }
    // rename() replaces the card file in one step: never a moment without a card file.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(card).constData()) != 0) {
        const int error = errno;
        throw store::Error(
            store::Error::CantOpen,
            QStringLiteral("无法替换文件 %1（%2）。").arg(fileNameOf(card), systemError(error)));
    }
    sync(m_folder.dir());
}

void CardRebuild::carryCards(const QString& copy, const QString& temp, const QStringList& vaccineNames)
{
    step(Step::Carrying);
    store::Database from(copy);
    store::Database into(temp);
    const QStringList oldColumns =
        from.hasTable(store::kCardTable) ? from.columnNames(store::kCardTable) : QStringList();
    m_carried.emplace(m_carry->rows, oldColumns, m_carry->renamedTo, m_carry->days);
    if (m_carried->newColumns() != into.columnNames(store::kCardTable))
        throw store::Error(store::Error::Generic,
                           QStringLiteral("新数据库 %1 的数据表和免疫程序不符。").arg(fileNameOf(temp)));
    // The date indexes are made once every card is in: kept up card by card they would take most
    // of the time.
    store::fillNewCardFile(into, vaccineNames, [&] {
        if (oldColumns.isEmpty())
            return; // a card file without its card table: nothing to carry
        from.scanColumns(store::kCardTable, oldColumns, 4096, [&](const store::Rows& block) {
            QList<QVariantList> cards;
            cards.reserve(block.rows.size());
            for (const store::Row& r : block.rows)
                cards.append(m_carried->carry(r.values));
            into.appendMany(store::kCardTable, m_carried->newColumns(), cards);
        });
    });
    if (!oldColumns.isEmpty() && m_carried->cards() != from.count(store::kCardTable))
        throw store::Error(store::Error::Generic, QStringLiteral("转入新数据库的卡片数和原有数据库不同。"));
}

void CardRebuild::CarriedSum::add(const QVariantList& card, int vaccines, bool wholeCard)
{
    ++cards;
    for (int k = 1; k <= vaccines; ++k) {
        const QVariant v = card.value(wholeCard ? store::givenColumn(k) : k);
        // The server hands back an empty date as a null of the date type.
        if (v.isNull() || v.typeId() != QMetaType::QDate)
            continue;
        ++given;
        sum += schedule::CarryOver::givenMark(card.value(0), k, v.toDate());
    }
}

void CardRebuild::CarriedSum::compare(const schedule::CarryOver& carried, qint64 oldCards,
                                      const QString& where) const
{
    const QString in =
        where.isEmpty() ? QStringLiteral("新的儿童建卡数据库") : QStringLiteral("新数据库 %1").arg(where);
    if (cards != carried.cards() || cards != oldCards)
        throw store::Error(
            store::Error::Generic,
            QStringLiteral("%1中有 %2 张卡片，原有数据库中有 %3 张。").arg(in).arg(cards).arg(oldCards));
    if (given != carried.givenCount() || sum != carried.givenSum())
        throw store::Error(store::Error::Generic,
                           QStringLiteral("%1中的接种日期和原有数据库中的不符。").arg(in));
}

void CardRebuild::checkCarried(const QString& temp) const
{
    store::Database check(temp);
    const QStringList columns = check.columnNames(store::kCardTable);
    const int vaccines = store::vaccineCount(int(columns.size()));
    QStringList read{store::cardColumn::kGoldCard};
    for (int k = 1; k <= vaccines; ++k)
        read.append(store::givenColumnName(k));
    CarriedSum sum;
    check.scanColumns(store::kCardTable, read, 8192, [&](const store::Rows& block) {
        for (const store::Row& r : block.rows)
            sum.add(r.values, vaccines, false);
    });
    sum.compare(*m_carried, m_carried->cards(), fileNameOf(temp));
}

} // namespace setup
