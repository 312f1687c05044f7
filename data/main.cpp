// pelv-data <application folder>: writes the shipped database files that are missing there.

#include "Shipped.h"

#include "store/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: pelv-data <application folder>\n";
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
