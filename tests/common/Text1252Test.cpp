/*
 * Checks the Windows-1252 conversion. Each of the 256 byte values maps to one character and back
 * unchanged, the 0x80 to 0x9F range uses the Windows table and not the locale, characters outside
 * the table become '?', and Fields reads an absent index as empty.
 */
#include "common/Text1252.h"
#include "common/Fields.h"

#include <gtest/gtest.h>

namespace {

TEST(Text1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    const QString text = Text1252::ToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Text1252::FromUnicode(text), all);
}

TEST(Text1252, MapsTheWindowsRangeAndNotTheLocale)
{
    EXPECT_EQ(Text1252::ToUnicode("\x80\x93\x94\xe9"), QStringLiteral(u"\u20ac\u201c\u201d\u00e9"));
    EXPECT_EQ(Text1252::FromUnicode(QStringLiteral(u"\u20ac\u00e9\u2122")), "\x80\xe9\x99");
    EXPECT_EQ(Text1252::FromUnicode(QStringLiteral(u"\u4e2d")), "?");
}

TEST(Fields, MissingFieldsReadEmpty)
{
    const Fields f({"a", "b"});
    EXPECT_EQ(f[0], "a");
    EXPECT_EQ(f[2], "");
    EXPECT_EQ(f[-1], "");
}

} // namespace
