// Percent escapes both ways: the lenient reading of web pages and the strict one of stored names
// and logon addresses.
#include "common/WebEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(WebEncoding, PercentDecodingLenientAndStrict)
{
    struct Row {
        QByteArray in;
        QByteArray lenient;
        std::optional<QByteArray> strict;
    };
    const Row rows[] = {
        {"a%20b", "a b", QByteArray("a b")},
        {"%41%6a", "Aj", QByteArray("Aj")},
        {"%C3%A9", "\xC3\xA9", QByteArray("\xC3\xA9")},
        {"50%", "50", std::nullopt},
        {"%4", "4", std::nullopt},
        {"%zz!", "zz!", std::nullopt},
        {"&quot;x&quot;", "\"x\"", QByteArray("&quot;x&quot;")},
        {"", "", QByteArray("")},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PercentDecode(r.in), r.lenient) << r.in.toStdString();
        EXPECT_EQ(PercentDecodeStrict(r.in), r.strict) << r.in.toStdString();
    }
}

TEST(WebEncoding, FormEncodeRoundTripsThroughTheStrictDecoder)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    QByteArray encoded = FormEncode(all);
    EXPECT_EQ(encoded.count('%'), 256 - 62 - 1); // all but letters, digits and the blank
    encoded.replace('+', "%20");
    EXPECT_EQ(PercentDecodeStrict(encoded), all);
}

} // namespace
