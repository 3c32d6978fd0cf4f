// Macros, emotions, quotes and hotkeys: their files byte for byte, the editors' refusals, what
// using each sends, and the slash commands that reach them.
#include "composer/CannedText.h"
#include "composer/Composer.h"
#include "composer/Connected.h"
#include "composer/Hotkeys.h"
#include "session/SendData.h"
#include "storage/SafeFile.h"
#include "users/RoomUserList.h"

#include <QFile>
#include <QSet>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using fake::FakeVovuServer;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// When SafeFile::Read gives no value, the result is the text <missing>, which no expected file
// content matches.
QByteArray FileBytes(const QString& path)
{
    return SafeFile::Read(path).value_or(QByteArray("<missing>"));
}

// Connects a client to a fake server of the given kind. server is declared before k, so it is
// already built when k receives a reference to it.
struct Fixture {
    explicit Fixture(const QByteArray& kind = "YCHT") : server(kind), k(kind, server) { }
    Composer& Compose() { return k.t.client.Compose(); }
    CannedText& Canned() { return Compose().Canned(); }
    // What a piece of work sends, as "type:body" with the field separator shown as "|".
    std::vector<std::string> Sent(const std::function<void()>& work)
    {
        const qsizetype before = server.Packets().size();
        work();
        // The marker goes out after the work, so the wait below always has a packet to end on even
        // when the work sends nothing. It is dropped from the result by its type.
        SendData(k.t.client.Context(), "marker", Command(0x7e)); // a type nothing else sends
        server.WaitForPackets(before + 1);
        std::vector<std::string> out;
        const auto packets = server.Packets();
        for (qsizetype i = before; i < packets.size(); ++i) {
            if (packets[i].type != 0x7e)
                out.push_back((QByteArray::number(packets[i].type, 16) + ':' +
                    QByteArray(packets[i].body).replace("\xC0\x80", "|").replace('\x01', '|'))
                                  .toStdString());
        }
        return out;
    }
    // Runs a line as if it had been typed into the composer, slash commands included, and returns
    // what it sent.
    std::vector<std::string> Typed(const QByteArray& line)
    {
        return Sent([&] { Compose().SendVovuMessage(line); });
    }

    FakeVovuServer server;
    Connected k;
};

TEST(CannedText, MacroFileWrittenAndReadBack)
{
    Fixture f;
    EXPECT_EQ(f.Canned().AddMacro("hello", "<b>hi all</b>"), QString());
    EXPECT_EQ(f.Canned().AddMacro("brb", "be right back"), QString());
    // Each macro is written as its name, two dashes and its text, ended by |VCHTDV|, with all
    // entries on one line after the header.
    EXPECT_EQ(FileBytes(f.Canned().MacrosFile()),
        "VesperVovu DAT\r\n%START%\r\nhello|-|-|<b>hi all</b>|VCHTDV|brb|-|-|be right back|VCHTDV|\r\n");
    CannedText again(f.Compose());
    again.LoadMacros();
    EXPECT_EQ(again.Macros(), f.Canned().Macros());
    // Deleting matches the name without regard to case, so BRB removes brb.
    EXPECT_TRUE(f.Canned().DeleteMacro("BRB"));
    EXPECT_EQ(f.Canned().Macros().size(), 1);
}

TEST(CannedText, EditorRefusals)
{
    Fixture f;
    ASSERT_EQ(f.Canned().AddMacro("hello", "hi all"), QString());
    ASSERT_EQ(f.Canned().AddEmotion("wave", "waves", "waves at %n"), QString());
    ASSERT_EQ(f.Canned().AddQuote("wise", "Be kind."), QString());
    struct Row {
        std::function<QString()> edit;
        const char* message;
    };
    // Each row must be refused with exactly its message. A one-letter name or text counts as
    // missing, a duplicate macro or quote name is found regardless of case, and text holding a
    // file separator is rejected.
    const Row rows[] = {
        {[&] { return f.Canned().AddMacro("h", "text"); }, "Please enter a Macro"},
        {[&] { return f.Canned().AddMacro("name", "t"); }, "Please enter a response"},
        {[&] { return f.Canned().AddMacro("Hello", "other text"); }, "This Macro is already defined"},
        {[&] { return f.Canned().AddMacro("pipes", "a|VCHTDV|b"); },
            "The macro holds characters its file keeps as separators; please remove them."},
        {[&] { return f.Canned().AddEmotion("w", "self", "other"); }, "Please enter a emotion"},
        {[&] { return f.Canned().AddEmotion("nod", "s", "other"); }, "Please enter a self response"},
        {[&] { return f.Canned().AddEmotion("nod", "self", "o"); }, "Please enter a other response"},
        {[&] { return f.Canned().AddEmotion("wave", "self", "other"); }, "This emotion is already defined"},
        {[&] { return f.Canned().AddEmotion("a]b", "self", "other"); },
            "The emotion holds characters its file keeps as separators; please remove them."},
        {[&] { return f.Canned().AddQuote("", "text"); }, "Please enter a name and a quote"},
        {[&] { return f.Canned().AddQuote("WISE", "Be brave."); }, "Cannot add duplicate quote by same name"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.edit(), QString::fromLatin1(r.message));
    // No refused edit may have added an entry, so each count stays at the one set up above.
    EXPECT_EQ(f.Canned().Macros().size(), 1);
    EXPECT_EQ(f.Canned().Emotions().size(), 1);
    EXPECT_EQ(f.Canned().Quotes().size(), 1);
}

TEST(CannedText, EmotionsDifferingInCaseAreTwoEntries)
{
    Fixture f;
    ASSERT_EQ(f.Canned().AddEmotion("wave", "waves", "waves at %n"), QString());
    // Accepted: emotion names keep their case, and the other entry stays as it was.
    ASSERT_EQ(f.Canned().AddEmotion("Wave", "Waves\r\nbig", "Waves\nat %n"), QString());
    // The line breaks in both responses are written as single blanks, as the second entry's bytes
    // show.
    EXPECT_EQ(FileBytes(f.Canned().EmotionsFile()),
        "VesperVovu DAT\r\n%START%\r\nwave]waves|waves at %n\r\nWave]Waves big|Waves at %n\r\n\r\n");
    // Renaming onto a name that exists is refused; renaming to a new one moves the entry.
    EXPECT_EQ(f.Canned().EditEmotion("Wave", "salute", "salutes", "salutes %n"), QString());
    EXPECT_EQ(f.Canned().EditEmotion("salute", "wave", "x1", "y1"),
        QStringLiteral("This emotion is already defined, please use a different name when renaming"));
    CannedText again(f.Compose());
    again.LoadEmotions();
    ASSERT_EQ(again.Emotions().size(), 2);
    // After the rename, the entry called salute holds the new texts. The refused second rename
    // left both entries as they were.
    EXPECT_EQ(again.Emotions()[0], (DatRow{"wave", {"waves", "waves at %n"}}));
    EXPECT_EQ(again.Emotions()[1], (DatRow{"salute", {"salutes", "salutes %n"}}));
}

TEST(CannedText, QuotesReadWrittenAndPicked)
{
    Fixture f;
    ASSERT_EQ(f.Canned().AddQuote("one", "First."), QString());
    EXPECT_EQ(FileBytes(f.Canned().QuotesFile()), "VesperVovu DAT\r\n%START%\r\none|-|-|First.|VCHTDV|\r\n");
    // With a single quote stored, every unnamed pick returns it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.Canned().PickQuote({}), QByteArray("First."));
    ASSERT_EQ(f.Canned().AddQuote("two", "Second."), QString());
    ASSERT_EQ(f.Canned().AddQuote("three", "Third."), QString());
    // A named pick ignores case, and an unknown name gives no value.
    EXPECT_EQ(f.Canned().PickQuote("TWO"), QByteArray("Second."));
    EXPECT_EQ(f.Canned().PickQuote("none"), std::nullopt);
    QSet<QByteArray> seen;
    // Unnamed picks are random; up to 200 tries must turn up all three quotes.
    for (int i = 0; i < 200 && seen.size() < 3; ++i)
        seen.insert(*f.Canned().PickQuote({}));
    EXPECT_EQ(seen.size(), 3);
    CannedText again(f.Compose());
    again.LoadQuotes();
    EXPECT_EQ(again.Quotes(), f.Canned().Quotes());
}

TEST(CannedText, SlashCommandsThatUseCannedText)
{
    Fixture f;
    ASSERT_EQ(f.Canned().AddMacro("hello", "hi all at @roomname"), QString());
    ASSERT_EQ(f.Canned().AddEmotion("hug", "hugs everyone", "hugs %n"), QString());
    ASSERT_EQ(f.Canned().AddEmotion("ignoreadd", "plugs ears", "stops listening to %n"), QString());
    ASSERT_EQ(f.Canned().AddEmotion("ignoreremove", "unplugs ears", "listens to %n again"), QString());
    ASSERT_EQ(f.Canned().AddQuote("kind", "Be kind."), QString());

    // @roomname in a macro becomes the current room's name. The message goes out as type 43 (shown
    // in hex) with the room and the text as its fields.
    EXPECT_THAT(f.Typed("/macro hello"), ElementsAre("43:Lobby:3|hi all at Lobby:3"));
    EXPECT_THAT(f.Typed("/macro nothing"), IsEmpty());
    EXPECT_THAT(f.Typed("/quote KIND"), ElementsAre("43:Lobby:3|. o O ( Be kind. )"));
    // /think without a name picks a quote; with one stored quote it is always that one.
    EXPECT_THAT(f.Typed("/think"), ElementsAre("43:Lobby:3|. o O ( Be kind. )"));
    const auto hug = f.Typed("/hug bob");
    ASSERT_EQ(hug.size(), 1);
    EXPECT_THAT(hug[0], HasSubstr("hugs "));
    EXPECT_THAT(hug[0], HasSubstr("bob"));
    const auto plain = f.Typed("/hug");
    ASSERT_EQ(plain.size(), 1);
    EXPECT_THAT(plain[0], HasSubstr("hugs everyone"));
    // An emotion the list does not hold is the service's own: a text command with its name.
    EXPECT_THAT(f.Typed("/xyzzy"), ElementsAre("71:xyzzy"));
    // /ignore add and /ignore remove each send the matching emotion's other response and change
    // the ignore list; the add is checked to have taken effect.
    const auto added = f.Typed("/ignore add carol");
    ASSERT_EQ(added.size(), 1);
    EXPECT_THAT(added[0], HasSubstr("stops listening to "));
    EXPECT_TRUE(f.k.t.client.UserList().Ignore().IsIgnored("carol"));
    const auto removed = f.Typed("/ignore remove carol");
    ASSERT_EQ(removed.size(), 1);
    EXPECT_THAT(removed[0], HasSubstr("listens to "));
}

TEST(Hotkeys, CodesOfCombinations)
{
    struct Row {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::optional<qint64> code;
    };
    // The codes follow key × modifier factor × 837, as the rows show: Shift 1, Ctrl 2, Ctrl+Shift
    // 3, Alt 4, Ctrl+Alt 6 and a bare function key 20. For example, Ctrl+A is 65 × 2 × 837 =
    // 108810. Plain letters, Shift+letter, digits, Space and F17 have no code.
    const Row rows[] = {
        {Qt::Key_A, Qt::ControlModifier, 108810},
        {Qt::Key_A, Qt::AltModifier, 217620},
        {Qt::Key_A, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_A, Qt::NoModifier, std::nullopt},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, 65 * 3 * 837},
        {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, 90 * 6 * 837},
        {Qt::Key_F5, Qt::NoModifier, 1941840},
        {Qt::Key_F1, Qt::NoModifier, 112 * 20 * 837},
        {Qt::Key_F16, Qt::NoModifier, 127 * 20 * 837},
        {Qt::Key_F5, Qt::ControlModifier, 116 * 2 * 837},
        {Qt::Key_F5, Qt::ShiftModifier, 116 * 1 * 837},
        {Qt::Key_1, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Space, Qt::AltModifier, std::nullopt},
        {Qt::Key_F17, Qt::NoModifier, std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(HotkeyKeys::Code(r.qtKey, r.modifiers), r.code) << r.qtKey << ' ' << r.modifiers.toInt();
    // Qt keys and the stored virtual key codes map both ways.
    for (int key : {int(Qt::Key_A), int(Qt::Key_M), int(Qt::Key_Z), int(Qt::Key_F1), int(Qt::Key_F16)})
        EXPECT_EQ(HotkeyKeys::QtKey(HotkeyKeys::VirtualKey(key)), key);
    // Codes use virtual key numbers, so F12 is 123 and F1 to F16 run from 112 to 127 in the rows
    // above.
    EXPECT_EQ(HotkeyKeys::VirtualKey(Qt::Key_F12), 123);
    EXPECT_EQ(HotkeyKeys::DisplayText(Qt::Key_A, Qt::ControlModifier), QStringLiteral("Ctrl+A"));
}

TEST(Hotkeys, FileSetRunRemove)
{
    Fixture f;
    Hotkeys& keys = f.Compose().Hotkeys();
    EXPECT_EQ(keys.Set(108810, "Ctrl+A", "/me waves at %N"), QString());
    EXPECT_EQ(keys.Set(1941840, "F5", ":grins"), QString());
    // Each entry is its code, display text and command joined by ~;~. Entries are separated by the
    // bytes C0 80, and the file ends with CRLF.
    EXPECT_EQ(FileBytes(keys.FilePath()),
        "108810~;~Ctrl+A~;~/me waves at %N\xC0\x80"
        "1941840~;~F5~;~:grins\r\n");
    // Alt+B and Ctrl+Shift+X share a code: the second never takes the first's place.
    ASSERT_EQ(keys.Set(*HotkeyKeys::Code(Qt::Key_B, Qt::AltModifier), "Alt+B", ":one"), QString());
    // Alt+B is 66 × 4 and Ctrl+Shift+X is 88 × 3, both 264 × 837. So the second is refused with a
    // message naming the first.
    EXPECT_THAT(keys.Set(*HotkeyKeys::Code(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier), "Ctrl+Shift+X", ":two")
                    .toStdString(),
        HasSubstr("Alt+B already runs"));
    // A command holding the field separator ~;~ is refused.
    EXPECT_THAT(keys.Set(108810, "Ctrl+A", "a~;~b").toStdString(), HasSubstr("may not hold"));
    ASSERT_TRUE(keys.Remove(*HotkeyKeys::Code(Qt::Key_B, Qt::AltModifier)));

    // A fresh Hotkeys loaded from the file sees only the two entries left after Alt+B was removed.
    Hotkeys loaded(f.Compose());
    loaded.Load();
    ASSERT_EQ(loaded.Entries().size(), 2);
    EXPECT_EQ(loaded.Find(108810)->command, "/me waves at %N");

    EXPECT_THAT(f.Sent([&] { EXPECT_TRUE(keys.Run(1941840, "ann")); }), ElementsAre(HasSubstr("grins")));
    // An unknown code runs nothing and returns false.
    EXPECT_FALSE(keys.Run(42, "ann"));
    // A name that would change what the script says is refused; the key is still taken.
    for (const QByteArray& bad : {QByteArray("two words"), QByteArray("a\r\nb"), QByteArray("x;y")})
        EXPECT_THAT(f.Sent([&] { EXPECT_TRUE(keys.Run(108810, bad)); }), IsEmpty()) << bad.toStdString();

    EXPECT_TRUE(keys.Remove(108810));
    EXPECT_TRUE(keys.Remove(1941840));
    // Removing the last entry deletes the file rather than leaving it empty.
    EXPECT_FALSE(QFile::exists(keys.FilePath()));
}

} // namespace
