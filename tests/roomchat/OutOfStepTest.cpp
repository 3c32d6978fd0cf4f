// A server stream that falls out of step, over a real loopback connection: a header whose length
// word claims more bytes than follow costs the chat a moment, not the rest of the stream; a talk
// line that carries a whole packet stays one talk line.
#include "DispatchTestKit.h"

#include <gtest/gtest.h>

namespace {

// A talk header of the kind whose length word claims `length` bytes, then 100 bytes of body.
QByteArray LyingTalk(const QByteArray& kind, quint16 length)
{
    QByteArray p = fake::VovuPacketBytes(kind, 0x41, {QByteArray(100, 'z')});
    p[14] = static_cast<char>(length >> 8);
    p[15] = static_cast<char>(length & 0xFF);
    return p;
}

TEST(OutOfStep, TheGoodLineAfterALyingLengthShowsWithinASecond)
{
    const struct {
        const char* kind;
        quint16 length;
        bool atOnce; // 0x8000 and more is no header; below, the stall gives it up
    } cases[] = {{"VCHT", 0xFFFF, true}, {"VCHT", 0x7000, false}, {"YCHT", 0x7000, false}};
    for (const auto& c : cases) {
        DispatchFixture f(c.kind);
        ASSERT_TRUE(f.Connect());
        const QByteArray lying = LyingTalk(c.kind, c.length);
        const QByteArray good = f.Packet(0x41, {"Lobby:3", "bob", "the good line"});
        f.server.Send(lying + good);
        const auto shown = [&] { return f.ViewLines().contains("bob says, the good line"); };
        if (!c.atOnce) {
            // Everything has arrived, and the good line still waits inside the claimed bytes.
            ASSERT_TRUE(WaitUntil([&] { return f.Session().PendingFragment.size() == lying.size() + good.size(); }))
                << c.kind << ' ' << c.length;
            EXPECT_FALSE(shown());
        }
        ASSERT_TRUE(WaitUntil(shown, 3000)) << c.kind << ' ' << c.length;
        EXPECT_TRUE(f.Session().PendingFragment.isEmpty());
        // And the stream goes on in step.
        f.server.SendPacket(0x41, {"Lobby:3", "carol", "next"});
        ASSERT_TRUE(WaitUntil([&] { return f.ViewLines().contains("carol says, next"); }));
        EXPECT_EQ(f.ViewLines(), (QByteArrayList{"bob says, the good line", "carol says, next"}));
    }
}

TEST(OutOfStep, ATalkLineCarryingAWholePacketIsOneTalkLine)
{
    DispatchFixture f("VCHT");
    ASSERT_TRUE(f.Connect());
    const QByteArray carried = f.Packet(0x41, {"injected"});
    f.server.SendPacket(0x41, {"Lobby:3", "eve", "see " + carried});
    f.server.SendPacket(0x41, {"Lobby:3", "bob", "after"});
    ASSERT_TRUE(WaitUntil([&] { return f.ViewLines().contains("bob says, after"); }));
    const QByteArrayList lines = f.ViewLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("eve says, see VCHT")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("injected")) << lines[0].toStdString();
}

} // namespace
