// The messenger packet format: header writer, receive path and field look-up.
#include "wire/YMSG.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <ostream>

// Google Test picks up this overload to print packets in failure messages. It shows the service,
// the hex session id and every field quoted, so a missing trailing empty field is visible.
void PrintTo(const YmsgPacket& p, std::ostream* os)
{
    *os << "service " << int(p.service) << " session " << p.sessionId.toHex().toStdString() << " [";
    for (const QByteArray& f : p.fields.list())
        *os << '"' << f.toStdString() << "\" ";
    *os << ']';
}

namespace {

using Kv = QList<std::pair<QByteArray, QByteArray>>;

// Builds the wire bytes through the fake server. Unless a case passes its own id, the session id
// is four NUL bytes.
QByteArray M(quint16 service, const Kv& fields, QByteArray sid = QByteArray(4, '\0'))
{
    return fake::FakeYmsgServer::Build(service, fields, std::move(sid));
}

// Builds the packet the receiver should emit. Fields hold keys and values in order, plus the empty
// entry that follows a final separator when the body is not empty.
YmsgPacket Got(quint8 service, const QList<QByteArray>& fields, QByteArray sid = QByteArray(4, '\0'))
{
    return {service, 0, std::move(sid), Fields(fields)};
}

// The session kind is set to Ymsg before any bytes are fed. Each emitted packet is appended to got
// in arrival order.
struct Receiver {
    Receiver()
    {
        t.client.Context().Session().Kind = ProtocolKind::Ymsg;
        QObject::connect(
            &t.client.Context(), &SessionContext::YmsgPacketReceived, [this](const YmsgPacket& p) { got.append(p); });
    }
    // Bytes left incomplete by one call stay in the session's PendingFragment until a later call
    // completes them.
    void Feed(const QByteArray& bytes) { SplitYmsgInput(t.client.Context(), bytes); }
    TestClient t;
    QList<YmsgPacket> got;
};

TEST(YmsgFormat, HeaderCarriesVersionStatusAndSessionId)
{
    VovuSession s;
    s.MessengerSessionId = "\x12\x34\x56\x78";
    // Reading the expected bytes: marker "YMSG", version 0a000000, body length 0002 for "ab",
    // service 00a8 (168), the status bytes, session 12345678, then the body.
    EXPECT_EQ(BuildYmsgPacket(s, 168, "ab")->toHex(' '),
        QByteArray::fromHex("594d5347 0a000000 0002 00a8 5a55aa55 12345678 6162").toHex(' '));
    s.MessengerMode = false;
    s.YmsgVersion = 7;
    // With messenger mode off, version 7 is written as a plain four-byte big-endian value.
    EXPECT_EQ(BuildVersionBytes(s.MessengerMode, s.YmsgVersion).toHex(' '), QByteArray("00 00 00 07"));
    // The body length field is 16 bits, so a 65536-byte body cannot be built. The 65535-byte body
    // just fits and writes FF FF at offsets 8 and 9.
    EXPECT_FALSE(BuildYmsgPacket(s, 6, QByteArray(65536, 'x')).has_value());
    EXPECT_EQ(BuildYmsgPacket(s, 6, QByteArray(65535, 'x'))->mid(8, 2), QByteArray("\xFF\xFF"));
}

TEST(YmsgReceive, Streams)
{
    const QByteArray join = M(152, {{"104", "Room"}, {"109", "bob"}});
    const QByteArray talk = M(168, {{"109", "bob"}, {"117", "hi"}}, "\x01\x02\x03\x04");
    const YmsgPacket joinGot = Got(152, {"104", "Room", "109", "bob", ""});
    const YmsgPacket talkGot = Got(168, {"109", "bob", "117", "hi", ""}, "\x01\x02\x03\x04");
    // Each entry in arrivals goes to a separate Feed call, so a case can split one packet across
    // calls.
    const struct {
        const char* name;
        QList<QByteArray> arrivals;
        QList<YmsgPacket> want;
    } cases[] = {
        {"two complete and one incomplete, then the rest", {join + talk + join.left(25), join.mid(25)},
            {joinGot, talkGot, joinGot}},
        {"bytes before the first marker are dropped", {QByteArray("\0\0xxYMS", 7) + talk}, {talkGot}},
        {"a tail of exactly its length leaves nothing pending", {talk, join}, {talkGot, joinGot}},
        {"a tail of six bytes waits for the rest", {talk.left(6), talk.mid(6)}, {talkGot}},
        {"a marker cut as YMS | G waits", {talk.left(3), talk.mid(3)}, {talkGot}},
        {"service 0x01A8 is service 168", {M(0x01A8, {{"1", "x"}})}, {Got(168, {"1", "x", ""})}},
        {"a candidate whose length disagrees is dropped", {[&] {
             QByteArray p = talk;
             // Offset 9 is the low byte of the body length. Taking 3 off makes the declared length
             // disagree with where the next marker starts.
             p[9] = p[9] - 3;
             return p;
         }() + join},
            {joinGot}},
        {"a body holding the marker is delivered whole",
            {M(6, {{"14", QByteArray("YMSG\0\x0A\0\0\0\0\0\x06", 12)}}) + join},
            {Got(6, {"14", QByteArray("YMSG\0\x0A\0\0\0\0\0\x06", 12), ""}), joinGot}},
        {"a repeated packet is delivered again", {talk + talk}, {talkGot, talkGot}},
        {"an empty body has no fields", {M(4, {})}, {Got(4, {})}},
        {"a packet ending in a key without value does not hold back the next one", {[] {
             QByteArray p = M(6, {{"1", "x"}}) + "7";
             // The extra "7" comes with no separator, and the length grows by one so the body
             // covers it. The key therefore arrives as a last field with no value.
             p[9] = static_cast<char>(p[9] + 1);
             return p;
         }() + join},
            {Got(6, {"1", "x", "7"}), joinGot}},
    };
    for (const auto& c : cases) {
        Receiver r;
        for (const QByteArray& a : c.arrivals)
            r.Feed(a);
        EXPECT_EQ(r.got, c.want) << c.name;
        // After every case, nothing may be left waiting for more input.
        EXPECT_TRUE(r.t.client.Context().Session().PendingFragment.isEmpty()) << c.name;
    }
}

TEST(YmsgReceive, ChunkingDoesNotChangeThePackets)
{
    QByteArray stream;
    // The fixed seed makes the stream and the chunk sizes the same on every run.
    QRandomGenerator rng(7);
    for (int i = 0; i < 300; ++i) {
        Kv fields;
        for (int f = rng.bounded(6); f > 0; --f)
            fields.append(
                {QByteArray::number(rng.bounded(200)), QByteArray(rng.bounded(i % 60 == 0 ? 12000 : 60), 'v')});
        if (i % 9 == 0)
            fields.append({"14", QByteArray("YMSG\0 inside", 12)});
        // Services below 0x200 also use the high byte. The zero-padded index makes each session id
        // unique.
        stream += M(static_cast<quint16>(rng.bounded(0x200)), fields, QByteArray::number(i).rightJustified(4, '0'));
    }
    Receiver whole;
    whole.Feed(stream);
    ASSERT_EQ(whole.got.size(), 300);
    Receiver bytes;
    for (char c : stream)
        bytes.Feed(QByteArray(1, c));
    EXPECT_EQ(bytes.got, whole.got);
    Receiver pieces;
    for (qsizetype at = 0; at < stream.size();) {
        // Chunks are 1 to 2000 bytes long, cut down to whatever remains.
        const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + rng.bounded(2000));
        pieces.Feed(stream.mid(at, n));
        at += n;
    }
    EXPECT_EQ(pieces.got, whole.got);
}

TEST(YmsgFields, ReadAndFind)
{
    const Fields f = ReadYmsgFields(M(152,
        {{"104", "Room"}, {"109", "ann"}, {"141", "Ann"}, {"109", "bob"}, {"141", "Bob"}, {"x", "skipped"},
            {"7", "after"}}));
    // Seven pairs give 14 entries, and the trailing empty one makes 15.
    ASSERT_EQ(f.size(), 15);
    EXPECT_EQ(f[14], ""); // after the final separator
    // As the cases show, the walk begins at the key after position start, so -2 begins at index 0.
    // A stop of -1 sets no stop key, and a key that is not a number ends the walk.
    const struct {
        int key;
        qsizetype start;
        int stop;
        const char* want;
    } cases[] = {
        {104, -2, -1, "Room"}, {141, -2, -1, "Ann"}, // the first one
        {141, 2, 109, "Ann"},                        // the walk of the user that starts at position 2
        {141, 6, -1, "Bob"}, {141, 2, 141, "Ann"},   // the key itself before the stop key
        {999, -2, -1, ""}, {7, -2, -1, ""},          // stops at the key that is not a number
        {141, 4, 109, ""},                           // stops at the next user
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindYmsgField(c.key, f, c.start, c.stop), c.want) << c.key << " from " << c.start;
}

} // namespace
