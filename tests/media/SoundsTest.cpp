// Sound tags of chat lines: what plays, what is refused, and how much waits in a busy room.
#include "MediaTestKit.h"

#include "display/DisplayPipeline.h"
#include "messenger/Messenger.h"

namespace {

using Sounds_ = MediaFixture;

TEST_F(Sounds_, ARoomLinePlaysItsTagOnceThoughTheRendererAndTheDispatcherBothReportIt)
{
    // The line goes through the framing and the dispatcher, so both the renderer and the
    // dispatcher see the tag. The sink still gets exactly one file.
    Talk("ann", "listen <aud=ding> now");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(sink->played, QStringList{"ding.wav"});
    EXPECT_EQ(media().Sounds().Playing(), "ding.wav");
    // Finish() raises the sink's finished signal, which is what clears Playing().
    sink->Finish();
    EXPECT_TRUE(media().Sounds().Playing().isEmpty());
}

// What plays for one line, by setting and server type.
TEST_F(Sounds_, SettingsAndServerTypes)
{
    struct Case {
        ProtocolKind kind;
        QByteArray audio;
        QByteArray line;
        QStringList played;
    } cases[] = {
        {ProtocolKind::Ycht, "1", "<aud=tada>", {"tada.wav"}},
        {ProtocolKind::Ycht, "1", "<AUD=bell>", {"Bell.WAV"}}, // names compare without case
        {ProtocolKind::Ycht, "1", "<aud=horn.mp3>", {"horn.mp3"}},
        {ProtocolKind::Ycht, "1", "<snd=tada>", {}}, // VesperServ's delimiter on Yahoo chat
        {ProtocolKind::Vcht, "1", "<snd=tada>", {"tada.wav"}},
        {ProtocolKind::Ymsg, "1", "<aud=tada>", {"tada.wav"}},
        {ProtocolKind::Ivovu, "1", "<snd=tada>", {}}, // the whole line plays only on the chat services
        {ProtocolKind::Ycht, "0", "<aud=tada>", {}},  // "Audio" off
        {ProtocolKind::Ycht, "1", "<aud=../tada>", {}},
        {ProtocolKind::Ycht, "1", "<aud=missing>", {}},
        {ProtocolKind::Ycht, "1", "<aud=ding.exe>", {}},
    };
    // Every row must start with nothing playing. Without override, a sound asked for while another
    // plays is dropped, so the Finish() at the end of each row keeps a leftover sound from
    // swallowing the next case.
    for (const Case& c : cases) {
        t.client.Context().Session().Kind = c.kind;
        Set(Setting::Audio, c.audio);
        sink->played.clear();
        media().Sounds().PlayEmbeddedSounds(c.line);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(sink->played, c.played) << c.line.toStdString();
        sink->Finish();
    }
}

TEST_F(Sounds_, MessengerLinesPlayThroughTheDisplaysSoundPlayer)
{
    t.client.Context().Session().Kind = ProtocolKind::Ymsg;
    // The sound comes only through the display's hook, not the dispatcher, and still reaches the
    // same sink.
    t.client.Display().SoundHook().PlayEmbeddedSounds("my own line <aud=tada>");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(sink->played, QStringList{"tada.wav"});
}

TEST_F(Sounds_, WithoutOverrideASoundWaitsForNothingWhileAnotherPlays)
{
    media().Sounds().APIPlaySound("ding", true);
    ASSERT_TRUE(Settle());
    // Without override, "tada" is neither played nor kept for later. It is asked for again after
    // Finish() because the first request is gone.
    media().Sounds().APIPlaySound("tada", true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(sink->played, QStringList{"ding.wav"});
    sink->Finish();
    media().Sounds().APIPlaySound("tada", true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(sink->played, (QStringList{"ding.wav", "tada.wav"}));
}

TEST_F(Sounds_, WithOverrideTheNewestSoundCutsOffTheOnePlaying)
{
    Set(Setting::SoundOverride, "1");
    media().Sounds().APIPlaySound("ding", true);
    ASSERT_TRUE(Settle());
    // With override, the running sound is stopped once (stops becomes 1) and the newer one takes
    // its place.
    media().Sounds().APIPlaySound("tada", true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(sink->played, (QStringList{"ding.wav", "tada.wav"}));
    EXPECT_EQ(sink->stops, 1);
    EXPECT_EQ(media().Sounds().Playing(), "tada.wav");
}

// A room that sends a thousand tags at once: one sound plays, at most one waits, the rest are
// dropped; with override the last one heard is the newest.
TEST_F(Sounds_, ABurstOfAThousandTagsKeepsTheQueueBounded)
{
    // Each pass reads Dropped() first because the count adds up across both passes. The sink is
    // finished at the end so that the second pass starts idle.
    for (const QByteArray cutsOff : {"0", "1"}) {
        Set(Setting::SoundOverride, cutsOff);
        sink->played.clear();
        const int droppedBefore = media().Sounds().Dropped();
        const char* names[] = {"ding", "tada", "bell", "horn.mp3"};
        for (int i = 0; i < 1000; ++i) {
            media().Sounds().PlayEmbeddedSounds(QByteArray("x <aud=") + names[i % 4] + '>');
            // The sink stays empty for the whole loop, so a start can only happen once Settle()
            // runs the event loop.
            ASSERT_TRUE(sink->played.isEmpty()); // nothing starts per tag: the start waits for the burst's end
        }
        ASSERT_TRUE(Settle());
        EXPECT_EQ(sink->played.size(), 1) << cutsOff.toStdString();
        EXPECT_EQ(media().Sounds().Dropped() - droppedBefore, 999);
        // Without override, the first tag plays (i = 0, "ding"). With override, the last one plays
        // (i = 999, 999 % 4 = 3, "horn.mp3").
        EXPECT_EQ(sink->played.value(0), cutsOff == "1" ? "horn.mp3" : "ding.wav");
        sink->Finish();
    }
}

// No sink is set here, and the file is left empty. Three requests must still give exactly one line
// of output.
TEST(SoundsHeadless, ASilentRunSaysOnceThatSoundsCannotPlay)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Ycht, "me", "Me", "Lobby:3");
    Sounds& sounds = t.client.Media().Sounds();
    sounds.PrepareSoundFolder();
    QFile f(sounds.SoundFolder() + QStringLiteral("/ding.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (int i = 0; i < 3; ++i) {
        sounds.APIPlaySound("ding", true);
        ASSERT_TRUE(fake::WaitUntil([&] { return sounds.Waiting().isEmpty(); }));
    }
    ASSERT_EQ(t.lines.size(), 1);
    EXPECT_TRUE(t.lines[0].contains("Sounds cannot play: no sound player was set up in this run"));
    EXPECT_TRUE(sounds.Playing().isEmpty());
}

TEST(SoundFolder, StartUpMakesTheProgramFoldersSoundsWhenTheSettingNamesNoFolder)
{
    // An empty setting and a missing path are each replaced by the program folder's "Sounds",
    // written back in the local 8-bit encoding, and the folder is created. A new TestClient for
    // each value keeps the first write from affecting the second.
    for (const QByteArray& setting : {QByteArray(), QByteArray("/no/such/folder")}) {
        TestClient t;
        t.client.Context().Settings().Write(Setting::Soundpath, setting);
        t.client.Media().Sounds().PrepareSoundFolder();
        const QString expected = t.ProgramFile(QStringLiteral("Sounds"));
        EXPECT_EQ(t.client.Context().Settings().Read(Setting::Soundpath), expected.toLocal8Bit());
        EXPECT_TRUE(QFileInfo(expected).isDir());
    }
}

} // namespace
