// The display pipeline: prefixes of every kind, names, multi-line messages, the line limit, the
// extension tag, speech, enter notices and the room summary.
#include "DisplayTestKit.h"

#include "display/MarkupCodes.h"
#include "wire/Base32.h"

#include "support/FakeServers.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

namespace {

// Colours the tests compare against: kSpch, kHlt and kPm are written into the settings by SetUp,
// while kName, kMine and kEmote are only expected in the runs and are never set here.
constexpr ColorNumber kName = Rgb(0xB8, 0x27, 0x2B);
constexpr ColorNumber kMine = Rgb(0, 0, 205);
constexpr ColorNumber kHlt = Rgb(1, 1, 1);
constexpr ColorNumber kSpch = Rgb(0x11, 0x22, 0x33);
constexpr ColorNumber kEmote = Rgb(192, 0, 192);
constexpr ColorNumber kPm = Rgb(7, 8, 9);

// Fixture that builds expected ViewRun values in the order text, style letters, hex colour, font,
// point size and link target, as the link case at runs[3] shows.
class DisplayRoad : public DisplayFixture {
protected:
    // The base SetUp runs first so that the colours set afterwards override its values, and each
    // expectation can then name a fixed colour.
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SetColor(Setting::ColorSpch, kSpch);
        SetColor(Setting::ColorHlt, kHlt);
        SetColor(Setting::ColorPM, kPm);
    }
    // Names are expected bold in Arial, at size 11 unless the caller passes one; highlighted names
    // pass 13.
    ViewRun Name(const char* name, ColorNumber c = kName, double size = 11)
    {
        return {name, "b", Hex(c), "Arial", size, ""};
    }
    ViewRun Text(const char* text, ColorNumber c) { return {text, "", Hex(c), "Arial", 11, ""}; }
    // Takes a colour that is already hex, such as WindowText(), so it is not converted a second
    // time.
    ViewRun Text(const char* text, const std::string& hex) { return {text, "", hex, "Arial", 11, ""}; }
    // Each displayed line is expected to end in a bare newline run with no colour, font or size.
    static ViewRun End() { return {"\n", "", "", "", 0, ""}; }
};

// Each case clears the view, sets EmoteSame, shows one line from Bob and compares every run; on
// failure the output names the kind and the EmoteSame value.
TEST_F(DisplayRoad, PrefixOfEveryKind)
{
    const std::string wt = WindowText();
    const struct {
        int kind;
        int emoteSame;
        std::vector<ViewRun> runs;
    } cases[] = {
        {65, 0, {Name("Bob"), Text(" says, ", wt), Text("hi", kSpch), End()}},
        {65, 1, {Name("Bob"), Text(": ", wt), Text("hi", kSpch), End()}},
        {67, 0, {Name("Bob"), Text(" hi", kEmote), End()}},
        {69, 0, {Name("Bob"), Text(": ", kPm), Text("hi", kSpch), End()}},
        {160, 0, {Name("Bob"), Text(" tells you, ", wt), Text("hi", kSpch), End()}},
        {161, 0, {Text("You tell ", wt), Name("Bob"), Text(" ", kName), Text("hi", kSpch), End()}},
        {163, 0, {{"hi", "", "", "Arial", 11, ""}, End()}},
        {164, 0, {Name("Bob"), Text(" ", kEmote), Text("hi", kSpch), End()}},
        {170, 0, {Name("Bob"), Text(" ", kEmote), Text("hi", kSpch), End()}},
    };
    for (const auto& c : cases) {
        Main().Clear();
        // EmoteSame turns the " says, " between name and text into ": " for kind 65, as the first
        // two cases show.
        Set(Setting::EmoteSame, QByteArray::number(c.emoteSame));
        Pipeline().DisplayText("Bob", "hi", c.kind);
        EXPECT_EQ(RunsOf(Main()), c.runs) << c.kind << " EmoteSame " << c.emoteSame;
    }
    // An empty sender makes a plain line whatever the kind.
    Main().Clear();
    // An empty QByteArray is passed as the sender.
    Pipeline().DisplayText({}, "hi", 65);
    EXPECT_EQ(TextOf(Main()), "hi\n");
}

TEST_F(DisplayRoad, NameColours)
{
    // The list is lower case while the aliases are "Bob" and "ME", so the cases expect the
    // matching to ignore case.
    users.highlighted = {"bob", "me"};
    const struct {
        QByteArray alias;
        int userType;
        ViewRun name;
    } cases[] = {
        {"Bob", 0, Name("Bob", kHlt, 13)}, // highlighted: two points larger
        {"ME", 0, Name("ME", kMine)},      // own name wins over highlighting
        {"Sue", 2, Name("Sue", Rgb(0, 0x80, 0))},
        {"Sue", 0, Name("Sue")},
    };
    for (const auto& c : cases) {
        Main().Clear();
        // nullptr sends the line to the main view; the fifth argument is the user type, and type 2
        // is expected to colour the name green.
        Pipeline().DisplayText(c.alias, "x", 65, nullptr, c.userType);
        // Only the first run, the name, is checked.
        EXPECT_EQ(RunsOf(Main()).front(), c.name) << c.alias.constData();
    }
}

TEST_F(DisplayRoad, NicknamesOnYahooOnly)
{
    Set(Setting::Nicknames, "1");
    users.Add("bob", {{"NickName", "Bobby"}});
    users.Add("ann", {{"NickName", "Twin"}});
    users.Add("cat", {{"NickName", "ann"}});
    users.Add("dan", {{"ProperName", "DaN"}});
    // These counts drive the expected names below: "Twin" counted twice gives "ann (Twin)", cat's
    // nickname "ann" is expected to show as plain "cat", dan shows his ProperName, and eve, who is
    // unknown, shows her alias.
    users.nicknameCounts = {{"Bobby", 1}, {"Twin", 2}, {"ann", 1}};
    const struct {
        QByteArray alias;
        QByteArray shown;
    } cases[] = {{"bob", "Bobby"}, {"ann", "ann (Twin)"}, {"cat", "cat"}, {"dan", "DaN"}, {"eve", "eve"}};
    for (const auto& c : cases)
        EXPECT_TRUE(Pipeline().GetAliasHTML(c.alias, 0).endsWith("<b>" + c.shown + "</b>")) << c.alias.constData();
    // On the Vcht protocol the same user is expected under his plain alias even with Nicknames on.
    Session().Kind = ProtocolKind::Vcht;
    EXPECT_TRUE(Pipeline().GetAliasHTML("bob", 0).endsWith("<b>bob</b>"));
    // The full HTML is a font tag with the name colour and size 11, followed by the bold alias.
    EXPECT_EQ(Pipeline().GetAliasHTML("bob", 0), "<font face=\"Arial\" color=\"#B8272B\" size=\"11\" ><b>bob</b>");
}

TEST_F(DisplayRoad, MultiLineMessages)
{
    // CRLF and LF both split the message, empty or blank-only lines are dropped, and each
    // remaining line gets its own prefix.
    Pipeline().DisplayText("Bob", "one\r\n\r\n  \r\ntwo\nthree", 65);
    EXPECT_EQ(TextOf(Main()), "Bob says, one\nBob says, two\nBob says, three\n");

    Main().Clear();
    // With IgnoreMacros set, a message of several lines shows nothing, while a single line still
    // shows.
    Set(Setting::IgnoreMacros, "1");
    Pipeline().DisplayText("Bob", "one\r\ntwo\r\nthree", 65);
    EXPECT_EQ(TextOf(Main()), "");
    Pipeline().DisplayText("Bob", "single", 65);
    EXPECT_EQ(TextOf(Main()), "Bob says, single\n");
}

TEST_F(DisplayRoad, TextIsUtf8Decoded)
{
    // The two UTF-8 bytes for e-acute must come out as one character, which the expectation writes
    // as the single byte E9.
    Pipeline().DisplayText({}, "caf\xc3\xa9", 163);
    EXPECT_EQ(TextOf(Main()), "caf\xe9\n");
}

TEST_F(DisplayRoad, LinksAreMarkedInChatLinesOnly)
{
    Pipeline().DisplayText("Bob", "see www.a.com now", 65);
    Pipeline().DisplayText("Bob", "see www.b.com now", 164);
    const std::vector<ViewRun> runs = RunsOf(Main());
    // runs[2] and runs[3] follow the name and " says, " runs; the link keeps the speech colour, is
    // underlined, and carries its own text as the target.
    EXPECT_EQ(runs[2], (ViewRun{"see ", "", Hex(kSpch), "Arial", 11, ""}));
    EXPECT_EQ(runs[3], (ViewRun{"www.a.com", "u", Hex(kSpch), "Arial", 11, "www.a.com"}));
    // Only the first line's link reaches hooks.links.
    EXPECT_EQ(hooks.links, QList<QByteArray>{"www.a.com"});
}

// A size chosen for one's own text, or for the view and then taken back, leaves nobody's name large.
TEST_F(DisplayRoad, NamesFollowTheViewSizeWhateverSizeWasUsedBefore)
{
    // Each round reloads the settings at a new view size, shows an own line with a size-16 font
    // tag, then a line from Bob.
    for (const char* size : {"14", "11"}) {
        Set(Setting::FontSize, size);
        Pipeline().LoadSettings();
        Pipeline().DisplayText("me", "<font face=\"Arial\" size=\"16\">hi", 65);
        Pipeline().DisplayText("Bob", "hello", 65);
    }
    std::vector<double> names;
    for (const ViewRun& r : RunsOf(Main())) {
        if (r.text == "Bob")
            names.push_back(r.size);
    }
    // Bob's name follows the view size of each round, 14 and then 11, and never takes the 16 from
    // the earlier line.
    EXPECT_EQ(names, (std::vector<double>{14, 11}));
}

TEST_F(DisplayRoad, ReaderChoicesApplyToOtherPeoplesText)
{
    Set(Setting::VYPOverrideColors, "1");
    Set(Setting::VYPIgnoreFonts, "1");
    // An ANSI colour escape, a font tag and a fade tag are all expected to be dropped, leaving one
    // run "xyz" in the speech colour.
    Pipeline().DisplayText("Bob", "\x1b[31m<font face=\"Impact\" size=\"30\">x<fade #FF0000,#00FF00>yz</fade>", 65);
    EXPECT_EQ(
        RunsOf(Main()), (std::vector<ViewRun>{Name("Bob"), Text(" says, ", WindowText()), Text("xyz", kSpch), End()}));
}

TEST_F(DisplayRoad, AnAcceptedFileOfferReadsAsASentenceAboutItsSender)
{
    // The ext tag is removed from the text, and this sentence reads "Bob has accepted..." where
    // the next line gets the "Bob: " prefix.
    Pipeline().DisplayText("Bob", "has accepted your file transfer.<font ext ;;52;GS5VCNI;10.0.0.9>", 69);
    Pipeline().DisplayText("Bob", "has a question", 69);
    EXPECT_EQ(TextOf(Main()), "Bob has accepted your file transfer.\nBob: has a question\n");
}

TEST_F(DisplayRoad, OnIvovuMyOwnTextColoursCanReplaceTheSenders)
{
    // The iVovu choice counts on iVovu only; elsewhere the sender's colour shows.
    Set(Setting::ICHTOverrideColor, "1");
    for (const ProtocolKind kind : {ProtocolKind::Vcht, ProtocolKind::Ivovu}) {
        Main().Clear();
        Session().Kind = kind;
        Pipeline().DisplayText("Bob", "<font color=\"#FF0000\">red", 65);
        const std::vector<ViewRun> runs = RunsOf(Main());
        // Asserted before runs[2] is read, since that index would otherwise be out of range.
        ASSERT_GE(runs.size(), 3u);
        // runs[2] is the message text: its colour comes from kSpch on Ivovu and from the sender's
        // font colour on Vcht.
        EXPECT_EQ(runs[2].color, kind == ProtocolKind::Ivovu ? Hex(kSpch) : Hex(Rgb(255, 0, 0))) << int(kind);
    }
}

TEST_F(DisplayRoad, LineLimitCutsAQuarterOfTheMainView)
{
    Set(Setting::MaxDisplayLines, "250");
    // 251 lines against a limit of 250 are all kept, so the trim only runs once the view is
    // already over the limit.
    for (int i = 1; i <= 251; ++i)
        Pipeline().DisplayText({}, "line " + QByteArray::number(i), 163);
    EXPECT_EQ(Main().LineCount(), 251);
    Pipeline().DisplayText({}, "line 252", 163);
    EXPECT_EQ(Main().LineCount(), 251 - 62 + 1);
    EXPECT_EQ(Main().LineText(0), "line 63");
    EXPECT_EQ(Main().LineText(Main().LineCount() - 1), "line 252");

    // Private-message views keep the same limit: a long conversation does not grow without bound.
    ChatView pm;
    for (int i = 0; i < 300; ++i)
        Pipeline().DisplayText("Bob", "x " + QByteArray::number(i), 69, &pm);
    EXPECT_LE(pm.LineCount(), 251);
    EXPECT_TRUE(pm.LineText(pm.LineCount() - 1).endsWith("x 299"));
}

TEST_F(DisplayRoad, NoLimitAndTinyLimits)
{
    // A limit of 0 keeps every line: all 600 remain.
    Set(Setting::MaxDisplayLines, "0");
    for (int i = 0; i < 600; ++i)
        Pipeline().DisplayText({}, "x", 163);
    EXPECT_EQ(Main().LineCount(), 600);

    // A limit of 1 or 2 still holds the view down (a quarter of it rounds to no line at all).
    Main().Clear();
    // With a limit of 2, a quarter, 2 / 4, is 0 in whole lines, yet the view must stay at three
    // lines or fewer.
    Set(Setting::MaxDisplayLines, "2");
    for (int i = 0; i < 50; ++i)
        Pipeline().DisplayText({}, "x", 163);
    EXPECT_LE(Main().LineCount(), 3);
}

TEST_F(DisplayRoad, ExtensionTagAvatars)
{
    Pipeline().DisplayText("Bob", "hi<font ext ^;1A>", 65);
    Pipeline().DisplayText("Bob", "hi<font ext #;5;>", 65);
    Pipeline().DisplayText("Bob", "hi<font ext !;J%2Ej%41ck>", 65);
    Pipeline().DisplayText("Bob", "hi<font ext $;1>", 65);
    Pipeline().DisplayText("Bob", "hi<font ext ^>", 65);
    // Three of the five tags reach hooks.avatars: the "$" tag and the bare "^" tag produce none,
    // and the "%2E" and "%41" escapes are decoded to "." and "A".
    EXPECT_EQ(
        hooks.avatars, (QList<QByteArray>{AvatarCode('^', "1A"), AvatarCode('#', "5"), AvatarCode('!', "J.jAck")}));
    // Each line shows "hi" without the tag, whether or not it carried an avatar.
    EXPECT_EQ(TextOf(Main()), "Bob says, hi\nBob says, hi\nBob says, hi\nBob says, hi\nBob says, hi\n");
}

TEST_F(DisplayRoad, ExtensionTagNamesOnlyTheSender)
{
    users.Add("bob");
    users.Add("nick", {{"NickName", "N"}});
    // The third field of the ext tag carries the name in Base32.
    const QByteArray bob = "<font ext ^;1A;" + Base32Encode("BoB") + '>';
    Pipeline().DisplayText("bob", "hi" + bob, 65);
    Pipeline().DisplayText("bob", "again" + bob, 65);                                  // set once only
    Pipeline().DisplayText("eve", "hi<font ext ;;" + Base32Encode("BOB") + '>', 65);   // no renaming of others
    Pipeline().DisplayText("nick", "hi<font ext ;;" + Base32Encode("NICK") + '>', 65); // has a nickname
    Pipeline().DisplayText("zed", "hi<font ext ;;" + Base32Encode("ZED") + '>', 65);   // not in the room
    // A single pair is expected: the repeat from bob, eve naming someone else, nick who already
    // has a nickname, and zed who is not in the room all leave properNames unchanged.
    EXPECT_EQ(users.properNames, (QList<std::pair<QByteArray, QByteArray>>{{"BoB", "BoB"}}));
}

TEST_F(DisplayRoad, ExtensionTagFileOffers)
{
    const QByteArray offer = "hi<font ext ;;51;" + Base32Encode("offer data") + '>';
    // Of these three offers, only the first is expected to reach hooks.offers: the kind 65 line
    // and the one sent after FileTransfer is turned off add nothing.
    Pipeline().DisplayText("Bob", offer, 69);
    Pipeline().DisplayText("Bob", offer, 65); // only in private messages
    Set(Setting::FileTransfer, "0");
    Pipeline().DisplayText("Bob", offer, 69);
    EXPECT_EQ(hooks.offers, (QList<std::pair<QByteArray, QByteArray>>{{"Bob", "offer data"}}));
}

TEST_F(DisplayRoad, WhenToSpeak)
{
    users.speechList = {"bob"};
    Pipeline().DisplayText("Bob", "<b>hello</b> there", 65);
    Pipeline().DisplayText("Sue", "not listed", 65);
    Pipeline().DisplayText("Bob", "two\nlines", 65);
    Pipeline().DisplayText("Bob", "notice", 163);
    Pipeline().DisplayText("Bob", "emote", 67);
    Set(Setting::ReadPM, "1");
    Pipeline().DisplayText("Sue", "pm", 69);
    Pipeline().DisplayText("Sue", "pm in main", 160);
    Pipeline().DisplayText("me", "own", 69);
    Set(Setting::DisableAgent, "1");
    Pipeline().DisplayText("Bob", "disabled", 65);
    // The markup is stripped before speaking. Sue's unlisted line, the two-line message, the kind
    // 163 line, the own message and everything after DisableAgent are not spoken, while ReadPM
    // lets Sue's private lines through.
    EXPECT_EQ(hooks.spoken,
        (QList<std::pair<QByteArray, QByteArray>>{
            {"Bob", "hello there"}, {"Bob", "emote"}, {"Sue", "pm"}, {"Sue", "pm in main"}}));
}

TEST_F(DisplayRoad, EnterNotices)
{
    SetColor(Setting::ColorEnters, Rgb(0, 0x80, 0));
    users.Add("old");
    Pipeline().entersMsg("Bob", false, {});
    Pipeline().entersMsg("old", false, {});
    Pipeline().entersMsg("me", false, {});
    Pipeline().entersMsg("a,b", false, {});
    Pipeline().entersMsg("0", false, {});
    Pipeline().entersMsg("Quiet", true, {});
    Pipeline().entersMsg("Cam\x02"
                         "1",
        false, {});
    // Only Bob and Cam are shown: "old" is already in the room, the own name, "a,b" and "0" are
    // skipped, Quiet's true flag suppresses the notice, and Cam's name stops at the \x02 byte.
    EXPECT_EQ(TextOf(Main()), "Bob enters\nCam enters\n");
    EXPECT_EQ(RunsOf(Main())[1], (ViewRun{" ", "", Hex(kEmote), "Arial", 11, ""}));
    // "enters" is bold in the ColorEnters colour, after a space run in kEmote.
    EXPECT_EQ(RunsOf(Main())[2], (ViewRun{"enters", "b", "008000", "Arial", 11, ""}));
    // The room list gets the full alias including the \x02 suffix, "old" is recorded with false,
    // and the own name, "a,b" and "0" are never added.
    EXPECT_EQ(users.added,
        (QList<std::pair<QByteArray, bool>>{{"Bob", true}, {"old", false}, {"Quiet", true},
            {"Cam\x02"
             "1",
                true}}));

    Main().Clear();
    Set(Setting::Nicknames, "1");
    // With Nicknames on, the third argument is shown in brackets after the alias.
    Pipeline().entersMsg("Dee", false, "Dizzy");
    Set(Setting::Movement, "1");
    // With Movement set, Hid's notice is not shown, but Hid still joins the room, as the lookup by
    // "hid" checks.
    Pipeline().entersMsg("Hid", false, {});
    EXPECT_EQ(TextOf(Main()), "Dee ( Dizzy ) enters\n");
    EXPECT_TRUE(users.IsRoomUser("hid"));
}

TEST_F(DisplayRoad, FailedRoomChange)
{
    Pipeline().SetPendingRoomChange("Lobby:3");
    // An enter whose name equals the pending room change prints the failure line instead of a
    // notice.
    Pipeline().entersMsg("Lobby:3", false, {});
    EXPECT_EQ(TextOf(Main()), "Your room change failed\n");
    Pipeline().entersMsg("Bob", false, {});
    // After these two enters, no room change is pending.
    EXPECT_EQ(Pipeline().PendingRoomChange(), "");
}

TEST_F(DisplayRoad, RoomSummary)
{
    // The spy counts RoomCaptionChanged emissions so the test can check that the room name is sent
    // once.
    QSignalSpy caption(&Pipeline(), &DisplayPipeline::RoomCaptionChanged);
    Session().RoomName = "Lobby:3";
    Pipeline().SetRoomNamesText("ann, bob");
    Pipeline().getRoomstats({});
    EXPECT_EQ(TextOf(Main()), "You see here:\nann, bob\n");
    // The heading is expected in black and the name list in blue.
    EXPECT_EQ(RunsOf(Main())[0].color, "000000");
    EXPECT_EQ(RunsOf(Main())[2].color, "0000FF");
    ASSERT_EQ(caption.size(), 1);
    EXPECT_EQ(caption[0][0].toByteArray(), "Lobby:3");

    Main().Clear();
    Pipeline().SetRoomDescription("*** You are not allowed here");
    // A description starting with "***" goes to prompter.informed and writes nothing to the view.
    Pipeline().getRoomstats("x");
    EXPECT_EQ(TextOf(Main()), "");
    EXPECT_EQ(prompter.informed, QStringList{QStringLiteral("*** You are not allowed here")});
}

TEST_F(DisplayRoad, SimpleTextAndPrintText)
{
    // With lfCr false no newline follows, so PrintText continues the same line in the default
    // Arial 11 and then closes it.
    Pipeline().DisplaySimpleText(nullptr, "styled", Rgb(1, 2, 3), "Courier", 9,
        {.bold = true, .italic = true, .underline = true, .lfCr = false, .noSmileys = true});
    Pipeline().PrintText(" more", Rgb(4, 5, 6));
    EXPECT_EQ(RunsOf(Main()),
        (std::vector<ViewRun>{
            {"styled", "biu", "010203", "Courier", 9, ""}, {" more", "", "040506", "Arial", 11, ""}, End()}));
}

TEST_F(DisplayRoad, EventIcons)
{
    Pipeline().PrintEventIcon(0);
    Pipeline().PrintEventIcon(1);
    Pipeline().PrintEventIcon(2);
    Pipeline().PrintEventIcon(3);
    // Four calls leave three characters, so one of the indexes shows nothing.
    EXPECT_EQ(Main().Length(), 3);
    QList<QSize> sizes;
    // The check walks the fragments of the first block, and each image size is counted once per
    // character, because adjacent equal images can share one fragment.
    for (auto it = Main().Document().begin().begin(); !it.atEnd(); ++it) {
        const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
        const QImage image = Main().Document().resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        for (int i = 0; i < it.fragment().length(); ++i)
            sizes.append(image.size());
        // Each icon image is expected to hold at most 17 colours.
        EXPECT_LE(image.colorCount(), 17);
    }
    EXPECT_EQ(sizes, (QList<QSize>{{15, 16}, {18, 12}, {18, 12}}));
}

TEST_F(DisplayRoad, ComposerPreview)
{
    ChatView composer;
    composer.InsertText("typed text");
    // The preview replaces the typed text: the bold escape and the Verdana 12 font escape style
    // the run, and the trailing CRLF leaves only the line end.
    EXPECT_TRUE(Pipeline().ComposerPreview(composer, "\x1b[1mbold\r\n", "\x1b[#^Verdana;12;m"));
    EXPECT_EQ(RunsOf(composer), (std::vector<ViewRun>{{"bold", "b", "", "Verdana", 12, ""}, End()}));
    Session().Kind = ProtocolKind::Ivovu;
    // The preview returns false on Ivovu, and on Ycht once AutoPreview is 0.
    EXPECT_FALSE(Pipeline().ComposerPreview(composer, "x", {}));
    Session().Kind = ProtocolKind::Ycht;
    Set(Setting::AutoPreview, "0");
    EXPECT_FALSE(Pipeline().ComposerPreview(composer, "x", {}));
}

} // namespace

namespace {

// An avatar display that writes into the main view itself, as the no-avatar mark does.
class WritingAvatars : public AvatarDisplay {
public:
    explicit WritingAvatars(DisplayPipeline& p) : pipeline(p) { }
    void DisplayAvatar(const QByteArray&) override
    {
        // Writes an italic size-6 run with no newline into the main view while a line is being
        // shown.
        pipeline.DisplaySimpleText(
            nullptr, "\x80  ", Rgb(0, 0, 0), "Arial", 6, {.italic = true, .lfCr = false, .noSmileys = true});
    }
    DisplayPipeline& pipeline;
};

TEST_F(DisplayRoad, AvatarStandsBeforeItsLine)
{
    WritingAvatars avatars(Pipeline());
    Pipeline().SetAvatars(&avatars);
    // Only this line carries an avatar, so its mark is written before the name on the same line
    // and the next line has none.
    Pipeline().DisplayText("Bob", "hi<font ext ^;41>", 65);
    Pipeline().DisplayText("Bob", "again", 65);
    EXPECT_EQ(TextOf(Main()), "\x80  Bob says, hi\nBob says, again\n");
    EXPECT_EQ(RunsOf(Main())[0], (ViewRun{"\x80  ", "i", "000000", "Arial", 6, ""}));
}

} // namespace

namespace {

// The lines of every log file under a folder.
QList<QByteArray> LoggedLines(const QString& folder)
{
    QList<QByteArray> lines;
    // Searches the folder and its subfolders for *.log files; files that fail to open are skipped.
    QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            lines += f.readAll().split('\n');
    }
    // Splitting on '\n' leaves an empty entry after the final newline, and those entries are
    // removed here.
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

// A preview shows the line as the view would, and nothing else happens: the same line shown in
// the room is spoken, logged, announced and hands on its link and avatar.
TEST_F(DisplayRoad, APreviewShowsTheLineAndStartsNothingElse)
{
    Set(Setting::LogChats, "1");
    users.speechList = {"bob"};
    Session().Kind = ProtocolKind::Vcht;
    Session().RoomName = "Lobby:1";
    const QByteArray line = "waves at http://a.b<font ext ^;1A>";
    QSignalSpy announced(&Pipeline(), &DisplayPipeline::LineShown);
    ChatView preview;
    Pipeline().PreviewLine(preview, "bob", line, MsgKind::Emote);
    // Previewing twice must leave the line in the view once, so each preview replaces the previous
    // one.
    Pipeline().PreviewLine(preview, "bob", line, MsgKind::Emote); // again: the view holds it once
    // The preview has no line end, the ext tag is gone, and nothing reaches the main view, the
    // LineShown signal, the link or avatar hooks, or speech.
    EXPECT_EQ(TextOf(preview), "bob waves at http://a.b");
    EXPECT_EQ(TextOf(Main()), "");
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(hooks.links, QList<QByteArray>());
    EXPECT_EQ(hooks.avatars, QList<QByteArray>());
    EXPECT_EQ(hooks.spoken.size(), 0);
    // The input box's own preview, as the user types, starts nothing either.
    Set(Setting::AutoPreview, "1");
    ASSERT_TRUE(Pipeline().ComposerPreview(preview, line, {}));
    EXPECT_EQ(hooks.links, QList<QByteArray>());
    EXPECT_EQ(hooks.avatars, QList<QByteArray>());

    // The same line shown for real sets off all of these once.
    Pipeline().DisplayText("bob", line, MsgKind::Emote);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(hooks.links, QList<QByteArray>{"http://a.b"});
    EXPECT_EQ(hooks.avatars.size(), 1);
    EXPECT_EQ(hooks.spoken.size(), 1);
    // The log holds the room's line alone.
    ASSERT_TRUE(fake::WaitUntil([this] { return !LoggedLines(dir.path()).isEmpty(); }));
    // Exactly one logged line shows that neither preview wrote to the log.
    EXPECT_EQ(LoggedLines(dir.path()).size(), 1);
}
