// pelv-data [--folder] DIR: writes the shipped database files that are missing in DIR.
// pelv-data --folder-in-use: prints the data folder the programs would use, chosen by the same
// rule as theirs (see store/DataFolder.h).
// pelv-data --to-server SERVER_INI FOLDER: copies the four files of FOLDER onto the PostgreSQL
// server that SERVER_INI names, refusing when the server holds cards already, and compares the
// rows of every table and every vaccine's due and given counts before and after.
// pelv-data --upgrade-server SERVER_INI: adds the tables of this version to a clinic moved earlier.

#include "Shipped.h"

#include "store/Cards.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

/// What must be the same before and after a move: the rows of every table, and every vaccine's
/// due and given doses over all dates, as 统计 counts them.
QStringList clinicCounts(const store::AppFolder& folder)
{
    QStringList lines;
    for (store::DbFile file : store::kDbFiles) {
        if (store::addedLater(file) && !folder.exists(file))
            continue;
        store::Database db(folder, file);
        QList<store::TableDef> tables = store::tablesOf(file);
        if (file == store::DbFile::New)
            tables.append(store::TableDef{store::kCardTable, store::TableKind::List, {}});
        for (const store::TableDef& t : std::as_const(tables)) {
            if (db.hasTable(t.name))
                lines.append(
                    QStringLiteral("%1 %2: %3 行").arg(store::fileName(file), t.name).arg(db.count(t.name)));
        }
        if (file == store::DbFile::New) {
            const QStringList vaccines = store::vaccineNames(db);
            const store::PeriodCounts counts =
                store::countPeriod(db, vaccines, QDate(1, 1, 1), QDate(9999, 12, 31));
            for (int k = 0; k < vaccines.size(); ++k)
                lines.append(QStringLiteral("%1: 应种 %2，已种 %3")
                                 .arg(vaccines.at(k))
                                 .arg(counts.due.value(k))
                                 .arg(counts.given.value(k)));
        }
    }
    return lines;
}

int toServer(const QString& ini, const QString& dir, const QString& deskRole, QTextStream& out,
             QTextStream& err)
{
    QString problem;
    const auto server = store::readServerIni(ini, &problem);
    if (!server) {
        err << (problem.isEmpty() ? QStringLiteral("找不到连接文件：%1").arg(ini) : problem) << "\n";
        return 2;
    }
    const store::AppFolder from(dir);
    if (from.onServer()) {
        err << QStringLiteral("%1 里有 server.ini：它的数据已经在服务器上。").arg(dir) << "\n";
        return 2;
    }
    for (store::DbFile file : store::kDbFiles) {
        if (!from.exists(file) && !store::addedLater(file)) {
            err << QStringLiteral("找不到数据库文件：%1").arg(from.path(file)) << "\n";
            return 2;
        }
    }
    try {
        const QStringList before = clinicCounts(from);
        const QList<store::CopiedRows> copied = store::copyFolderToServer(from, *server, deskRole);
        // The copy is read back through a folder that names the server, as the desks will.
        QTemporaryDir desk;
        if (!desk.isValid() || !QFile::copy(ini, QDir(desk.path()).filePath(store::kServerIni)))
            throw store::Error(store::Error::CantOpen,
                               QStringLiteral("无法建立临时文件夹来检查服务器上的数据。"));
        const QStringList after = clinicCounts(store::AppFolder(desk.path()));
        for (const store::CopiedRows& c : copied)
            out << QStringLiteral("已复制 %1 %2：%3 行").arg(store::fileName(c.file), c.table).arg(c.rows)
                << "\n";
        if (before != after) {
            err << QStringLiteral("复制后服务器上的数字和原来的不同：") << "\n";
            for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
                if (before.value(i) != after.value(i))
                    err << "  " << before.value(i) << " → " << after.value(i) << "\n";
            }
            return 1;
        }
        out << QStringLiteral("服务器上的各项数字和原来的一致（%1 项）。把 %2 复制到每台电脑的数据文件夹里，"
                              "程序就使用服务器上的数据。")
                   .arg(before.size())
                   .arg(QFileInfo(ini).fileName())
            << "\n";
    } catch (const store::Error& e) {
        err << e.description() << "\n";
        return 1;
    }
    return 0;
}

/// Brings a clinic moved onto the server by an earlier version up to this one; run with a
/// server.ini that names the owner of its schemas.
int upgradeServer(const QString& ini, const QString& deskRole, QTextStream& out, QTextStream& err)
{
    QString problem;
    if (!store::readServerIni(ini, &problem)) {
        err << (problem.isEmpty() ? QStringLiteral("找不到连接文件：%1").arg(ini) : problem) << "\n";
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !QFile::copy(ini, QDir(folder.path()).filePath(store::kServerIni))) {
        err << QStringLiteral("无法建立临时文件夹来连接服务器。") << "\n";
        return 1;
    }
    try {
        store::upgradeServerClinic(store::AppFolder(folder.path()), deskRole, QDateTime::currentDateTime());
    } catch (const store::Error& e) {
        err << e.description() << "\n";
        return 1;
    }
    out << QStringLiteral("服务器上的诊所数据已有账户表和操作记录表%1。")
               .arg(deskRole.isEmpty() ? QString()
                                       : QStringLiteral("，角色 %1 已获得所需的权限").arg(deskRole))
        << "\n";
    return 0;
}

} // namespace

namespace {

const char kUsage[] =
    "用法：\n"
    "  pelv-data [--folder] 文件夹          把缺少的数据库文件写进这个文件夹（从不覆盖已有的文件）\n"
    "  pelv-data --folder-in-use           显示程序现在使用的数据文件夹\n"
    "  pelv-data --to-server server.ini 文件夹 [--desk-role 角色]\n"
    "                                      把文件夹中诊所的四个文件复制到 server.ini 指定的服务器上；\n"
    "                                      --desk-role 给各台电脑用的角色只读写数据行的权限\n"
    "  pelv-data --upgrade-server server.ini [--desk-role 角色]\n"
    "                                      为较早移到服务器上的诊所加上账户表和操作记录表（用所有者的角色）\n"
    "  -h, --help                          显示这段说明\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out << QString::fromUtf8(kUsage);
        return 0;
    }
    if (args.size() == 2 && args.at(1) == QStringLiteral("--folder-in-use")) {
        out << store::chooseDataFolder({args.at(0)}, QCoreApplication::applicationDirPath(), false).dir
            << "\n";
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QStringLiteral("--to-server"))
        return toServer(args.at(2), args.at(3), {}, out, err);
    if (args.size() == 6 && args.at(1) == QStringLiteral("--to-server") &&
        args.at(4) == QStringLiteral("--desk-role"))
        return toServer(args.at(2), args.at(3), args.at(5), out, err);
    if (args.size() == 3 && args.at(1) == QStringLiteral("--upgrade-server"))
        return upgradeServer(args.at(2), {}, out, err);
    if (args.size() == 5 && args.at(1) == QStringLiteral("--upgrade-server") &&
        args.at(3) == QStringLiteral("--desk-role"))
        return upgradeServer(args.at(2), args.at(4), out, err);
    if (args.size() == 3 && args.at(1) == QStringLiteral("--folder"))
        args.removeAt(1);
    if (args.size() == 2 && args.at(1).startsWith(QStringLiteral("--folder=")))
        args[1] = args.at(1).mid(9);
    if (args.size() != 2 || args.at(1).isEmpty() || args.at(1).startsWith(QStringLiteral("--"))) {
        err << QString::fromUtf8(kUsage);
        return 2;
    }
    const QString dir = args.at(1);
    // A folder that holds some of the four files has lost the others: a lost card file is
    // reported, never replaced by an empty one.
    const store::AppFolder folder(dir);
    int present = 0;
    int needed = 0;
    for (store::DbFile file : store::kDbFiles) {
        if (!store::addedLater(file)) {
            present += folder.exists(file) ? 1 : 0;
            ++needed;
        }
    }
    if (present > 0 && present < needed) {
        QStringList missing;
        for (store::DbFile file : store::kDbFiles) {
            if (!folder.exists(file) && !store::addedLater(file))
                missing << store::fileName(file);
        }
        err << QStringLiteral("数据文件夹 %1 中缺少 %2：不写入空的文件，以免丢失的数据被空文件代替。"
                              "请把缺少的文件放回去，或从备份恢复。")
                   .arg(QDir::toNativeSeparators(dir), missing.join(QStringLiteral("、")))
            << "\n";
        return 2;
    }
    if (!QDir().mkpath(dir)) {
        err << QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(dir)) << "\n";
        return 1;
    }
    try {
        const QStringList written = data::writeShippedFiles(dir);
        for (const QString& name : written)
            out << QStringLiteral("已写入 %1").arg(QDir::toNativeSeparators(QDir(dir).filePath(name)))
                << "\n";
    } catch (const store::Error& e) {
        err << e.description() << "\n";
        return 1;
    }
    return 0;
}
