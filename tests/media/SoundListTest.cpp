// The sound list's talk line: the sound tag with the server's delimiter, then the name.
#include "MediaTestKit.h"

#include "media/SoundList.h"
#include "session/Connection.h"

namespace {

using SoundList_ = MediaFixture;

// The cases show the delimiter by kind: Ycht and Ymsg use "aud=", Vcht and Ivovu use "snd=". A
// ".wav" extension is dropped in any case ("Ding.WAV" gives "<aud=Ding>"), while other extensions
// such as ".mp3" stay in the tag.
TEST_F(SoundList_, TagsByServerType)
{
    struct Case {
        ProtocolKind kind;
        QString file;
        QByteArray tag;
    } cases[] = {
        {ProtocolKind::Ycht, "ding.wav", "<aud=ding>"},
        {ProtocolKind::Ymsg, "Ding.WAV", "<aud=Ding>"},
        {ProtocolKind::Vcht, "ding.wav", "<snd=ding>"},
        {ProtocolKind::Ivovu, "tada.mp3", "<snd=tada.mp3>"},
        {ProtocolKind::Ycht, "horn.mp3", "<aud=horn.mp3>"},
    };
    for (const Case& c : cases) {
        // Only the session kind changes between cases, so one logged-on fixture session serves
        // every row.
        t.client.Context().Session().Kind = c.kind;
        EXPECT_EQ(SoundTagFor(t.client.Context(), c.file), c.tag);
    }
}

TEST_F(SoundList_, SendsTheTagAndTheNameAsRoomTalk)
{
    fake::FakeVovuServer server;
    t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitForPackets(1));
    LogOnSession(
        t.client.Context().Session(), ProtocolKind::Ycht, "me", "Me", "Lobby:3"); // as the room entry leaves it
    SendSoundToRoom(t.client.Context(), QStringLiteral("ding.wav"));
    // The first packet is the one sent on connecting, so the room talk is the second. Its body is
    // the room, a \x01 separator, then the tag, a blank and the name without its extension in
    // parentheses.
    ASSERT_TRUE(server.WaitForPackets(2));
    EXPECT_EQ(server.Packets()[1].type, 0x41);
    EXPECT_EQ(server.Packets()[1].body, "Lobby:3\x01<aud=ding> (ding)");
}

TEST_F(SoundList_, ListsOnlySoundFilesATagCanName)
{
    // Three files a tag cannot name: a text file, a name with a second dot, and a 70-character
    // name longer than a checked name may be. None of them may appear in the list.
    AddSound("notes.txt");
    AddSound("my.song.wav");
    AddSound(QString(70, u'x') + QStringLiteral(".wav"));
    const auto listed = SoundListFiles(media().Sounds().SoundFolder());
    ASSERT_TRUE(std::holds_alternative<QStringList>(listed));
    EXPECT_EQ(std::get<QStringList>(listed), (QStringList{"Bell.WAV", "ding.wav", "horn.mp3", "tada.wav"}));
}

TEST(SoundListFolder, AMissingFolderGivesTheBoxText)
{
    // A folder that is missing gives the message text in the variant instead of a file list.
    const auto listed = SoundListFiles(QStringLiteral("/no/such/folder"));
    ASSERT_TRUE(std::holds_alternative<QString>(listed));
    EXPECT_TRUE(
        std::get<QString>(listed).startsWith(QStringLiteral("Your sound path specified in Preferences is invalid.")));
}

} // namespace
