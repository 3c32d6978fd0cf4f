/*
 * Checks the byte-level markup helpers one table at a time: colour conversions and colour tables,
 * the escape snippets and font tags written for outgoing text, stripping markup and turning it
 * into named tags, form and percent encoding, the tag parser, and link marking. Colours are
 * integers with red in the low byte, so "#FF8000" reads as 0xFF + 0x80·256 = 33023. Most tests run
 * an array of Case rows through one function and print both sides with ESC shown as "<ESC>".
 * MemIniFile is the settings store that MarkupSnippet reads its avatar keys from.
 */
#include "common/WebEncoding.h"
#include "display/MarkupCodes.h"
#include "display/MarkupColors.h"
#include "display/MarkupLinks.h"
#include "display/MarkupText.h"
#include "display/TagParser.h"
#include "storage/MemIniFile.h"

#include <gtest/gtest.h>

namespace {

// One row of a table-driven test: the bytes passed in and the bytes the function must return.
struct Case {
    QByteArray in;
    QByteArray out;
};

std::string Show(const QByteArray& b)
{
    // Copies first because QByteArray::replace changes its object in place; showing ESC as text
    // keeps failure messages legible.
    return QByteArray(b).replace('\x1b', "<ESC>").toStdString();
}

TEST(MarkupColors, HexAndBack)
{
    EXPECT_EQ(HexToColor("#FF8000"), 33023u);
    EXPECT_EQ(ColorToHex(33023), "FF8000");
    EXPECT_EQ(ColorToHex(5), "050000");
    EXPECT_EQ(ColorToHex(Rgb(184, 39, 43)), "B8272B");
    // Lower-case hex reads too: 0xB8 + 0x27·256 + 0x2B·65536 = 2828216.
    EXPECT_EQ(HexToColor("#b8272b"), 2828216u);
    // Wrong length, no "#" counted: 0. A part that stops early reads its leading digits.
    for (const char* bad : {"FF8000", "#FF800", "#FF80000", ""})
        EXPECT_EQ(HexToColor(bad), 0u) << bad;
    // The red part "F_" stops at "_" and keeps its leading digit, so red is 15 and green and blue
    // are 0.
    EXPECT_EQ(HexToColor("#F_0000"), 15u);
    EXPECT_EQ(HexToColor("#zz0000"), 0u);
}

TEST(MarkupColors, Tables)
{
    EXPECT_EQ(NumberedColor(31), Rgb(0, 0, 0xFF));
    EXPECT_EQ(NumberedColor(37), Rgb(0xFF, 0x80, 0));
    // 40 has no entry, so the result is empty rather than black.
    EXPECT_EQ(NumberedColor(40), std::nullopt);
    EXPECT_EQ(IchatNameColor("LYellow"), Rgb(0xFF, 0xFF, 0));
    EXPECT_EQ(IchatNameColor("purple"), Rgb(0xFF, 0, 0xFF));
    EXPECT_EQ(IchatNameColor("mauve"), std::nullopt);
    EXPECT_EQ(NameToAnsiColor("Red"), "\x1b[0;31m");
    EXPECT_EQ(NameToAnsiColor("white"), "\x1b[0;37m");
    // A name with no ANSI code gives an empty string, although the ichat table does know "purple".
    EXPECT_EQ(NameToAnsiColor("purple"), "");
    // For entry 9, the swatch shown differs from the colour its tag writes.
    EXPECT_EQ(ColorPalette()[9].shown, Rgb(0, 160, 255));
    EXPECT_STREQ(ColorPalette()[9].tag, "#0000FF");
    // A numeric setting is taken as the colour; anything else falls back to the given default, 7
    // here.
    EXPECT_EQ(ResolveColorSetting("255", 7), 255u);
    EXPECT_EQ(ResolveColorSetting("red", 7), 7u);
}

TEST(MarkupCodes, FontTagsAndSnippets)
{
    EXPECT_EQ(GetFontHTML("Arial", 11, Rgb(0xB8, 0x27, 0x2B)), "<font face=\"Arial\" color=\"#B8272B\" size=\"11\" >");
    EXPECT_EQ(GetFontHTML("Arial", 10.5, 0), "<font face=\"Arial\" color=\"#000000\" size=\"10.5\" >");
    // Sizes are written in the general number format, whole or not.
    for (double size : {0.0, -0.0, 8.0, -3.0, 999999.0, 1e6, 2.25, 1e-7})
        EXPECT_EQ(GetFontHTML("A", size, 0),
            "<font face=\"A\" color=\"#000000\" size=\"" + QByteArray::number(size) + "\" >");
    // 0xFF is pure red, because red sits in the low byte.
    EXPECT_EQ(TextColorTag(0xFF), "<font color=\"#FF0000\">");

    MemIniFile settings;
    // Codes 13 and 7999 have no snippet and give an empty string; 8000 with no avatar keys set
    // gives the no-avatar escape alone.
    const Case snippets[] = {
        {"1", "\x1b[1m"},
        {"2", "\x1b[%m\x1b[38m\x1b[1m"},
        {"5", "\x1b[*m\x1b[36m\x1b[x1m"},
        {"6", "\x1b[31m"},
        {"12", "\x1b[37m"},
        {"13", ""},
        {"41", "\x1b[x2m"},
        {"50", "\x1b[4m"},
        {"8000", "\x1b[$m"},
        {"7999", ""},
    };
    for (const auto& c : snippets)
        EXPECT_EQ(Show(MarkupSnippet(c.in.toInt(), settings)), Show(c.out)) << c.in.constData();

    // Avatar 26 is written in hex as 0x1A, so class 1 yields its class escape followed by "1A".
    settings.WriteString("VVovu", "AvatarClass", "1");
    settings.WriteString("VVovu", "Avatar", "26");
    EXPECT_EQ(Show(MarkupSnippet(8000, settings)), Show("\x1b[^m\x1b[1Am\x1b[0m"));
    settings.WriteString("VVovu", "AvatarClass", "2");
    EXPECT_EQ(Show(MarkupSnippet(8000, settings)), Show("\x1b[#m\x1b[1Am\x1b[0m"));
    // Class 9 takes its name from CustomAvatar and upper-cases it inside angle brackets.
    settings.WriteString("VVovu", "AvatarClass", "9");
    settings.WriteString("VVovu", "CustomAvatar", "mike");
    EXPECT_EQ(Show(MarkupSnippet(8000, settings)), Show("\x1b[!m\x1b[<MIKE>m\x1b[0m"));
    // An unknown class such as 3 produces no snippet at all, not even the closing escape.
    settings.WriteString("VVovu", "AvatarClass", "3");
    EXPECT_EQ(MarkupSnippet(8000, settings), "");
}

TEST(MarkupCodes, TrailerAndExtensionTag)
{
    // The message stops at the two separator bytes, and the avatar code is what follows them; text
    // without the separator leaves the avatar empty.
    const AvatarTrailer t = SplitAvatarTrailer("hello\xc0\x80^41");
    EXPECT_EQ(t.message, "hello");
    EXPECT_EQ(t.avatar, "^41");
    EXPECT_EQ(SplitAvatarTrailer("plain").avatar, "");
    // Fields are joined with ";" after the "font ext" prefix and empty fields are kept, so
    // ExtensionFields can split them back in the same positions.
    EXPECT_EQ(ExtensionTag({"^", "1A", "NFTGG"}), "<font ext ^;1A;NFTGG>");
    EXPECT_EQ(ExtensionTag({"", "", "51", "DATA"}), "<font ext ;;51;DATA>");
    EXPECT_EQ(ExtensionFields("font ext ^;1A"), (QList<QByteArray>{"^", "1A"}));
    // The prefix matches in any case, and leading empty fields survive the split.
    EXPECT_EQ(ExtensionFields("FONT EXT ;;x"), (QList<QByteArray>{"", "", "x"}));
}

TEST(MarkupText, StripMarkup)
{
    // <b> and <i> are removed in any case, while <u> and font tags stay. An escape is removed only
    // from ESC[ up to its next "m"; one with no "m" after it stays as text.
    const Case cases[] = {
        {"<B>bold</b> <u>under</u>", "bold <u>under</u>"},
        {"<i>it</I>", "it"},
        {"\x1b[1ma\x1b[#FF0000mb\x1b[xlm", "ab"},
        {"keep \x1b[1 no end", "keep \x1b[1 no end"},
        {"a\x1b[1mb\x1b[2 tail", "ab\x1b[2 tail"},
        // Removing an escape joins an ESC with a "[" after it: that pair is an escape too.
        {"\x1b\x1b[1m[2mx", "x"},
        {"<font color=\"#FF0000\">x", "<font color=\"#FF0000\">x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(StripMarkup(c.in)), Show(c.out)) << Show(c.in);
}

TEST(MarkupText, StripFontCodes)
{
    // Only font codes of the form ESC[#^face;size;m are removed; other escapes stay, and a font
    // code with no "m" is left whole.
    const Case cases[] = {
        {"\x1b[1m\x1b[#^Times New Roman;12;mhi", "\x1b[1mhi"},
        {"a\x1b[#^;10;mb\x1b[#^Arial;;mc", "abc"},
        {"a\x1b[#^Arial;10 no end", "a\x1b[#^Arial;10 no end"},
        {"\x1b[#\x1b[#^x;m^y;mz", "z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(StripFontCodes(c.in)), Show(c.out)) << Show(c.in);
}

TEST(MarkupText, MarkupToIchatTags)
{
    // Numbered colours map to named tags through the same table as NumberedColor, so 31 gives
    // <blue>. Numbers with no entry, link codes and hex colours that have no name are dropped, and
    // an "x" item closes its tag.
    const Case cases[] = {
        {"\x1b[1;31mhi", "<b><blue>hi"},
        {"\x1b[1;99mhi", "hi"},
        {"\x1b[1m\x1b[31mhi", "<b><blue>hi"},
        {"\x1b[lmwww.x.com\x1b[xlm", "www.x.com"},
        {"\x1b[#FF0000mred", "red"},
        {"\x1b[#ffff00mly \x1b[ x4 m", "<lyellow>ly </u>"},
        {"\x1b[38mr\x1b[x1;x2m", "<red>r</b></i>"},
        {"tail \x1b[1", "tail \x1b[1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(MarkupToIchatTags(c.in)), Show(c.out)) << Show(c.in);
}

TEST(MarkupEncoding, FormEncode)
{
    // Letters and digits pass through, a space becomes "+", and every other byte becomes "%" with
    // two upper-case hex digits.
    EXPECT_EQ(FormEncode("a b&c\tZ9"), "a+b%26c%09Z9");
    // The dot is encoded too, so a file name goes out as "bob%2Ejpg".
    EXPECT_EQ(FormEncode("bob.jpg"), "bob%2Ejpg");
    EXPECT_EQ(FormEncode("\xe9"), "%E9");
}

TEST(MarkupEncoding, PercentDecode)
{
    // A "%" without two hex digits after it is dropped and what follows it stays. "+" is not
    // turned into a space, only lower-case entity names decode, and "&nbsp;" becomes a plain
    // space.
    const Case cases[] = {
        {"%41", "A"},
        {"x%2", "x2"},
        {"x%", "x"},
        {"%zz", "zz"},
        {"a+b", "a+b"},
        {"%4", "4"},
        {"%4g", "4g"},
        {"&quot;hi&quot;", "\"hi\""},
        {"a&nbsp;b", "a b"},
        {"&copy;", "\xa9"},
        {"&QUOT;", "&QUOT;"},
        {"%e9t%E9", "\xe9t\xe9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentDecode(c.in), c.out) << c.in.constData();
}

TEST(TagParser, ParsesNameAndAttributes)
{
    struct TagCase {
        QByteArray tag;
        QByteArray name;
        QList<QByteArray> attributes;
    };
    // Values lose their quotes of either style. A space before "=" splits one attribute into two,
    // while a space after "=" is skipped. A newline inside the name is dropped, which joins "p"
    // and "q". A lone "<" comes back as the name.
    const TagCase cases[] = {
        {"<font face='Times New Roman' size=10>", "font", {"face=Times New Roman", "size=10"}},
        {"<font size =10>", "font", {"size", "=10"}},
        {"<a href= \"x y\"\tb>", "a", {"href=x y", "b"}},
        {"<p\nq r>", "pq", {"r"}},
        {"<x a=\"it's\">", "x", {"a=it's"}},
        {"<", "<", {}},
    };
    for (const auto& c : cases) {
        QList<QByteArray> attributes;
        EXPECT_EQ(TagParser::ParseTag(c.tag, attributes), c.name) << c.tag.constData();
        EXPECT_EQ(attributes, c.attributes) << c.tag.constData();
    }
    QByteArray value;
    // Names match whole and in any case, and the first match wins, so "fa" is skipped and
    // "FACE=Arial" beats "face=Other"; a bare attribute is found with an empty value.
    const QList<QByteArray> attributes{"fa", "FACE=Arial", "face=Other", "bold"};
    EXPECT_TRUE(TagParser::TagAttribute("face", attributes, &value));
    EXPECT_EQ(value, "Arial");
    EXPECT_TRUE(TagParser::TagAttribute("bold", attributes, &value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(TagParser::TagAttribute("size", attributes, &value));
}

TEST(MarkLinks, EnclosesLinks)
{
    const Case cases[] = {
        {"see www.a.b now", "see \x1b[lmwww.a.b\x1b[xlm now"},
        {"go http://x.y/z", "go \x1b[lmhttp://x.y/z\x1b[xlm"},
        {"<b>www.q.r</b>", "<b>\x1b[lmwww.q.r\x1b[xlm</b>"},
        {"WWW.Caps.com HTTP://x", "WWW.Caps.com HTTP://x"},
        {"https://secure.com", "https://secure.com"},
        {"https://www.secure.com", "https://\x1b[lmwww.secure.com\x1b[xlm"},
        {"hello world", "hello world"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(MarkLinks(c.in)), Show(c.out)) << c.in.constData();
}

} // namespace
