// Sound names from the network: which names may name a file, and which files they reach.
#include "media/SoundTag.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct NameCase {
    QByteArray name;
    std::optional<QByteArray> file;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.name.left(40).toStdString() << (c.name.size() > 40 ? "...\"" : "\"");
}

class SoundNameCheck : public ::testing::TestWithParam<NameCase> { };

TEST_P(SoundNameCheck, GivesTheFileOrNothing)
{
    EXPECT_EQ(SoundTag::CheckedFileName(GetParam().name), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Table, SoundNameCheck,
    ::testing::Values(
        // Good names: a bare name is a wave file; the audio extensions stay, in any case.
        NameCase{"ding", QByteArray("ding.wav")}, NameCase{"ding.wav", QByteArray("ding.wav")},
        NameCase{"Tada.MP3", QByteArray("Tada.MP3")}, NameCase{"bell.au", QByteArray("bell.au")},
        NameCase{"door bell", QByteArray("door bell.wav")}, NameCase{"caf\xe9", QByteArray("caf\xe9.wav")},
        // Climbing out of the folder, or naming another one.
        NameCase{"../x.wav", std::nullopt}, NameCase{"..", std::nullopt}, NameCase{"a..b", std::nullopt},
        NameCase{"sub/x.wav", std::nullopt}, NameCase{"sub\\x.wav", std::nullopt},
        // Absolute paths, drives and hidden files.
        NameCase{"/etc/passwd", std::nullopt}, NameCase{"/tmp/x.wav", std::nullopt},
        NameCase{"C:\\Windows\\media\\tada.wav", std::nullopt}, NameCase{"c:x.wav", std::nullopt},
        NameCase{".wav", std::nullopt}, NameCase{".hidden", std::nullopt},
        // Unknown extensions: no program, document or archive is a sound.
        NameCase{"x.exe", std::nullopt}, NameCase{"x.scr", std::nullopt}, NameCase{"x.txt", std::nullopt},
        NameCase{"x.wav.exe", std::nullopt}, NameCase{"x.desktop", std::nullopt}, NameCase{"x.", std::nullopt},
        // Control bytes and empty names.
        NameCase{"", std::nullopt}, NameCase{QByteArray("a\0b", 3), std::nullopt}, NameCase{"a\nb", std::nullopt},
        NameCase{"a\x1b[1mb", std::nullopt},
        // Length: 300 bytes is far over; the limit counts the added extension.
        NameCase{QByteArray(300, 'a'), std::nullopt}, NameCase{QByteArray(300, 'a') + ".wav", std::nullopt},
        NameCase{QByteArray(60, 'a'), QByteArray(60, 'a') + ".wav"}, NameCase{QByteArray(61, 'a'), std::nullopt}));

TEST(SoundTagLine, FirstTagOfTheLineWithItsDelimiterInAnyCase)
{
    EXPECT_EQ(SoundTag::NameInLine("hi <aud=ding> and <aud=tada>", "aud="), QByteArray("ding"));
    EXPECT_EQ(SoundTag::NameInLine("hi <AUD=Ding>", "aud="), QByteArray("Ding"));
    EXPECT_EQ(SoundTag::NameInLine("<snd=ding>", "aud="), std::nullopt);
    EXPECT_EQ(SoundTag::NameInLine("<aud=ding", "aud="), std::nullopt);
    EXPECT_EQ(SoundTag::NameInLine("<aud=>", "aud="), QByteArray());
    EXPECT_EQ(SoundTag::NameInLine("<aud=ding>", ""), std::nullopt);
}

TEST(SoundTagFile, OnlyRegularFilesDirectlyInsideTheFolder)
{
    QTemporaryDir root;
    const QString sounds = root.filePath(QStringLiteral("Sounds"));
    QDir().mkpath(sounds + QStringLiteral("/sub.wav"));
    const auto write = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("RIFF") == 4;
    };
    ASSERT_TRUE(write(sounds + QStringLiteral("/Ding.wav")));
    ASSERT_TRUE(write(root.filePath(QStringLiteral("secret.wav"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("secret.wav")), sounds + QStringLiteral("/escape.wav")));
    ASSERT_TRUE(QFile::link(sounds + QStringLiteral("/Ding.wav"), sounds + QStringLiteral("/alias.wav")));

    const QString ding = QFileInfo(sounds + QStringLiteral("/Ding.wav")).canonicalFilePath();
    EXPECT_EQ(SoundTag::FileInFolder("ding.wav", sounds), ding);  // names compare without case
    EXPECT_EQ(SoundTag::FileInFolder("alias.wav", sounds), ding); // a link that stays inside
    EXPECT_EQ(SoundTag::FileInFolder("escape.wav", sounds), std::nullopt);
    EXPECT_EQ(SoundTag::FileInFolder("sub.wav", sounds), std::nullopt); // a folder
    EXPECT_EQ(SoundTag::FileInFolder("missing.wav", sounds), std::nullopt);
    EXPECT_EQ(SoundTag::FileInFolder("../secret.wav", sounds), std::nullopt);
    EXPECT_EQ(SoundTag::FileInFolder("ding", sounds), std::nullopt); // a name, not a checked file name
    EXPECT_EQ(SoundTag::FileInFolder("ding.wav", root.filePath(QStringLiteral("none"))), std::nullopt);
}

} // namespace
