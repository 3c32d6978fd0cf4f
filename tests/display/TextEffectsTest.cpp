#include "display/TextEffects.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

std::string Show(const QByteArray& b)
{
    return QByteArray(b).replace('\x1b', "<ESC>").toStdString();
}

TEST(BlendPalette, EndsAndMiddle)
{
    BlendPalette palette;
    const QByteArray list = "#000000,#FFFFFF";
    EXPECT_EQ(ColorToHex(palette.BlendColor(list, 0, 3)), "000000");
    EXPECT_EQ(ColorToHex(palette.BlendColor(list, 1, 3)), "7F7F7F"); // entry 64
    EXPECT_EQ(ColorToHex(palette.BlendColor(list, 2, 3)), "FDFDFD"); // entry 127
    EXPECT_EQ(ColorToHex(palette.BlendColor(list, 9, 3)), "FDFDFD"); // past the end: the last
    EXPECT_EQ(ColorToHex(palette.BlendColor(list, 0, 1)), "000000");
    // Three colours: entry 64 sits exactly on the middle colour.
    EXPECT_EQ(ColorToHex(palette.BlendColor("#FF0000,#00FF00,#0000FF", 1, 3)), "00FF00");
    // The entry index rounds halves to even: over 255 characters, 1 x 127 / 254 = 0.5 gives
    // entry 0 and 3 x 127 / 254 = 1.5 gives entry 2.
    EXPECT_EQ(ColorToHex(palette.BlendColor(list, 1, 255)), "000000");
    EXPECT_EQ(ColorToHex(palette.BlendColor(list, 3, 255)), "030303");
}

TEST(ApplyBlend, OneCodePerVisibleCharacter)
{
    EXPECT_EQ(Show(ApplyBlend("abc", "#000000,#FFFFFF")), Show("\x1b[#000000ma\x1b[#7F7F7Fmb\x1b[#FDFDFDmc"));
    EXPECT_EQ(Show(ApplyBlend("a", "#FF0000,#0000FF")), Show("\x1b[#FF0000ma"));
    EXPECT_EQ(Show(ApplyBlend("abc", "#00FF00")), Show("\x1b[#00FF00mabc"));
    EXPECT_EQ(ApplyBlend("", "#000000,#FFFFFF"), "");
    EXPECT_EQ(ApplyBlend("abc", ""), "abc");
    // Smileys and escape codes keep their places and take no colour; n counts a, b, c only.
    EXPECT_EQ(Show(ApplyBlend("a:)\x1b[1mb\x1b[#^Arial;10;mc", "#000000,#FFFFFF", {":)"})),
        Show("\x1b[#000000ma:)\x1b[1m\x1b[#7F7F7Fmb\x1b[#^Arial;10;m\x1b[#FDFDFDmc"));
    // A UTF-8 text keeps its bytes, and a character is its whole sequence: one colour each for
    // e-acute, a CJK letter and an emoji, none inside them.
    EXPECT_EQ(Show(ApplyBlend("\xc3\xa9", "#000000,#FFFFFF")), Show("\x1b[#000000m\xc3\xa9"));
    EXPECT_EQ(Show(ApplyBlend("\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", "#000000,#FFFFFF")),
        Show("\x1b[#000000m\xc3\xa9\x1b[#7F7F7Fm\xe6\x97\xa5\x1b[#FDFDFDm\xf0\x9f\x98\x80"));
    // The 8-bit text's UTF-8 pairs among its own bytes become its letters, as before.
    EXPECT_EQ(Show(ApplyBlend("\xc3\xa9\x80", "#000000,#FFFFFF")), Show("\x1b[#000000m\xe9\x1b[#FDFDFDm\x80"));
}

TEST(ApplyAlternatingColors, TakesColoursInTurn)
{
    const QList<QByteArray> escapes{"\x1b[#FF0000m", "\x1b[#0000FFm"};
    EXPECT_EQ(
        Show(ApplyAlternatingColors(escapes, "ab\x1b[1mc")), Show("\x1b[#FF0000ma\x1b[#0000FFmb\x1b[1m\x1b[#FF0000mc"));
    EXPECT_EQ(ApplyAlternatingColors({}, "abc"), "abc");
}

TEST(LetterGames, AlternatingCaps)
{
    QRandomGenerator random(1);
    EXPECT_EQ(AlternatingCaps("hello, World", false, random), "HeLlO, WOrLd");
    // With the random start the first letter is either way; the rest alternates from it.
    for (int i = 0; i < 20; ++i) {
        const QByteArray out = AlternatingCaps("aaaa", true, random);
        EXPECT_TRUE(out == "AaAa" || out == "aAaA") << out.constData();
    }
}

TEST(LetterGames, ScrewedText)
{
    QRandomGenerator random(7);
    EXPECT_EQ(ScrewedText("aaa", random), "\xe2\xe3\xe2");
    EXPECT_EQ(ScrewedText("ae", random), "\xe2\xe8");
    EXPECT_EQ(ScrewedText("FF f", random).left(2), "F\x83");
    EXPECT_EQ(ScrewedText("bcl@!", random), "\xfe\xa9\xa3\xe4\xa1");
    // Characters without a look-alike: the first, third ... stay; the second, fourth may swap.
    for (int i = 0; i < 20; ++i) {
        const QByteArray out = ScrewedText("kkkk", random);
        EXPECT_EQ(out[0], 'k');
        EXPECT_EQ(out[2], 'k');
        EXPECT_TRUE(out[1] == 'k' || out[1] == 'K');
    }
}

TEST(LetterGames, BackwardsText)
{
    EXPECT_EQ(BackwardsText("hello", false), "olleh");
    EXPECT_EQ(BackwardsText(":waves", true), ":sevaw");
    EXPECT_EQ(BackwardsText("", true), "");
}

} // namespace
