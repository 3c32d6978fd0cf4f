// The messenger door's packet reader on any bytes: the first byte says whether the connection
// signs in first (challenge and answer); the rest arrives as it is. No crash, no hang, and the
// connection is let go when its peer closes.
#include "ServerHarness.h"
#include "wire/YMSG.h"

namespace {

QByteArray SignIn()
{
    const QByteArray version("\x00\x0A\x00\x00", 4);
    const YmsgHeader header{version, QByteArray(4, '\0')};
    const QByteArray sep = "\xC0\x80";
    return BuildYmsgPacket(header, 87, "1" + sep + "fuzz" + sep).value_or(QByteArray()) +
        BuildYmsgPacket(header, 84, "0" + sep + "fuzz" + sep + "6" + sep + "x" + sep + "96" + sep + "y" + sep)
            .value_or(QByteArray());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ServerHarness& h = ServerHarness::Get();
    QByteArray bytes = (data[0] & 1) ? SignIn() : QByteArray();
    bytes += QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    h.Deliver(h.server.YmsgPort(), bytes);
    return 0;
}
