// The ignore table and its file, the iVovu ignore set, and ignoring from the list.
#include "UsersTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Model = UserListModel;
// Tests UserIgnore, the table that maps lower-cased user names to an ignore value, through a
// UsersFixture that records client actions and message boxes. A parameterised table runs
// SetIgnoreState against a seeded table and checks the optional result, the value read back and
// any emotion call. Further tests reread the table in a second VovuClient on the same profile
// folder, force saving and loading to fail, and switch to iVovu, where a session set takes the
// place of the file and the server is sent SendData commands. The last tests ignore through the
// room list and icon clicks and check that each row's icon follows the table.
constexpr int kIgnore = UserIgnore::kIgnored;
constexpr int kNever = UserIgnore::kNeverIgnored;
constexpr int kRemove = UserIgnore::kRemove;

// One row of the state table. It holds the table before the call as name and value pairs, the name
// and action passed, whether the emotion is suppressed, the expected optional result, the value
// read back for the name, and the exact action calls. Rows seeded with 1 read back as kIgnore, and
// rows seeded with -1 read back as kNever.
struct StateCase {
    const char* what;
    QList<std::pair<QByteArray, qint64>> table; // before
    QByteArray name;
    int action;
    bool noEmotion;
    // std::nullopt in every row that leaves the table unchanged and sends nothing, except ignore
    // twice and ignore a never ignored user, which return false.
    std::optional<bool> result;
    int valueAfter;
    QByteArrayList calls;
};

// Lets gtest name a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.what;
}

class IgnoreState : public ::testing::TestWithParam<StateCase> { };

TEST_P(IgnoreState, ChangesTheTableAsAsked)
{
    const StateCase& c = GetParam();
    UsersFixture f;
    // Seeds the table directly rather than through SetIgnoreState, so no emotion call is recorded
    // before the call under test.
    for (const auto& [name, value] : c.table)
        f.client.Context().IgnoreTable().Add(name, value);
    EXPECT_EQ(f.users.Ignore().SetIgnoreState(c.name, c.action, false, c.noEmotion), c.result);
    EXPECT_EQ(f.users.Ignore().Value(c.name), c.valueAfter);
    EXPECT_EQ(f.actions.calls, c.calls);
    // No row raises a message box, so every save in these cases completes without a warning.
    EXPECT_TRUE(f.Boxes().isEmpty());
}

// The rows show that names match without case (BOB finds bob; ME, me and Me all hit the own
// alias). Oneself can never be added, though an existing own entry can still be removed. The
// emotion goes out only for ignore and remove, only when noEmotion is false, and it names the user
// as typed.
INSTANTIATE_TEST_SUITE_P(Table, IgnoreState,
    ::testing::Values(StateCase{"ignore", {}, "Bob", kIgnore, false, true, kIgnore, {"Emotion ignoreadd Bob"}},
        StateCase{"ignore without emotion", {}, "Bob", kIgnore, true, true, kIgnore, {}},
        StateCase{"ignore twice", {{"bob", 1}}, "BOB", kIgnore, false, false, kIgnore, {}},
        StateCase{"ignore a never ignored user", {{"bob", -1}}, "Bob", kIgnore, false, false, kNever, {}},
        StateCase{"never ignore", {}, "Bob", kNever, false, true, kNever, {}},
        StateCase{"never ignore twice", {{"bob", -1}}, "Bob", kNever, false, std::nullopt, kNever, {}},
        StateCase{"never ignore an ignored user", {{"bob", 1}}, "Bob", kNever, false, std::nullopt, kIgnore, {}},
        StateCase{
            "remove an ignored user", {{"bob", 1}}, "Bob", kRemove, false, false, 0, {"Emotion ignoreremove Bob"}},
        StateCase{"remove without emotion", {{"bob", 1}}, "Bob", kRemove, true, false, 0, {}},
        StateCase{"remove a never ignored user", {{"bob", -1}}, "Bob", kRemove, false, false, 0, {}},
        StateCase{"remove an unknown user", {}, "Bob", kRemove, false, std::nullopt, 0, {}},
        StateCase{"ignore oneself", {}, "ME", kIgnore, false, std::nullopt, 0, {}},
        StateCase{"never ignore oneself", {}, "me", kNever, false, std::nullopt, 0, {}},
        StateCase{"remove oneself", {{"me", 1}}, "Me", kRemove, false, false, 0, {"Emotion ignoreremove Me"}},
        StateCase{"unknown action", {}, "Bob", 7, false, std::nullopt, 0, {}}),
    [](const auto& info) {
        // Turns the description into a name gtest accepts by replacing spaces, e.g. "ignore twice"
        // becomes ignore_twice.
        QByteArray name = info.param.what;
        name.replace(' ', '_');
        return name.toStdString();
    });

TEST(Ignore, TheTableSurvivesInItsFileAndLoadsWhenFirstNeeded)
{
    UsersFixture f;
    UserIgnore& ignore = f.users.Ignore();
    ignore.SetIgnoreState("Bob", kIgnore, false, true);
    ignore.SetIgnoreState("Amy", kNever, false, true);
    ignore.SetIgnoreState("Carl", kIgnore, false, true);
    // Carl is added and then removed under a different case, so the file must record the removal
    // and the lookup must fold case.
    ignore.SetIgnoreState("carl", kRemove, false, true);
    // A name with a control byte and a high byte checks that such bytes survive the round trip
    // through the file.
    ignore.SetIgnoreState("Name With\x01"
                          "Bytes\xff",
        kIgnore, false, true);

    FakePrompter prompter;
    MemorySecretStore secrets;
    VovuClient again(ProfilePaths::ForProfile(f.dir.path()), prompter, secrets);
    // A count of 0 shows that building the client does not load the table; the first UserIgnore
    // call below does.
    EXPECT_EQ(again.Context().IgnoreTable().Count(), 0);
    UserIgnore& reread = again.UserList().Ignore();
    EXPECT_EQ(reread.Value("BOB"), kIgnore);
    EXPECT_EQ(reread.Value("amy"), kNever);
    EXPECT_EQ(reread.Value("carl"), 0);
    EXPECT_EQ(reread.Value("name with\x01"
                           "bytes\xff"),
        kIgnore);
    // Names lists the lower-cased keys that hold the given value. carl is absent because its entry
    // was removed.
    EXPECT_EQ(reread.Names(kIgnore),
        (QByteArrayList{"bob",
            "name with\x01"
            "bytes\xff"}));
    EXPECT_EQ(reread.Names(kNever), QByteArrayList{"amy"});
    // Loading a good file raises no message box.
    EXPECT_TRUE(prompter.boxes.isEmpty());
}

TEST(Ignore, AnUnsavableTableWarnsButTheIgnoreHolds)
{
    UsersFixture f;
    f.client.Context().IgnoreTable().Add("amy", qint64(1)); // loaded already
    QDir().mkpath(f.users.Ignore().FilePath());             // a folder where the file should be
    // Saving fails because the path is a folder, yet the call still returns true and Bob stays
    // ignored in memory. The only sign of the failure is one error box.
    EXPECT_EQ(f.users.Ignore().SetIgnoreState("Bob", kIgnore, false, true), true);
    EXPECT_EQ(f.Boxes(), QStringList{QStringLiteral("VesperVovu|Error occurred ignoring user")});
    EXPECT_TRUE(f.users.Ignore().IsIgnored("bob"));
}

TEST(Ignore, AnUnreadableFileIsKeptAsideAndReported)
{
    UsersFixture f;
    QFile file(f.users.Ignore().FilePath());
    // Writes text the loader cannot read as its stored collection.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a collection\r\n");
    file.close();
    // The first lookup triggers the load. The bad file leaves an empty table and one box whose
    // text mentions vignore.dat.unreadable.
    EXPECT_EQ(f.users.Ignore().Value("bob"), 0);
    ASSERT_EQ(f.Boxes().size(), 1);
    EXPECT_TRUE(f.Boxes().front().contains(QStringLiteral("vignore.dat.unreadable")));
}

TEST(Ignore, OnIvovuTheSessionSetIsUsedAndTheServerTold)
{
    UsersFixture f("iVovu");
    UserIgnore& ignore = f.users.Ignore();
    f.client.Context().IgnoreTable().Add("amy", qint64(1));
    // Trace: adding Bob returns true and sends SendData 165 with the lower-cased name. Repeating
    // the add returns nullopt. Carl, passed true as the third argument, is added with nothing
    // sent. Never-ignore is refused with nullopt. The first remove of Bob returns false and sends
    // SendData 166, the second returns nullopt, Carl's remove sends nothing, and oneself returns
    // nullopt.
    EXPECT_EQ(ignore.SetIgnoreState("Bob", kIgnore, false, false), true);
    EXPECT_EQ(ignore.SetIgnoreState("bob", kIgnore, false, false), std::nullopt);
    EXPECT_EQ(ignore.SetIgnoreState("Carl", kIgnore, true, false), true);
    EXPECT_EQ(ignore.SetIgnoreState("Dan", kNever, false, false), std::nullopt);
    EXPECT_TRUE(ignore.IsIgnored("BOB"));
    EXPECT_FALSE(ignore.IsIgnored("amy")); // the stored table is not the server's
    EXPECT_EQ(ignore.SetIgnoreState("Bob", kRemove, false, false), false);
    EXPECT_EQ(ignore.SetIgnoreState("Bob", kRemove, false, false), std::nullopt);
    EXPECT_EQ(ignore.SetIgnoreState("carl", kRemove, true, false), false);
    EXPECT_EQ(ignore.SetIgnoreState("me", kIgnore, false, false), std::nullopt);
    EXPECT_EQ(f.actions.calls, (QByteArrayList{"SendData 165 bob", "SendData 166 bob"}));
    // The ignore file is never written on iVovu.
    EXPECT_FALSE(QFile::exists(ignore.FilePath()));
}

TEST(Ignore, IgnoringFromTheListKeepsTheIconInStep)
{
    UsersFixture f;
    // bob, cam with the webcam mark, the own alias and trusted. trusted is then made never
    // ignored, and bob gets the lunch icon.
    f.users.PopulateUserList(QByteArray("bob\x01"
                                        "cam\x02\x01"
                                        "me\x01"
                                        "trusted"));
    f.users.Ignore().SetIgnoreState("trusted", kNever, false, true);
    f.users.SetUserIcon("bob", Model::IconLunch);

    // Ignoring replaces bob's lunch icon with the ignored one.
    EXPECT_EQ(f.users.SetIgnore("Bob", true), true);
    EXPECT_EQ(f.users.UserIcon("bob"), Model::IconIgnored);
    EXPECT_EQ(f.users.SetIgnore("Cam", true), true);
    // Un-ignoring returns false and restores cam's webcam icon rather than the plain one.
    EXPECT_EQ(f.users.SetIgnore("cam", false), false);
    EXPECT_EQ(f.users.UserIcon("cam"), Model::IconWebcam);
    // A never-ignored user cannot be ignored from the list: the result is false and the normal
    // icon stays.
    EXPECT_EQ(f.users.SetIgnore("trusted", true), false);
    EXPECT_EQ(f.users.UserIcon("trusted"), Model::IconNormal);
    // The own row has no icon, and SetIgnore on it returns nullopt.
    EXPECT_EQ(f.users.SetIgnore("me", true), std::nullopt);
    EXPECT_EQ(f.users.UserIcon("me"), Model::NoIcon);
    // Someone not in the room goes into the table all the same.
    EXPECT_EQ(f.users.SetIgnore("ghost", true), true);
    EXPECT_TRUE(f.users.Ignore().IsIgnored("ghost"));
}

TEST(Ignore, ClickingTheIconTogglesIgnoreExceptOnOnesOwnRow)
{
    UsersFixture f;
    f.users.PopulateUserList(QByteArray("bob\x01"
                                        "Me"));
    // Each click on a room user's icon flips ignore and sends the matching emotion. Clicks on the
    // own row or on a name not in the room change nothing and send nothing.
    f.users.IconClicked("bob");
    EXPECT_EQ(f.users.UserIcon("bob"), Model::IconIgnored);
    f.users.IconClicked("bob");
    EXPECT_EQ(f.users.UserIcon("bob"), Model::IconNormal);
    f.users.IconClicked("me");
    f.users.IconClicked("nobody");
    EXPECT_FALSE(f.users.Ignore().IsIgnored("me"));
    EXPECT_EQ(f.actions.calls, (QByteArrayList{"Emotion ignoreadd bob", "Emotion ignoreremove bob"}));

    // PmTarget returns the row key for a room user, and nullopt for oneself or for someone absent.
    EXPECT_EQ(f.users.PmTarget("bob"), QByteArray("bob"));
    EXPECT_EQ(f.users.PmTarget("me"), std::nullopt);
    EXPECT_EQ(f.users.PmTarget("nobody"), std::nullopt);
}

} // namespace
