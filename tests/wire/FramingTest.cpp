// The room-chat packet format and receive path: which packets come out of a stream, whole or in
// pieces, and what the header writer puts on the wire.
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "wire/PacketFramer.h"
#include "wire/YCHT.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <ostream>

// gtest calls this to print a VovuPacket in failure messages: type in hex, status in decimal, then
// each field quoted.
void PrintTo(const VovuPacket& p, std::ostream* os)
{
    *os << "type 0x" << std::hex << int(p.type) << std::dec << " status " << p.status << " fields [";
    for (const QByteArray& f : p.fields.list())
        *os << '"' << f.toStdString() << "\" ";
    *os << ']';
}

namespace {

using fake::VovuPacketBytes;

// The field separator inside a body, as FieldSplitting shows: "a" + S + "b" splits into "a" and
// "b".
const QByteArray S("\xC0\x80");

QByteArray Y(quint8 type, const QList<QByteArray>& fields, qint16 status = 0)
{
    return VovuPacketBytes("YCHT", type, fields, status);
}

// The expected packet as the receive path emits it, with the fields wrapped the same way for
// comparison.
VovuPacket P(quint8 type, const QList<QByteArray>& fields, qint16 status = 0)
{
    return {type, status, Fields(fields)};
}

// A YCHT packet whose length word says `length`, whatever its body.
QByteArray Lying(quint8 type, const QByteArray& body, quint16 length)
{
    // The length word is big-endian at bytes 14 and 15 of the 16-byte header: a length of 10 sets
    // p[14] to 0 and p[15] to 10. The body is left as it was.
    QByteArray p = Y(type, {body});
    p[14] = static_cast<char>(length >> 8);
    p[15] = static_cast<char>(length & 0xFF);
    return p;
}

struct Receiver {
    explicit Receiver(const char* kind = "YCHT")
    {
        // The kind is set before any Feed, because it decides which marker the receive path looks
        // for.
        t.client.Context().Session().Kind = KindFromTag(kind);
        QObject::connect(
            &t.client.Context(), &SessionContext::VovuPacketReceived, [this](const VovuPacket& p) { got.append(p); });
    }
    // Bytes not yet forming a whole packet stay in the session's PendingFragment between calls, as
    // PacketSeenAndPendingFragment shows.
    void Feed(const QByteArray& bytes) { ReceiveVovuData(t.client.Context(), bytes); }
    TestClient t;
    QList<VovuPacket> got;
};

TEST(YchtFormat, LengthAndWords)
{
    // A 16-bit big-endian byte count: 0x0102 bytes give 01 02; 65535 is the largest length that
    // fits.
    EXPECT_EQ(EncodeLength16(QByteArray(0x0102, 'x')), QByteArray("\x01\x02"));
    EXPECT_EQ(EncodeLength16(""), QByteArray(2, '\0'));
    EXPECT_EQ(EncodeLength16(QByteArray(65535, 'x')), QByteArray("\xFF\xFF"));
    EXPECT_EQ(ReadWord16(QByteArrayView("\x80\x00", 2)), 32768); // unsigned: a body of 32 KiB, not a negative length
    EXPECT_EQ(ReadWord16("\xFF\xFF"), 65535);
}

TEST(YchtFormat, HeaderVersionFollowsTheSetting)
{
    // Each setting becomes the four header bytes after the marker: "358" is written as 01 66 and
    // "7" as 00 00 00 07, while "0", a non-number and "352" all give 01 60.
    const struct {
        const char* setting;
        const char* bytes;
    } cases[] = {{"358", "00 00 01 66"}, {"0", "00 00 01 60"}, {"abc", "00 00 01 60"}, {"352", "00 00 01 60"},
        {"7", "00 00 00 07"}};
    for (const auto& c : cases) {
        VovuSession s;
        s.Kind = ProtocolKind::Ycht;
        s.YchtVersion = YchtVersionFromSetting(c.setting);
        // BuildVovuPacket returns an optional value, hence the ->; mid(4, 4) skips the four marker
        // bytes.
        EXPECT_EQ(BuildVovuPacket(s, 0x62, "")->mid(4, 4).toHex(' '), QByteArray(c.bytes)) << c.setting;
    }
    VovuSession v;
    v.Kind = ProtocolKind::Vcht;
    // fromHex skips the spaces in the expected string, and both sides go through toHex(' ') so a
    // mismatch prints grouped bytes.
    EXPECT_EQ(BuildVovuPacket(v, 0x11, "Lobby")->toHex(' '),
        QByteArray::fromHex("5643485400000064000000110000 0005 4c6f626279").toHex(' '));
}

TEST(YchtFormat, EventPacketForAThreeByteCookie)
{
    EXPECT_EQ(BuildEventPacket("abc").toHex(' '),
        QByteArray::fromHex("59415544 00000100 0000000a 0000 0008 32 c080 616263 c080").toHex(' '));
}

TEST(YchtFormat, FieldSplitting)
{
    // n separators give n + 1 fields, so a trailing separator adds an empty field, while an empty
    // body gives no fields at all.
    const struct {
        QByteArray body;
        QList<QByteArray> fields;
    } cases[] = {
        {"", {}},
        {"one field", {"one field"}},
        {"a" + S + "b", {"a", "b"}},
        {"a" + S + "b" + S, {"a", "b", ""}},
        {S + S, {"", "", ""}},
        {"\xC0"
         "a" + S +
                "\xC0",
            {"\xC0"
             "a",
                "\xC0"}}, // a lone 0xC0 is text
        {"a\xC0\xC0\x80"
         "b",
            {"a\xC0", "b"}},
        // Longer bodies are searched sixteen bytes a step: separators across the steps.
        {QByteArray(15, 'a') + S + QByteArray(14, 'b') + "\xC0" + S + "c",
            {QByteArray(15, 'a'), QByteArray(14, 'b') + "\xC0", "c"}},
        {QByteArray(31, 'x') + "\xC0", {QByteArray(31, 'x') + "\xC0"}},
        {S.repeated(20), QList<QByteArray>(21)},
        {QByteArray(40, 'y') + "\xC0\xC0\x80" + QByteArray(40, 'z'),
            {QByteArray(40, 'y') + "\xC0", QByteArray(40, 'z')}},
    };
    // The body is printed in hex because many bodies hold bytes that do not print.
    for (const auto& c : cases)
        EXPECT_EQ(SplitVovuFields(c.body), Fields(c.fields)) << c.body.toHex(' ').toStdString();
}

// Whole arrivals: which packets a stream gives.
TEST(YchtReceive, Streams)
{
    const QByteArray talk = Y(0x41, {"Lobby:3", "bob", "hi"});
    const QByteArray leave = Y(0x12, {"Lobby:3", "carol"});
    // Three packets of different types, reused across the cases so a lost or duplicated packet
    // shows up as a wrong list.
    const QByteArray entry = Y(0x11, {"Lobby:3", "", "", "0", "dave"});
    // entry.left(20) is the 16-byte header plus four body bytes, which must wait for the rest. In
    // the repeat case, a talk packet is dropped only when it equals the packet just before it, so
    // the final talk after the 0xC8 pair shows again. A length word of 0x8000 or more is treated
    // as no header at all, so the next marker is taken at once, while smaller lying lengths wait
    // for their bytes.
    const struct {
        const char* name;
        QList<QByteArray> arrivals;
        QList<VovuPacket> want;
    } cases[] = {
        {"two and a half, then the rest", {talk + leave + entry.left(20), entry.mid(20)},
            {P(0x41, {"Lobby:3", "bob", "hi"}), P(0x12, {"Lobby:3", "carol"}),
                P(0x11, {"Lobby:3", "", "", "0", "dave"})}},
        {"the middle of a packet with nothing pending is lost", {talk.mid(7) + leave}, {P(0x12, {"Lobby:3", "carol"})}},
        {"a length word of 10 for 12 body bytes drops the packet", {Lying(0x41, "twelve bytes", 10) + leave},
            {P(0x12, {"Lobby:3", "carol"})}},
        {"a repeated talk packet shows once, repeated entries and user lists twice",
            {talk + talk + entry + entry + Y(0xC8, {"a"}) + Y(0xC8, {"a"}) + talk},
            {P(0x41, {"Lobby:3", "bob", "hi"}), P(0x11, {"Lobby:3", "", "", "0", "dave"}),
                P(0x11, {"Lobby:3", "", "", "0", "dave"}), P(0xC8, {"a"}), P(0xC8, {"a"}),
                P(0x41, {"Lobby:3", "bob", "hi"})}},
        {"a repeat split over two arrivals is still a repeat", {talk, talk.left(9), talk.mid(9)},
            {P(0x41, {"Lobby:3", "bob", "hi"})}},
        {"an empty body has no fields", {Y(0x62, {})}, {P(0x62, {})}},
        {"a body that holds the marker is delivered whole",
            {Y(0x41, {"Lobby:3", "eve", QByteArray("YCHT\0\0\x01\x66\0\0\0\x02\0\0\0\0", 16)}) + leave},
            {P(0x41, {"Lobby:3", "eve", QByteArray("YCHT\0\0\x01\x66\0\0\0\x02\0\0\0\0", 16)}),
                P(0x12, {"Lobby:3", "carol"})}},
        {"packets a lying length word swallowed are found again", {Lying(0x41, "short", 60) + leave + talk + entry},
            {P(0x12, {"Lobby:3", "carol"}), P(0x41, {"Lobby:3", "bob", "hi"}),
                P(0x11, {"Lobby:3", "", "", "0", "dave"})}},
        {"a lying length word waits for its bytes, then the swallowed packets come out",
            {Lying(0x41, "short", 200) + leave, talk, Y(0x43, {QByteArray(150, 'z')}) + entry},
            {P(0x12, {"Lobby:3", "carol"}), P(0x41, {"Lobby:3", "bob", "hi"}), P(0x43, {QByteArray(150, 'z')}),
                P(0x11, {"Lobby:3", "", "", "0", "dave"})}},
        {"a header cut short of 16 bytes waits", {talk.left(10), talk.mid(10)}, {P(0x41, {"Lobby:3", "bob", "hi"})}},
        {"a marker cut in two waits", {QByteArray("junk") + talk.left(2), talk.mid(2)},
            {P(0x41, {"Lobby:3", "bob", "hi"})}},
        {"bytes before the first marker are dropped", {QByteArray("\0\0garbage YCH", 13) + talk},
            {P(0x41, {"Lobby:3", "bob", "hi"})}},
        {"garbage without a marker is dropped", {QByteArray(5000, 'x'), talk}, {P(0x41, {"Lobby:3", "bob", "hi"})}},
        {"a packet followed by bytes that are not a marker is out of step and dropped", {talk + "xx" + leave},
            {P(0x12, {"Lobby:3", "carol"})}},
        {"a packet of the largest body read, 0x7FFF bytes", {Y(0x41, {QByteArray(0x7FFF, 'c')})},
            {P(0x41, {QByteArray(0x7FFF, 'c')})}},
        {"a length word of 0x8000 or more is no header: the next marker is taken at once",
            {Lying(0x41, QByteArray(100, 'x'), 0xFFFF) + talk, Lying(0x41, "short", 0x8000) + leave},
            {P(0x41, {"Lobby:3", "bob", "hi"}), P(0x12, {"Lobby:3", "carol"})}},
        {"a body of 40000 bytes is not read; the stream goes on after it", {Y(0x41, {QByteArray(40000, 'b')}) + leave},
            {P(0x12, {"Lobby:3", "carol"})}},
        {"a talk line that carries a whole packet is one talk packet",
            {Y(0x41, {"Lobby:3", "eve", "look: " + Y(0x41, {"injected"})}) + leave},
            {P(0x41, {"Lobby:3", "eve", "look: " + Y(0x41, {"injected"})}), P(0x12, {"Lobby:3", "carol"})}},
        {"a VCHT packet is not a YCHT packet", {VovuPacketBytes("VCHT", 0x41, {"x"}) + leave},
            {P(0x12, {"Lobby:3", "carol"})}},
    };
    for (const auto& c : cases) {
        // A fresh Receiver per case, so pending bytes and the last packet seen never carry over
        // between cases.
        Receiver r;
        for (const QByteArray& a : c.arrivals)
            r.Feed(a);
        // The case name tags each failure, since all cases run in one test.
        EXPECT_EQ(r.got, c.want) << c.name;
    }
}

TEST(YchtReceive, VchtSessionsReadOnlyVchtPackets)
{
    Receiver r("VCHT");
    // On a VCHT session the YCHT packet is skipped as garbage and only the VCHT one comes out.
    r.Feed(Y(0x41, {"x"}) + VovuPacketBytes("VCHT", 0x41, {"y"}));
    EXPECT_EQ(r.got, QList<VovuPacket>{P(0x41, {"y"})});
}

TEST(YchtReceive, PacketSeenAndPendingFragment)
{
    Receiver r;
    VovuSession& s = r.t.client.Context().Session();
    const QByteArray talk = Y(0x41, {"Lobby:3", "bob", "hi"});
    // Twelve bytes are less than the 16-byte header, so nothing is delivered and all of them are
    // kept.
    r.Feed(talk.left(12));
    EXPECT_FALSE(s.PacketSeen);
    EXPECT_EQ(s.PendingFragment, talk.left(12));
    r.Feed(talk.mid(12));
    EXPECT_TRUE(s.PacketSeen);
    EXPECT_TRUE(s.PendingFragment.isEmpty());
}

// The same stream whole, byte by byte and in random pieces gives the same packets.
TEST(YchtReceive, ChunkingDoesNotChangeThePackets)
{
    QByteArray stream = "leading junk";
    // A fixed seed keeps the stream identical across runs; the same generator then sizes the
    // pieces below, so each round splits differently.
    QRandomGenerator rng(20240611);
    for (int i = 0; i < 300; ++i) {
        QList<QByteArray> fields;
        const int n = rng.bounded(5);
        for (int f = 0; f < n; ++f)
            fields.append(QByteArray(rng.bounded(i % 50 == 0 ? 8000 : 80), static_cast<char>('a' + f)));
        if (i % 7 == 0)
            fields.append(QByteArray("say YCHT\0 and YCHT", 18)); // markers inside bodies
        const quint8 types[] = {0x41, 0x41, 0x11, 0x12, 0xC8, 0x43};
        // Every 41st packet carries status -1, which ErrorStatusShowsTheTextOfVset shows is turned
        // into a shown line instead of a delivered packet.
        stream += Y(types[rng.bounded(6)], fields, i % 41 == 0 ? -1 : 0);
        if (i % 5 == 0)
            stream += Y(0x41, fields); // a repeat
        if (i % 23 == 0)
            stream += Lying(0x41, "no header", static_cast<quint16>(0x8000 + i));
    }

    Receiver whole;
    whole.Feed(stream);
    // A lower bound on packets delivered, so the comparisons below cannot pass on a stream that
    // yields almost nothing.
    ASSERT_GT(whole.got.size(), 250);

    Receiver bytes;
    // One byte at a time splits the stream at every point, inside markers, length words and
    // separators alike.
    for (char c : stream)
        bytes.Feed(QByteArray(1, c));
    EXPECT_EQ(bytes.got, whole.got);

    for (int round = 0; round < 5; ++round) {
        Receiver pieces;
        for (qsizetype at = 0; at < stream.size();) {
            // Pieces of 1 to 3000 bytes, cut short at the end of the stream.
            const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + rng.bounded(3000));
            pieces.Feed(stream.mid(at, n));
            at += n;
        }
        EXPECT_EQ(pieces.got, whole.got) << "round " << round;
    }
}

TEST(YchtReceive, ErrorStatusShowsTheTextOfVset)
{
    const struct {
        qint16 status;
        const char* vset;
        const char* line;
    } cases[] = {
        {-1, "[YERR]\r\nerror-1=*** No room %1\r\n", "<font color=#FF0000>*** No room Asked:1"},
        {-1, "", "<font color=#FF0000>*** General Vovu Error"},
        {2, "[YERR]\r\nerror2=*** Kicked from %1\r\n", "<font color=#FF0000>*** Kicked from Lobby:3"},
    };
    for (const auto& c : cases) {
        Receiver r;
        r.t.WriteProgramFile(QStringLiteral("vset.ini"), c.vset);
        r.t.client.Context().Session().LastRoomRequest = "Asked:1";
        r.t.client.Context().Session().RoomName = "Lobby:3";
        // The error packet becomes a red line and is not delivered, while the packet after it with
        // status 1 comes through.
        r.Feed(Y(0x11, {"x"}, c.status) + Y(0x41, {"after"}, 1));
        EXPECT_EQ(r.t.lines, QList<QByteArray>{c.line}) << c.status;
        EXPECT_EQ(r.got, QList<VovuPacket>{P(0x41, {"after"}, 1)}); // status 1 is normal
    }
}

TEST(YchtReceive, ShippedVsetHasTheErrorTexts)
{
    Receiver r;
    // The vset.ini shipped with the program, so its text for -1 must hold the %1 that brings in
    // the room request.
    r.t.InstallDataFile(QStringLiteral("vset.ini"));
    r.t.client.Context().Session().LastRoomRequest = "Asked:1";
    r.Feed(Y(0x11, {"x"}, -1));
    ASSERT_EQ(r.t.lines.size(), 1);
    EXPECT_TRUE(r.t.lines[0].contains("Asked:1")) << r.t.lines[0].toStdString();
}

// A handler that receives more bytes (from a nested event loop) or starts a new connection
// before the next packet is taken keeps the order and never mixes connections.
TEST(YchtReceive, HandlersMayFeedOrResetInBetween)
{
    Receiver r;
    const QByteArray a = Y(0x41, {"a"}), b = Y(0x41, {"b"}), c = Y(0x41, {"c"}), d = Y(0x41, {"d"});
    // The guard feeds d only once; feeding again on each "a" would never end.
    bool fed = false;
    QObject::connect(&r.t.client.Context(), &SessionContext::VovuPacketReceived, [&](const VovuPacket& p) {
        if (p.fields[0] == "a" && !fed) {
            fed = true;
            r.Feed(d);
        }
    });
    r.Feed(a + b + c);
    // d comes after c, not between a and b: bytes fed from inside a handler join the pending
    // stream behind what is already queued.
    EXPECT_EQ(r.got, (QList<VovuPacket>{P(0x41, {"a"}), P(0x41, {"b"}), P(0x41, {"c"}), P(0x41, {"d"})}));

    Receiver reset;
    QObject::connect(&reset.t.client.Context(), &SessionContext::VovuPacketReceived, [&](const VovuPacket& p) {
        if (p.fields[0] == "a")
            reset.t.client.Context().Session().PendingFragment.clear(); // a new connection came up
    });
    reset.Feed(a + b + c.left(5));
    reset.Feed(d);
    EXPECT_EQ(reset.got, (QList<VovuPacket>{P(0x41, {"a"}), P(0x41, {"d"})}));
}

// A partial packet that stalls gives way to a marker inside it; while the stream is in step,
// packets inside bodies stay text.
TEST(YchtReceive, AStalledPacketGivesWayToAMarkerInside)
{
    const QByteArray talk = Y(0x41, {"Lobby:3", "bob", "hi"});
    const QByteArray inner = Y(0x41, {"injected"});
    const QByteArray carried = Y(0x41, {"Lobby:3", "eve", "look: " + inner});
    const struct {
        const char* name;
        const char* kind;
        QByteArray stalled; // the bytes before the stall
        QList<VovuPacket> before;
        QList<VovuPacket> after; // once the stalled packet is given up
    } cases[] = {
        {"a lying length word with the next packet inside its claim", "YCHT",
            Lying(0x41, QByteArray(100, 'x'), 0x7000) + talk, {}, {P(0x41, {"Lobby:3", "bob", "hi"})}},
        {"the same on VCHT, with a packet cut short after it", "VCHT",
            VovuPacketBytes("VCHT", 0x41, {"a"}).left(15) + VovuPacketBytes("VCHT", 0x41, {"b"}) +
                VovuPacketBytes("VCHT", 0x12, {"Lobby:3", "carol"}).left(20),
            {}, {P(0x41, {"b"})}},
        {"no marker inside: the packet may yet come whole and is kept", "YCHT", talk.left(talk.size() - 1), {}, {}},
        {"a talk line that carried a packet came whole: nothing to give up", "YCHT", carried,
            {P(0x41, {"Lobby:3", "eve", "look: " + inner})}, {}},
        {"only the start of a marker pending", "YCHT", QByteArray("xxYCH"), {}, {}},
    };
    for (const auto& c : cases) {
        // The case's kind picks the marker, so the VCHT case is framed by VCHT markers.
        Receiver r(c.kind);
        r.Feed(c.stalled);
        EXPECT_EQ(r.got, c.before) << c.name;
        // Giving up drops the stalled packet only when a marker lies inside its bytes; without
        // one, the bytes stay pending.
        GiveUpStalledVovuPacket(r.t.client.Context());
        EXPECT_EQ(r.got, c.before + c.after) << c.name;
    }
}

TEST(PacketFramer, PendingStaysSmallOnGarbage)
{
    PendingBytes pending;
    // Marker "YCHT\0", a 16-byte header and the length word at offset 14.
    const FrameLayout layout{QByteArrayView("YCHT\0", 5), 16, 14};
    for (int i = 0; i < 1000; ++i) {
        pending.append("no marker here, YCH");
        EXPECT_FALSE(NextPacket(pending, layout).has_value());
        // Only a possible marker start at the tail is kept; the marker is five bytes, so at most
        // four can be waiting.
        EXPECT_LE(pending.size(), 4);
    }
}

// Framing alone, for both header layouts: where a length word above the largest body, and a
// stall, leave the pending bytes.
TEST(PacketFramer, LargeLengthsAndStalls)
{
    const FrameLayout ycht{QByteArrayView("YCHT\0", 5), 16, 14, 0x7FFF};
    const FrameLayout ymsg{QByteArrayView("YMSG\0", 5), 20, 8, 0x7FFF};
    // A header of the layout with the given length word, then the body.
    const auto packet = [](const FrameLayout& l, quint16 length, const QByteArray& body) {
        // After the marker the header is filled with 0x01 bytes, so no stray marker appears; then
        // the length word is written in at its offset.
        QByteArray p = l.marker.toByteArray() + QByteArray(l.headerSize - l.marker.size(), '\x01');
        p.replace(l.lengthOffset, 2, BigEndian16(length));
        return p + body;
    };
    for (const FrameLayout* l : {&ycht, &ymsg}) {
        const QByteArray good = packet(*l, 5, "hello");
        // The four marker letters, used to tag failures by layout.
        const std::string tag = l->marker.first(4).toByteArray().toStdString();
        {
            PendingBytes pending; // 0x8000 and up: the next marker at once
            pending.append(packet(*l, 0x8000, QByteArray(100, 'x')) + good);
            // 0x8000 is above maxBody, so the header is skipped at once and the 100 'x' bytes
            // count as garbage before the next marker.
            EXPECT_EQ(NextPacket(pending, *l), good) << tag;
            EXPECT_TRUE(pending.isEmpty());
        }
        {
            PendingBytes pending; // 0x7FFF is a length: it waits, and a stall gives it up
            const QByteArray lying = packet(*l, 0x7FFF, QByteArray(100, 'x'));
            pending.append(lying + good);
            // 0x7FFF is a valid length longer than what arrived, so nothing comes out and every
            // byte is kept.
            EXPECT_FALSE(NextPacket(pending, *l).has_value());
            EXPECT_EQ(pending.size(), lying.size() + good.size());
            // The marker of good lies inside the stalled packet's claim, so that packet is dropped
            // up to it; a second call finds nothing left to drop.
            EXPECT_TRUE(DropStalledPacket(pending, *l));
            EXPECT_EQ(NextPacket(pending, *l), good);
            EXPECT_FALSE(DropStalledPacket(pending, *l));
        }
        {
            PendingBytes pending; // nothing to give up without a marker inside
            pending.append(good.left(good.size() - 1));
            EXPECT_FALSE(DropStalledPacket(pending, *l));
            EXPECT_EQ(pending, QByteArrayView(good.left(good.size() - 1)));
            pending.append(good.right(1));
            EXPECT_EQ(NextPacket(pending, *l), good);
        }
        {
            PendingBytes pending; // the same layout without a limit reads the large body
            FrameLayout unlimited = *l;
            // With maxBody at 0xFFFF the same 0x8000 length counts as a real length and the body
            // is read.
            unlimited.maxBody = 0xFFFF;
            const QByteArray large = packet(*l, 0x8000, QByteArray(0x8000, 'y'));
            pending.append(large);
            EXPECT_EQ(NextPacket(pending, unlimited), large);
        }
    }
}

} // namespace
