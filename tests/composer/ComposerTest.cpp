// The composer without a connection: the encoder's markup, the avatar extension tag, the sent-line
// history, name completion and the preview timer.
#include "composer/Composer.h"
#include "client/VovuClient.h"
#include "support/FakeDesktop.h"
#include "users/RoomUserList.h"

#include <gtest/gtest.h>

namespace {

// Builds a test client and sets its session kind from the tag before any test reaches the
// composer, so the encoder and the tag builder work for that protocol kind; without an argument
// the kind is "YCHT".
struct Client {
    explicit Client(const QByteArray& kind = "YCHT") { t.client.Context().Session().Kind = KindFromTag(kind); }
    // Returns the client's own composer, so settings written through t.client are the ones it
    // reads.
    Composer& C() { return t.client.Compose(); }
    TestClient t;
};

// Each row sets the font, toolbar buttons and colour boxes on a fresh client and compares the
// encoded text. The rows show that the "<Default>" face is never written, that an empty size box
// drops the size attribute when a face is given, and that trailing blank lines are cut
// ("hi\r\n\r\n" gives "hi"). Reversed writes the letters backwards, CommandLine and empty text
// both give empty output, three checked boxes give one alternating tag closed after the text, and
// "iVovu" uses its own tags.
TEST(Composer, EncoderMarkup)
{
    struct Row {
        const char* kind;
        const char* font;
        const char* size;
        const char* buttons; // b bold, i italic, u underline, r reversed
        QList<int> colors;
        const char* text;
        // The command the text is encoded for; the same text gives nothing for CommandLine.
        Command code;
        QByteArray want;
    };
    const Row rows[] = {
        {"YCHT", "Arial", "10", "bu", {}, "hi", Command::Talk, "<font face=\"Arial\" size=\"10\"><b><u>hi"},
        {"YCHT", "Arial", "", "", {}, "hi", Command::Talk, "<font face=\"Arial\">hi"},
        {"YMSG", "<Default>", "12", "ibu", {}, "hi\r\n\r\n", Command::PrivateMessage, "<font size=\"12\"><b><i><u>hi"},
        {"VCHT", "<Default>", "10", "r", {}, "waves", Command::Emote, "<font size=\"10\">sevaw"},
        {"YCHT", "<Default>", "10", "", {}, "hi", Command::CommandLine, ""},
        {"YCHT", "<Default>", "10", "", {}, "", Command::Talk, ""},
        {"YCHT", "<Default>", "10", "", {0, 15, 9}, "x", Command::Talk,
            "<alt #000000,#0000FF,#FFFFFF>"
            "<font size=\"10\">x</alt>"},
        {"iVovu", "Arial", "10", "bir", {4, 1}, "a\x1b[1mbc", Command::Talk, "<I><B><blue>cba</B></I>" + QByteArray()},
    };
    // A fresh client per row, so flags and colour boxes from one row never carry into the next.
    for (const Row& r : rows) {
        Client c(r.kind);
        c.C().SetFont(r.font, r.size);
        ComposerFormat& f = c.C().Format();
        // Each letter found in the button string turns one flag on; a letter that is absent leaves
        // its flag false.
        const QByteArray b = r.buttons;
        f.bold = b.contains('b');
        f.italic = b.contains('i');
        f.underline = b.contains('u');
        f.reversed = b.contains('r');
        for (int i : r.colors)
            f.colors[i] = true;
        // The message after the check names the kind and text of the failing row.
        EXPECT_EQ(c.C().EncodeOutgoingMessage(r.text, r.code), r.want) << r.kind << ' ' << r.text;
    }
}

// With boxes 4 and 1 both checked, "iVovu" writes a single colour tag and no alternating tag,
// which is the same result as the "iVovu" row in EncoderMarkup.
TEST(Composer, IchatColourIsTheFirstCheckedBox)
{
    Client c("iVovu");
    c.C().Format().colors[4] = true;
    c.C().Format().colors[1] = true;
    EXPECT_EQ(c.C().EncodeOutgoingMessage("hi", Command::Talk), "<blue>hi");
}

// With the "YCHT" kind and an empty size box, the size reads "11" after an encode, and the input
// font code carries both the face and that size.
TEST(Composer, EmptySizeBoxBecomesEleven)
{
    Client c;
    c.C().SetFont("Tahoma", "");
    c.C().EncodeOutgoingMessage("x", Command::Talk);
    EXPECT_EQ(c.C().Format().fontSize, "11");
    EXPECT_EQ(c.C().InputFontCode(), "\x1b[#^Tahoma;11;m");
}

// The rows show that class "0" gives a tag only when the alias has capitals (";;IJ"), and that
// classes "1" and "2" write a leading marker. Class "9" writes the custom avatar address with its
// CRLF removed, and "YMSG" ends that tag with ";" even when there are no capitals. Class "5" gives
// no tag.
TEST(Composer, AvatarExtensionTag)
{
    struct Row {
        const char* kind;
        const char* avatarClass;
        const char* caps;
        QByteArray want;
    };
    const Row rows[] = {
        {"YCHT", "0", "", ""},
        {"YMSG", "0", "", ""},
        {"YMSG", "0", "IJ", "<font ext ;;IJ>"},
        {"YCHT", "1", "", "<font ext ^;1A>"},
        {"VCHT", "2", "", "<font ext #;1A>"},
        {"YMSG", "1", "IJ", "<font ext ^;1A;IJ>"},
        {"YCHT", "9", "", "<font ext !;http://x/me.gif>"},
        {"YMSG", "9", "", "<font ext !;http://x/me.gif;>"},
        {"YCHT", "5", "", ""},
    };
    for (const Row& r : rows) {
        Client c(r.kind);
        c.t.client.Context().Session().AliasCaps = r.caps;
        c.t.client.Context().Settings().Write(Setting::AvatarClass, r.avatarClass);
        // The avatar and custom avatar settings are the same in every row, so only the kind, class
        // and capitals change the result.
        c.t.client.Context().Settings().Write(Setting::Avatar, "26");
        c.t.client.Context().Settings().Write(Setting::CustomAvatar, "http://x/me.gif\r\n");
        EXPECT_EQ(c.C().AvatarExtensionTag(), r.want) << r.kind << ' ' << r.avatarClass;
    }
}

// Up and down on an empty history both return false. AddToHistory strips the trailing CRLF
// ("one\r\n" comes back as "one"), and the history holds ten slots.
TEST(Composer, HistoryKeepsTenAndSkipsEmptySlots)
{
    Client c;
    Composer& k = c.C();
    EXPECT_FALSE(k.HistoryUp());
    EXPECT_FALSE(k.HistoryDown());
    k.AddToHistory("one\r\n");
    k.AddToHistory("two");
    EXPECT_EQ(k.HistoryUp(), "two");
    EXPECT_EQ(k.HistoryUp(), "one");
    // Slot 0 and the empty slots before "one": the key does nothing.
    EXPECT_FALSE(k.HistoryUp());
    EXPECT_EQ(k.HistoryDown(), "two");
    // Down from slot 9 wraps to slot 0 and on to the first filled slot.
    EXPECT_EQ(k.HistoryDown(), "one");
    for (int i = 1; i <= 11; ++i)
        k.AddToHistory("line " + QByteArray::number(i));
    const QList<QByteArray> all = k.HistoryEntries();
    ASSERT_EQ(all.size(), 10);
    EXPECT_EQ(all.first(), "line 2");
    EXPECT_EQ(all.last(), "line 11");
    // After a line is added, up starts again from the newest line.
    EXPECT_EQ(k.HistoryUp(), "line 11");
}

// The last word of the line is completed against the room list without regard to case, and the
// words before it are kept. "ca" matches both names and gives "carla", so a name without a proper
// name comes back in lower case. "caro" matches only carol and comes back as its proper name,
// "CaRoL". No match and a blank line both give nothing.
TEST(Composer, NameCompletion)
{
    Client c;
    RoomUserList& users = c.t.client.UserList();
    users.AddUserName("Carla");
    users.AddUserName("carol");
    users.SetProperName("carol", "CaRoL");
    Composer& k = c.C();
    EXPECT_EQ(k.CompleteName("ca"), "carla");
    EXPECT_EQ(k.CompleteName("hi CAR"), "hi carla");
    EXPECT_EQ(k.CompleteName("hi caro"), "hi CaRoL");
    EXPECT_FALSE(k.CompleteName("hi zed"));
    EXPECT_FALSE(k.CompleteName("   "));
}

TEST(Composer, PreviewTimerStartsOnTypingKeys)
{
    Client c;
    Composer& k = c.C();
    // None of these keys starts the preview timer.
    for (int key : {8, 13, 37, 39, 112, 36}) {
        k.KeyReleased(key, false);
        EXPECT_FALSE(k.PreviewTimer().isActive()) << key;
    }
    // A release with the second argument true does not start it either.
    k.KeyReleased(65, true);
    EXPECT_FALSE(k.PreviewTimer().isActive());
    k.KeyReleased(65, false);
    EXPECT_TRUE(k.PreviewTimer().isActive());
    // The timer runs for 3000 ms, and completing a name stops it.
    EXPECT_EQ(k.PreviewTimer().interval(), 3000);
    k.CompleteName("x");
    EXPECT_FALSE(k.PreviewTimer().isActive());
    // With AutoPreview set to "0", a key release that started the timer before no longer does.
    c.t.client.Context().Settings().Write(Setting::AutoPreview, "0");
    k.KeyReleased(65, false);
    EXPECT_FALSE(k.PreviewTimer().isActive());
}

// Setting an empty blend switches the blend flag off even though blend was turned on just before.
TEST(Composer, EmptyBlendSwitchesTheBlendButtonOff)
{
    Client c;
    Composer& k = c.C();
    k.SetCurrentBlend("#000000,#FFFFFF");
    k.SetBlendOn(true);
    k.SetCurrentBlend({});
    EXPECT_FALSE(k.Format().blend);
}

} // namespace
