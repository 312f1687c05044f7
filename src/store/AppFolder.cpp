/*
 * Finds the database files of the application folder by name without regard to case, and notes
 * once, at construction, whether a server.ini puts the tables on a server.
 */
#include "AppFolder.h"

#include <QDir>
#include <QFileInfo>

namespace store {

AppFolder::AppFolder(QString dir) : m_dir(std::move(dir))
{
    const QString ini = QDir(m_dir).filePath(kServerIni);
    m_onServer = !m_dir.isEmpty() && QFileInfo::exists(ini);
    if (m_onServer)
        m_server = readServerIni(ini, &m_serverProblem);
}

QString AppFolder::resolve(const QString& name) const
{
    QDir dir(m_dir);
    // The exact name wins, so the folder is listed only when that spelling is missing.
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

bool AppFolder::exists(DbFile file) const
{
    if (m_onServer)
        return true;
    return QFileInfo::exists(path(file));
}

} // namespace store
