/*
 * Table tests for the Base32 codec and for converting between 8-bit Latin text and UTF-8. Each
 * table pairs an input with its encoding and checks both directions, then a few cases look at the
 * decoders on input they refuse or leave as it is.
 */
#include "wire/Base32.h"
#include "wire/Utf8Latin.h"

#include <gtest/gtest.h>

namespace {

// One input and its expected output; the Base32 and Latin-to-UTF-8 tables read each pair in both
// directions.
struct Case {
    QByteArray in;
    QByteArray out;
};

TEST(Base32, EncodesAndDecodes)
{
    const Case cases[] = {
        {"", ""},
        {"a", "NE"},
        {"abc", "NFTGG"},
        {QByteArray("\x00\xff", 2), "AD9S"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base32Encode(c.in), c.out) << c.in.toHex().constData();
        EXPECT_EQ(Base32Decode(c.out), c.in) << c.out.constData();
    }
}

TEST(Base32, DecoderAcceptsLowerCaseAndL)
{
    EXPECT_EQ(Base32Decode("ne"), "a");
    EXPECT_EQ(Base32Decode("nftgg"), "abc");
    // Lowercase input decodes as uppercase does, and "l" decodes as "k".
    EXPECT_EQ(Base32Decode("l"), Base32Decode("k"));
}

TEST(Base32, RefusesForeignCharacters)
{
    // Any character outside the alphabet, a space or an 8-bit byte included, makes the whole
    // result empty rather than partly decoded.
    for (const char* in : {"N0", "NO", "no", "N1", "N E", "N\xe9"})
        EXPECT_EQ(Base32Decode(in), "") << in;
}

TEST(Base32, RoundTripsEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    EXPECT_EQ(Base32Decode(Base32Encode(all)), all);
}

TEST(Utf8Latin, Table)
{
    // 0xA0 and bytes 0x80 to 0x9F pass through unchanged, while 0xA1 to 0xFF become two-byte
    // UTF-8, and each pair also converts back.
    const Case toUtf8[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xa0", "\xa0"},
        {"\xa1", "\xc2\xa1"},
        {"\xbf", "\xc2\xbf"},
        {"\xc0", "\xc3\x80"},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},
        {"\xff", "\xc3\xbf"},
        {"\x80\x9f", "\x80\x9f"},
    };
    for (const auto& c : toUtf8) {
        EXPECT_EQ(LatinToUtf8(c.in), c.out) << c.in.toHex().constData();
        EXPECT_EQ(Utf8ToLatin(c.out), c.in) << c.out.toHex().constData();
    }
}

TEST(Utf8Latin, DecoderLeavesWhatIsNotUtf8)
{
    // A lead byte without a valid continuation byte is kept as it is, and a valid pair elsewhere
    // in the same text is still decoded.
    const Case cases[] = {
        {"\xc3", "\xc3"}, // last byte
        {"a\xc2", "a\xc2"},
        {"\xc3"
         "A",
            "\xc3"
            "A"}, // not a continuation byte
        {"\xc2"
         "A\xc2\xa9",
            "\xc2"
            "A\xa9"},
        {"\xc3\xc3", "\xc3\xc3"},
        {"\xc3\xc3\xa9", "\xc3\xe9"},
        {"\xc2\xc2\xa1", "\xc2\xc2\xa1"}, // the whole text is 8-bit
        {"\xe9\xc3\xa9", "\xe9\xe9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToLatin(c.in), c.out) << c.in.toHex().constData();
}

} // namespace
