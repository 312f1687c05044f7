// Restores one copy of a clinic's backups, as 备份与恢复 does, and prints "done"; the tests kill
// it at random moments to see that the files end as the old set or the restored one.

#include "store/Backup.h"
#include "store/Error.h"

#include <QDateTime>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const store::AppFolder folder(QString::fromLocal8Bit(argv[1]));
    std::puts("begin");
    std::fflush(stdout);
    try {
        store::Backups(folder).restore(QString::fromLocal8Bit(argv[2]), QDateTime::currentDateTime());
    } catch (const store::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    std::puts("done");
    return 0;
}
