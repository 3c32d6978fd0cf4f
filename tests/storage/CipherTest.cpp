// The text cipher: vectors checked against a separate reading of the algorithm, its own inverse,
// zero bytes, lengths, short keystreams, and the keys coming from the settings.

#include "StorageTestFiles.h"
#include "storage/MemIniFile.h"
#include "storage/TextCipher.h"

#include <QRandomGenerator>

namespace {

struct Vector {
    const char* key; // hex
    const char* in;  // hex
    const char* out; // hex
};

TEST(Cipher, GoldenVectors)
{
    const Vector vectors[] = {
        {"383036313732393335", "48656c6c6f2c20776f726c6421",
            "8c6d48fb7c7a19b254663e6cec"},            // "806172935", "Hello, world!"
        {"51575a4b", "736563726574", "469697aa656f"}, // "QWZK", "secret"
        {"373138323933303436", "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
            "7617b9ecd015e1fce34d603491eb4e888b4e948bb924a6599df07965f4b4ef03"},
        // Keys like the secure channel's random ones, with codes at or below the key length.
        {"0102030405", "6162636465666768696a", "7078de3a1d2bc3110680"},
        {"0501ff0203", "54686520717569636b2062726f776e20666f78", "b94dd606e3b4940e7b3045bd942b7a4f838020"},
    };
    for (const Vector& v : vectors) {
        const QByteArray key = QByteArray::fromHex(v.key);
        const QByteArray in = QByteArray::fromHex(v.in);
        EXPECT_EQ(TextCipher::CipherText(in, key).toHex(), QByteArray(v.out)) << v.key << ' ' << v.in;
        EXPECT_EQ(TextCipher::CipherBytes(QByteArray::fromHex(v.out), key).toHex(), QByteArray(v.in)) << v.key;
    }
}

TEST(Cipher, ShortKeystreams)
{
    // Step 9 yields 256 (or less than 0) at some positions, so these keystreams are shorter than 256.
    const struct {
        const char* key;
        int length;
        const char* head;
    } streams[] = {
        {"383036313732393335", 239, "72d43d676cca3d6f64c83b6768e0477b"},
        {"51575a4b", 247, "a45405939430c39fa040df9b9c40db87"},
        {"0102030405", 251, "04060d010104101d0d102029090c2035"},
        {"0501ff0203", 203, "0cfd0a0c070b0910202d1b1312080120"},
        {"61", 251, "c4884bc7c89057cbcc8843cfd0a06fd3"},
    };
    for (const auto& s : streams) {
        const QByteArray ks = TextCipher::Keystream(QByteArray::fromHex(s.key));
        EXPECT_EQ(ks.size(), s.length) << s.key;
        EXPECT_EQ(ks.left(16).toHex(), QByteArray(s.head)) << s.key;
    }
}

TEST(Cipher, ZeroBytes)
{
    // A zero byte stays zero, except where the position's keystream value is 255: there it gives 1,
    // which does not give the zero back.
    const QByteArray zeros(300, '\0');
    const QByteArray out = TextCipher::CipherBytes(zeros, "806172935");
    ASSERT_EQ(out.size(), 300);
    QList<int> ones;
    for (int i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(out[i] == 0 || out[i] == 1) << i;
        if (out[i] == 1)
            ones.append(i);
    }
    EXPECT_EQ(ones, QList<int>({168, 275}));
    const QByteArray back = TextCipher::CipherBytes(out, "806172935");
    EXPECT_NE(back[168], 0);
    EXPECT_EQ(back[167], 0);
}

TEST(Cipher, SelfInverseLengthAndPositionWise)
{
    auto* rng = QRandomGenerator::global();
    for (int round = 0; round < 200; ++round) {
        QByteArray key(1 + rng->bounded(12), '\0');
        for (char& c : key)
            c = static_cast<char>(1 + rng->bounded(255));
        // Up to the longest text the original handles, and beyond.
        QByteArray text(round == 0 ? 40000 : rng->bounded(600), '\0');
        for (char& c : text)
            c = static_cast<char>(1 + rng->bounded(255));
        const QByteArray once = TextCipher::CipherText(text, key);
        ASSERT_EQ(once.size(), text.size());
        ASSERT_EQ(TextCipher::CipherText(once, key), text) << key.toHex().toStdString();
        if (!text.isEmpty()) {
            // Changing the last byte changes only the last byte of the output.
            QByteArray other = text;
            other.back() = static_cast<char>(other.back() == 'x' ? 'y' : 'x');
            const QByteArray otherOut = TextCipher::CipherText(other, key);
            EXPECT_EQ(otherOut.chopped(1), once.chopped(1));
            EXPECT_NE(otherOut.back(), once.back());
        }
    }
    EXPECT_EQ(TextCipher::CipherText("", "QWZK"), QByteArray(""));
    EXPECT_EQ(TextCipher::CipherText("plain", ""), "plain"); // no key, no cipher
}

TEST(Cipher, WrongKeyScramblesQuietly)
{
    const QByteArray secret = TextCipher::CipherText("password", "QWZK");
    const QByteArray wrong = TextCipher::CipherText(secret, "QWZJ");
    EXPECT_EQ(wrong.size(), 8);
    EXPECT_NE(wrong, "password");
}

TEST(Cipher, KeysComeFromTheSettings)
{
    MemIniFile settings;
    EXPECT_EQ(TextCipher::CipherKey(settings, Setting::Encryptkey), "806172935");
    EXPECT_EQ(TextCipher::CipherKey(settings, Setting::SecureChannelKey), "718293046");
    EXPECT_EQ(TextCipher::CipherKey(settings, Setting::PasswordKey), "QWZK");
    settings.Write(Setting::Encryptkey, ""); // empty means the default
    EXPECT_EQ(TextCipher::CipherKey(settings, Setting::Encryptkey), "806172935");
    settings.Write(Setting::Encryptkey, "mykey");
    EXPECT_EQ(TextCipher::CipherKey(settings, Setting::Encryptkey), "mykey");
}

} // namespace
