#pragma once
// Opens a file or a web address with the desktop's default handler. A text without a scheme is a
// file of the application folder.

#include <QString>

namespace platform {

class Shell
{
public:
    virtual ~Shell() = default;
    /// Whether the handler accepted it; callers that ignore the result pass silently.
    virtual bool open(const QString& fileOrAddress) = 0;
};

class DesktopShell : public Shell
{
public:
    explicit DesktopShell(QString appDir) : m_appDir(std::move(appDir)) {}
    bool open(const QString& fileOrAddress) override;

private:
    QString m_appDir;
};

} // namespace platform
