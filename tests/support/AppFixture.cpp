#include "AppFixture.h"

#include "Shipped.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace testsupport {

namespace {

const QString& templateDir()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        data::writeShippedFiles(dir.path());
        return dir.path();
    }();
    return path;
}

} // namespace

AppFixture::AppFixture() : m_temp(std::make_unique<QTemporaryDir>()), m_dir(m_temp->path())
{
    const QDir from(templateDir());
    for (const QString& name : from.entryList(QDir::Files)) {
        if (name.endsWith(QStringLiteral("-shm")))
            continue;
        const QString target = QDir(m_dir).filePath(name);
        QFile::copy(from.filePath(name), target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

QString AppFixture::path(const QString& name) const
{
    return QDir(m_dir).filePath(name);
}

} // namespace testsupport
