// pelv-export: the exports of the windows, for scripts.
//   pelv-export [--folder DIR]... report bimonthly|annual|booster --from D --to D
//               [--cumulative-from D --cumulative-to D] [--format csv|xlsx|pdf] [--out FILE]
//   pelv-export [--folder DIR] counts|appointments|missed --from D --to D [--format csv|xlsx] [--out FILE]
//   pelv-export [--folder DIR] cards [--where COLUMN OPERATOR VALUE]... [--format csv|xlsx] [--out FILE]
//   pelv-export [--folder DIR] audit --from D --to D [--who LOGIN] [--card N] [--format csv|xlsx] [--out
//   FILE]
//   pelv-export [--folder DIR] doses --from D --to D [--lot L] [--format csv|xlsx] [--out FILE]
//   pelv-export [--folder DIR] stock|fridge --from D --to D [--format csv|xlsx|pdf] [--out FILE]
//   pelv-export [--folder DIR] aefi --from D --to D [--format csv|xlsx|pdf] [--out FILE]
//   pelv-export [--folder DIR] school-check --list FILE --date D [--format csv|xlsx|pdf] [--out FILE]
// A report takes several --folder, one per clinic: one report of every clinic's units in turn,
// each counted from its own files, and totals over all. Exit 0 on success; 2 with one line in
// Chinese on stderr for a bad argument, a missing folder or file or a database error. Without
// --out the export goes to stdout.

#include "Exports.h"
#include "SchoolSheet.h"

#include "clinic/ColdChain.h"
#include "clinic/Query.h"
#include "clinic/Reactions.h"
#include "clinic/Stock.h"
#include "pages/ReactionPages.h"
#include "pages/ReportPages.h"
#include "pages/SchoolPages.h"
#include "pages/StockPages.h"
#include "platform/Clock.h"
#include "platform/Failure.h"
#include "platform/Formats.h"
#include "print/Painter.h"
#include "print/PreviewHost.h"
#include "print/PrintFaces.h"
#include "print/PrintSurface.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace {

// Thrown for a call that cannot be carried out as written: a bad argument, or folders or an output
// path that the checks refuse. It does not derive from std::exception, so main needs a handler of
// its own for it, which prints the message as it stands.
struct Usage
{
    QString message;
};

// Printed by main for --help. The subcommands, options and formats named here repeat what run
// accepts, so a new one has to be entered in both places, and in the messages of run that list the
// subcommands.
const char kUsage[] =
    "用法：\n"
    "  pelv-export [--folder 文件夹]... report bimonthly|annual|booster --from 日期 --to 日期\n"
    "              [--cumulative-from 日期 --cumulative-to 日期] [--format csv|xlsx|pdf] [--out 文件]\n"
    "  pelv-export [--folder 文件夹] counts|appointments|missed --from 日期 --to 日期\n"
    "              [--format csv|xlsx] [--out 文件]\n"
    "  pelv-export [--folder 文件夹] cards [--where 列名 比较符 值]... [--format csv|xlsx] [--out 文件]\n"
    "  pelv-export [--folder 文件夹] audit --from 日期 --to 日期 [--who 登录名] [--card 金卡号]\n"
    "              [--format csv|xlsx] [--out 文件]\n"
    "  pelv-export [--folder 文件夹] doses --from 日期 --to 日期 [--lot 批号] [--format csv|xlsx] [--out "
    "文件]\n"
    "  pelv-export [--folder 文件夹] stock|fridge --from 日期 --to 日期 [--format csv|xlsx|pdf] [--out "
    "文件]\n"
    "  pelv-export [--folder 文件夹] aefi --from 日期 --to 日期 [--format csv|xlsx|pdf] [--out 文件]\n"
    "  pelv-export [--folder 文件夹] school-check --list 班级名单 --date 日期 [--format csv|xlsx|pdf]\n"
    "              [--out 文件]\n"
    "\n"
    "  report        双月报表（bimonthly）、年报表（annual）或加强免疫报表（booster，还要累计期间）；\n"
    "                几个 --folder 是几个诊所，合在一张报表里\n"
    "  counts        统计窗口的应种、实种人数\n"
    "  appointments  预约名单；missed：漏种名单（到昨天为止）\n"
    "  cards         数据库页的查询结果；比较符：= < <= > >= <>，几个 --where 同时成立\n"
    "  audit         操作记录（谁在什么时候改了什么），可只要一个账户或一张卡片的\n"
    "  doses         接种登记（每剂的产品、批号、有效期、追溯码、接种者和部位），可只要一个批号的\n"
    "  stock         疫苗出入库台账（每个批号的期初、入库、接种、其他出库、期末）\n"
    "  fridge        冷链设备温度记录（每台冰箱每天上午、下午的温度）\n"
    "  aefi          疑似预防接种异常反应报告（按发现时间）及上报时限；pdf 是每份报告的个案卡\n"
    "  school-check  入托、入学查验：班级名单（CSV 或 XLSX）里每个儿童的卡片和需补种的疫苗；\n"
    "                pdf 是查验证明、补种通知和汇总\n"
    "  日期写成 YYYY-MM-DD。选项也可以写成 --选项=值。没有 --out 时写到标准输出。\n"
    "  成功时退出码 0；参数不对、找不到文件夹或文件、数据库出错时退出码 2，并在标准错误上说明一行。\n"
    "  -h, --help     显示这段说明\n"
    "  --version      显示版本\n";

// Both tests are needed. isValid turns away a day such as 2024-02-30, and the length test turns
// away a longer ISO text such as 2024-01-05T08:00, whose date part alone could parse. The option
// goes into the message because a call can carry up to four dates.
QDate dateArg(const QString& option, const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid() || text.size() != 10)
        throw Usage{QStringLiteral("%1 的日期“%2”不对，应写成 YYYY-MM-DD").arg(option, text)};
    return date;
}

// An empty out means stdout, which is why callers that read back a temporary file pass {} here.
// Otherwise the bytes go to the path that writeReplacing hands to the lambda, and a failed step
// leaves by throwing from inside it.
void writeOut(const QByteArray& bytes, const QString& out)
{
    if (out.isEmpty()) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return;
    }
    exporting::writeReplacing(out, [&bytes, &out](const QString& temp) {
        QFile file(temp);
        // flush is part of the test because QFile buffers: write can report the full size while
        // bytes are still in memory, and a full disk may show only when they are pushed out.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
            !file.flush())
            throw store::Error(store::Error::Full,
                               QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(out));
    });
}

// A file written to stdout a piece at a time, so that a large export is never held whole.
void copyToStdout(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw store::Error(store::Error::CantOpen, QStringLiteral("无法读取 %1").arg(path));
    while (!f.atEnd()) {
        // 1 << 20 is 1,048,576 bytes, the most that is held at once; a file of 2.5 MiB takes three
        // rounds.
        const QByteArray piece = f.read(1 << 20);
        // An empty piece before the end of the file means that the read failed. Without this test
        // atEnd could stay false and the loop would not finish.
        if (piece.isEmpty() ||
            std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout) != size_t(piece.size()))
            throw store::Error(store::Error::CantOpen, QStringLiteral("无法写到标准输出"));
    }
    std::fflush(stdout);
}

// The data folders of the call: each --folder in the order given, else the one the programs would
// use. The store's chooser keeps only the last --folder, so each is handed to it on its own and
// the folder rule stays the store's.
QList<store::AppFolder> dataFolders(const QStringList& arguments, QStringList* rest)
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList withoutFolders;
    QList<store::AppFolder> folders;
    // Sorts the arguments in two: each --folder with its value becomes a folder, and the others go
    // to withoutFolders in their order. The program name at index 0 is kept there too, which is
    // why run starts with rest.mid(1).
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // A small command line of its own for the chooser, program name first. For --folder A
        // --folder B the chooser is called twice, once with A and once with B.
        QStringList one{arguments.value(0)};
        if (i > 0 && arg == QStringLiteral("--folder")) {
            one << arg;
            // A --folder that ends the call has no value to take and is passed on bare, so the
            // chooser decides what to answer. ++i steps over the value; otherwise the next round
            // would take it for a subcommand.
            if (i + 1 < arguments.size())
                one << arguments.at(++i);
        } else if (i > 0 && arg.startsWith(QStringLiteral("--folder="))) {
            one << arg;
        } else {
            withoutFolders << arg;
            continue;
        }
        const store::DataFolderChoice data = store::chooseDataFolder(one, exeDir, false);
        if (data.dir.isEmpty())
            throw Usage{data.problem};
        folders.append(store::AppFolder(data.dir));
    }
    // With no --folder the chooser gets all the arguments and applies its default. The list
    // returned therefore has at least one entry, which run relies on when it takes
    // folders.first().
    if (folders.isEmpty()) {
        const store::DataFolderChoice data = store::chooseDataFolder(withoutFolders, exeDir, false);
        if (data.dir.isEmpty())
            throw Usage{data.problem};
        folders.append(store::AppFolder(data.dir));
    }
    *rest = withoutFolders;
    return folders;
}

// Each folder is there and holds the four files; a folder named twice would count its clinic twice.
void checkFolders(const QList<store::AppFolder>& folders)
{
    QStringList seen;
    // Folders whose clinic is on a server: the same database reached through two connection
    // files would be counted twice.
    QHash<QString, QString> servers;
    for (const store::AppFolder& folder : folders) {
        if (!folder.onServer())
            continue;
        // A folder can be marked as on a server and still yield no connection data. This test has
        // to come before the dereference below.
        if (!folder.server())
            throw store::Error(store::Error::CantOpen, folder.serverProblem());
        // servers maps a database's identity to the folder it was first seen under, so that the
        // message can name both folders of a clash.
        const QString identity = store::serverIdentity(*folder.server());
        if (const auto other = servers.constFind(identity); other != servers.constEnd())
            throw Usage{
                QStringLiteral("数据文件夹 %1 和 %2 指向服务器上同一个诊所的数据库，它的卡片会被算两次")
                    .arg(*other, folder.dir())};
        servers.insert(identity, folder.dir());
    }
    for (const store::AppFolder& folder : folders) {
        const QFileInfo info(folder.dir());
        // Comes before the repeat test because canonicalFilePath is empty for a path that does not
        // exist: two missing folders would otherwise look like one given twice.
        if (!info.isDir())
            throw store::Error(store::Error::MissingFile,
                               QStringLiteral("找不到数据文件夹 %1").arg(folder.dir()));
        // The canonical path resolves links and dots, so /data/a, /data/./a and a link to /data/a
        // count as the same folder.
        if (seen.contains(info.canonicalFilePath()))
            throw Usage{QStringLiteral("数据文件夹 %1 给了两次").arg(folder.dir())};
        seen << info.canonicalFilePath();
        // The whole set is required whatever the subcommand, so an incomplete folder is refused
        // here and not halfway through an export.
        for (store::DbFile file : store::kDbFiles) {
            if (!folder.exists(file))
                throw store::Error(
                    store::Error::MissingFile,
                    QStringLiteral("数据文件夹 %1 中找不到 %2").arg(folder.dir(), store::fileName(file)));
        }
    }
}

// The export never replaces a clinic's records: --out may not name a data file of a folder read,
// nor its journal (file names are matched without regard to case, as the store matches them).
void checkOut(const QString& out, const QList<store::AppFolder>& folders)
{
    if (out.isEmpty())
        return;
    // A file not yet there is named through its folder's real path, so a link cannot hide a journal.
    const auto realPath = [](const QFileInfo& file) {
        // Three cases: a file that exists gives its own real path; a new one gives its folder's
        // real path plus its name; with the folder missing too, the plain absolute path is left.
        // If /tmp/link points to /data, a new /tmp/link/a.csv becomes /data/a.csv.
        if (file.exists())
            return file.canonicalFilePath();
        const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
        return dir.isEmpty() ? file.absoluteFilePath() : dir + QLatin1Char('/') + file.fileName();
    };
    const QString path = realPath(QFileInfo(out));
    // A second name (hard link) of a data file is the data file, whatever it is called.
    struct stat named
    {
    };
    // False while --out names a file not yet there. The inode comparison is then skipped and the
    // comparison of names further down decides alone.
    const bool exists = ::stat(QFile::encodeName(out).constData(), &named) == 0;
    for (const store::AppFolder& folder : folders) {
        for (store::DbFile file : store::kDbFiles) {
            for (const QString& suffix :
                 {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
                struct stat data
                {
                };
                // Device and inode are compared together because inode numbers repeat between file
                // systems. stat follows symbolic links, so a link that leads to a data file
                // matches here as well.
                if (exists && ::stat(QFile::encodeName(folder.path(file) + suffix).constData(), &data) == 0 &&
                    data.st_dev == named.st_dev && data.st_ino == named.st_ino)
                    throw Usage{QStringLiteral("--out 不能写到数据文件 %1（它是 %2 的另一个名字）")
                                    .arg(out, store::fileName(file) + suffix)};
            }
        }
    }
    for (const store::AppFolder& folder : folders) {
        for (store::DbFile file : store::kDbFiles) {
            // The name comparison covers what stat cannot: a journal that does not exist at the
            // moment but may be created later. The suffix is added after the data file's path is
            // resolved, and an --out ending in -WAL equals one ending in -wal.
            const QString dataPath = realPath(QFileInfo(folder.path(file)));
            for (const QString& suffix :
                 {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
                if (path.compare(dataPath + suffix, Qt::CaseInsensitive) == 0)
                    throw Usage{QStringLiteral("--out 不能写到数据文件 %1").arg(out)};
            }
        }
    }
}

// The document as a PDF at `out`, or on stdout without it.
void writeDocumentPdf(const print::PrintSurface& surface, const QString& out)
{
    // Paints and then checks one PDF at a given path. Both ways below use it: directly on a
    // temporary file for stdout, and through writeReplacing for a named file, where a throw comes
    // before writeReplacing gets control back.
    const auto writePdf = [&surface, &out](const QString& pdf) {
        {
            // The inner block destroys the writer before the file is read back below, so that the
            // check sees the finished file and not one still being written.
            QPdfWriter writer(pdf);
            writer.setCreator(QStringLiteral("Pelvarinostrum"));
            if (!print::paintDocument(surface.document(), writer))
                throw store::Error(store::Error::CantOpen, QStringLiteral("无法写入 %1").arg(out));
        }
        // The writer says nothing of a disk that filled: a whole PDF ends with its trailer.
        QFile f(pdf);
        // The size test keeps the seek from going negative: a file of 10 bytes would ask for
        // position -6. Sixteen bytes leave room for the five of %%EOF and a line end after them.
        if (!f.open(QIODevice::ReadOnly) || f.size() < 16 || !f.seek(f.size() - 16) ||
            !f.read(16).contains("%%EOF"))
            throw store::Error(store::Error::Full,
                               QStringLiteral("无法写入 %1：磁盘已满，或没有写入权限").arg(out));
    };
    if (out.isEmpty()) {
        QTemporaryDir temp;
        const QString pdf = temp.filePath(QStringLiteral("export.pdf"));
        // Has to come before the writer opens the path: access narrowed afterwards would leave a
        // time in which the pages lie there with default permissions.
        exporting::makeOwnerOnlyFile(pdf);
        writePdf(pdf);
        QFile f(pdf);
        if (!f.open(QIODevice::ReadOnly))
            throw store::Error(store::Error::CantOpen, QStringLiteral("无法读取 %1").arg(pdf));
        writeOut(f.readAll(), {});
    } else {
        exporting::writeReplacing(out, writePdf);
    }
}

// Carries out one call: takes the folders out of the arguments, reads the subcommand and its
// options, checks them together, then checks the folders and --out, and builds the export last.
// Failures leave by throwing, so a return is always 0. A new check belongs before the building
// part, so that a refused call has written nothing.
int run(const QStringList& arguments)
{
    QStringList rest;
    const QList<store::AppFolder> folders = dataFolders(arguments, &rest);
    const store::AppFolder& folder = folders.first();
    QStringList args = rest.mid(1);
    if (args.isEmpty())
        throw Usage{
            QStringLiteral("缺少要导出的内容：report、counts、appointments、missed、cards、audit、doses、"
                           "stock、fridge、aefi 或 school-check")};
    const QString what = args.takeFirst();

    // Set for report and empty for the other subcommands, so that "if (kind)" below also means
    // "this is a report".
    std::optional<reports::Kind> kind;
    if (what == QStringLiteral("report")) {
        if (args.isEmpty())
            throw Usage{QStringLiteral("report 后面缺少报表：bimonthly、annual 或 booster")};
        const QString name = args.takeFirst();
        if (name == QStringLiteral("bimonthly"))
            kind = reports::Kind::Bimonthly;
        else if (name == QStringLiteral("annual"))
            kind = reports::Kind::Annual;
        else if (name == QStringLiteral("booster"))
            kind = reports::Kind::Booster;
        else
            throw Usage{QStringLiteral("没有报表“%1”，只有 bimonthly、annual 和 booster").arg(name)};
    } else if (what != QStringLiteral("counts") && what != QStringLiteral("appointments") &&
               what != QStringLiteral("missed") && what != QStringLiteral("cards") &&
               what != QStringLiteral("audit") && what != QStringLiteral("doses") &&
               what != QStringLiteral("stock") && what != QStringLiteral("fridge") &&
               what != QStringLiteral("aefi") && what != QStringLiteral("school-check")) {
        throw Usage{QStringLiteral(
                        "不能导出“%1”，只能导出 report、counts、appointments、missed、cards、audit、doses、"
                        "stock、fridge、aefi 或 school-check")
                        .arg(what)};
    }
    const bool schoolCheck = what == QStringLiteral("school-check");
    const bool stockPages = what == QStringLiteral("stock") || what == QStringLiteral("fridge");

    std::optional<QDate> from, to, cumulativeFrom, cumulativeTo;
    QString format = QStringLiteral("csv");
    QString out;
    QString who;
    QString card;
    QString lot;
    QString classList;
    std::optional<QDate> checkDate;
    QList<browser::QueryRow> wheres;
    // Takes the value off the front of args, so that the option loop goes on with whatever follows
    // it. A new option has to fetch its value through this, or the value is read as the next
    // option.
    const auto value = [&](const QString& option) {
        if (args.isEmpty())
            throw Usage{QStringLiteral("%1 后面缺少值").arg(option)};
        return args.takeFirst();
    };
    while (!args.isEmpty()) {
        QString option = args.takeFirst();
        // --format=xlsx as --folder=DIR: the value after the sign.
        if (option.startsWith(QStringLiteral("--")) && option.contains(QLatin1Char('='))) {
            // The value goes back to the front of args, where value() finds it just as in the
            // two-word form. The cut is at the first equals sign, so --out=a=b.csv gives --out and
            // a=b.csv.
            args.prepend(option.mid(option.indexOf(QLatin1Char('=')) + 1));
            option = option.left(option.indexOf(QLatin1Char('=')));
        }
        // Each condition ties an option to the subcommands that use it; elsewhere the option falls
        // through to the last branch and is reported as unknown. An option given twice keeps the
        // later value, except --where, which collects its conditions.
        if (option == QStringLiteral("--from") && what != QStringLiteral("cards") && !schoolCheck)
            from = dateArg(option, value(option));
        else if (option == QStringLiteral("--to") && what != QStringLiteral("cards") && !schoolCheck)
            to = dateArg(option, value(option));
        else if (option == QStringLiteral("--cumulative-from") && kind)
            cumulativeFrom = dateArg(option, value(option));
        else if (option == QStringLiteral("--cumulative-to") && kind)
            cumulativeTo = dateArg(option, value(option));
        else if (option == QStringLiteral("--format"))
            format = value(option);
        else if (option == QStringLiteral("--out"))
            out = value(option);
        else if (option == QStringLiteral("--list") && schoolCheck)
            classList = value(option);
        else if (option == QStringLiteral("--date") && schoolCheck)
            checkDate = dateArg(option, value(option));
        else if (option == QStringLiteral("--who") && what == QStringLiteral("audit"))
            who = value(option);
        else if (option == QStringLiteral("--card") && what == QStringLiteral("audit"))
            card = value(option);
        else if (option == QStringLiteral("--lot") && what == QStringLiteral("doses"))
            lot = value(option);
        else if (option == QStringLiteral("--where") && what == QStringLiteral("cards")) {
            // All three parts must be there before any is read by index. They are removed together
            // afterwards, so a comparison sign or a value is not taken for an option.
            if (args.size() < 3)
                throw Usage{QStringLiteral("--where 后面应有列名、比较符和值三项")};
            const QStringList operators{QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                        QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
            if (!operators.contains(args.at(1)))
                throw Usage{QStringLiteral("不认识的比较符“%1”，只能用 %2")
                                .arg(args.at(1), operators.join(QLatin1Char(' ')))};
            wheres.append({args.at(0), args.at(1), args.at(2)});
            args.remove(0, 3);
        } else
            throw Usage{QStringLiteral("不认识的参数“%1”").arg(option)};
    }
    // pdf is offered only where a branch below paints pages and returns. A subcommand added here
    // without such a branch would reach the end of run with a format that is treated as xlsx.
    const QStringList fileFormats =
        kind || schoolCheck || stockPages || what == QStringLiteral("aefi")
            ? QStringList{QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("pdf")}
            : QStringList{QStringLiteral("csv"), QStringLiteral("xlsx")};
    if (!fileFormats.contains(format))
        throw Usage{
            QStringLiteral("不支持的格式“%1”，可用：%2").arg(format, fileFormats.join(QStringLiteral("、")))};
    if (schoolCheck && (classList.isEmpty() || !checkDate))
        throw Usage{QStringLiteral("school-check 需要 --list 班级名单和 --date 查验日期")};
    if (what != QStringLiteral("cards") && !schoolCheck && (!from || !to))
        throw Usage{QStringLiteral("缺少 --from 或 --to")};
    // Equal days pass and make a period of one day. cards and school-check leave both dates empty,
    // hence the test that they are set.
    if (from && to && *from > *to)
        throw Usage{QStringLiteral("--from 不能晚于 --to")};
    // An empty optional equals no Kind, so this test is skipped for the other subcommands. The
    // next one does hold for them, but without a kind the option loop has already refused the
    // cumulative dates.
    if (kind == reports::Kind::Booster && (!cumulativeFrom || !cumulativeTo))
        throw Usage{QStringLiteral("booster 报表还需要 --cumulative-from 和 --cumulative-to")};
    if (kind != reports::Kind::Booster && (cumulativeFrom || cumulativeTo))
        throw Usage{QStringLiteral("只有 booster 报表有累计期间")};
    // The other exports read just the reference folder, the first of the list; without this
    // refusal further clinics would be left out silently.
    if (folders.size() > 1 && !kind)
        throw Usage{QStringLiteral("只有 report 可以给几个 --folder，%1 只能导出一个数据文件夹").arg(what)};
    // checkFolders goes first: checkOut resolves the paths of the data files, which works fully
    // only once they are known to exist.
    checkFolders(folders);
    checkOut(out, folders);

    exporting::Sheet sheet;
    if (schoolCheck) {
        // checkOut knows just the clinics' own files; the class list is an input of this export
        // too.
        if (!out.isEmpty() && QFileInfo(out).absoluteFilePath() == QFileInfo(classList).absoluteFilePath())
            throw Usage{QStringLiteral("--out 不能写到班级名单 %1").arg(classList)};
        platform::SystemClock clock;
        const platform::Formats formats(clock);
        // The list and the check both go by --date, while the printed pages get the clock's today
        // as well. A check for 1 September can thus be run on another day.
        const school::ClassList list = school::classList(school::readTable(classList), formats, *checkDate);
        const school::SchoolCheck check(school::loadClinic(folder), list.children, *checkDate);
        if (format == QStringLiteral("pdf")) {
            print::HeadlessPreviewHost host;
            print::PrintSurface surface(host);
            school::SchoolPages::begin(surface);
            const school::SchoolPages pages(check.clinic().signature, clock.today());
            pages.drawSummary(surface, check, QFileInfo(classList).completeBaseName(), list.problems);
            pages.drawSlips(surface, check);
            writeDocumentPdf(surface, out);
            return 0;
        }
        sheet = exporting::schoolSheet(check, list.problems);
    } else if (kind) {
        const reports::Period period{*from, *to};
        // unitReport takes two periods whatever the form. Only the booster form has a second one
        // of its own; the others pass the same period twice.
        const std::array<reports::Period, 2> periods{
            period,
            kind == reports::Kind::Booster ? reports::Period{*cumulativeFrom, *cumulativeTo} : period};
        QList<exporting::UnitReport> clinics;
        for (const store::AppFolder& clinic : folders)
            clinics.append(exporting::unitReport(clinic, *kind, periods));
        // A single clinic takes this way too, so the PDF and the sheet below work from one kind of
        // report however many folders were given.
        const exporting::UnitReport report = exporting::combineReports(clinics);
        if (format == QStringLiteral("pdf")) {
            platform::SystemClock clock;
            print::HeadlessPreviewHost host;
            print::PrintSurface surface(host);
            surface.SetupPage(9, 2, 25, 25, 25, 25, 0, 10);
            surface.StartDocument();
            reports::ReportPages(*kind).drawPages(surface, {period, report.address, clock.today()},
                                                  report.units, report.counts);
            writeDocumentPdf(surface, out);
            return 0;
        }
        sheet = exporting::reportSheet(report, *kind);
    } else if (what == QStringLiteral("audit")) {
        sheet = exporting::auditSheet(folder, *from, *to, who, card);
    } else if (what == QStringLiteral("aefi")) {
        platform::SystemClock clock;
        if (format == QStringLiteral("pdf")) {
            store::Database records(folder, store::DbFile::Records);
            const QList<clinic::Reaction> all = clinic::standingReactions(records);
            // Clusters are worked out over all standing reports before the period is applied,
            // since a report of 31 January may belong with one of 2 February. The result is read
            // by the same index as the reports, so neither list may be filtered on its own.
            const QList<bool> cluster = clinic::inClusters(all);
            print::HeadlessPreviewHost host;
            print::PrintSurface surface(host);
            reactions::begin(surface);
            const QString signature = clinic::clinicSignature(folder);
            bool first = true;
            for (int i = 0; i < all.size(); ++i) {
                if (all.at(i).found.date() < *from || all.at(i).found.date() > *to)
                    continue;
                // A new page is started between cards, not before the first, which would leave an
                // empty page in front. The index cannot tell which card is first, as reports
                // outside the period are skipped.
                if (!first)
                    surface.NewPage();
                first = false;
                reactions::drawCaseCard(surface, all.at(i), cluster.at(i), signature);
            }
            writeDocumentPdf(surface, out);
            return 0;
        }
        sheet = exporting::aefiSheet(folder, *from, *to, clock.now());
    } else if (what == QStringLiteral("doses")) {
        sheet = exporting::dosesSheet(folder, *from, *to, lot);
    } else if (stockPages) {
        if (format == QStringLiteral("pdf")) {
            platform::SystemClock clock;
            print::HeadlessPreviewHost host;
            print::PrintSurface surface(host);
            stockpages::begin(surface);
            store::Database records(folder, store::DbFile::Records);
            if (what == QStringLiteral("stock")) {
                stockpages::drawLedger(surface, clinic::stock::ledger(records, *from, *to), *from, *to,
                                       clock.today());
            } else {
                // A month's log a page, each month of the period in turn.
                const QList<clinic::coldchain::Fridge> fridges = clinic::coldchain::fridges(records);
                // Starts on the first of the month, so 15 January to 2 March gives whole pages for
                // January, February and March. Starting from a 31st would let addMonths shorten
                // the day. The last day is the next month's first less one: 1 February 2024 leads
                // to 1 March and back to 29 February.
                for (QDate m(from->year(), from->month(), 1); m <= *to; m = m.addMonths(1))
                    stockpages::drawFridgeLog(
                        surface, fridges, clinic::coldchain::readings(records, m, m.addMonths(1).addDays(-1)),
                        m);
            }
            writeDocumentPdf(surface, out);
            return 0;
        }
        sheet = what == QStringLiteral("stock") ? exporting::stockSheet(folder, *from, *to)
                                                : exporting::fridgeSheet(folder, *from, *to);
    } else if (what == QStringLiteral("counts")) {
        sheet = exporting::countsSheet(folder, *from, *to);
    } else if (what == QStringLiteral("appointments") || what == QStringLiteral("missed")) {
        sheet = exporting::listSheet(folder, *from, *to, what == QStringLiteral("missed"));
    } else {
        platform::SystemClock clock;
        const platform::Formats formats(clock);
        store::Database cards(folder, store::DbFile::New);
        // The card table's own columns are needed to turn the texts of each --where into a
        // condition.
        const QList<store::Column> columns = cards.columns(store::kCardTable);
        store::Filter filter;
        // Each --where is made into a filter by itself, and its terms are then joined to the
        // common one with And, so a card has to meet them all. Without --where the filter stays
        // without conditions.
        for (const browser::QueryRow& row : wheres) {
            const store::Filter one = browser::queryFilter(columns, row, QString(), {}, formats);
            for (const store::Condition& c : one.terms())
                filter.add(store::Conj::And, c);
        }
        // A county's card file can hold a million cards: written a block at a time, never held.
        const exporting::SheetStream::Format streamed = format == QStringLiteral("csv")
                                                            ? exporting::SheetStream::Format::Csv
                                                            : exporting::SheetStream::Format::Xlsx;
        if (!out.isEmpty()) {
            exporting::writeReplacing(
                out, [&](const QString& temp) { exporting::writeCards(folder, filter, temp, streamed); });
        } else {
            // writeCards needs a path, so for stdout the export is first made in a temporary
            // folder and then copied in pieces. The folder is removed when temp goes out of scope,
            // also after a throw.
            QTemporaryDir temp;
            const QString path = temp.filePath(QStringLiteral("export.") + format);
            exporting::makeOwnerOnlyFile(path);
            exporting::writeCards(folder, filter, path, streamed);
            copyToStdout(path);
        }
        // Returns here because the cards are already written; sheet was not filled, and going on
        // would write an empty export.
        return 0;
    }

    // Reached by the exports that are held whole in sheet. The PDF branches have returned by now,
    // so a format other than csv is xlsx.
    if (format == QStringLiteral("csv")) {
        writeOut(exporting::csv(sheet), out);
    } else if (!out.isEmpty()) {
        exporting::writeReplacing(out, [&sheet](const QString& temp) { exporting::writeXlsx(sheet, temp); });
    } else {
        QTemporaryDir temp;
        const QString path = temp.filePath(QStringLiteral("export.xlsx"));
        // writeXlsx takes a path, not a stream, so the workbook is made in a temporary folder and
        // read back for stdout.
        exporting::writeXlsx(sheet, path);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw store::Error(store::Error::CantOpen, QStringLiteral("无法读取 %1").arg(path));
        writeOut(f.readAll(), {});
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // stderr carries only the one line of a failure: Qt's own notes are not for scripts.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Only the PDF of a report needs fonts, and so a GUI application (offscreen: no display).
    bool pdf = false;
    for (int i = 1; i + 1 < argc; ++i)
        pdf = pdf || (qstrcmp(argv[i], "--format") == 0 && qstrcmp(argv[i + 1], "pdf") == 0);
    // Must be set before the application object is made, because Qt chooses its platform plugin in
    // the constructor. A value the caller has already set is kept.
    if (pdf && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before arguments() below and before dataFolders asks for the program's folder;
    // both depend on the application object.
    std::unique_ptr<QCoreApplication> app =
        pdf ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    // Qt's font handling needs the GUI application, so this cannot move above its creation.
    if (pdf)
        print::installChineseFaces();
    // Line breaks in the message become blanks, so that a script reads exactly one line. The 2 it
    // returns is the exit code for every failure caught below.
    const auto fail = [](const QString& message) {
        const QByteArray line =
            (QStringLiteral("pelv-export：") + QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
             QLatin1Char('\n'))
                .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return 2;
    };
    const QStringList arguments = QCoreApplication::arguments();
    // Help and version are answered before run, so they work without a data folder or a
    // subcommand, and wherever they stand in the call.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        std::puts("pelv-export " PELV_VERSION);
        return 0;
    }
    try {
        return run(arguments);
    } catch (const Usage& u) {
        // A Usage message is already worded for the user. A store::Error goes through
        // failureMessage first to get its text.
        return fail(u.message);
    } catch (const store::Error& e) {
        return fail(platform::failureMessage(e).text);
    } catch (const std::exception& e) {
        // Catches other library exceptions, such as a failed allocation, so that they too end in
        // one line and exit code 2.
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
