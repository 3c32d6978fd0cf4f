// The messenger challenge-response: the 64-character encoding, the keys and the two answers.
// Expected values were computed apart from this code (a stock base64 with its alphabet swapped,
// MD5, and a system MD5-crypt for the crypt strings).
#include "wire/YmsgAuth.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const YmsgAuthAnswer& a, std::ostream* os)
{
    *os << "{r6 " << a.r6.toStdString() << ", r96 " << a.r96.toStdString() << '}';
}

namespace {

constexpr QByteArrayView kLogin = "alice";
constexpr QByteArrayView kPassword = "secret";
constexpr QByteArrayView kChallenge = "Hb5tR2wQ9eY4uI1A";
// MD5-crypt of the password with the default salt "$1$Qm7rTx0w$" and with "$1$_2S43d5f$".
constexpr QByteArrayView kCryptDefault = "$1$Qm7rTx0w$VzRaLS.ZZ.mwhQG4ujyDE1";
constexpr QByteArrayView kCryptOther = "$1$_2S43d5f$TP0X/xQfbJsulWCAryrua0";

TEST(Mac64, Encodes)
{
    const QByteArray fiftySeven = QByteArray::fromHex(
        "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f3031"
        "32333435363738");
    struct Case {
        QByteArray in;
        QByteArray out;
    } const cases[] = {
        {"abc", "YWJj\r\n"},
        {"ab", "YWI-\r\n"},
        {"a", "YQ--\r\n"},
        {"", "\r\n"},
        {"\xFF\xFE\xFD", "__79\r\n"}, // bytes above 0x7F count unsigned
        {"\xFB\xEF", "..8-\r\n"},
        // 57 bytes fill one line of 76 exactly: no line end after it.
        {fiftySeven, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4"},
        {fiftySeven + '9', "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\r\nOQ--\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mac64Encode(c.in), c.out) << c.in.toHex().toStdString();
}

TEST(YmsgAuth, KeysAreTwentyFourCharacters)
{
    EXPECT_EQ(AuthKeyOf(kPassword), "Xr4ilOzQ4PCOq3aQ0qbuaQ--");
    EXPECT_EQ(AuthKeyOf(kCryptDefault), "Zp3RkTgpW7JP6XVv59ulpA--");
}

TEST(YmsgAuth, AnswersTheChallenge)
{
    const QByteArray h1 = AuthKeyOf(kPassword);
    EXPECT_EQ(YmsgAuthResponse(kLogin, h1, AuthKeyOf(kCryptDefault), kChallenge),
        (YmsgAuthAnswer{"nbN.za4v_AEto8AharcmSg--", "Y1ZMgYgSuy_j9F8Ahhkixg--"}));
    EXPECT_EQ(YmsgAuthResponse(kLogin, h1, AuthKeyOf(kCryptOther), kChallenge),
        (YmsgAuthAnswer{"nbN.za4v_AEto8AharcmSg--", "ZATTddD14HmeO.crSIHGHQ--"}));
}

// Byte 15 of the challenge picks the order of the parts and, with byte n, the check character.
TEST(YmsgAuth, EveryMode)
{
    struct Case {
        char last;
        int mode;
        const char* r6;
        const char* r96;
    } const cases[] = {
        {'@', 0, "Nlgl4JmDWkMpBK4goSZufw--", "FZHegPFQdrQgqudJw_Cncg--"},
        {'A', 1, "nbN.za4v_AEto8AharcmSg--", "Y1ZMgYgSuy_j9F8Ahhkixg--"},
        {'B', 2, "sDF055aNaP7mriBU1H.Y5Q--", "MyLQ4AtLumeqkWaX0KJ1fw--"},
        {'C', 3, "S9XtZRDeTUQ7EgNQRxHCvA--", "TxVHqcnjYgx4c.WELoHkvA--"},
        {'D', 4, "pPdg3s51MP.sfzSzKx2Nfw--", "yZbNcW1wSWneEYGviflxBg--"},
        {'E', 5, "qYXlDjVOc0pVfKyHVQmp.w--", "ofpdc93uxmNkdtphj58qJg--"},
        {'F', 6, "WCdkj8CuzqTZXaO9eWyLXw--", "1N3RdKCZkSwgXo7DJ8rLpA--"},
        {'G', 7, "89Z.qhCyE8m78oh4V.7WlA--", "Y6mu2kUqcey5mhpR4yQptg--"},
        {'M', 5, "Oj8cGo_Omu0fUt3DKMYyeg--", "cun5q37jmrpvd5bDOEH2FA--"},
    };
    const QByteArray h1 = AuthKeyOf(kPassword);
    const QByteArray h2 = AuthKeyOf(kCryptDefault);
    for (const Case& c : cases) {
        const QByteArray challenge = kChallenge.first(15).toByteArray() + c.last;
        EXPECT_EQ(YmsgAuthResponse(kLogin, h1, h2, challenge), (YmsgAuthAnswer{c.r6, c.r96}))
            << "mode " << c.mode << " challenge " << challenge.toStdString();
    }
}

TEST(YmsgAuth, ShortOrOddChallenges)
{
    const QByteArray h1 = AuthKeyOf(kPassword);
    EXPECT_FALSE(YmsgAuthResponse(kLogin, h1, h1, "").has_value());
    EXPECT_FALSE(YmsgAuthResponse(kLogin, h1, h1, kChallenge.first(15)).has_value());
    // Bytes above 0x7F pick parts and check character as unsigned numbers, and longer challenges
    // are answered whole.
    EXPECT_TRUE(YmsgAuthResponse(kLogin, h1, h1, QByteArray(16, '\xFF')).has_value());
    EXPECT_TRUE(YmsgAuthResponse(kLogin, h1, h1, QByteArray(300, '\x8F')).has_value());
    // A different password changes both answers.
    const auto a = YmsgAuthResponse(kLogin, h1, h1, kChallenge);
    const auto b = YmsgAuthResponse(kLogin, AuthKeyOf("secreT"), AuthKeyOf("secreT"), kChallenge);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->r6, b->r6);
    EXPECT_NE(a->r96, b->r96);
}

} // namespace
