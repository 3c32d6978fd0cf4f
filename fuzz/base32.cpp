// Base32: decoding any text never fails hard, and every byte string survives encode + decode.
#include "wire/Base32.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray decoded = Base32Decode(in);
    if (decoded.size() > in.size())
        std::abort();
    const QByteArray encoded = Base32Encode(in);
    if (Base32Decode(encoded) != in)
        std::abort();
    return 0;
}
