// Record files and simple list files: the bytes written, reading back, and edits that would
// corrupt a file.

#include "StorageTestFiles.h"
#include "storage/DatFile.h"
#include "storage/TextCipher.h"

#include <QFile>

// Found by GoogleTest beside DatRow, so failures show rows readably.
void PrintTo(const DatRow& r, std::ostream* os)
{
    *os << '{' << r.key.toStdString();
    // Each field is printed as hex with spaces between bytes, so fields that hold control bytes or
    // the C0 80 sub-delimiter stay readable in a failure message.
    for (const QByteArray& f : r.fields)
        *os << " | " << f.toHex(' ').toStdString();
    *os << '}';
}

namespace {

using Dat = StorageTest;
using Items = QList<QByteArray>;

// Every written file starts with these bytes: a title line and the %START% marker, each ended by
// CR LF. The expected file contents below are built by appending entry bytes to it.
const QByteArray kHead = "VesperVovu DAT\r\n%START%\r\n";

// In the Standard profile each entry is the key, the |-|-| delimiter, the fields, then |VCHTDV|.
// Entries follow one another with no line break, and a single CR LF closes the file. Reading it
// back must give the same table, in the same order.
TEST_F(Dat, StandardFileBytes)
{
    const QString f = Path(QStringLiteral("macros.dat"));
    const DatTable table{{"a", {"1"}}, {"b", {"2"}}};
    ASSERT_EQ(DatFile::DATSaveEntries(table, f, DatProfiles::Standard), DatStatus::Ok);
    EXPECT_EQ(Get(f),
        QByteArray::fromHex("56657370657256 6f767520444154 0d0a" // "VesperVovu DAT" CR LF
                            "25535441525425 0d0a"                // "%START%" CR LF
                            "61 7c2d7c2d7c 31 7c5643485444567c"  // a |-|-| 1 |VCHTDV|
                            "62 7c2d7c2d7c 32 7c5643485444567c"  // b |-|-| 2 |VCHTDV|
                            "0d0a"));
    EXPECT_EQ(DatFile::DATGetEntries(f, DatProfiles::Standard).rows, table);
}

TEST_F(Dat, EmptyFirstFieldAndDefaultSubDelimiter)
{
    const QString f = Path(QStringLiteral("two.dat"));
    const DatTable table{{"k", {"", "second"}}};
    ASSERT_EQ(DatFile::DATSaveEntries(table, f, DatProfiles::Standard), DatStatus::Ok);
    // A second field is joined on after the bytes C0 80, so an empty first field leaves the
    // delimiter followed directly by C0 80. Reading back must still give an empty first field
    // rather than dropping it.
    EXPECT_EQ(Get(f), kHead + "k|-|-|\xc0\x80second|VCHTDV|\r\n");
    EXPECT_EQ(DatFile::DATGetEntries(f, DatProfiles::Standard).rows, table);
}

TEST_F(Dat, EmotionsProfile)
{
    const QString f = Path(QStringLiteral("emotions.dat"));
    DatTable table;
    ASSERT_EQ(DatFile::DATAddItem(table, f, "hug", {"hugs $ME", "hugs $YOU"}, DatProfiles::Emotions), DatStatus::Ok);
    ASSERT_EQ(DatFile::DATAddItem(table, f, "wave", {"waves", "waves at $YOU"}, DatProfiles::Emotions), DatStatus::Ok);
    // The Emotions profile writes the key, then ], then the fields joined by |. Each entry ends in
    // CR LF, and one more CR LF follows the last entry. After the second add the file holds both
    // entries, in the order they were added.
    EXPECT_EQ(Get(f), kHead + "hug]hugs $ME|hugs $YOU\r\nwave]waves|waves at $YOU\r\n\r\n");
    EXPECT_EQ(DatFile::DATGetEntries(f, DatProfiles::Emotions).rows, table);
}

// ParseEntries works on bytes held in memory, with no file. Each case gives the input text, the
// profile, the rows expected and the skipped count.
TEST_F(Dat, ReadingRules)
{
    const struct {
        const char* what;
        QByteArray text;
        DatProfile profile;
        DatTable want;
        // Only an entry that lacks the key delimiter counts as skipped. The too-short final entry
        // and the text after the last separator are dropped with skipped still 0.
        int skipped;
    } cases[] = {
        {"no marker: the first six characters go", "XXXXXXa]1|2\r\nb]3|4\r\n\r\n", DatProfiles::Emotions,
            {{"a", {"1", "2"}}, {"b", {"3", "4"}}}, 0},
        {"CR LF pairs after the marker and empty entries are skipped",
            kHead + "\r\n\r\n|VCHTDV||VCHTDV|a|-|-|1|VCHTDV|\r\n", DatProfiles::Standard, {{"a", {"1"}}}, 0},
        {"the first entry fixes the width; extra fields go, missing ones read empty",
            kHead + "a]1|2\r\nb]3|4|5\r\nc]6\r\n\r\n", DatProfiles::Emotions,
            {{"a", {"1", "2"}}, {"b", {"3", "4"}}, {"c", {"6", ""}}}, 0},
        {"a final entry shorter than five characters is not read", kHead + "abc]1\r\nx]\r\n", DatProfiles::Emotions,
            {{"abc", {"1"}}}, 0},
        {"text after the last separator is not an entry", kHead + "a]1\r\nb]2", DatProfiles::Emotions, {{"a", {"1"}}},
            0},
        {"an entry without the delimiter costs that entry only", kHead + "a]1\r\nbroken entry\r\nc]3\r\n\r\n",
            DatProfiles::Emotions, {{"a", {"1"}}, {"c", {"3"}}}, 1},
        {"category lines", "header\r\n%START%\r\n0;1;Top\r\n1;2;Sub;extra\r\n\r\n", DatProfiles::Category,
            {{"0", {"1", "Top"}}, {"1", {"2", "Sub"}}}, 0},
        {"nothing", QByteArray(), DatProfiles::Standard, {}, 0},
    };
    for (const auto& c : cases) {
        // Each case's description is streamed into both expectations, so a failure names the rule
        // that broke.
        const DatRead read = DatFile::ParseEntries(c.text, c.profile);
        EXPECT_EQ(read.rows, c.want) << c.what;
        EXPECT_EQ(read.skipped, c.skipped) << c.what;
    }
}

TEST_F(Dat, MissingFileIsCreatedEmpty)
{
    const QString f = Path(QStringLiteral("quote.ini"));
    // Reading a path that does not exist gives no rows and a skipped count of 0. It also leaves an
    // empty file there, which is why Get returns empty bytes rather than failing.
    const DatRead read = DatFile::DATGetEntries(f, DatProfiles::Standard);
    EXPECT_TRUE(read.rows.isEmpty());
    EXPECT_EQ(read.skipped, 0);
    EXPECT_EQ(Get(f), "");
}

TEST_F(Dat, MalformedEntryKeepsTheRestAndTheOriginalAside)
{
    const QString f = Path(QStringLiteral("macros.dat"));
    const QByteArray damaged = kHead + "a|-|-|1|VCHTDV|junk without delimiter|VCHTDV|c|-|-|3|VCHTDV|\r\n";
    Put(f, damaged);
    const DatRead read = DatFile::DATGetEntries(f, DatProfiles::Standard);
    EXPECT_EQ(read.rows, (DatTable{{"a", {"1"}}, {"c", {"3"}}}));
    EXPECT_EQ(read.skipped, 1);
    // keptAside names a copy that holds the damaged file byte for byte as it was before the read.
    EXPECT_EQ(Get(read.keptAside), damaged);
    // The original path is rewritten from the rows that parsed, with the junk entry gone. This is
    // why the next read reports nothing skipped.
    EXPECT_EQ(Get(f), kHead + "a|-|-|1|VCHTDV|c|-|-|3|VCHTDV|\r\n");
    // Reading again finds a sound file.
    const DatRead again = DatFile::DATGetEntries(f, DatProfiles::Standard);
    EXPECT_EQ(again.rows, read.rows);
    EXPECT_EQ(again.skipped, 0);
}

TEST_F(Dat, AddReplacesWithoutRegardToCaseAndKeepsTheSpelling)
{
    const QString f = Path(QStringLiteral("macros.dat"));
    DatTable table;
    ASSERT_EQ(DatFile::DATAddItem(table, f, "Hello", {"hi there"}, DatProfiles::Standard), DatStatus::Ok);
    ASSERT_EQ(DatFile::DATAddItem(table, f, "bye", {"later"}, DatProfiles::Standard), DatStatus::Ok);
    // The update matches "HELLO" to "Hello" without regard to case. It replaces the fields but
    // keeps the stored spelling and the entry's place ahead of "bye".
    ASSERT_EQ(DatFile::DATUpdateItem(table, f, "HELLO", {"hey"}, DatProfiles::Standard), DatStatus::Ok);
    EXPECT_EQ(table, (DatTable{{"Hello", {"hey"}}, {"bye", {"later"}}}));
    EXPECT_EQ(Get(f), kHead + "Hello|-|-|hey|VCHTDV|bye|-|-|later|VCHTDV|\r\n");

    // Fewer values than fields leave the rest empty; more are refused.
    DatTable emotions{{"hug", {"a", "b"}}};
    const QString e = Path(QStringLiteral("emotions.dat"));
    // "HUG" replaces the existing "hug" under its old spelling. The single value fills the first
    // of the profile's two fields, and the second is left empty.
    ASSERT_EQ(DatFile::DATAddItem(emotions, e, "HUG", {"c"}, DatProfiles::Emotions), DatStatus::Ok);
    EXPECT_EQ(emotions, (DatTable{{"hug", {"c", ""}}}));
    // Three values exceed the two fields the Emotions profile holds, so the add is refused and the
    // table still has its one entry.
    EXPECT_EQ(DatFile::DATAddItem(emotions, e, "x", {"1", "2", "3"}, DatProfiles::Emotions), DatStatus::TooManyFields);
    EXPECT_EQ(emotions.size(), 1);
}

TEST_F(Dat, DeleteRemovesOnlyTheMatchingEntry)
{
    const QString f = Path(QStringLiteral("macros.dat"));
    DatTable table;
    DatFile::DATAddItem(table, f, "a", {"1"}, DatProfiles::Standard);
    DatFile::DATAddItem(table, f, "b", {"2"}, DatProfiles::Standard);
    // Letter case counts when deleting.
    EXPECT_EQ(DatFile::DATDeleteItem(table, f, "A", DatProfiles::Standard), DatStatus::NotFound);
    EXPECT_EQ(table.size(), 2);
    ASSERT_EQ(DatFile::DATDeleteItem(table, f, "a", DatProfiles::Standard), DatStatus::Ok);
    EXPECT_EQ(Get(f), kHead + "b|-|-|2|VCHTDV|\r\n");
    // A table of one entry: a key that does not match removes nothing.
    EXPECT_EQ(DatFile::DATDeleteItem(table, f, "zzz", DatProfiles::Standard), DatStatus::NotFound);
    EXPECT_EQ(table, (DatTable{{"b", {"2"}}}));
    EXPECT_TRUE(QFile::exists(f));
    // The last entry gone, the file goes.
    ASSERT_EQ(DatFile::DATDeleteItem(table, f, "b", DatProfiles::Standard), DatStatus::Ok);
    EXPECT_TRUE(table.isEmpty());
    // Removing the last entry deletes the file rather than leaving one with only the header.
    EXPECT_FALSE(QFile::exists(f));
}

TEST_F(Dat, EditsThatWouldCorruptTheFileAreRefused)
{
    const struct {
        const char* what;
        DatProfile profile;
        QByteArray key;
        Items data;
    } cases[] = {
        {"separator in a field", DatProfiles::Standard, "k", {"x|VCHTDV|y"}},
        {"delimiter in the key", DatProfiles::Standard, "a|-|-|b", {"x"}},
        {"separator in the key", DatProfiles::Standard, "a|VCHTDV|", {"x"}},
        {"sub-delimiter splits a field", DatProfiles::Standard, "k",
            {QByteArray("a\xc0\x80"
                        "b")}},
        {"a separator formed across the join", DatProfiles::Standard, "k", {"|VCHTDV"}},
        {"line break in an emotion", DatProfiles::Emotions, "k", {"line\r\nbreak", "x"}},
        {"bar in an emotion", DatProfiles::Emotions, "k", {"a|b", "x"}},
        {"key that reads as empty entries", DatProfiles::Emotions, "\r\nk", {"a", "b"}},
    };
    // Take the case where the field ends in "|VCHTDV". It would be written as
    // k|-|-||VCHTDV|VCHTDV|, and the first |VCHTDV| would end the entry early with an empty field.
    // Every case is checked through both DATAddItem and DATSaveEntries.
    for (const auto& c : cases) {
        const QString f = Path(QStringLiteral("refused.dat"));
        // The file is filled with known bytes first, so any write by a refused call would show in
        // the checks that follow.
        Put(f, "untouched");
        DatTable table;
        EXPECT_EQ(DatFile::DATAddItem(table, f, c.key, c.data, c.profile), DatStatus::NotStorable) << c.what;
        EXPECT_TRUE(table.isEmpty()) << c.what;
        EXPECT_EQ(Get(f), "untouched") << c.what;
        EXPECT_EQ(DatFile::DATSaveEntries({{c.key, c.data}}, f, c.profile), DatStatus::NotStorable) << c.what;
        EXPECT_EQ(Get(f), "untouched") << c.what;
    }
    // A delimiter inside a field is harmless: the key ends at the first one.
    const QString f = Path(QStringLiteral("ok.dat"));
    DatTable table;
    // Here k|-|-|x|-|-|y|VCHTDV| reads back as key k with the field x|-|-|y. This is because only
    // the first delimiter splits the key from the fields.
    ASSERT_EQ(DatFile::DATAddItem(table, f, "k", {"x|-|-|y"}, DatProfiles::Standard), DatStatus::Ok);
    EXPECT_EQ(DatFile::DATGetEntries(f, DatProfiles::Standard).rows, table);
}

TEST_F(Dat, EncipheredRoundTrip)
{
    const QString f = Path(QStringLiteral("secret.dat"));
    const QByteArray key = "806172935";
    // The bytes 01 FF 80, an empty second field and an empty key must all come back unchanged
    // after enciphering and reading.
    const DatTable table{{"one", {"first", "x"}}, {"two", {QByteArray("\x01\xff\x80"), ""}}, {"", {"e", "f"}}};
    // Passing a key makes the save run the whole text, header included, through CipherText. Only
    // the final CR LF is left plain.
    ASSERT_EQ(DatFile::DATSaveEntries(table, f, DatProfiles::Emotions, key), DatStatus::Ok);
    const QByteArray bytes = Get(f);
    EXPECT_FALSE(bytes.contains("first"));
    EXPECT_TRUE(bytes.endsWith("\r\n")); // the plain CR LF after the enciphered text
    EXPECT_EQ(TextCipher::CipherText(bytes.chopped(2), key), kHead + "one]first|x\r\ntwo]\x01\xff\x80|\r\n]e|f\r\n");
    const DatRead read = DatFile::DATGetEntries(f, DatProfiles::Emotions, key);
    EXPECT_EQ(read.rows, table);
    EXPECT_EQ(read.skipped, 0);
    // Zero bytes cannot pass the cipher and are refused.
    DatTable t = table;
    EXPECT_EQ(
        DatFile::DATAddItem(t, f, "z", {QByteArray("a\0b", 3)}, DatProfiles::Emotions, key), DatStatus::NotStorable);
}

TEST_F(Dat, SimpleFiles)
{
    const QString f = Path(QStringLiteral("hk.dat"));
    ASSERT_EQ(DatFile::SimpleDATSave({"x", "y"}, f), DatStatus::Ok);
    // A simple file is its items joined by C0 80, with one CR LF at the end.
    EXPECT_EQ(Get(f), QByteArray::fromHex("78 c080 79 0d0a"));
    EXPECT_EQ(DatFile::SimpleDATLoad(f), Items({"x", "y"}));

    // An empty list writes just CR LF, which loads as no items rather than as one empty item.
    ASSERT_EQ(DatFile::SimpleDATSave({}, f), DatStatus::Ok);
    EXPECT_EQ(Get(f), "\r\n");
    EXPECT_EQ(DatFile::SimpleDATLoad(f), Items());
    EXPECT_EQ(DatFile::SimpleDATLoad(Path(QStringLiteral("missing"))), Items());

    // Items that would not read back are refused, the file untouched.
    ASSERT_EQ(DatFile::SimpleDATSave({"a", "b"}, f), DatStatus::Ok);
    // An item that contains C0 80 would load back as two items, so the save is refused.
    EXPECT_EQ(DatFile::SimpleDATSave({QByteArray("a\xc0\x80"
                                                 "b")},
                  f),
        DatStatus::NotStorable);
    // A leading blank would be trimmed on load, as the smileys.txt reads below show, so this item
    // is refused too.
    EXPECT_EQ(DatFile::SimpleDATSave({" lead", "x"}, f), DatStatus::NotStorable);
    EXPECT_EQ(DatFile::SimpleDATLoad(f), Items({"a", "b"}));

    // smileys.txt: lines; blanks at the ends go; a file without the last CR LF loses nothing.
    const QString s = Path(QStringLiteral("smileys.txt"));
    Put(s, "  :)\r\n:(\r\n;)");
    // Passing CR LF as the separator splits on lines instead of on C0 80. The blanks before the
    // first smiley are trimmed, and the last line still loads without a closing CR LF.
    EXPECT_EQ(DatFile::SimpleDATLoad(s, "\r\n"), Items({":)", ":(", ";)"}));
    Put(s, ":)\r\n:(\r\n");
    EXPECT_EQ(DatFile::SimpleDATLoad(s, "\r\n"), Items({":)", ":("}));
}

} // namespace
