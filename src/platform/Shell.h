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
    /// The path of a file of the program's own (the user guide); empty when it is not there.
    virtual QString ownFile(const QString& name) const = 0;
    /// Whether the desktop hands an HTML file to a web browser, and not to a text editor, a
    /// terminal program or nothing at all.
    virtual bool browsesHtml() const = 0;
};

class DesktopShell : public Shell
{
public:
    explicit DesktopShell(QString appDir) : m_appDir(std::move(appDir)) {}
    bool open(const QString& fileOrAddress) override;
    QString ownFile(const QString& name) const override;
    bool browsesHtml() const override;

private:
    QString m_appDir;
};

} // namespace platform
