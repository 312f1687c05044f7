#include "Shell.h"

#include <QFile>

#include <QStandardPaths>

#include <QProcess>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform {

bool DesktopShell::open(const QString& fileOrAddress)
{
    const QString text = fileOrAddress.trimmed();
    if (text.isEmpty())
        return false;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().size() < 2) {
        const QString path = QDir(m_appDir).absoluteFilePath(text);
        if (!QFileInfo::exists(path))
            return false;
        url = QUrl::fromLocalFile(path);
    }
    return QDesktopServices::openUrl(url);
}

QString DesktopShell::ownFile(const QString& name) const
{
    const QString path = QDir(m_appDir).absoluteFilePath(name);
    return QFileInfo::exists(path) ? path : QString();
}

bool DesktopShell::browsesHtml() const
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!query.waitForFinished(3000) || query.exitCode() != 0)
        return false;
    const QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    if (id.isEmpty())
        return false;
    QFile entry(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A browser says so in its menu entry; an editor that takes HTML (vim, a terminal) does not.
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("Categories=")))
            return line.mid(11).split(QLatin1Char(';')).contains(QStringLiteral("WebBrowser"));
    }
    return false;
}

} // namespace platform
