#include "BenchRun.h"

#include "Clinic.h"

#include "print/PrintSurface.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace bench {

Clinics::Clinics(QString root) : m_root(std::move(root))
{
    QDir().mkpath(m_root);
    m_temp = std::make_unique<QTemporaryDir>(QDir(m_root).filePath(QStringLiteral("run-XXXXXX")));
    if (!m_temp->isValid())
        throw std::runtime_error("cannot make a working folder under " + m_root.toStdString());
}

QString Clinics::clinic(int cards)
{
    return cachedClinic(m_root, cards);
}

QString Clinics::workingCopy(int cards)
{
    auto it = m_copies.constFind(cards);
    if (it != m_copies.constEnd())
        return *it;
    const QString dir = scratch(QStringLiteral("copy-%1").arg(cards));
    copyFolder(clinic(cards), dir);
    m_copies.insert(cards, dir);
    return dir;
}

QString Clinics::scratch(const QString& name)
{
    const QString dir = m_temp->filePath(name);
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot make " + dir.toStdString());
    return dir;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        const QString target = QDir(to).filePath(name);
        QFile::remove(target);
        if (!QFile::copy(QDir(from).filePath(name), target))
            throw std::runtime_error("cannot copy " + name.toStdString() + " to " + to.toStdString());
        QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

void RenderOnlyHost::showPreview(print::PrintSurface& surface)
{
    surface.render(0);
    pages = surface.pageCount();
}

WindowContext::WindowContext(QString folder)
    : dir(std::move(folder)), clock(QDateTime(benchToday(), QTime(9, 30)))
{
}

AppContext WindowContext::context()
{
    return AppContext{store::AppFolder(dir), dialogs, clock, formats, shell, printer, layouts, preview};
}

std::pair<double, double> residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double now = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "VmRSS:")
                now = parts.at(1).toDouble() / 1024;
            if (parts.size() >= 2 && parts.at(0) == "VmHWM:")
                peak = parts.at(1).toDouble() / 1024;
        }
    }
    return {now, peak};
}

} // namespace bench
