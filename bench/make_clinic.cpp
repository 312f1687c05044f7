// pelv-clinic <card file> <cards> [first card number]: appends generated cards to a card file, to
// look at the programs with a clinic's worth of data.

#include "Clinic.h"

#include "store/Error.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    bool ok = args.size() == 3 || args.size() == 4;
    const int cards = ok ? args.at(2).toInt(&ok) : 0;
    const qlonglong first = ok && args.size() == 4 ? args.at(3).toLongLong(&ok) : 1001;
    if (!ok || cards < 0) {
        err << "usage: pelv-clinic <card file> <cards> [first card number]\n";
        return 2;
    }
    try {
        bench::addCards(args.at(1), cards, first);
    } catch (const store::Error& e) {
        err << e.description() << "\n";
        return 1;
    }
    return 0;
}
