#pragma once
// The application folder that holds the four database files. File names are matched without
// regard to case, because the two programs name them in varying case ("New.mdb", "new.mdb").

#include "Schema.h"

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
    bool exists(DbFile file) const;

private:
    QString m_dir;
};

} // namespace store
