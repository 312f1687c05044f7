// pelv-data [--folder] DIR: writes the shipped database files that are missing in DIR.
// pelv-data --folder-in-use: prints the data folder the programs would use, chosen by the same
// rule as theirs (see store/DataFolder.h).

#include "Shipped.h"

#include "store/DataFolder.h"
#include "store/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QStringList args = app.arguments();
    if (args.size() == 2 && args.at(1) == QStringLiteral("--folder-in-use")) {
        out << store::chooseDataFolder({args.at(0)}, QCoreApplication::applicationDirPath(), false).dir
            << "\n";
        return 0;
    }
    if (args.size() == 3 && args.at(1) == QStringLiteral("--folder"))
        args.removeAt(1);
    if (args.size() != 2 || args.at(1).startsWith(QStringLiteral("--"))) {
        err << "usage: pelv-data [--folder] <data folder> | pelv-data --folder-in-use\n";
        return 2;
    }
    const QString dir = args.at(1);
    if (!QDir().mkpath(dir)) {
        err << "cannot create " << dir << "\n";
        return 1;
    }
    try {
        const QStringList written = data::writeShippedFiles(dir);
        for (const QString& name : written)
            out << "wrote " << QDir(dir).filePath(name) << "\n";
    } catch (const store::Error& e) {
        err << e.description() << "\n";
        return 1;
    }
    return 0;
}
