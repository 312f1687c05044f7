#pragma once
// The application folder that holds the four database files. File names are matched without
// regard to case, because the two programs name them in varying case ("New.mdb", "new.mdb").

#include "Schema.h"
#include "Server.h"

#include <QString>

namespace store {

class AppFolder
{
public:
    explicit AppFolder(QString dir);

    const QString& dir() const { return m_dir; }

    /// The path of a file of the folder: the existing file whose name matches without regard
    /// to case, or the path under the given name when there is none.
    QString resolve(const QString& name) const;
    QString path(DbFile file) const { return resolve(fileName(file)); }
    /// True for a folder of a clinic on a server: the files are the server's schemas, always there.
    bool exists(DbFile file) const;

    /// A folder holding server.ini keeps its tables on that server.
    bool onServer() const { return m_onServer; }
    /// The server named by server.ini; nullopt with serverProblem() set when the file is unusable.
    const std::optional<ServerConfig>& server() const { return m_server; }
    const QString& serverProblem() const { return m_serverProblem; }

private:
    QString m_dir;
    bool m_onServer = false;
    std::optional<ServerConfig> m_server;
    QString m_serverProblem;
};

} // namespace store
