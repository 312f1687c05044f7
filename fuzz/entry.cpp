// The libFuzzer entry of one target, chosen when it is built (PELV_FUZZ_TARGET). The database
// driver needs an application object, made once before the first input.

#include "Targets.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::PELV_FUZZ_TARGET(data, size);
}
