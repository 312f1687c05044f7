#include "Shell.h"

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

} // namespace platform
