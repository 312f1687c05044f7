// Rebuilds the card file of a folder for a schedule of three vaccines, as leaving the setup
// program does (carrying the cards over when the second argument is "carry"), printing the number of each
// step as it begins and "done" at the end, so that a test can kill it in the middle of any step.

#include "setup/CardRebuild.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    setup::CardRebuild rebuild(store::AppFolder(QString::fromLocal8Bit(argv[1])),
                               [](setup::CardRebuild::Step step) {
                                   std::printf("%d\n", int(step));
                                   std::fflush(stdout);
                               });
    const QStringList names{QStringLiteral("疫苗1"), QStringLiteral("疫苗2"), QStringLiteral("疫苗3")};
    if (argc == 3 && QByteArray(argv[2]) == "carry") {
        setup::CardRebuild::Carry carry;
        for (const QString& name : names)
            carry.rows.append(
                {name, QStringLiteral("出生时"), QStringLiteral("二个月"), QStringLiteral("无")});
        rebuild.setCarry(carry);
    }
    const auto result = rebuild.run(names, QDateTime::currentDateTime());
    std::puts(result.outcome == setup::CardRebuild::Outcome::Rebuilt ? "done" : "failed");
    return 0;
}
