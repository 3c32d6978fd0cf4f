// The direct INI functions: format as read and written, groups, sections, files we cannot read.

#include "storage/IniFile.h"
#include "StorageTestFiles.h"

#include <QFile>

namespace {

using Ini = StorageTest;
using Items = QList<QByteArray>;

TEST_F(Ini, ReadsEntriesWithBlanksEqualsAndCaseInsensitiveNames)
{
    const QString f = Path(QStringLiteral("a.ini"));
    Put(f,
        "; comment\r\n[VVovu]\r\n  Key One = spaced value  \r\nurl=http://x/?a=1&b=2\r\nempty=\r\nstray text\r\n"
        "[Other]\nKey One=other\n");
    const struct {
        const char* section;
        const char* key;
        QByteArray want;
    } cases[] = {
        {"VVovu", "Key One", "spaced value"},
        {"vvovu", "KEY ONE", "spaced value"},
        {"VVovu", "url", "http://x/?a=1&b=2"},
        {"VVovu", "empty", "dflt"}, // an empty value reads as the default
        {"VVovu", "stray text", "dflt"},
        {"VVovu", "missing", "dflt"},
        {"Other", "Key One", "other"}, // LF-only lines read too
        {"Nowhere", "Key One", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniValue(c.section, c.key, "dflt", f), c.want) << c.section << '/' << c.key;
}

TEST_F(Ini, WriteKeepsEverythingElseAndWritesCrLf)
{
    const QString f = Path(QStringLiteral("a.ini"));
    Put(f, "top line\n[A]\n; note\nx=1\n\n[B]\ny=2\n");
    ASSERT_TRUE(WriteIniValue("a", "X", "10", f)); // existing key, other spelling
    ASSERT_TRUE(WriteIniValue("A", "z", "3", f));  // new key: after the last entry, before the blank line
    ASSERT_TRUE(WriteIniValue("C", "w", "4", f));  // new section at the end
    EXPECT_EQ(Get(f), "top line\r\n[A]\r\n; note\r\nX=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=4\r\n");
}

TEST_F(Ini, RepeatedSectionsAndKeysAreOneAndTheLastValueWins)
{
    const QString f = Path(QStringLiteral("a.ini"));
    Put(f, "[A]\r\nk=1\r\n[b]\r\nm=1\r\n[a]\r\nk=2\r\n");
    EXPECT_EQ(ReadIniValue("A", "k", {}, f), "2");
    EXPECT_EQ(ListIniSections(f), Items({"A", "b"}));
    // Writing leaves the key once, so every reader agrees on it.
    ASSERT_TRUE(WriteIniValue("A", "K", "3", f));
    EXPECT_EQ(ReadIniValue("A", "k", {}, f), "3");
    EXPECT_EQ(Get(f), "[A]\r\nK=3\r\n[b]\r\nm=1\r\n");
}

TEST_F(Ini, MissingFileIsCreatedOnWrite)
{
    const QString f = Path(QStringLiteral("new.ini"));
    EXPECT_EQ(ReadIniValue("A", "k", "d", f), "d");
    EXPECT_EQ(ListIniSections(f), std::nullopt);
    EXPECT_EQ(ListIniKeys("A", f), std::nullopt);
    ASSERT_TRUE(WriteIniValue("A", "k", "v", f));
    EXPECT_EQ(Get(f), "[A]\r\nk=v\r\n");
}

TEST_F(Ini, Groups)
{
    const QString f = Path(QStringLiteral("blend.ini"));
    ASSERT_TRUE(WriteIniGroup("Sunset", "Color", {"255", "128", "0"}, f));
    EXPECT_EQ(Get(f), "[Sunset]\r\nColor1=255\r\nColor2=128\r\nColor3=0\r\nColorCount=3\r\n");
    EXPECT_EQ(ReadIniGroup("Sunset", "Color", f), Items({"255", "128", "0"}));

    // One value: item 1 only, the count stays.
    ASSERT_TRUE(WriteIniGroupValue("Sunset", "Color", "7", f));
    EXPECT_EQ(ReadIniGroup("Sunset", "Color", f), Items({"7", "128", "0"}));

    // A shorter list leaves the higher items in the file; the count hides them.
    ASSERT_TRUE(WriteIniGroup("Sunset", "Color", {"1"}, f));
    EXPECT_EQ(ReadIniValue("Sunset", "Color3", {}, f), "0");
    EXPECT_EQ(ReadIniGroup("Sunset", "Color", f), Items({"1"}));

    // No items: the count alone, as 0, and reading gives nothing rather than an empty list.
    ASSERT_TRUE(WriteIniGroup("Sunset", "Color", {}, f));
    EXPECT_EQ(ReadIniValue("Sunset", "ColorCount", {}, f), "0");
    EXPECT_EQ(ReadIniGroup("Sunset", "Color", f), std::nullopt);

    // Missing items read "0".
    Put(f, "[S]\r\nColorCount=2\r\nColor2=5\r\n");
    EXPECT_EQ(ReadIniGroup("S", "Color", f), Items({"0", "5"}));
}

TEST_F(Ini, SectionsAndKeysInFileOrder)
{
    const QString f = Path(QStringLiteral("vverinfo.ini"));
    Put(f, "[Server-iVovu]\r\nhost.b=4020\r\n;x\r\nhost.a=4021\r\n[YCHT]\r\nRoomServer=rooms\r\n[Empty]\r\n");
    EXPECT_EQ(ListIniSections(f), Items({"Server-iVovu", "YCHT", "Empty"}));
    EXPECT_EQ(ListIniKeys("server-ivovu", f), Items({"host.b", "host.a"}));
    EXPECT_EQ(ListIniKeys("Empty", f), std::nullopt);
}

TEST_F(Ini, WriteSectionReplacesTheBodyOnly)
{
    const QString f = Path(QStringLiteral("a.ini"));
    Put(f, "[A]\r\nold=1\r\n; gone\r\n[B]\r\nkeep=1\r\n");
    ASSERT_TRUE(WriteIniSection("a", {"n2=2", "n1=1"}, f));
    ASSERT_TRUE(WriteIniSection("C", {"c=1"}, f));
    EXPECT_EQ(Get(f), "[A]\r\nn2=2\r\nn1=1\r\n[B]\r\nkeep=1\r\n[C]\r\nc=1\r\n");
}

TEST_F(Ini, UnreadableFileIsNeverWrittenOver)
{
    const QString f = Path(QStringLiteral("junk.ini"));
    const QByteArray junk("[A]\r\nk=1\r\n\x00\x01\xff binary", 20);
    Put(f, junk);
    EXPECT_EQ(ReadIniValue("A", "k", "d", f), "d");
    EXPECT_FALSE(WriteIniValue("A", "k", "2", f));
    EXPECT_FALSE(WriteIniSection("A", {"k=2"}, f));
    EXPECT_EQ(Get(f), junk);

    // A file we may not read is not taken for a missing one.
    const QString locked = Path(QStringLiteral("locked.ini"));
    Put(locked, "[A]\r\nk=1\r\n");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (!QFile(locked).open(QIODevice::ReadOnly)) { // root reads anything
        EXPECT_FALSE(WriteIniValue("A", "k", "2", locked));
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(Get(locked), "[A]\r\nk=1\r\n");
    }
}

TEST_F(Ini, ParseSerializeKeepsPreambleAndBytes)
{
    // Bytes above 0x7F pass unchanged; text before the first section stays in front.
    const QByteArray text("intro\r\n[S\xe9]\r\nk=\xc0\x80\xff\r\n");
    const IniDocument doc = IniDocument::Parse(text);
    ASSERT_FALSE(doc.unreadable);
    EXPECT_EQ(doc.preamble, Items({"intro"}));
    ASSERT_EQ(doc.sections.size(), 1);
    EXPECT_EQ(doc.sections[0].name, QByteArray("S\xe9"));
    EXPECT_EQ(doc.Serialize(), text);
}

} // namespace
