/*
 * Finds the data folder from the command line, the executable's folder or the per-user folder, and
 * can fill one that holds no data file. chooseDataFolder parses the arguments, has a given folder
 * checked by givenFolderProblem, and hands the filling to copyShippedFiles, which calls copyOne
 * for each file it needs. The copying functions throw Error; chooseDataFolder turns that into the
 * problem text of its result, so its callers must look at that field.
 */
#include "DataFolder.h"

#include "AppFolder.h"
#include "Error.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

#ifndef PELV_SHIPPED_RELDIR
#define PELV_SHIPPED_RELDIR "../share/pelvarinostrum"
#endif

// One file is enough, even one that was added later, so a folder with a single data file is not
// filled.
bool holdsAnyFile(const QString& dir)
{
    const AppFolder folder(dir);
    for (DbFile file : kDbFiles) {
        if (folder.exists(file))
            return true;
    }
    return false;
}

// Call this before any other system call or cleanup, since closing or removing a file may change
// errno.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies one file to a temporary name beside the target, flushed to disk, then links it into
// place; link() refuses when the target exists, so nothing is ever written over.
void copyOne(const QString& from, const QString& target)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(Error::CantOpen,
                    QStringLiteral("无法读取安装的数据文件 %1：%2").arg(from, in.errorString()));
    const QString temp = target + QStringLiteral(".part");
    // A temporary file left by an interrupted copy would make the NewOnly open below fail.
    QFile::remove(temp);
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Error(Error::CantOpen, QStringLiteral("无法写入数据文件 %1：%2").arg(temp, out.errorString()));
    // The permissions above are subject to the umask; owner-only is what is wanted either way.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(block) != block.size()) {
            const QString reason = out.errorString();
            out.close();
            QFile::remove(temp);
            throw Error(Error::Full, QStringLiteral("无法写入数据文件 %1：%2").arg(target, reason));
        }
    }
    // flush comes first because fsync only covers what the kernel has already received from Qt's
    // buffer. Both come before the link, so the target name does not appear while its data is
    // still waiting to be written.
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        const QString reason = systemReason();
        out.close();
        QFile::remove(temp);
        throw Error(Error::Full, QStringLiteral("无法写入数据文件 %1：%2").arg(target, reason));
    }
    out.close();
    const QByteArray tempName = QFile::encodeName(temp);
    const QByteArray targetName = QFile::encodeName(target);
    const int linked = ::link(tempName.constData(), targetName.constData());
    // Saved at once, because the unlink that follows may overwrite errno.
    const int linkError = errno;
    ::unlink(tempName.constData());
    // EEXIST means the target appeared since copyShippedFiles looked, for example made by a second
    // program starting at the same time. That file stays and the copy is dropped without an error.
    if (linked != 0 && linkError != EEXIST)
        throw Error(Error::CantOpen, QStringLiteral("无法写入数据文件 %1：%2")
                                         .arg(target, QString::fromLocal8Bit(std::strerror(linkError))));
}

} // namespace

QString userDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Pelvarinostrum"));
}

QString shippedFolder(const QString& exeDir)
{
    // cleanPath resolves the ".." in the text alone: with the default, /opt/x/bin gives
    // /opt/x/share/pelvarinostrum.
    return QDir::cleanPath(QDir(exeDir).filePath(QStringLiteral(PELV_SHIPPED_RELDIR)));
}

bool holdsAllFiles(const QString& dir)
{
    const AppFolder folder(dir);
    for (DbFile file : kDbFiles) {
        // A missing file counts against the folder only if it belongs to the first set, so a
        // folder from before the later files still qualifies.
        if (!folder.exists(file) && !addedLater(file))
            return false;
    }
    return true;
}

QStringList copyShippedFiles(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw Error(Error::CantOpen, QStringLiteral("无法创建数据文件夹 %1").arg(to));
    // Applied on every call, so a folder that existed before also becomes owner-only.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const AppFolder source(from);
    const AppFolder target(to);
    QStringList copied;
    for (DbFile file : kDbFiles) {
        // Two cases need no copy: the target has the file, or it is a later file that the source
        // does not ship either.
        if (target.exists(file) || (addedLater(file) && !source.exists(file)))
            continue;
        // Files copied before this throw stay in the target; another call skips them and goes on
        // with the rest.
        if (!source.exists(file))
            throw Error(Error::MissingFile, QStringLiteral("找不到安装的数据文件 %1").arg(source.path(file)));
        copyOne(source.path(file), target.path(file));
        copied << fileName(file);
    }
    return copied;
}

namespace {

/// Why a folder given on the command line cannot be used, in one sentence; empty when it can or
/// when it is simply not there.
QString givenFolderProblem(const QString& dir)
{
    const QString shown = QDir::toNativeSeparators(dir);
    const QByteArray name = QFile::encodeName(dir);
    struct stat st
    {
    };
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        // stat follows links, so a link to nowhere reports ENOENT just like a missing path;
        // isSymLink looks at the link itself and tells them apart. A plain missing path is no
        // problem here, as the caller decides whether to make it.
        if (error == ENOENT && !QFileInfo(dir).isSymLink())
            return {};
        if (error == ENOENT)
            return QStringLiteral("数据文件夹 %1 是一个链接，它指向的位置不存在。").arg(shown);
        if (error == ELOOP)
            return QStringLiteral("数据文件夹 %1 是一个链接，它绕回到自己，找不到真正的文件夹。").arg(shown);
        if (error == EACCES)
            return QStringLiteral("没有权限进入数据文件夹 %1 所在的文件夹。").arg(shown);
        if (error == ENOTDIR)
            return QStringLiteral("数据文件夹 %1 的路径中有一段不是文件夹。").arg(shown);
        return QStringLiteral("无法使用数据文件夹 %1：%2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("数据文件夹 %1 不是文件夹，而是一个文件。请在 --folder 后面写文件夹。")
            .arg(shown);
    // Write permission is needed to create files in the folder, and execute permission to reach
    // anything inside it.
    if (::access(name.constData(), R_OK | W_OK | X_OK) != 0)
        return QStringLiteral("没有权限读写数据文件夹 %1。").arg(shown);
    return {};
}

} // namespace

DataFolderChoice chooseDataFolder(const QStringList& arguments, const QString& exeDir, bool fill,
                                  const QString& userDir, const CreateFolderQuestion& createMissing)
{
    DataFolderChoice choice;
    QString given;
    bool hasGiven = false;
    // The program name at index 0 passes into rest like any other argument. When the option occurs
    // more than once the last one wins: "--folder a --folder=b" chooses b.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QStringLiteral("--folder")) {
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                choice.problem = QStringLiteral("--folder 后面缺少数据文件夹");
                return choice;
            }
            // The increment consumes the folder's name, so it does not end up in rest.
            given = arguments.at(++i);
            hasGiven = true;
        } else if (arg.startsWith(QStringLiteral("--folder="))) {
            // "--folder=" has nine characters, so "--folder=/data" leaves "/data".
            given = arg.mid(9);
            hasGiven = true;
            if (given.isEmpty()) {
                choice.problem = QStringLiteral("--folder 后面缺少数据文件夹");
                return choice;
            }
        } else {
            choice.rest << arg;
        }
    }
    if (hasGiven) {
        // A relative name is resolved against the current directory before it is checked or shown.
        const QString dir = QDir(given).absolutePath();
        if (const QString problem = givenFolderProblem(dir); !problem.isEmpty()) {
            choice.problem = problem;
            return choice;
        }
        // Without fill nothing is asked, and a missing folder is returned as the choice.
        if (fill && !QFileInfo::exists(dir)) {
            // The stick not plugged in: cards typed into a new folder would hide under its mount point.
            const QString question = QStringLiteral("数据文件夹 %1 不存在。新建一个空的诊所数据文件夹吗？")
                                         .arg(QDir::toNativeSeparators(dir));
            if (!createMissing || !createMissing(question)) {
                choice.declined = true;
                return choice;
            }
        }
        choice.dir = dir;
    } else if (holdsAllFiles(exeDir))
        choice.dir = QDir(exeDir).absolutePath();
    else
        choice.dir = QDir(userDir).absolutePath();

    // Runs for all three ways of choosing. If copying fails, dir stays set beside the problem, so
    // a non-empty dir alone does not mean success.
    if (fill && !holdsAnyFile(choice.dir)) {
        try {
            choice.filled = copyShippedFiles(shippedFolder(exeDir), choice.dir);
        } catch (const Error& e) {
            choice.problem = e.description();
        }
    }
    return choice;
}

QString whereKept(const AppFolder& folder)
{
    const QString dir = QDir::toNativeSeparators(folder.dir());
    if (!folder.server())
        return dir;
    // Both values go into one arg call, so a "%1" or "%2" inside a name is not replaced in turn.
    return QStringLiteral("数据库 %1（%2）").arg(folder.server()->displayName(), dir);
}

} // namespace store
