// Typed lines through the composer to the exact bytes a fake server receives, for "YCHT", "VCHT"
// and "YMSG": fonts, styles, colours, blends, letter effects, emotes, sound tags and away.
#include "client/VovuClient.h"
#include "composer/Composer.h"
#include "composer/Connected.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "session/SendData.h"

#include <gtest/gtest.h>

namespace {

using fake::FakeVovuServer;
using fake::FakeYmsgServer;

// Toolbar buttons down, one letter each: b bold, u underline, f blend, r reversed, c alternating
// caps, s screwed; and the colour boxes checked.
struct Toolbar {
    const char* buttons = "";
    QList<int> colors = {};
};

struct WireCase {
    const char* name;
    const char* line;
    Toolbar toolbar;
    // The text field as each kind carries it (after "Lobby:3" 0x01 on the room kinds).
    QByteArray text;
    int type; // 0x41 talk, 0x43 emote
};

void Apply(Composer& c, const Toolbar& s)
{
    ComposerFormat& f = c.Format();
    const QByteArray b = s.buttons;
    f.bold = b.contains('b');
    f.underline = b.contains('u');
    f.reversed = b.contains('r');
    f.altCaps = b.contains('c');
    f.screwed = b.contains('s');
    for (int i : s.colors)
        f.colors[i] = true;
    c.SetCurrentBlend("#FF0000,#0000FF");
    c.SetBlendOn(b.contains('f'));
    // Fixed seed: the letter effects draw from the composer's one generator.
    c.Random().seed(7);
}

const QByteArray F = "<font size=\"10\">";

const WireCase kCases[] = {
    {"plain", "hello", {}, F + "hello", 0x41},
    {"bold_colour", "hello", {"b", {4}}, "\x1b[#DC3C14m" + F + "<b>hello", 0x41},
    {"blend", "hi", {"f"}, "<fade #FF0000,#0000FF>" + F + "hi</fade>", 0x41},
    {"alternating", "hi", {"", {1, 4}}, "<alt #3232CD,#DC3C14>" + F + "hi</alt>", 0x41},
    {"reversed", "abc", {"r"}, F + "cba", 0x41},
    // Seed 7 changes the first letter; then every other one.
    {"alt_caps", "abcd", {"c"}, F + "AbCd", 0x41},
    // Screwed text writes 8-bit look-alikes, which go out as UTF-8.
    {"screwed", "aab!", {"s"}, F + "\xc3\xa2\xc3\xa3\xc3\xbe\xc2\xa1", 0x41},
    {"emote", ":waves", {}, F + "waves", 0x43},
    {"emote_blanks", "  :waves", {}, F + "  waves", 0x43},
    {"smiley_is_talk", ":) yes", {}, F + ":) yes", 0x41},
    {"caf\xe9", "caf\xe9", {}, F + "caf\xc3\xa9", 0x41},
};

class RoomWire : public testing::TestWithParam<const char*> { };

TEST_P(RoomWire, TypedLinesGiveExactPackets)
{
    const QByteArray kind = GetParam();
    for (const WireCase& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeVovuServer server(kind);
        Connected k(kind, server);
        ASSERT_TRUE(k.ok);
        const qsizetype before = server.Packets().size();
        Apply(k.t.client.Compose(), c.toolbar);
        k.t.client.Compose().SendVovuMessage(c.line);
        ASSERT_TRUE(server.WaitForPackets(before + 1));
        const auto packet = server.Packets().last();
        EXPECT_EQ(packet.type, c.type);
        EXPECT_EQ(Hex(packet.body), Hex("Lobby:3\x01" + c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoomWire, testing::Values("YCHT", "VCHT"));

// The whole packet, header included, for a few lines.
TEST(ComposerWire, WholeRoomPacketsInHex)
{
    struct Row {
        const char* kind;
        const char* line;
        const char* hex;
    };
    const Row rows[] = {
        // "YCHT" 358, type 0x41, 29 bytes: Lobby:3 0x01 <font size="10">hi
        {"YCHT", "hi", "59434854 00000166 00000041 0000001a 4c6f6262793a3301 3c666f6e742073697a653d22313022 3e 6869"},
        {"VCHT", ":waves",
            "56434854 00000064 00000043 0000001d 4c6f6262793a3301 3c666f6e742073697a653d22313022 3e "
            "7761766573"},
    };
    for (const Row& r : rows) {
        FakeVovuServer server(r.kind);
        Connected k(r.kind, server);
        ASSERT_TRUE(k.ok);
        const qsizetype before = server.Received().size();
        k.t.client.Compose().SendVovuMessage(r.line);
        const QByteArray want = QByteArray::fromHex(r.hex);
        ASSERT_TRUE(server.WaitForBytes(before + want.size()));
        EXPECT_EQ(Hex(server.Received().mid(before)), Hex(want)) << r.kind << ' ' << r.line;
    }
}

TEST(ComposerWire, SoundTagTakesTheYchtDelimiter)
{
    FakeVovuServer server;
    Connected k("YCHT", server);
    ASSERT_TRUE(k.ok);
    const qsizetype before = server.Packets().size();
    k.t.client.Compose().SendVovuMessage("<snd=ding> hi");
    ASSERT_TRUE(server.WaitForPackets(before + 1));
    EXPECT_EQ(Hex(server.Packets().last().body), Hex("Lobby:3\x01" + F + "<aud=ding> hi"));
}

TEST(ComposerWire, SpeakingWhileAwayFirstComesBack)
{
    for (const char* kind : {"YCHT", "VCHT"}) {
        SCOPED_TRACE(kind);
        FakeVovuServer server(kind);
        Connected k(kind, server);
        ASSERT_TRUE(k.ok);
        k.t.client.Context().Session().IsAway = true;
        const qsizetype before = server.Packets().size();
        k.t.client.Compose().SendVovuMessage("back");
        ASSERT_TRUE(server.WaitForPackets(before + 2));
        const auto packets = server.Packets();
        EXPECT_EQ(packets[before].type, 0x21);
        EXPECT_EQ(Hex(packets[before].body),
            Hex("Lobby:3\xc0\x80"
                "0\xc0\x80 "));
        EXPECT_EQ(Hex(packets[before + 1].body), Hex("Lobby:3\x01" + F + "back"));
        EXPECT_FALSE(k.t.client.Context().Session().IsAway);
    }
}

TEST(ComposerWire, MeCommandSendsEmoteWithAvatarCode)
{
    FakeVovuServer server;
    Connected k("YCHT", server);
    ASSERT_TRUE(k.ok);
    const qsizetype before = server.Packets().size();
    k.t.client.Compose().SendVovuMessage("/me waves");
    ASSERT_TRUE(server.WaitForPackets(before + 1));
    EXPECT_EQ(server.Packets().last().type, 0x43);
    EXPECT_EQ(Hex(server.Packets().last().body), Hex("Lobby:3\x01" + F + "waves\xc0\x80\x1b[$m"));
}

// "YMSG": room talk is service 168 with the alias, room, text and talk kind.
TEST(ComposerWire, MessengerRoomTalk)
{
    struct Row {
        const char* line;
        Toolbar toolbar;
        QByteArray text;
        const char* talkKind;
    };
    const Row rows[] = {
        {"hello", {}, F + "hello", "1"},
        {"hi", {"b", {4}}, "\x1b[#DC3C14m" + F + "<b>hi", "1"},
        {"hi", {"f"}, "<fade #FF0000,#0000FF>" + F + "hi</fade>", "1"},
        {"hi", {"", {1, 4}}, "<alt #3232CD,#DC3C14>" + F + "hi</alt>", "1"},
        {"abc", {"r"}, F + "cba", "1"},
        {"abcd", {"c"}, F + "AbCd", "1"},
        {":waves", {}, F + "waves", "2"},
        {"<snd=ding> hi", {}, F + "<snd=ding> hi", "1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        FakeYmsgServer server;
        Connected k("YMSG", server);
        ASSERT_TRUE(k.ok);
        k.t.client.Context().Session().Alias = "Bob";
        k.t.client.Context().Session().AliasCaps = "IJ";
        const qsizetype before = server.Packets().size();
        Apply(k.t.client.Compose(), r.toolbar);
        k.t.client.Compose().SendVovuMessage(r.line);
        ASSERT_TRUE(server.WaitForPackets(before + 1));
        const auto packet = server.Packets().last();
        EXPECT_EQ(packet.service, 168);
        const QByteArray sep = "\xc0\x80";
        // Class 0 with capitals in the alias: the extension tag keeps them for the messenger.
        EXPECT_EQ(Hex(packet.body),
            Hex("1" + sep + "Bob" + sep + "104" + sep + "Lobby:3" + sep + "117" + sep + r.text + "<font ext ;;IJ>" +
                sep + "124" + sep + r.talkKind + sep));
    }
}

// Auto-away on "YMSG" sets IsAway, so speaking sends "back" (service 4) before the line.
TEST(ComposerWire, MessengerAwayFollowsWhatWasSent)
{
    FakeYmsgServer server;
    Connected k("YMSG", server);
    ASSERT_TRUE(k.ok);
    const qsizetype before = server.Packets().size();
    SendData(k.t.client.Context(), "11", Command::Away);
    EXPECT_TRUE(k.t.client.Context().Session().IsAway);
    k.t.client.Compose().SendVovuMessage("hi");
    ASSERT_TRUE(server.WaitForPackets(before + 3));
    const auto packets = server.Packets();
    EXPECT_EQ(packets[before].service, 3);
    EXPECT_EQ(packets[before + 1].service, 4);
    EXPECT_EQ(packets[before + 2].service, 168);
    EXPECT_FALSE(k.t.client.Context().Session().IsAway);
}

} // namespace
