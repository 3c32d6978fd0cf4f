// What file transfer writes into private messages, byte for byte, and the checks every offer from
// the network passes before it reaches the user or the disk.

#include "transfer/TransferMessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Transfer;
using namespace Qt::StringLiterals;

namespace {

// The fixed text ahead of the payload in every offer, decline and abort. Each expected text below
// is this prefix, the encoded payload and a closing '>'.
const QByteArray kLine = " is trying to send you a file thru VesperVovu.<font ext ;;51;";

// The exact bytes are compared, so any change to field order, separators or encoding fails here.
TEST(TransferMessages, OfferDeclineAbortAndAcceptanceTexts)
{
    // Fields in payload order: name, token, address, size, description. The size 1536 is written
    // as the decimal text "1536", not as binary.
    const Offer offer{"report.txt", "abc123", "10.0.0.5:4242", 1536, "the notes"};
    // Payload 01 00 "report.txt" 00 "abc123" 00 "10.0.0.5:4242" 00 "1536" 00 "the notes", in Base32.
    EXPECT_EQ(
        OfferText(offer), kLine + "AEAHE3MSP73HIMVWRB4AA2MCNN2VEN2AGE2C6NBQGAZDKQTWGI4DEABTGW3VNADWPBUUA5VRQTUZG>");
    EXPECT_EQ(DeclineText("abc123"), kLine + "AEAYC2VDGE3DG>"); // 01 01 "abc123"
    EXPECT_EQ(AbortText("abc123"), kLine + "AEBGC2VDGE3DG>");   // 01 02 "abc123"
    // The acceptance has its own tag (;;52) and is not built on kLine. Its two fields are split by
    // ';', and the second is the address passed in.
    EXPECT_EQ(AcceptanceText(4711, "10.0.0.9"), "has accepted your file transfer.<font ext ;;52;GS5VCNI;10.0.0.9>");
}

TEST(TransferMessages, PayloadsReadBack)
{
    const Offer offer{"report.txt", "abc123", "10.0.0.5:4242", 1536, "the notes"};
    // The leading "Hi" shows the tag need not start the text. PayloadOf finds it anywhere and
    // decodes what lies between it and '>'.
    const auto payload = PayloadOf("Hi" + OfferText(offer));
    ASSERT_TRUE(payload);
    // For an offer, the Message carries the whole Offer back. For decline and abort, the Offer
    // part stays empty.
    EXPECT_EQ(ParsePayload(*payload), (Message{Code::Offer, "abc123", offer}));
    EXPECT_EQ(ParsePayload(*PayloadOf(DeclineText("abc123"))), (Message{Code::Decline, "abc123", {}}));
    EXPECT_EQ(ParsePayload(*PayloadOf(AbortText("abc123"))), (Message{Code::Abort, "abc123", {}}));
    // The tag is found in any letter case; texts without one are no transfer message.
    EXPECT_TRUE(PayloadOf("x<FONT EXT ;;51;AEAYC2VDGE3DG>"));
    // PayloadOf yields nothing for the ;;52 acceptance tag, only for ;;51.
    EXPECT_FALSE(PayloadOf("has accepted your file transfer.<font ext ;;52;GS5VCNI;10.0.0.9>"));
    EXPECT_FALSE(PayloadOf("<font ext ;;51;AEAYC2VDGE3DG")); // never closed
    EXPECT_FALSE(PayloadOf("<font ext ;;51;!!>"));           // not Base32
}

// Each case breaks exactly one rule in a payload that is otherwise well formed. The `why` text
// names the failing case.
TEST(TransferMessages, PayloadsThatAreRefused)
{
    const QByteArray head("\x01\x00", 2);
    // Each literal is split after every "\0" so the next digit is not read into an octal escape;
    // "\01" would be a single byte. The explicit lengths keep the embedded NULs, which a plain C
    // string would stop at.
    const struct {
        QByteArray payload;
        const char* why;
    } cases[] = {
        {head +
                QByteArray("a.txt\0tok\0"
                           "1.2.3.4:5\0"
                           "10",
                    21),
            "four fields"},
        {head +
                QByteArray("a.txt\0\0"
                           "1.2.3.4:5\0"
                           "10\0d",
                    20),
            "empty token"},
        {head +
                QByteArray("a.txt\0to k\0"
                           "1.2.3.4:5\0"
                           "10\0d",
                    24),
            "token with a blank"},
        {head +
                QByteArray("a.txt\0tok\0"
                           "1.2.3.4:5\0"
                           "-1\0d",
                    23),
            "negative size"},
        {head +
                QByteArray("a.txt\0tok\0"
                           "1.2.3.4:5\0"
                           "1e3\0d",
                    24),
            "size not a whole number"},
        {QByteArray("\x01\x07tok", 5), "unknown code"},
        {QByteArray("\x01\x01", 2), "decline without token"},
        {QByteArray("\x01\x02", 2) + QByteArray(65, 'a'), "token too long"},
    };
    // Every case must be refused by ParsePayload.
    for (const auto& c : cases)
        EXPECT_FALSE(ParsePayload(c.payload)) << c.why;
}

// Each case is either kept unchanged or refused with nullopt. The lone byte 0xE9 comes back as é.
// These are refused: empty names, leading dots, either path separator, control bytes, NUL, DEL and
// 201 characters.
TEST(TransferMessages, NamesFromTheNetwork)
{
    const struct {
        QByteArray offered;
        std::optional<QString> kept;
    } cases[] = {
        {"photo.jpg", u"photo.jpg"_s},
        {"my file (1).tar.gz", u"my file (1).tar.gz"_s},
        {"caf\xe9.txt", u"caf\u00e9.txt"_s},
        {"", std::nullopt},
        {".bashrc", std::nullopt},
        {"..", std::nullopt},
        {"../../etc/passwd", std::nullopt},
        {"dir/file", std::nullopt},
        {"C:\\Windows\\evil.exe", std::nullopt},
        {QByteArray("a\0b", 3), std::nullopt},
        {"line\nbreak", std::nullopt},
        {"tab\there", std::nullopt},
        {"del\x7f", std::nullopt},
        {QByteArray(201, 'x'), std::nullopt},
    };
    // A failing name is printed in hex because it may hold unprintable bytes.
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.offered), c.kept) << c.offered.toHex().constData();
}

TEST(TransferMessages, FreeTargetNeverOverwrites)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    EXPECT_EQ(FreeTarget(folder, u"a.txt"_s), folder + u"/a.txt"_s);
    for (const QString& taken : {u"a.txt"_s, u"a (2).txt"_s, u"noext"_s}) {
        // Opening for writing creates an empty file. The QFile closes when each loop turn ends.
        QFile f(folder + u'/' + taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // With "a.txt" and "a (2).txt" both taken, numbering starts at 2 before the last extension and
    // moves on to "a (3).txt".
    EXPECT_EQ(FreeTarget(folder, u"a.txt"_s), folder + u"/a (3).txt"_s);
    // A name with no extension gets the number at the end.
    EXPECT_EQ(FreeTarget(folder, u"noext"_s), folder + u"/noext (2)"_s);
}

// Only numeric IPv4 or bracketed IPv6 is accepted, with a port of 1 to 65535 in plain digits. Host
// names, localhost included, are refused.
TEST(TransferMessages, SenderAddresses)
{
    const struct {
        QByteArray address;
        bool ok;
        quint16 port;
    } cases[] = {
        {"10.0.0.5:4242", true, 4242},
        {"127.0.0.1:1", true, 1},
        {"[::1]:65535", true, 65535},
        {"10.0.0.5:0", false, 0},
        {"10.0.0.5:65536", false, 0},
        {"10.0.0.5:", false, 0},
        {"10.0.0.5", false, 0},
        {"evil.example.com:80", false, 0},
        {"localhost:80", false, 0},
        {":80", false, 0},
        {"10.0.0.5:+80", false, 0},
        {"10.0.0.5:8x", false, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseEndpoint(c.address);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.address.constData();
        if (parsed) {
            // The port is checked only for addresses that parsed.
            EXPECT_EQ(parsed->port, c.port) << c.address.constData();
        }
    }
}

TEST(TransferMessages, TokensAre128RandomBits)
{
    const QByteArray a = NewToken(), b = NewToken();
    EXPECT_EQ(a.size(), 32);
    EXPECT_NE(a, b);
    // A fresh token also passes the token checks of a decline payload.
    EXPECT_TRUE(ParsePayload(QByteArray("\x01\x01", 2) + a));
}

TEST(TransferMessages, SizeTexts)
{
    // Below 1024 the count is shown in bytes. 1536/1024 = 1.5 gives "1.5kb", and a whole result
    // drops the decimal: 1024 gives "1kb". 1048576 = 1024² gives "1mb", and 52428800 = 50·1048576
    // gives "50mb".
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 bytes"},
        {500, "500 bytes"},
        {1023, "1023 bytes"},
        {1024, "1kb"},
        {1536, "1.5kb"},
        {1048576, "1mb"},
        {3145728, "3mb"},
        {52428800, "50mb"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SizeText(bytes), text) << bytes;
}

} // namespace
