// Named blends: names in the settings' "Blends" group, colours in "blend.ini"; closing the editor
// hands the blend to the composer.
#include "composer/BlendStore.h"
#include "composer/Composer.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QList<ColorNumber> kSunset = {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(10, 20, 30)};

BlendStore StoreOf(TestClient& t, const QString& file = {})
{
    return BlendStore(t.client.Context().Settings(), file.isEmpty() ? t.ConfigFile(QStringLiteral("blend.ini")) : file,
        t.client.Compose(), t.client.Context().Saves());
}

TEST(BlendStore, SaveAsWritesNameAndColours)
{
    TestClient t;
    BlendStore store = StoreOf(t);
    EXPECT_EQ(store.SaveAs("sunset", kSunset), BlendStore::SaveResult::Saved);
    EXPECT_EQ(store.Names(), QList<QByteArray>{"sunset"});
    const QString file = t.ConfigFile(QStringLiteral("blend.ini"));
    EXPECT_EQ(ReadIniGroup("sunset", "Color", file), (QList<QByteArray>{"255:0:0", "0:0:255", "10:20:30"}));
    EXPECT_EQ(store.Load("sunset"), kSunset);
    EXPECT_EQ(store.SaveAs("sunset", {}), BlendStore::SaveResult::NameTaken);
    EXPECT_EQ(store.SaveAs("", kSunset), BlendStore::SaveResult::NoName);

    store.Delete("sunset");
    EXPECT_TRUE(store.Names().isEmpty());
    // The colours stay in the file.
    EXPECT_EQ(store.Load("sunset"), kSunset);
}

TEST(BlendStore, CommitHandsTheBlendToTheComposer)
{
    TestClient t;
    BlendStore store = StoreOf(t);
    Composer& c = t.client.Compose();
    store.Commit("<default>", kSunset);
    EXPECT_EQ(c.CurrentBlendText(), "#FF0000,#0000FF,#0A141E");
    EXPECT_EQ(t.client.Context().Settings().Read(Setting::CurrentBlend), "<default>");
    EXPECT_EQ(store.Load("<default>"), kSunset);

    c.SetCurrentBlend({});
    store.LoadCurrent();
    EXPECT_EQ(c.CurrentBlendText(), "#FF0000,#0000FF,#0A141E");

    c.SetBlendOn(true);
    store.Commit("<default>", {});
    EXPECT_FALSE(c.Format().blend);
    EXPECT_EQ(c.CurrentBlendText(), "");
    // Nothing is stored for an empty working blend.
    EXPECT_EQ(store.Load("<default>"), kSunset);
}

// Closing the editor again and again while the file cannot be written warns once; after a save
// that works, a new failure warns again.
TEST(BlendStore, AFailedSaveIsToldOnce)
{
    TestClient t;
    const QString blocked = t.dir.filePath(QStringLiteral("blend.ini"));
    ASSERT_TRUE(QDir(t.dir.path()).mkpath(QStringLiteral("blend.ini"))); // a folder where the file goes
    BlendStore store = StoreOf(t, blocked);
    store.Commit("<default>", kSunset);
    store.Commit("<default>", kSunset);
    ASSERT_EQ(t.prompter.boxes.size(), 1);
    EXPECT_TRUE(t.prompter.boxes[0].warning);
    EXPECT_TRUE(t.prompter.boxes[0].text.contains(QStringLiteral("blend.ini")));
    // The composer still gets the blend: only the file is missing it.
    EXPECT_EQ(t.client.Compose().CurrentBlendText(), "#FF0000,#0000FF,#0A141E");

    ASSERT_TRUE(QDir(t.dir.path()).rmdir(QStringLiteral("blend.ini")));
    store.Commit("<default>", kSunset);
    EXPECT_EQ(t.prompter.boxes.size(), 1);
    ASSERT_TRUE(QFile::remove(blocked));
    ASSERT_TRUE(QDir(t.dir.path()).mkpath(QStringLiteral("blend.ini")));
    store.Commit("<default>", kSunset);
    EXPECT_EQ(t.prompter.boxes.size(), 2);
}

TEST(BlendStore, EntryText)
{
    EXPECT_EQ(BlendStore::EntryText(Rgb(1, 2, 3)), "1:2:3");
    EXPECT_EQ(BlendStore::FromEntryText("1:2:3"), Rgb(1, 2, 3));
    EXPECT_EQ(BlendStore::FromEntryText("300:x"), Rgb(255, 0, 0));
    EXPECT_EQ(BlendStore::ListText({Rgb(255, 0, 0), Rgb(0, 0, 255)}), "#FF0000,#0000FF");
}

} // namespace
