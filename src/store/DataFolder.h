#pragma once
// Which folder holds the clinic's four files. The same rule serves both programs and every
// tool, so they always agree: `--folder DIR` when given; else the folder of the executable when
// the four files are already there (a copied folder keeps working); else the per-user data
// folder, which a program fills from the shipped files on its first start.

#include "AppFolder.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace store {

struct DataFolderChoice
{
    QString dir;           ///< the chosen folder, absolute; empty when the arguments are wrong
    QString problem;       ///< why there is no folder or why filling it failed, in Chinese; else empty
    QStringList filled;    ///< the names of the files copied in from the shipped ones
    QStringList rest;      ///< the arguments without `--folder DIR`
    bool declined = false; ///< the user chose not to make a missing `--folder DIR`: end quietly
};

/// Asked when `--folder DIR` names a folder that is not there (a USB stick not plugged in):
/// whether to make a new, empty clinic there.
using CreateFolderQuestion = std::function<bool(const QString& question)>;

/// The per-user data folder: ~/.local/share/Pelvarinostrum under the usual XDG rules. It does
/// not depend on which program asks.
QString userDataFolder();

/// The folder the shipped files are installed in, relative to the executable's folder
/// (bin/ → share/pelvarinostrum/, the same in the build tree and in an install).
QString shippedFolder(const QString& exeDir);

/// Whether every one of the four first files (Records.mdb is made when missing) is in the folder.
bool holdsAllFiles(const QString& dir);

/// Chooses the folder from the arguments (the program name first). With `fill`, a folder that
/// holds none of the four files gets the shipped ones; a file that is there is never written over,
/// and a folder that holds some of them is left as it is, so a lost card file is reported, not
/// silently replaced by an empty one.
///
/// A folder given with `--folder` must be a folder that can be used: a file, a link to nowhere or
/// a folder without permission is said as such. With `fill`, a given folder that is not there is
/// made only when `createMissing` says so; without it, or when it says no, there is no folder.
DataFolderChoice chooseDataFolder(const QStringList& arguments, const QString& exeDir, bool fill,
                                  const QString& userDir = userDataFolder(),
                                  const CreateFolderQuestion& createMissing = {});

/// Copies the shipped files that are missing into `to`, owner-only; returns the names copied.
/// Each file is copied under a temporary name and renamed into place, so a failure leaves no
/// half file. Throws store::Error.
QStringList copyShippedFiles(const QString& from, const QString& to);

/// Where a program's data is, for its login's title: the data folder, or for a folder holding
/// server.ini the database and server it names, then the folder.
QString whereKept(const AppFolder& folder);

} // namespace store
