#include "BenchRun.h"

#include "Clinic.h"
#include "Server.h"

#include "print/PrintSurface.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace bench {

Clinics::Clinics(QString root) : m_root(std::move(root))
{
    // The root has to exist before the temporary folder can be made inside it; if it could not be
    // made, the isValid check below reports it.
    QDir().mkpath(m_root);
    m_temp = std::make_unique<QTemporaryDir>(QDir(m_root).filePath(QStringLiteral("run-XXXXXX")));
    if (!m_temp->isValid())
        throw std::runtime_error("cannot make a working folder under " + m_root.toStdString());
}

QString Clinics::clinic(int cards)
{
    if (m_onServer)
        return serverFolder(m_serverClinics, cards);
    return cachedClinic(m_root, cards);
}

QString Clinics::workingCopy(int cards)
{
    if (m_onServer)
        return serverFolder(m_copies, cards);
    // Later calls for a size get the same folder, with whatever was written into it since.
    auto it = m_copies.constFind(cards);
    if (it != m_copies.constEnd())
        return *it;
    const QString dir = scratch(QStringLiteral("copy-%1").arg(cards));
    copyFolder(clinic(cards), dir);
    // Entered only after the copy succeeded: copyFolder throws on failure, and a half-filled
    // folder must not be found by the next call.
    m_copies.insert(cards, dir);
    return dir;
}

QString Clinics::scratch(const QString& name)
{
    const QString dir = m_temp->filePath(name);
    // Asking again for a name wipes the folder handed out before, so names must differ while both
    // folders are in use.
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot make " + dir.toStdString());
    return dir;
}

void Clinics::moveToServer(const QList<int>& sizes)
{
    for (int cards : sizes) {
        // Size 1000 gives pelv_bench_1000 for reading and pelv_bench_1000_w for writing.
        const QString database = QStringLiteral("pelv_bench_%1").arg(cards);
        const QString copy = database + QStringLiteral("_w");
        // A server kept between runs by hand holds the clinics of an earlier run: moving a million
        // cards takes minutes.
        const bool kept = qEnvironmentVariable("PELV_BENCH_KEEP_SERVER") == u"1" &&
                          serverHasDatabase(database) && serverHasDatabase(copy);
        if (!kept) {
            m_moves.insert(cards, moveClinicToServer(cachedClinic(m_root, cards), database));
            // The copy for writing is made before anything connects to the first: the server
            // copies only a database nobody is connected to.
            serverAdmin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(copy));
            serverAdmin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(copy, database));
            // The pages of both are written out now, not by a checkpoint during a timed save.
            serverAdmin(QStringLiteral("CHECKPOINT"));
        }
        // Needed for kept databases too, since the folders with the connection files last only for
        // this run.
        const QString dir = scratch(QStringLiteral("server-%1").arg(cards));
        writeConnectionFile(dir, database);
        m_serverClinics.insert(cards, dir);
        const QString copyDir = scratch(QStringLiteral("server-copy-%1").arg(cards));
        writeConnectionFile(copyDir, copy);
        // Replaces a file copy of this size made earlier in the run: m_copies serves both files
        // and server.
        m_copies.insert(cards, copyDir);
    }
    // Set last, so clinic() goes on giving the cached folders if a size throws above. From here
    // on, a size that was not in the list makes serverFolder throw.
    m_onServer = true;
}

std::optional<ToolRun> Clinics::move(int cards) const
{
    const auto it = m_moves.constFind(cards);
    if (it == m_moves.constEnd())
        return std::nullopt;
    return *it;
}

QString Clinics::serverFolder(const QHash<int, QString>& folders, int cards) const
{
    const auto it = folders.constFind(cards);
    if (it == folders.constEnd())
        throw std::runtime_error("no clinic of " + std::to_string(cards) + " cards on the server");
    return *it;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Only files directly in the folder are copied, not its subfolders.
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        const QString target = QDir(to).filePath(name);
        // QFile::copy refuses to overwrite, so a file of that name has to go first.
        QFile::remove(target);
        if (!QFile::copy(QDir(from).filePath(name), target))
            throw std::runtime_error("cannot copy " + name.toStdString() + " to " + to.toStdString());
        // QFile::copy carries over the source's permissions, so a read-only source would give a
        // copy that cannot be written.
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

void RenderOnlyHost::showPreview(print::PrintSurface& surface)
{
    surface.render(0);
    pages = surface.pageCount();
}

// Sets the clock to 09:30 on benchToday(), the day the cached clinics' dates are built around. The
// header builds formats from clock, so clock must stay declared before it.
WindowContext::WindowContext(QString folder)
    : dir(std::move(folder)), clock(QDateTime(benchToday(), QTime(9, 30)))
{
}

AppContext WindowContext::context()
{
    return AppContext{
        store::AppFolder(dir), dialogs, clock, formats, shell, printer, layouts, preview, session};
}

std::pair<double, double> residentMb()
{
    // Both figures stay 0 when the file cannot be opened.
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            // The kernel pads its columns and counts in kB: "VmRSS:   20480 kB" becomes three
            // parts, and 20480 / 1024 gives 20 MB.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "VmRSS:")
                now = parts.at(1).toDouble() / 1024;
            if (parts.size() >= 2 && parts.at(0) == "VmHWM:")
                peak = parts.at(1).toDouble() / 1024;
        }
    }
    return {now, peak};
}

ToolRun runMeasured(const QString& program, const QStringList& args)
{
    // exitCode starts at -1, so the early returns below read as failures.
    ToolRun run;
    QTemporaryFile errors;
    if (!errors.open()) {
        run.error = QStringLiteral("cannot make a file for the program's errors");
        return run;
    }
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : args)
        words.push_back(a.toUtf8());
    // argv points into the bytes that words owns, so words must not change from here until the
    // program is started. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const QByteArray errorPath = QFile::encodeName(errors.fileName());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // A file instead of a pipe: nothing is read until the program has ended, and a full pipe would
    // block it.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.constData(), O_WRONLY | O_TRUNC, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    // posix_spawn returns the error number, which is why strerror gets its result and not errno.
    // It does not search PATH, so program must be a path.
    const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.error =
            QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(strerror(spawned)));
        return run;
    }
    // The program's own peak, read from its /proc entry while it runs: the ru_maxrss that wait4
    // gives also holds this process's memory, which the child shared until its exec. VmHWM only
    // grows, so a look every 20 ms misses at most the growth of the program's last 20 ms.
    const QString procStatus = QStringLiteral("/proc/%1/status").arg(pid);
    double peakKb = 0;
    int exit = 0;
    for (;;) {
        QFile file(procStatus);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                // "VmHWM:   20480 kB" without its first six characters and the padding is "20480
                // kB", whose first word is the figure. An ended program has no such line, and the
                // maximum then keeps the last value seen.
                if (line.startsWith("VmHWM:"))
                    peakKb = std::max(peakKb, line.mid(6).trimmed().split(' ').value(0).toDouble());
            }
        }
        // Gives 0 while the program runs and its pid once it has ended, which also clears its
        // process entry.
        const pid_t done = waitpid(pid, &exit, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        usleep(20000);
    }
    // The end is noticed only at the next look, so this can be about 20 ms more than the program
    // took.
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.peakMb = peakKb / 1024;
    // A program ended by a signal has no exit status and gets -1.
    run.exitCode = WIFEXITED(exit) ? WEXITSTATUS(exit) : -1;
    // The program wrote through a descriptor of its own, so this one still stands at the start of
    // the file and reads all of it.
    if (run.exitCode != 0)
        run.error = QString::fromUtf8(errors.readAll()).trimmed();
    return run;
}

QString buildTool(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/") + name);
}

} // namespace bench
