// What is said for a chat line, and how speech keeps up with a busy room.
#include "MediaTestKit.h"

#include "display/DisplayPipeline.h"
#include "display/MarkupRenderer.h"
#include "media/SpokenText.h"
#include "messenger/Messenger.h"
#include "users/RoomUserList.h"

namespace {

struct SpokenCase {
    QByteArray sender;
    QByteArray text;
    bool direct;
    bool readAlias;
    std::optional<QByteArray> spoken;
};

void PrintTo(const SpokenCase& c, std::ostream* os)
{
    *os << '"' << c.text.toStdString() << '"';
}

class SpokenTextTable : public ::testing::TestWithParam<SpokenCase> {
protected:
    SpokenTextTable() { renderer.SetSmileyTable({{":)", "smile"}, {":-)", "smile"}, {":(", "sad"}, {";)", "wink"}}); }
    MarkupRenderer renderer;
};

TEST_P(SpokenTextTable, SaysWhatAReaderSees)
{
    const SpokenCase& c = GetParam();
    EXPECT_EQ(SpokenText({c.sender, c.text, c.direct, c.readAlias}, renderer, "aud="), c.spoken);
}

INSTANTIATE_TEST_SUITE_P(Table, SpokenTextTable,
    ::testing::Values(
        // The sender's name first with "ReadAlias"; all in lower case.
        SpokenCase{"sue", "hi there", false, true, QByteArray("sue hello there")},
        SpokenCase{"sue", "Hi There", false, false, QByteArray("hello there")},
        // A replaced word must be followed by a blank; only its first place is replaced.
        SpokenCase{"sue", "that was funny lol", false, false, QByteArray("that was funny lol")},
        SpokenCase{"sue", "lol ok", false, false, QByteArray("laughs aloud ok")},
        SpokenCase{"sue", "hi hi you", false, false, QByteArray("hello hi you")},
        SpokenCase{
            "sue", "wb icq lmao x", false, false, QByteArray("welcome back i seeq you laughing my aches away x")},
        SpokenCase{"sue", "this is high", false, false, QByteArray("this is high")},
        // Markup goes: escape codes, font codes, tags; a sound tag is no word.
        SpokenCase{"sue", "\x1b[1mbold\x1b[x1m \x1b[#FF0000mred", false, false, QByteArray("bold red")},
        SpokenCase{"sue", "\x1b[#^Arial;12;mplain <b>strong</b>", false, false, QByteArray("plain strong")},
        SpokenCase{"sue", "<font face=\"Arial\" size=\"12\">big</font> <fade #ff0000,#0000ff>fade</fade>", false, false,
            QByteArray("big fade")},
        SpokenCase{"sue", "listen <aud=ding> now", false, false, QByteArray("listen now")},
        // Links are not read out.
        SpokenCase{
            "sue", "see http://example.com/a_b and www.example.org now", false, false, QByteArray("see and now")},
        // Smiley codes read as their picture's name; names with "_" read as words.
        SpokenCase{"sue", "nice :) see you ;)", false, false, QByteArray("nice smile see you wink")},
        SpokenCase{"big_bad_wolf", "hungry:(", false, true, QByteArray("big bad wolf hungry sad")},
        // A plain text (a buddy notice) keeps its angle brackets.
        SpokenCase{{}, "Ann is online <3", true, true, QByteArray("ann is online <3")},
        // Several lines are not spoken at all.
        SpokenCase{"sue", "one\r\ntwo", false, false, std::nullopt}));

using Speech_ = MediaFixture;

TEST_F(Speech_, TheDisplayPipelineSpeaksTheSpeechListsUsersAndPrivateMessagesWithReadPm)
{
    t.client.UserList().SetSpeechListed("ann", true);
    Talk("ann", "hi all");
    Talk("bob", "not me");
    t.client.Display().DisplayText("carl", "a private word", MsgKind::PmInMainView);
    Set(Setting::ReadPM, "1");
    t.client.Display().DisplayText("carl", "another one", MsgKind::PmInMainView);
    EXPECT_EQ(voice->said, QStringList{"hello all"});
    voice->Finish();
    EXPECT_EQ(voice->said, (QStringList{"hello all", "another one"}));
}

TEST_F(Speech_, ABuddyArrivalIsSaidAsPlainText)
{
    t.client.Display().SpeechHook().MSAgentSpeak("Ann is back <online>", {}, true);
    EXPECT_EQ(voice->said, QStringList{"ann is back <online>"});
}

// A busy room: one text is spoken, at most kMaxWaiting wait, the oldest giving way.
TEST_F(Speech_, TheQueueNeverGrowsWithoutBound)
{
    for (int i = 0; i < 1000; ++i) {
        media().Speech().MSAgentSpeak("line " + QByteArray::number(i), "ann", false);
        ASSERT_LE(media().Speech().Waiting().size(), Speech::kMaxWaiting);
    }
    EXPECT_EQ(voice->said, QStringList{"line 0"});
    EXPECT_EQ(media().Speech().Dropped(), 1000 - 1 - Speech::kMaxWaiting);
    for (int i = 0; i < Speech::kMaxWaiting; ++i)
        voice->Finish();
    EXPECT_EQ(voice->said, (QStringList{"line 0", "line 996", "line 997", "line 998", "line 999"}));
    voice->Finish();
    EXPECT_FALSE(media().Speech().Speaking());
}

TEST_F(Speech_, TurningReadingOffStopsWhatIsSaidAndWhatWaits)
{
    QList<bool> indicator;
    QObject::connect(&media().Speech(), &Speech::SpeakingChanged, [&](bool on) { indicator.append(on); });
    media().Speech().MSAgentSpeak("one", "ann", false);
    media().Speech().MSAgentSpeak("two", "ann", false);
    media().Speech().SetEnabled(false);
    media().Speech().MSAgentSpeak("three", "ann", false);
    EXPECT_EQ(voice->said, QStringList{"one"});
    EXPECT_EQ(indicator, (QList<bool>{true, false}));
}

// No speech service: the first line loads the voice, which fails; "DisableAgent" is set, the
// reason is kept for the menu entry, and nothing more is tried.
TEST_F(Speech_, AFailedLoadDisablesSpeechAndKeepsTheReason)
{
    voice->failure = QStringLiteral("The desktop speech service (speech-dispatcher) could not be reached.");
    media().Speech().MSAgentSpeak("one", "ann", false);
    media().Speech().MSAgentSpeak("two", "ann", false);
    EXPECT_TRUE(voice->said.isEmpty());
    EXPECT_EQ(voice->loads, 1);
    EXPECT_TRUE(t.client.Context().Settings().ReadBool(Setting::DisableAgent));
    EXPECT_EQ(media().Speech().Unavailable(), voice->failure);
    EXPECT_EQ(t.lines.size(), 1);
}

// Saved preferences reach the voice without a restart: another voice is loaded before the next
// line, the same one is kept, and speech turned on again after a failure tries once more.
TEST_F(Speech_, ChangedSettingsTakeEffectAtTheNextLine)
{
    Speech& speech = media().Speech();
    speech.MSAgentSpeak("one", "ann", false);
    speech.SettingsChanged();
    voice->Finish();
    speech.MSAgentSpeak("two", "ann", false);
    EXPECT_EQ(voice->loads, 1);
    Set(Setting::Character, "2");
    speech.SettingsChanged();
    voice->Finish();
    speech.MSAgentSpeak("three", "ann", false);
    EXPECT_EQ(voice->loads, 2);
    EXPECT_EQ(voice->loaded, 2);
    EXPECT_EQ(voice->said, (QStringList{"one", "two", "three"}));

    voice->failure = QStringLiteral("gone");
    Set(Setting::Character, "3");
    speech.SettingsChanged();
    voice->Finish();
    speech.MSAgentSpeak("four", "ann", false);
    EXPECT_TRUE(t.client.Context().Settings().ReadBool(Setting::DisableAgent));
    voice->failure.clear();
    Set(Setting::DisableAgent, "0");
    speech.SettingsChanged();
    EXPECT_EQ(speech.Unavailable(), QString());
    speech.MSAgentSpeak("five", "ann", false);
    EXPECT_EQ(voice->said.last(), QStringLiteral("five"));
}

TEST(SpeechHeadless, AClientWithoutAVoiceSaysWhy)
{
    TestClient t;
    EXPECT_EQ(t.client.Media().Speech().Unavailable(), QStringLiteral("No speech service was set up in this run."));
    t.client.Media().Speech().MSAgentSpeak("hello", "ann", false);
    EXPECT_FALSE(t.client.Media().Speech().Speaking());
}

} // namespace
