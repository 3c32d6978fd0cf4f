// The user menu's captions for each state of a user, what its items do, and the online users list.
#include "UsersTestSupport.h"

#include "users/UserMenu.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

using K = UserMenuItem::Kind;

// Tests BuildUserMenu, which turns a user's current state into captioned items that may be
// disabled, and RunUserMenuItem, which carries out one item through the recorded client actions.
// Also tests OnlineUsers, which parses the server's list of names and acts on a chosen row.
// Captions flattens a menu into strings, prefixing disabled items with "(off) ". Plain builds the
// expected captions in menu order, so each state case spells out only the captions it changes. A
// menu reflects the state at the moment it is built, which is why each step builds a fresh one.
QByteArrayList Captions(const UserMenu& menu)
{
    QByteArrayList captions;
    for (const UserMenuItem& item : menu.items)
        captions.append((item.enabled ? "" : "(off) ") + item.caption);
    return captions;
}

// setup may be null. emotion is the selected emotion passed to BuildUserMenu, and an empty value
// disables the emote item.
struct MenuCase {
    const char* what;
    std::function<void(UsersFixture&)> setup;
    QByteArray emotion;
    QByteArrayList captions;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.what;
}

class MenuCaptions : public ::testing::TestWithParam<MenuCase> { };

TEST_P(MenuCaptions, AreSetBeforeTheMenuOpens)
{
    const MenuCase& c = GetParam();
    UsersFixture f;
    f.users.PopulateUserList(QByteArray("Bob\x01"
                                        "Cam\x02"
                                        "1\x01"
                                        "Me"));
    if (c.setup)
        c.setup(f);
    // A description starting with "webcam" picks Cam, who arrived with the webcam mark. Every
    // other case uses Bob.
    const QByteArray name = QByteArray(c.what).startsWith("webcam") ? "Cam" : "Bob";
    EXPECT_EQ(Captions(BuildUserMenu(f.users, name, c.emotion)), c.captions);
}

// View Webcam is inserted before the friend and secure-channel items, and only for webcam users.
QByteArrayList Plain(const QByteArray& name, const QByteArray& emote, const QByteArray& follow,
    const QByteArray& ignore, const QByteArray& never, const QByteArray& highlight, const QByteArray& read,
    bool webcam = false)
{
    QByteArrayList captions{
        "send PM to " + name, emote, follow, ignore, never, highlight, read, "Profile " + name, "Send File to " + name};
    if (webcam)
        captions.append("View Webcam");
    captions.append({"Add as a Friend", "Request Secure Channel"});
    return captions;
}

// Captions use the name as it appears in the room, even when state was set through bob or BOB.
// Never ignore is disabled while the user is ignored. A never-ignored user is offered "Allow
// ignoring" instead.
INSTANTIATE_TEST_SUITE_P(States, MenuCaptions,
    ::testing::Values(MenuCase{"plain user", nullptr, "hug",
                          Plain("Bob", "hug at Bob", "Follow Bob", "Ignore Bob", "Never ignore Bob", "Highlight Bob",
                              "Read Bob aloud")},
        MenuCase{"no emotion selected", nullptr, "",
            Plain("Bob", "(off) emote @ nobody", "Follow Bob", "Ignore Bob", "Never ignore Bob", "Highlight Bob",
                "Read Bob aloud")},
        MenuCase{"ignored", [](UsersFixture& f) { f.users.SetIgnore("bob", true); }, "hug",
            Plain("Bob", "hug at Bob", "Follow Bob", "Stop ignoring Bob", "(off) Never ignore Bob", "Highlight Bob",
                "Read Bob aloud")},
        MenuCase{"never ignored",
            [](UsersFixture& f) { f.users.Ignore().SetIgnoreState("bob", UserIgnore::kNeverIgnored, false, true); },
            "hug",
            Plain("Bob", "hug at Bob", "Follow Bob", "Stop never ignoring Bob", "Allow ignoring of Bob",
                "Highlight Bob", "Read Bob aloud")},
        MenuCase{"followed, highlighted and read aloud",
            [](UsersFixture& f) {
                f.client.Context().Session().FollowedUser = "BOB";
                f.users.SetHighlight("Bob", true);
                f.users.SetSpeechListed("bob", true);
            },
            "hug",
            Plain("Bob", "hug at Bob", "Stop following Bob", "Ignore Bob", "Never ignore Bob", "Stop highlighting Bob",
                "Stop reading Bob' s lines")},
        MenuCase{"webcam user in the room", nullptr, "hug",
            Plain("Cam", "hug at Cam", "Follow Cam", "Ignore Cam", "Never ignore Cam", "Highlight Cam",
                "Read Cam aloud", true)}),
    [](const auto& info) {
        QByteArray name = info.param.what;
        // Commas are replaced too, so the follow case still yields a valid test name.
        name.replace(' ', '_').replace(',', '_');
        return name.toStdString();
    });

TEST(UserMenu, NoMenuForNobodyOrOneself)
{
    UsersFixture f;
    // An empty name and the own alias, in any case, give an empty menu.
    EXPECT_TRUE(BuildUserMenu(f.users, "", "hug").items.isEmpty());
    EXPECT_TRUE(BuildUserMenu(f.users, "mE", "hug").items.isEmpty());
    // Item finds an item by kind. A user not in the room gets no webcam item.
    EXPECT_FALSE(BuildUserMenu(f.users, "ghost", "hug").Item(K::ViewWebcam));
}

TEST(UserMenu, ItemsCarryOutTheirAction)
{
    UsersFixture f;
    f.users.AddUserName("Bob\x02");
    // Each run builds a fresh menu, so captions and enabled flags follow the latest state.
    const auto run = [&f](K kind) { RunUserMenuItem(f.users, BuildUserMenu(f.users, "Bob", "hug"), kind); };

    // Each of these items sends one action naming the user as given.
    for (K kind : {K::SendPm, K::EmoteAt, K::Profile, K::SendFile, K::ViewWebcam, K::AddFriend, K::SecureChannel})
        run(kind);
    EXPECT_EQ(f.actions.calls,
        (QByteArrayList{
            "Pm Bob", "Emotion hug Bob", "Profile Bob", "SendFile Bob", "Webcam Bob", "Friend Bob", "Secure Bob"}));
    f.actions.calls.clear();

    run(K::Ignore);
    EXPECT_TRUE(f.users.Ignore().IsIgnored("bob"));
    EXPECT_EQ(f.users.UserIcon("bob"), UserListModel::IconIgnored);
    run(K::NeverIgnore); // disabled while ignored
    run(K::Ignore);
    EXPECT_EQ(f.users.UserIcon("bob"), UserListModel::IconWebcam);
    // Once enabled, Never ignore sets the never-ignored value without sending an emotion.
    run(K::NeverIgnore);
    EXPECT_TRUE(f.users.Ignore().IsNeverIgnored("bob"));
    run(K::Ignore); // takes the never-ignore entry out
    EXPECT_EQ(f.users.Ignore().Value("bob"), 0);
    // Emotions went out only for the first ignore and its undo.
    EXPECT_EQ(f.actions.calls, (QByteArrayList{"Emotion ignoreadd Bob", "Emotion ignoreremove Bob"}));

    run(K::Highlight);
    EXPECT_TRUE(f.users.IsHighlighted("Bob"));
    run(K::Highlight);
    EXPECT_FALSE(f.users.IsHighlighted("Bob"));
    run(K::ReadAloud);
    EXPECT_TRUE(f.users.IsSpeechListed("bob"));

    run(K::Follow);
    EXPECT_EQ(f.client.Context().Session().FollowedUser, "Bob");
    run(K::Follow);
    EXPECT_EQ(f.client.Context().Session().FollowedUser, "");
    EXPECT_EQ(f.ViewLines(), (QByteArrayList{"You start following Bob", "*** You stop following anyone ***"}));

    f.actions.calls.clear();
    // With no emotion chosen, the emote item does nothing.
    RunUserMenuItem(f.users, BuildUserMenu(f.users, "Bob", ""), K::EmoteAt);
    EXPECT_TRUE(f.actions.calls.isEmpty());
}

TEST(UserMenu, OnIvovuStoppingToFollowTellsTheServer)
{
    UsersFixture f("iVovu");
    const auto run = [&f] { RunUserMenuItem(f.users, BuildUserMenu(f.users, "Bob", ""), K::Follow); };
    // On iVovu, starting to follow sends nothing, while stopping sends SendData 207 with the name.
    run();
    EXPECT_TRUE(f.actions.calls.isEmpty());
    run();
    EXPECT_EQ(f.actions.calls, QByteArrayList{"SendData 207 Bob"});
}

TEST(OnlineUsers, ParsesTheServersListSorted)
{
    struct Case {
        QByteArray answer;
        bool ichat;
        QByteArrayList names;
    };
    // Plain answers are split on commas, and empty or blank names are dropped. ichat answers are
    // also split on "and", with spaces trimmed. The result comes back sorted.
    const Case cases[] = {
        {"zed,Amy,bob", false, {"Amy", "bob", "zed"}},
        {"zed, ,Amy,", false, {"Amy", "zed"}},
        {"", false, {}},
        {"zed, Amy, carl and bob", true, {"Amy", "bob", "carl", "zed"}},
        {"zed and Amy", true, {"Amy", "zed"}},
        {"solo", true, {"solo"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnlineUsers::ParseNames(c.answer, c.ichat), c.names) << c.answer.data();
}

TEST(OnlineUsers, AsksTheServerAndActsOnTheChosenName)
{
    UsersFixture f("VCHT");
    OnlineUsers& online = f.users.Online();
    // Request sends SendData 200 with an empty argument and marks a who request as pending.
    online.Request();
    EXPECT_TRUE(f.client.Context().Session().WhoRequestPending);
    QSignalSpy filled(&online, &OnlineUsers::Filled);
    // Fill sorts the names into the model and emits Filled once.
    online.Fill("zed,Amy");
    EXPECT_EQ(filled.count(), 1);
    EXPECT_EQ(online.Model().stringList(), (QStringList{QStringLiteral("Amy"), QStringLiteral("zed")}));
    // Indexes refer to the sorted list, where 0 is Amy and 1 is zed. StartPm(2) is past the end
    // and sends nothing.
    online.GotoUser(1);
    online.InviteUser(0);
    online.ShowProfile(0);
    online.StartPm(1);
    online.StartPm(2);
    EXPECT_EQ(
        f.actions.calls, (QByteArrayList{"SendData 200 ", "Goto zed", "SendData 23 Amy", "Profile Amy", "Pm zed"}));

    UsersFixture ichat("iVovu");
    ichat.users.Online().Fill("zed and Amy");
    // An iVovu list cannot invite, so InviteUser sends nothing.
    EXPECT_FALSE(ichat.users.Online().CanInvite());
    ichat.users.Online().InviteUser(0);
    EXPECT_TRUE(ichat.actions.calls.isEmpty());
}

} // namespace
