// Markup in, chat view out: every escape code and tag, run by run.
#include "DisplayTestKit.h"

#include "display/PictureText.h"

namespace {

// A named test row: the markup sent as one plain line and the runs the main view must then hold.
struct RoadCase {
    const char* name;
    QByteArray markup;
    std::vector<ViewRun> runs;
};

// A run in the display font (Arial 11) and the view's own colour unless given.
ViewRun R(const char* text, const char* style = "", const char* color = "", const char* link = "")
{
    return {text, style, color, "Arial", 11, link};
}
// A run in a given face and size, for codes and tags that change the font; it never carries a
// link.
ViewRun RF(const char* text, const char* face, double size, const char* color = "", const char* style = "")
{
    return {text, style, color, face, size, ""};
}

class MarkupRoad : public DisplayFixture {
protected:
    // One plain line (kind 163) into the main view; its runs without the closing paragraph end.
    std::vector<ViewRun> Show(const QByteArray& markup)
    {
        // Clearing first means each call sees only its own line; the hook lists are not cleared
        // here.
        Main().Clear();
        Pipeline().DisplayVovuMessage({}, markup, Main(), 0, MsgKind::Plain, true);
        std::vector<ViewRun> runs = RunsOf(Main());
        if (!runs.empty() && runs.back().text == "\n")
            runs.pop_back();
        return runs;
    }
};

TEST_F(MarkupRoad, EscapeCodesAndTags)
{
    // Worked rows: in "font code" an empty face keeps Times New Roman and an empty size keeps 8,
    // so "v" is Verdana 8. A fade spreads over the visible characters between its tags, with the
    // first taking the start colour and the last FDFDFD; escape codes are not counted. An inner
    // alt overrides the fade for its own characters. An ESC with no "m" after it is dropped as a
    // control byte and the rest stays as text. Avatar codes leave no text.
    const RoadCase cases[] = {
        {"bold tag", "<b>bold</b> plain", {R("bold", "b"), R(" plain")}},
        {"tags any case", "<I>it</i><u>un</U><B>B</b>", {R("it", "i"), R("un", "u"), R("B", "b")}},
        {"style codes", "\x1b[1mb\x1b[x1m\x1b[2mi\x1b[X2m\x1b[4mu\x1b[x4m.",
            {R("b", "b"), R("i", "i"), R("u", "u"), R(".")}},
        {"several items", "\x1b[1;31mbb\x1b[ x1 ; 38 mr", {R("bb", "b", "0000FF"), R("r", "", "FF0000")}},
        {"numbered colours", "\x1b[30ma\x1b[32mb\x1b[35mc\x1b[37md\x1b[39me",
            {R("a", "", "000000"), R("b", "", "008080"), R("c", "", "FF0080"), R("d", "", "FF8000"),
                R("e", "", "808000")}},
        {"hex colour", "\x1b[#ff00FFmpink", {R("pink", "", "FF00FF")}},
        {"font code", "\x1b[#^Times New Roman;14;mtnr\x1b[#^;8;msmall\x1b[#^Verdana;;mv",
            {RF("tnr", "Times New Roman", 14), RF("small", "Times New Roman", 8), RF("v", "Verdana", 8)}},
        {"composer font tag", "<font face=\"Verdana\" size=\"13\">v</font>x", {RF("v", "Verdana", 13), R("x")}},
        {"display font tag", "<font face=\"Georgia\" color=\"#123456\" size=\"9\" >g</font>x",
            {RF("g", "Georgia", 9, "123456"), R("x")}},
        {"colour font tag", "<font color=\"#00FF00\">c", {R("c", "", "00FF00")}},
        {"unquoted colour", "<b><font color=#FF8000>enters", {R("enters", "b", "FF8000")}},
        {"font tags nest", "<font color=\"#0000FF\">a<font size=\"20\">b</font>c</font>d</font>e",
            {R("a", "", "0000FF"), RF("b", "Arial", 20, "0000FF"), R("c", "", "0000FF"), R("de")}},
        {"link", "go \x1b[lmwww.x.com\x1b[xlm now", {R("go "), R("www.x.com", "u", "", "www.x.com"), R(" now")}},
        {"link to the end", "\x1b[lmhttp://a.b", {R("http://a.b", "u", "", "http://a.b")}},
        {"superscript", "x\x1b[^^m2\x1b[!^^m", {R("x"), R("2", "^")}},
        {"ivovu names", "<red>r<LYellow>y<purple>p",
            {R("r", "", "FF0000"), R("y", "", "FFFF00"), R("p", "", "FF00FF")}},
        {"not a tag", "<notatag> a < b > c <script>x</script>", {R("<notatag> a < b > c <script>x</script>")}},
        {"escape without end", "a\x1b[1 b", {R("a[1 b")}},
        {"control bytes dropped",
            QByteArray("a\x01\x00\x1b"
                       "b",
                5),
            {R("ab")}},
        {"text avatar code", "a\x1b[^m\x1b[41m\x1b[0mb", {R("ab")}},
        {"graphical avatar 31 is no colour", "a\x1b[#m\x1b[31m\x1b[0mb", {R("ab")}},
        {"custom avatar with an m", "a\x1b[!m\x1b[<mike>m\x1b[0mb", {R("ab")}},
        {"no avatar", "a\x1b[$mb\x1b[xcm", {R("ab")}},
        {"extension tag", "hi<font ext ^;1A>", {R("hi")}},
        {"sound tag", "boo<aud=boom>!", {R("boo!")}},
        {"other delimiter is text", "<snd=boom>", {R("<snd=boom>")}},
        {"fade per character", "<fade #000000,#FFFFFF>abc</fade>d",
            {R("a", "", "000000"), R("b", "", "7F7F7F"), R("c", "", "FDFDFD"), R("d")}},
        {"fade skips codes", "<fade #000000,#FFFFFF>a\x1b[1mb</fade>", {R("a", "", "000000"), R("b", "b", "FDFDFD")}},
        {"alt per character", "<alt #FF0000,#0000FF>abc</ALT>d",
            {R("a", "", "FF0000"), R("b", "", "0000FF"), R("c", "", "FF0000"), R("d")}},
        {"inner effect wins", "<fade #000000,#FFFFFF>a<alt #FF0000,#00FF00>bc</alt>d</fade>",
            {R("a", "", "000000"), R("b", "", "FF0000"), R("c", "", "00FF00"), R("d", "", "FDFDFD")}},
        {"unclosed fade", "<fade #FF0000>ab", {R("ab", "", "FF0000")}},
    };
    // Extra closing font tags are ignored, and neighbouring text with the same look joins, which
    // is why "d" and "e" form a single run.
    for (const auto& c : cases)
        EXPECT_EQ(Show(c.markup), c.runs) << c.name;
    // The hook lists gather across every row above, because Show clears only the view: links
    // arrive in order, and the aud tag yields one sound while the snd tag stays as text.
    EXPECT_EQ(hooks.links, (QList<QByteArray>{"www.x.com", "http://a.b"}));
    EXPECT_EQ(hooks.sounds, (QList<QByteArray>{"boom"}));
    EXPECT_EQ(hooks.avatars, (QList<QByteArray>{"\x1b[^m\x1b[1Am\x1b[0m"}));
}

// Font tags are parsed once and remembered: a tag seen before, under other options or after
// many others, renders as a renderer that never saw it renders it.
TEST(MarkupRenderer, FontTagsSeenBeforeRenderAsNew)
{
    // Tags with different quoting, letter case and values that do not parse; each is compared with
    // a fresh renderer under all four option mixes.
    const QByteArray tags[] = {"<font face=\"Georgia\" color=\"#123456\" size=\"9\" >g</font>x",
        "<font face='' size=x color=red>r", "<FONT color=#00FF00 face=A size=30>c"};
    MarkupRenderer seen;
    // The second pass repeats everything, so the three tags return after they have been seen under
    // every option mix and after 600 other tags in between.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < 600; ++n) // more than it remembers
            seen.Render("<font size=\"" + QByteArray::number(n) + "\">a", RenderOptions{});
        for (const QByteArray& markup : tags) {
            for (const bool ignoreFonts : {false, true}) {
                for (const bool overrideColors : {false, true}) {
                    RenderOptions o;
                    o.face = "Arial";
                    o.size = 11;
                    o.ignoreFonts = ignoreFonts;
                    o.overrideColors = overrideColors;
                    EXPECT_EQ(
                        seen.Render(markup, o).fragment.pieces, MarkupRenderer().Render(markup, o).fragment.pieces)
                        << markup.constData() << ignoreFonts << overrideColors;
                }
            }
        }
    }
}

TEST_F(MarkupRoad, PlaceholdersTakeTheNameAndEmoteColours)
{
    SetColor(Setting::ColorUserName, Rgb(1, 2, 3));
    SetColor(Setting::ColorEmote, Rgb(4, 5, 6));
    // Bold ends at x1, but the emote colour set by ESC[*m carries on to " waves"; the name colour
    // covers only "Bob".
    EXPECT_EQ(Show("\x1b[%m\x1b[1mBob\x1b[*m\x1b[x1m waves"),
        (std::vector<ViewRun>{R("Bob", "b", "010203"), R(" waves", "", "040506")}));
}

TEST_F(MarkupRoad, AnsiColoursOnIchatServers)
{
    Session().Kind = ProtocolKind::Ivovu;
    // On this server kind, "0;32" and the like are ANSI colours: 32 gives 008000, 31 gives FF0000
    // and 37 gives C0C0C0. "0;m" and 39 return to the view colour, while the outer <b> stays on
    // throughout.
    EXPECT_EQ(Show("<b>\x1b[0;32mhello\x1b[0;m x \x1b[0;31mr\x1b[0;37mw\x1b[39md"),
        (std::vector<ViewRun>{
            R("hello", "b", "008000"), R(" x ", "b"), R("r", "b", "FF0000"), R("w", "b", "C0C0C0"), R("d", "b")}));
    Session().Kind = ProtocolKind::Ycht;
    // The same 31 on Ycht uses the numbered table instead and gives 0000FF.
    EXPECT_EQ(Show("\x1b[0;31mr"), (std::vector<ViewRun>{R("r", "", "0000FF")}));
}

TEST_F(MarkupRoad, SoundDelimiterFollowsTheServer)
{
    // Each row uses the delimiter its kind expects: the setting's "wav=" for VCHT, "snd=" for
    // iVovu and for an unknown kind, and "aud=" in either case for the Y kinds.
    client->Context().Settings().Write(Setting::VservSoundDelimiter, "wav=");
    const struct {
        const char* kind;
        QByteArray markup;
    } cases[] = {{"YCHT", "<AUD=a>"}, {"YMSG", "<aud=b>"}, {"VCHT", "<wav=c>"}, {"iVovu", "<snd=d>"}, {"", "<snd=e>"}};
    for (const auto& c : cases) {
        Session().Kind = KindFromTag(c.kind);
        Show(c.markup);
        // A view holding only the paragraph end shows the tag was taken as a sound rather than
        // shown as text.
        EXPECT_EQ(TextOf(Main()), "\n") << c.kind;
    }
    EXPECT_EQ(hooks.sounds, (QList<QByteArray>{"a", "b", "c", "d", "e"}));
}

TEST_F(MarkupRoad, SmileysBecomePictures)
{
    QImage image(6, 5, QImage::Format_ARGB32);
    image.fill(Qt::yellow);
    hooks.smileyPictures["smile"] = PictureTextFromImage(image);
    // ":(" maps to "sad", which has no picture in the hooks, so it stays as text even though it is
    // still asked for.
    Pipeline().Renderer().SetSmileyTable({{":)", "smile"}, {":-)", "smile"}, {":(", "sad"}});

    Show("hi :) :-) :( \x1b[lmwww.a.b:)\x1b[xlm");
    // Pictures read as blanks; a smiley without a picture stays text, and none inside a link.
    EXPECT_EQ(TextOf(Main()), "hi     :( www.a.b:)\n");
    // Each smiley outside the link is asked for once, in order; the ":)" inside the link is not
    // asked for.
    EXPECT_EQ(hooks.smileysAsked, (QList<QByteArray>{"smile", "smile", "sad"}));
    QTextImageFormat picture;
    // Walks the first block to the first image fragment; its name is the key under which the
    // document holds the picture.
    for (auto it = Main().Document().begin().begin(); !it.atEnd() && picture.name().isEmpty(); ++it)
        picture = it.fragment().charFormat().toImageFormat();
    // The stored image keeps its 6×5 size, and the format's width matches it.
    EXPECT_EQ(Main().Document().resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>().size(),
        QSize(6, 5));
    EXPECT_EQ(picture.width(), 6);

    // With the Smiley setting off, codes stay as text.
    Set(Setting::Smiley, "0");
    Show("hi :)");
    EXPECT_EQ(TextOf(Main()), "hi :)\n");
}

} // namespace
