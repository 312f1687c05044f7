// Holds the card lock shared, as the main program does while a window has the card table open,
// until its standard input closes. Prints "locked" once the lock is held.

#include "store/CardLock.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const store::AppFolder folder(QString::fromLocal8Bit(argv[1]));
    const auto lock = store::CardLock::tryAcquire(folder, store::CardLock::Mode::Shared);
    if (!lock)
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
