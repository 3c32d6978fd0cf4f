// The 8-bit <-> UTF-8 conversion: decoding never grows the text, and every 8-bit text survives
// encode + decode.
#include "wire/Utf8Latin.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (Utf8ToLatin(in).size() > in.size())
        std::abort();
    if (Utf8ToLatin(LatinToUtf8(in)) != in)
        std::abort();
    return 0;
}
