// What a failure of the engine means for the clerk: each engine error turned into a store Error
// with a message that names the file or the column and says what to do.

#include "Database.h"
#include "Trouble.h"

#include "DatabaseParts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>

namespace store {

namespace parts {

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

} // namespace parts

Error Database::errorFrom(const QSqlError& error, const QString& table) const
{
    if (onServer()) {
        Error e = serverError(error, displayName(), serverRole(*m_server));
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

} // namespace store
