// The keyed collection: operations, letter case, and files that load back unchanged in both modes.

#include "storage/KeyedCollection.h"
#include "StorageTestFiles.h"

#include <QFile>

namespace {

using Collection = StorageTest;

// Returns each byte value from 0 to 255 once, in order. Fill uses it as a value, as a key and as a
// list element, so that any byte lost in either file mode shows up.
QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

// Puts into one collection every kind of value the round trip must keep: an empty key, empty and
// null byte arrays, CR LF in a key and in a value, blanks at both ends, % signs, qint64, int, a
// list and an empty list.
void Fill(KeyedCollection& c)
{
    c.Add("text", QByteArray("plain words"));
    c.Add("", QByteArray("")); // empty key and empty text
    c.Add("empty", QByteArray());
    c.Add("crlf\r\nkey", QByteArray("line1\r\nline2\r\n"));
    c.Add("bytes", AllBytes());
    c.Add(AllBytes(), QByteArray("key of every byte"));
    c.Add("blanks", QByteArray("  lead and trail  "));
    c.Add("percent", QByteArray("100% %41"));
    c.Add("number", qint64(-1234567890123));
    c.Add("int", 42);
    c.Add("list", QVariant::fromValue(QByteArrayList{"a b", "", "\r\n", AllBytes()}));
    c.Add("emptylist", QVariant::fromValue(QByteArrayList{}));
}

TEST_F(Collection, OperationsKeepInsertionOrder)
{
    KeyedCollection c;
    EXPECT_TRUE(c.Add("b", QByteArray("1")));
    EXPECT_TRUE(c.Add("a", QByteArray("2")));
    // Add refuses a key that is already held and returns false, leaving the old value in place.
    // SetItem instead replaces the value in place, or appends when the key is new.
    EXPECT_FALSE(c.Add("a", QByteArray("3"))); // refused: already held
    EXPECT_TRUE(c.Add("A", QByteArray("4")));  // case-sensitive by default
    c.SetItem("a", QByteArray("5"));
    c.SetItem("c", QByteArray("6")); // adds
    EXPECT_EQ(c.Keys(), QList<QByteArray>({"b", "a", "A", "c"}));
    EXPECT_EQ(c.Item("a").toByteArray(), "5");
    EXPECT_FALSE(c.Item("zz").isValid());
    EXPECT_TRUE(c.Remove("b"));
    EXPECT_FALSE(c.Remove("b"));
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Keys(), QList<QByteArray>({"a", "A", "c"}));
    EXPECT_EQ(c.Items(), QList<QVariant>({QByteArray("5"), QByteArray("4"), QByteArray("6")}));
    c.RemoveAll();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_FALSE(c.Exists("a"));
}

TEST_F(Collection, ManyRemovalsKeepIndexRight)
{
    KeyedCollection c;
    for (int i = 0; i < 100; ++i)
        c.Add(QByteArray::number(i), qint64(i));
    // Removing every third key from 0 to 99 drops 34 keys (0, 3, …, 99) and leaves 66. Re-adding
    // "0" makes 67 and puts it last. So "1" comes first, "98" survives and "99" is gone.
    for (int i = 0; i < 100; i += 3)
        c.Remove(QByteArray::number(i));
    c.Add("0", qint64(1000)); // re-added after removal: at the end
    EXPECT_EQ(c.Count(), 67);
    EXPECT_EQ(c.Item("98").toLongLong(), 98);
    EXPECT_FALSE(c.Exists("99"));
    EXPECT_EQ(c.Keys().back(), "0");
    EXPECT_EQ(c.Keys().front(), "1");
}

TEST_F(Collection, CaseInsensitiveKeysKeepTheirSpelling)
{
    // A collection made case-insensitive matches any spelling in lookups, updates and removals. It
    // keeps the key as first added.
    KeyedCollection c(Qt::CaseInsensitive);
    c.Add("Lobby", QByteArray("1"));
    EXPECT_TRUE(c.Exists("LOBBY"));
    EXPECT_FALSE(c.Add("lobby", QByteArray("2")));
    c.SetItem("LOBBY", QByteArray("3"));
    EXPECT_EQ(c.Keys(), QList<QByteArray>({"Lobby"}));
    EXPECT_EQ(c.Item("lobby").toByteArray(), "3");
    EXPECT_TRUE(c.Remove("lObBy"));
}

TEST_F(Collection, RoundTripsEveryValueInBothModes)
{
    // Modes 0 and 1 each save and load the same filled collection. Keys and items must come back
    // in the same order, with their types intact, such as the list and the qint64.
    for (int mode : {0, 1}) {
        KeyedCollection saved;
        Fill(saved);
        const QString f = Path(QStringLiteral("c%1.dat").arg(mode));
        ASSERT_TRUE(saved.SaveToFile(f, mode));
        KeyedCollection loaded;
        ASSERT_EQ(loaded.LoadFromFile(f, mode), KeyedCollection::LoadResult::Loaded) << mode;
        EXPECT_EQ(loaded.Keys(), saved.Keys()) << mode;
        EXPECT_EQ(loaded.Items(), saved.Items()) << mode;
        EXPECT_EQ(loaded.Item("list").value<QByteArrayList>(), (QByteArrayList{"a b", "", "\r\n", AllBytes()}));
        EXPECT_EQ(loaded.Item("bytes").toByteArray(), AllBytes());
        EXPECT_EQ(loaded.Item("number").toLongLong(), -1234567890123);
    }
}

TEST_F(Collection, AccountFilesAreOwnerOnly)
{
    KeyedCollection c;
    Fill(c);
    const QString f = Path(QStringLiteral("yaliases.dat"));
    ASSERT_TRUE(c.SaveToFile(f, 1));
    // Every permission bit outside read and write for the owner must be clear on a mode 1 file.
    EXPECT_EQ(QFile::permissions(f) &
            ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::Permissions{});
}

TEST_F(Collection, MissingFileLoadsEmpty)
{
    KeyedCollection c;
    c.Add("x", QByteArray("1"));
    // Loading a missing file returns Missing and also clears the entries the collection already
    // held.
    EXPECT_EQ(c.LoadFromFile(Path(QStringLiteral("none.dat")), 0), KeyedCollection::LoadResult::Missing);
    EXPECT_EQ(c.Count(), 0);
}

TEST_F(Collection, UnreadableFilesAreKeptAsideUntouched)
{
    KeyedCollection good;
    Fill(good);
    const QString saved = Path(QStringLiteral("good.dat"));
    ASSERT_TRUE(good.SaveToFile(saved, 0));
    const QByteArray text = Get(saved);

    const struct {
        const char* what;
        QByteArray bytes;
        int mode;
    } cases[] = {
        {"other mode", text, 1},
        {"truncated", text.left(text.size() - 9), 0},
        {"binary junk", QByteArray("\x00\xff\x13junk", 6), 0},
        {"other version", QByteArray(text).replace("collection 1", "collection 9"), 0},
        {"bad escape", QByteArray(text).replace("plain", "pl%G1n"), 0},
        {"repeated key", text + "text t again\r\n", 0},
    };
    // Each damaged input must give Unreadable and an empty collection. The file must be moved away
    // from its path, and the aside path must hold exactly the bytes that were there. The
    // repeated-key case appends a second "text" entry, and the other-mode case reads a mode 0 file
    // as mode 1.
    for (const auto& c : cases) {
        const QString f = Path(QStringLiteral("bad.dat"));
        Put(f, c.bytes);
        KeyedCollection table;
        QString aside;
        EXPECT_EQ(table.LoadFromFile(f, c.mode, &aside), KeyedCollection::LoadResult::Unreadable) << c.what;
        EXPECT_EQ(table.Count(), 0) << c.what;
        EXPECT_FALSE(QFile::exists(f)) << c.what;
        EXPECT_EQ(Get(aside), c.bytes) << c.what;
        QFile::remove(aside);
    }
}

} // namespace
