// The import of an earlier server's text state file on any bytes, into a store in memory: no
// crash, and a refused file leaves nothing of itself behind.
#include "server/StateStore.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StateStore store;
    QString error;
    if (!store.Open(&error))
        std::abort();
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!store.ImportText(text, &error) && store.MessageCount() != 0)
        std::abort();
    return 0;
}
