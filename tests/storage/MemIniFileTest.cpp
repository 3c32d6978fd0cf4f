// The settings store: loading, reads with defaults, groups, and writing back without losing what
// others wrote into the file.

#include "storage/MemIniFile.h"
#include "StorageTestFiles.h"
#include "storage/IniFile.h"

#include <QFile>

namespace {

using Store = StorageTest;
using Items = QList<QByteArray>;

// The first '=' on a line splits key from value, so "url=a=b=c" gives key "url" and value "a=b=c",
// and "=nokey" gives an empty key.
TEST_F(Store, LoadsEmptyValuesCommentsAndValuesWithEquals)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    Put(f, "[VVovu]\r\na=1\r\nb=\r\n; c=3\r\nurl=a=b=c\r\n=nokey\r\n");
    MemIniFile store;
    EXPECT_TRUE(store.Rename(f));
    EXPECT_EQ(store.ReadString("VVovu", "a", "d"), "1");
    EXPECT_EQ(store.ReadString("VVovu", "b", "d"), ""); // held, though empty: not the default
    EXPECT_EQ(ReadIniValue("VVovu", "b", "d", f), "d"); // the direct read cannot tell
    EXPECT_EQ(store.ReadString("VVovu", "; c", "d"), "d");
    EXPECT_EQ(store.ReadString("VVovu", "url"), "a=b=c");
    EXPECT_EQ(store.ReadString("VVovu", "", "d"), "nokey");
    // Four entries are held: a, b, url and the empty key. The line starting with ';' is a comment
    // and adds none.
    EXPECT_EQ(store.size(), 4);
}

TEST_F(Store, RenameLoadsOnceUnlessAskedToReload)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    const QString g = Path(QStringLiteral("other.ini"));
    Put(f, "[VVovu]\r\nk=1\r\n");
    Put(g, "[VVovu]\r\nk=2\r\n");
    MemIniFile store;
    EXPECT_TRUE(store.Rename(f, false)); // the first call always loads
    // Without a reload, a second Rename only takes the new name and returns false. The first
    // file's contents stay in memory until Rename is called with true.
    EXPECT_FALSE(store.Rename(g, false));
    EXPECT_EQ(store.Filename(), g);
    EXPECT_EQ(store.ReadString("VVovu", "k"), "1");
    EXPECT_TRUE(store.Rename(g, true));
    EXPECT_EQ(store.ReadString("VVovu", "k"), "2");
}

TEST_F(Store, CompositeKeysIgnoreLetterCase)
{
    MemIniFile store;
    // Section and key names are matched without letter case, but a shorter key ("Away") or another
    // section still misses.
    store.Rename(Path(QStringLiteral("vchat.ini")));
    store.WriteString("VVovu", "AwayMessage", "gone");
    EXPECT_EQ(store.ReadString("vvovu", "awaymessage"), "gone");
    EXPECT_TRUE(store.Contains("VVOVU", "AWAYMESSAGE"));
    EXPECT_FALSE(store.Contains("VVovu", "Away"));
    EXPECT_EQ(store.ReadString("Other", "AwayMessage", "d"), "d");
}

TEST_F(Store, IntegersAndBooleans)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    Put(f,
        "[VVovu]\r\nProxyPort=40000\r\nneg=-7\r\nbad=12x\r\nempty=\r\nt=True\r\nf=false\r\nn0=0\r\nn5=5\r\nword=yes\r\n");
    MemIniFile store;
    store.Rename(f);
    bool ok = false;
    // 40000 is above 32767, the most a signed 16-bit value holds, so getting it back shows the
    // read keeps the full int.
    EXPECT_EQ(store.ReadInt(Setting::ProxyPort, &ok), 40000); // no 16-bit overflow
    EXPECT_TRUE(ok);
    EXPECT_EQ(store.ReadInt("VVovu", "neg", 0, &ok), -7);
    EXPECT_EQ(store.ReadInt("VVovu", "missing", 9, &ok), 9);
    EXPECT_TRUE(ok);
    // "12x" is not wholly a number, so the default 9 comes back with ok false. A missing key also
    // gives the default, but with ok true.
    EXPECT_EQ(store.ReadInt("VVovu", "bad", 9, &ok), 9);
    EXPECT_FALSE(ok);
    EXPECT_EQ(store.ReadInt("VVovu", "empty", 9, &ok), 9);
    EXPECT_FALSE(ok);

    // Each row holds a key, the default passed, the expected result and the expected ok flag.
    // "True" and "false" read in either case, and a number reads as true when nonzero ("n5" true,
    // "n0" false). An unrecognised word such as "yes" gives the default with ok false.
    const struct {
        const char* key;
        bool def;
        bool want;
        bool good;
    } bools[] = {
        {"t", false, true, true},
        {"f", true, false, true},
        {"n0", true, false, true},
        {"n5", false, true, true},
        {"missing", true, true, true},
        {"word", true, true, false},
    };
    for (const auto& b : bools) {
        EXPECT_EQ(store.ReadBool("VVovu", b.key, b.def, &ok), b.want) << b.key;
        EXPECT_EQ(ok, b.good) << b.key;
    }

    // -32769 is one below the signed 16-bit minimum, so the written text shows writes keep the
    // full int too; booleans are written as "True".
    store.WriteInt("VVovu", "i", -32769);
    store.WriteBool("VVovu", "b", true);
    EXPECT_EQ(store.ReadString("VVovu", "i"), "-32769");
    EXPECT_EQ(store.ReadString("VVovu", "b"), "True");
    EXPECT_TRUE(store.ReadBool(Setting::RunOnceMessage)); // catalogue default "True"
}

TEST_F(Store, SettingGroups)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    Put(f, "[VVovu]\r\nBlendsCount=3\r\nBlends1=a\r\nBlends2=b\r\nBlends3=c\r\n");
    MemIniFile store;
    store.Rename(f);
    // A group is a Count key plus items numbered from 1; here BlendsCount=3 yields Blends1 to
    // Blends3.
    EXPECT_EQ(store.ReadSettingGroup("VVovu", Setting::BlendsGroup), Items({"a", "b", "c"}));
    store.WriteSettingGroup("VVovu", "Blends", Items{"x", "y"});
    EXPECT_EQ(store.ReadSettingGroup("VVovu", "Blends"), Items({"x", "y"}));
    ASSERT_TRUE(store.UpdateFile());
    // Writing two items sets the count to 2 but leaves Blends3 in place. Keys come out sorted, so
    // BlendsCount follows the items.
    EXPECT_EQ(Get(f), "[VVovu]\r\nBlends1=x\r\nBlends2=y\r\nBlends3=c\r\nBlendsCount=2\r\n");

    // Writing no group makes the group read as absent, while old item keys such as Blends1 stay
    // held.
    store.WriteSettingGroup("VVovu", "Blends", std::nullopt);
    EXPECT_EQ(store.ReadSettingGroup("VVovu", "Blends"), std::nullopt);
    EXPECT_EQ(store.ReadString("VVovu", "Blends1"), "x");
    // Missing items take the default.
    store.WriteInt("VVovu", "GCount", 2);
    // GCount=2 with no G1 or G2 gives two copies of the default "d".
    EXPECT_EQ(store.ReadSettingGroup("VVovu", "G", "d"), Items({"d", "d"}));
}

TEST_F(Store, UpdateFileSortsByByteOrderAndLeavesSectionsItDoesNotHold)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    // The file holds a leading comment, a section with only a comment, a section with a key, and
    // the store's own section with a comment and an old key.
    Put(f, "; head\r\n[Notes]\r\n; only a comment\r\n[Keep]\r\n; mine\r\nk=1\r\n[VVovu]\r\n; dropped\r\nold=1\r\n");
    MemIniFile store;
    store.Rename(f);
    store.WriteString("VVovu", "Zeta", "z");
    store.WriteString("VVovu", "alpha", "a");
    store.WriteString("VVovu", "Beta", "b");
    store.WriteString("New", "n", "1");
    // Byte order puts upper case first: 'B' and 'Z' sort before 'a', giving Beta, Zeta, alpha,
    // old. The section new to the file goes at the end.
    ASSERT_TRUE(store.UpdateFile());
    // A section without keys stays as it is; comments inside rewritten sections go.
    EXPECT_EQ(Get(f),
        "; head\r\n[Notes]\r\n; only a comment\r\n[Keep]\r\nk=1\r\n"
        "[VVovu]\r\nBeta=b\r\nZeta=z\r\nalpha=a\r\nold=1\r\n[New]\r\nn=1\r\n");
}

TEST_F(Store, SectionsDifferingInCaseAreWrittenOnce)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    Put(f, "[vvovu]\r\na=1\r\n[VVOVU]\r\nb=2\r\n");
    MemIniFile store;
    store.Rename(f);
    store.WriteString("VVovu", "c", "3");
    ASSERT_TRUE(store.UpdateFile());
    // Both spellings load as one section. The rewrite keeps the first spelling and its place, and
    // merges the keys of both in sorted order.
    EXPECT_EQ(Get(f), "[vvovu]\r\na=1\r\nb=2\r\nc=3\r\n");
}

TEST_F(Store, LongSectionAndRepeatedKeysLoadWhole)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    QByteArray text = "[VVovu]\r\nk=first\r\n";
    for (int i = 0; i < 3000; ++i) // far beyond 16,383 characters
        text += "Key" + QByteArray::number(i) + "=" + QByteArray(10, 'v') + "\r\n";
    text += "k=last\r\ntail=1\r\n";
    Put(f, text);
    MemIniFile store;
    store.Rename(f);
    // A key repeated within a section takes its last value.
    EXPECT_EQ(store.ReadString("VVovu", "k"), "last");
    EXPECT_EQ(store.ReadString("VVovu", "tail"), "1");
    EXPECT_EQ(store.ReadString("VVovu", "Key2999"), QByteArray(10, 'v'));
    store.WriteString("VVovu", "x", "1");
    ASSERT_TRUE(store.UpdateFile());
    MemIniFile again;
    again.Rename(f);
    // 3000 numbered keys plus k (counted once), tail and x make 3003 entries after the rewrite and
    // reload.
    EXPECT_EQ(again.size(), 3003);
    EXPECT_EQ(again.ReadString("VVovu", "k"), "last");
}

TEST_F(Store, DirectWritesAreNotUndoneByTheStoresOlderCopy)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    Put(f, "[VVovu]\r\nLastUser=old\r\nAutoReconnect=1\r\n");
    MemIniFile store;
    store.Rename(f);
    // Both writes go straight to the file, bypassing the store: one changes a key the store
    // loaded, the other adds a key the store never held.
    ASSERT_TRUE(WriteIniValue("VVovu", "LastUser", "new", f));
    ASSERT_TRUE(WriteIniValue("VVovu", "BlendState", "1", f)); // a key the store never held
    store.WriteString("VVovu", "AutoReconnect", "0");
    ASSERT_TRUE(store.UpdateFile());
    EXPECT_EQ(Get(f), "[VVovu]\r\nAutoReconnect=0\r\nBlendState=1\r\nLastUser=new\r\n");
    EXPECT_EQ(store.ReadString("VVovu", "LastUser"), "new"); // memory follows the file

    // A key the store wrote before an earlier UpdateFile does not win over a later direct write.
    store.WriteString("VVovu", "LastUser", "mine");
    ASSERT_TRUE(store.UpdateFile());
    ASSERT_TRUE(WriteIniValue("VVovu", "LastUser", "direct", f));
    // After the earlier UpdateFile, "mine" counts as already written, so this UpdateFile takes the
    // file's newer "direct".
    ASSERT_TRUE(store.UpdateFile());
    EXPECT_EQ(ReadIniValue(Setting::LastUser, f), "direct");

    // But a value written through the store since then does.
    store.WriteString("VVovu", "LastUser", "store");
    ASSERT_TRUE(store.UpdateFile());
    EXPECT_EQ(ReadIniValue(Setting::LastUser, f), "store");
}

// Catalogue reads are kept ready between changes: every way the store changes shows at once,
// whatever spelling the change used.
TEST_F(Store, CatalogueReadsFollowEveryChange)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    Put(f, "[VVovu]\r\nMaxDisplayLines=100\r\n");
    MemIniFile store;
    store.Rename(f);
    // Builds "value int bool" from the three catalogue reads, putting "!" after any number or flag
    // whose read did not succeed.
    const auto seen = [&store] {
        bool intOk = false;
        bool boolOk = false;
        const int n = store.ReadInt(Setting::MaxDisplayLines, &intOk);
        const bool b = store.ReadBool(Setting::MaxDisplayLines, &boolOk);
        return store.Read(Setting::MaxDisplayLines) + ' ' + QByteArray::number(n) + (intOk ? "" : "!") + ' ' +
            (b ? "T" : "F") + (boolOk ? "" : "!");
    };
    EXPECT_EQ(seen(), "100 100 T");
    store.WriteString("vvovu", "maxdisplaylines", "0");
    // The write used lower-case names and still shows at once in the catalogue reads; "0" reads as
    // false.
    EXPECT_EQ(seen(), "0 0 F");
    store.Write(Setting::MaxDisplayLines, "lots");
    EXPECT_EQ(seen(), "lots 250! T!"); // the catalogue's default "250", as a number and as a flag
    store.WriteInt("VVovu", "MaxDisplayLines", 7);
    EXPECT_EQ(seen(), "7 7 T");

    Put(f, "[VVovu]\r\nMaxDisplayLines=300\r\n");
    store.Rename(f, true);
    EXPECT_EQ(seen(), "300 300 T");
    ASSERT_TRUE(WriteIniValue("VVovu", "MaxDisplayLines", "40", f));
    ASSERT_TRUE(store.UpdateFile()); // the file's newer value joins the store
    EXPECT_EQ(seen(), "40 40 T");
    Put(f, "");
    store.Rename(f, true);
    // The empty file holds nothing, so every read falls back to the catalogue default 250.
    EXPECT_EQ(seen(), "250 250 T");
}

TEST_F(Store, MissingFileGivesDefaultsAndIsCreatedOwnerOnly)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    MemIniFile store;
    EXPECT_TRUE(store.Rename(f));
    // A missing file is not a load problem: LoadProblem stays empty and reads give catalogue
    // defaults.
    EXPECT_TRUE(store.LoadProblem().isEmpty());
    EXPECT_EQ(store.Read(Setting::MaxDisplayLines), "250");
    EXPECT_EQ(store.ReadInt(Setting::AutoAwayTime), 10);
    EXPECT_TRUE(store.UpdateFile()); // nothing held: nothing written
    EXPECT_FALSE(QFile::exists(f));
    store.Write(Setting::ProxyPassword, "x");
    ASSERT_TRUE(store.UpdateFile());
    EXPECT_EQ(Get(f), "[VVovu]\r\nProxyPassword=x\r\n");
    EXPECT_EQ(QFile::permissions(f) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
}

TEST_F(Store, UnreadableFileIsKeptAsideAndNeverOverwritten)
{
    const QString f = Path(QStringLiteral("vchat.ini"));
    // The explicit length 14 keeps the leading NUL byte, where the literal would otherwise end.
    const QByteArray junk("\x00\x01[VVovu]\r\nk=1", 14);
    Put(f, junk);
    MemIniFile store;
    store.Rename(f);
    EXPECT_EQ(store.ReadString("VVovu", "k", "d"), "d");
    // LoadProblem names the place the unreadable file was moved to; its bytes are kept unchanged
    // and none of its keys are loaded.
    EXPECT_EQ(store.LoadProblem(), f + QStringLiteral(".unreadable"));
    EXPECT_EQ(Get(store.LoadProblem()), junk);
    store.WriteString("VVovu", "k", "2");
    ASSERT_TRUE(store.UpdateFile());
    EXPECT_EQ(Get(f), "[VVovu]\r\nk=2\r\n");
    EXPECT_EQ(Get(f + QStringLiteral(".unreadable")), junk);

    // Junk that appears later is kept aside as well, under the next free name.
    Put(f, junk);
    // UpdateFile finds the junk again, moves it to the next free name (suffix 2), then writes the
    // store's contents.
    ASSERT_TRUE(store.UpdateFile());
    EXPECT_EQ(Get(f + QStringLiteral(".unreadable2")), junk);
    EXPECT_EQ(Get(f), "[VVovu]\r\nk=2\r\n");
}

} // namespace
