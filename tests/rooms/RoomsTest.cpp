// Favourites, the room history, invitations and the room commands of the rooms part, on a client
// of its own profile; the room-chat roads end at a loopback fake server.

#include "rooms/Rooms.h"
#include "composer/Connected.h"
#include "display/ChatView.h"
#include "rooms/Categories.h"
#include "rooms/RoomListPages.h"
#include "session/Receive.h"
#include "storage/KeyedCollection.h"
#include "users/RoomUserList.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QStringList StoredPlaces(QSettings& store)
{
    QStringList out;
    store.beginGroup(QStringLiteral("RoomHistory"));
    for (const QString& key : store.childKeys())
        out.append(key + u'=' + store.value(key).toString());
    store.endGroup();
    return out;
}

// A fresh client's history already holds "Computers Lobby:1", so four additions fill it to five
// entries. The sixth distinct room, E:1, drops that first entry. The stored keys 0 to 4 are
// rewritten to follow the new order, and LastRoom takes the newest room.
TEST(RoomHistory, FiveDistinctPlacesAndTheStoredKeysFollowThem)
{
    TestClient t;
    Rooms& rooms = t.client.Rooms();
    for (const QByteArray room : {"A:1", "B:1", "C:1", "D:1"})
        rooms.AddRoomtoHistory(room);
    // The leading "Computers Lobby:1" is put there by the client itself, not by the loop above.
    EXPECT_EQ(rooms.History(), (QList<QByteArray>{"Computers Lobby:1", "A:1", "B:1", "C:1", "D:1"}));
    // A sixth distinct room pushes the oldest out; the five keys hold the five places shown.
    rooms.AddRoomtoHistory("E:1");
    EXPECT_EQ(rooms.History(), (QList<QByteArray>{"A:1", "B:1", "C:1", "D:1", "E:1"}));
    EXPECT_EQ(StoredPlaces(t.client.Context().UserStore()), (QStringList{"0=A:1", "1=B:1", "2=C:1", "3=D:1", "4=E:1"}));
    EXPECT_EQ(t.client.Context().UserValue(UserSetting::LastRoom), QStringLiteral("E:1"));
}

// Repeats are found regardless of case: "LOBBY:2" repeats "Lobby:2", and "computers lobby:1"
// repeats the starting entry. A line beginning "***" and an empty name are dropped too. Of the
// five calls, only the first changes the list.
TEST(RoomHistory, CaseRepeatsAndNoticesAreNotAdded)
{
    TestClient t;
    Rooms& rooms = t.client.Rooms();
    QSignalSpy changed(&rooms, &Rooms::HistoryChanged);
    rooms.AddRoomtoHistory("Lobby:2");
    rooms.AddRoomtoHistory("LOBBY:2");
    rooms.AddRoomtoHistory("computers lobby:1");
    rooms.AddRoomtoHistory("*** You are in a room");
    rooms.AddRoomtoHistory("");
    EXPECT_EQ(rooms.History(), (QList<QByteArray>{"Computers Lobby:1", "Lobby:2"}));
    // One signal for five calls, so a rejected addition emits nothing.
    EXPECT_EQ(changed.count(), 1);
    // A case repeat is still the room last joined.
    EXPECT_EQ(t.client.Context().UserValue(UserSetting::LastRoom), QStringLiteral("computers lobby:1"));
}

// Logging on makes Den:4 the session's room. Clearing keeps only that room in the history and
// removes every key of the RoomHistory group from the store.
TEST(RoomHistory, ClearingLeavesTheCurrentRoomAndForgetsTheStoredPlaces)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Rooms& rooms = t.client.Rooms();
    rooms.AddRoomtoHistory("A:1");
    rooms.AddRoomtoHistory("B:1");
    rooms.ClearHistory();
    EXPECT_EQ(rooms.History(), QList<QByteArray>{"Den:4"});
    EXPECT_TRUE(StoredPlaces(t.client.Context().UserStore()).isEmpty());
}

// The places are written straight into the store under RoomHistory/0 to 2 and General/LastRoom,
// and LoadHistory reads them back in key order. The stored character U+00E9 comes back as the
// single byte 0xE9, so the conversion keeps one byte for it, not a UTF-8 pair.
TEST(RoomHistory, StoredPlacesComeBackAtStartUp)
{
    TestClient t;
    QSettings& store = t.client.Context().UserStore();
    store.setValue(QStringLiteral("RoomHistory/0"), QStringLiteral("Computers Lobby:1"));
    store.setValue(QStringLiteral("RoomHistory/1"), QStringLiteral("Den:4"));
    store.setValue(QStringLiteral("RoomHistory/2"), QStringLiteral("Pub:\xe9"));
    store.setValue(QStringLiteral("General/LastRoom"), QStringLiteral("Den:4"));
    t.client.Rooms().LoadHistory();
    EXPECT_EQ(t.client.Rooms().History(), (QList<QByteArray>{"Computers Lobby:1", "Den:4", "Pub:\xe9"}));
    EXPECT_EQ(t.client.Context().UserValue(UserSetting::LastRoom), QStringLiteral("Den:4"));
}

// AddCurrentRoom adds the session's room and writes favrooms.dat. Deleting the file after the
// first add lets the duplicate add show that it skips the write: it returns false and the file
// stays absent.
TEST(Favourites, TheSameRoomTwiceChangesNothingAndWritesNothing)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "me", "me", "Den:4");
    Rooms& rooms = t.client.Rooms();
    const QString file = t.ProgramFile(QStringLiteral("favrooms.dat"));
    EXPECT_TRUE(rooms.Favourites().isEmpty());
    ASSERT_TRUE(rooms.AddCurrentRoom());
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_TRUE(QFile::remove(file)); // a second write would bring it back
    EXPECT_FALSE(rooms.AddCurrentRoom());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(rooms.Favourites(), QList<QByteArray>{"Den:4"});

    // Out of a room there is nothing to add.
    t.client.Context().Session().RoomName.clear();
    EXPECT_FALSE(rooms.AddCurrentRoom());

    // What is saved comes back.
    ASSERT_TRUE(rooms.AddFavourite("Pub:1"));
    // A separate KeyedCollection reads favrooms.dat, so the checks are made against the file on
    // disk, not the in-memory list. AddFavourite and RemoveFavourite each rewrite the file, and
    // removing a key that is already gone returns false.
    KeyedCollection loaded;
    ASSERT_EQ(loaded.LoadFromFile(file, 0), KeyedCollection::LoadResult::Loaded);
    EXPECT_EQ(loaded.Keys(), (QList<QByteArray>{"Den:4", "Pub:1"}));
    EXPECT_TRUE(rooms.RemoveFavourite("Den:4"));
    EXPECT_FALSE(rooms.RemoveFavourite("Den:4"));
    ASSERT_EQ(loaded.LoadFromFile(file, 0), KeyedCollection::LoadResult::Loaded);
    EXPECT_EQ(loaded.Keys(), QList<QByteArray>{"Pub:1"});
}

// Invite state 0 shows nothing. State 1 shows any inviter who is not ignored. State 2 shows only
// buddies who are not ignored. An ignored inviter is shown in none of the listed rows. The
// unlisted states 7 and -1 are shown when the inviter is neither buddy nor ignored.
TEST(Invitations, DecisionTable)
{
    struct Case {
        int inviteState;
        bool buddy;
        bool ignored;
        bool shown;
    } cases[] = {
        {0, false, false, false},
        {0, true, false, false},
        {0, false, true, false},
        {0, true, true, false},
        {1, false, false, true},
        {1, true, false, true},
        {1, false, true, false},
        {1, true, true, false},
        {2, false, false, false},
        {2, true, false, true},
        {2, false, true, false},
        {2, true, true, false},
        {7, false, false, true},
        {-1, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcceptsInvitation(c.inviteState, c.buddy, c.ignored), c.shown)
            << "state " << c.inviteState << " buddy " << c.buddy << " ignored " << c.ignored;
}

// Each of the twelve combinations gets a fresh client, so no window or ignore entry carries over
// from one case to the next. The setting is written as text. The buddy lambda matches "ann" in any
// case, but only when buddy is set. Ignoring goes through the user list. InvitationWanted must
// fire exactly when AcceptsInvitation says so.
TEST(Invitations, TheSameTableThroughTheClient)
{
    for (const int state : {0, 1, 2}) {
        for (const bool buddy : {false, true}) {
            for (const bool ignored : {false, true}) {
                TestClient t;
                Rooms& rooms = t.client.Rooms();
                t.client.Context().Settings().Write(Setting::InviteState, QByteArray::number(state));
                rooms.SetBuddyCheck([buddy](const QByteArray& name) { return buddy && name.toLower() == "ann"; });
                if (ignored)
                    t.client.UserList().Ignore().SetIgnoreState("ann", 1, true, true);
                QSignalSpy wanted(&rooms, &Rooms::InvitationWanted);
                rooms.ProcessInvite(Invitation{"Ann", "Den:4", "Ann invites you", {}});
                EXPECT_EQ(wanted.count(), AcceptsInvitation(state, buddy, ignored) ? 1 : 0)
                    << state << buddy << ignored;
            }
        }
    }
}

// The second signal argument tells whether a new window is opened. Five hundred invitations from
// Ann each emit the signal, but the first carries true and the last false, and only one window
// stays open.
TEST(Invitations, OneWindowPerInviterAndAFloodPilesNothingUp)
{
    TestClient t;
    Rooms& rooms = t.client.Rooms();
    QSignalSpy wanted(&rooms, &Rooms::InvitationWanted);
    for (int i = 0; i < 500; ++i)
        rooms.ProcessInvite(Invitation{"Ann", "Den:" + QByteArray::number(i), {}, {}});
    ASSERT_EQ(wanted.count(), 500);
    EXPECT_TRUE(wanted.first().at(1).toBool()); // the first opens a window
    EXPECT_FALSE(wanted.last().at(1).toBool()); // the rest reuse it
    EXPECT_EQ(rooms.InviteWindowList().OpenCount(), 1);

    // Many inviters: a few windows, the others told in a line.
    wanted.clear();
    // Fifty new inviters fill the windows up to InviteWindows::kMaxOpen. Ann already holds one
    // window, so only kMaxOpen - 1 signals follow, and the remaining inviters are reported in a
    // line.
    for (int i = 0; i < 50; ++i)
        rooms.ProcessInvite(Invitation{"user" + QByteArray::number(i), "Den:1", {}, {}});
    EXPECT_EQ(rooms.InviteWindowList().OpenCount(), InviteWindows::kMaxOpen);
    EXPECT_EQ(wanted.count(), InviteWindows::kMaxOpen - 1);
    // A window closed makes room for the next inviter.
    rooms.InvitationClosed("ANN");
    rooms.ProcessInvite(Invitation{"Zed", "Den:1", {}, {}});
    EXPECT_TRUE(wanted.last().at(1).toBool());
}

// With nobody listening for InvitationWanted in this test, the invitation is checked as the last
// line of the main view, with inviter and room in its text.
TEST(Invitations, WithoutWindowsAnInvitationIsALineOfTheMainView)
{
    TestClient t;
    t.client.Rooms().ProcessInvite(Invitation{"Ann", "Den:4", "come over", {}});
    const ChatView& view = t.client.Display().MainView();
    ASSERT_GT(view.LineCount(), 0);
    EXPECT_TRUE(view.LineText(view.LineCount() - 1).contains("Ann invites you to Den:4"));
}

// All 13 top-level entries of the shipped catlist.dat must match kBuiltInCategories in order, by
// id and by name, and the first of them must have children.
TEST(Categories, TheShippedFileAndItsRules)
{
    TestClient t;
    t.InstallDataFile(QStringLiteral("catlist.dat"));
    const QList<CategoryNode> shipped = LoadCategoryTree(t.ProgramFile(QStringLiteral("catlist.dat")));
    ASSERT_EQ(shipped.size(), 13);
    for (qsizetype i = 0; i < shipped.size(); ++i) {
        EXPECT_EQ(shipped[i].id, kBuiltInCategories[i].id);
        EXPECT_EQ(shipped[i].name, kBuiltInCategories[i].name);
    }
    ASSERT_FALSE(shipped[0].children.isEmpty());

    // A repeated id, or a sub-category first, ends the tree there.
    const DatTable repeat = {
        {"0", {"1", "A"}}, {"1", {"2", "a"}}, {"0", {"3", "B"}}, {"0", {"1", "again"}}, {"0", {"4", "C"}}};
    // Each row maps a parent id ("0" for top level) to {id, name}. The fourth row reuses id "1",
    // so building stops there: C is never reached, leaving A with its one child and B.
    const QList<CategoryNode> cut = BuildCategoryTree(repeat);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[0].children.size(), 1);
    // A child row placed before its parent yields an empty tree.
    EXPECT_TRUE(BuildCategoryTree({{"1", {"2", "orphan"}}, {"0", {"1", "A"}}}).isEmpty());

    // The warning goes by id: the restricted category and its children, whatever their names.
    EXPECT_TRUE(IsRestrictedCategory("5100608"));
    EXPECT_TRUE(IsRestrictedCategory("5100608&x=1"));
    EXPECT_FALSE(IsRestrictedCategory("2715972"));
    EXPECT_EQ((CategoryNode{"2716004&foo", {}, {}}.RequestId()), "2716004");
}

// In the URL, the tab becomes %09, the byte 0xE9 becomes %E9 and spaces become '+'. The topic's CR
// LF becomes a single space ("Hi there all"), and the category loses its "&x" tail. private=y and
// secret=y appear because both flags are set.
TEST(CreateRoom, TheServiceRequestEncodesItsValues)
{
    TestClient t;
    NewRoom room{"My Room\t\xe9", "Hi there\r\nall", "2716004&x", true, true};
    const QByteArray url = t.client.Rooms().CreateRoomUrl(room).toEncoded();
    EXPECT_TRUE(url.endsWith("/vovu/create?name=My+Room%09%E9&topic=Hi+there+all&private=y&secret=y"
                             "&category=2716004&id=2716009"))
        << url.toStdString();
    // With both flags cleared, the URL carries no private parameter.
    room.privateAccess = room.secured = false;
    EXPECT_FALSE(t.client.Rooms().CreateRoomUrl(room).toEncoded().contains("private"));
}

// Room-chat roads: what reaches the server.
struct VchtRoad : ::testing::Test {
    // SetUp waits for the login packet, so packet 0 is always the login and every later send
    // starts at index 1.
    fake::FakeVovuServer server{"VCHT"};
    std::unique_ptr<Connected> c;
    void SetUp() override
    {
        c = std::make_unique<Connected>("VCHT", server);
        ASSERT_TRUE(c->ok);
        ASSERT_TRUE(server.WaitForPackets(1)); // the login
    }
    VovuClient& Client() { return c->t.client; }
    // Builds bytes the way the server frames a packet and hands them straight to the client's
    // receive path, as if read from the socket.
    void Feed(quint8 type, const QList<QByteArray>& fields)
    {
        ReceiveVovuData(Client().Context(), fake::VovuPacketBytes("VCHT", type, fields));
    }
    // Waits for n + 1 packets because index 0 is the login. Returns nullopt if they never arrive.
    std::optional<fake::FakeVovuServer::Packet> SentAfterLogin(qsizetype n)
    {
        if (!server.WaitForPackets(n + 1))
            return std::nullopt;
        return server.Packets()[n];
    }
};

// The followed name is "Bob" while the leave packet (0x12) names "bob": the match ignores case,
// and the client answers with a goto command.
TEST_F(VchtRoad, FollowedUserLeavesAndTheClientGoesAfter)
{
    Client().Context().Session().FollowedUser = "Bob";
    Feed(0x12, {"Lobby:3", "bob"});
    const auto sent = SentAfterLogin(1);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->type, 0x71);
    EXPECT_EQ(sent->body, "goto bob");
}

// The first 0x17 carries text, room and inviter and becomes an Invitation. The second has only a
// notice line and emits nothing. Accept then sends a join (0x11) for the invited room.
TEST_F(VchtRoad, InvitationsGoToTheRoomsPartAndAcceptJoins)
{
    QSignalSpy wanted(&Client().Rooms(), &Rooms::InvitationWanted);
    Feed(0x17, {"ann invites you to join Den:4", "Den:4", "ann"});
    Feed(0x17, {"carl has been invited to join this room"});
    ASSERT_EQ(wanted.count(), 1);
    const auto invitation = wanted.first().at(0).value<Invitation>();
    EXPECT_EQ(invitation.inviter, "ann");
    EXPECT_EQ(invitation.room, "Den:4");
    Client().Rooms().Accept(invitation);
    const auto sent = SentAfterLogin(1);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->type, 0x11);
    EXPECT_EQ(sent->body, "Den:4");
}

// The empty and blank names send nothing, which is why packets 1 to 4 are the invite, the goto,
// the room-list request carrying Lobby:3, and the create, sent as a join of the new name.
TEST_F(VchtRoad, RoomCommandsAndTheServersRoomList)
{
    Rooms& rooms = Client().Rooms();
    rooms.GotoUser("");
    rooms.Invite("  ");
    rooms.Invite("ann");
    rooms.GotoUser("bob");
    rooms.RequestServerRooms();
    rooms.CreateRoom(NewRoom{"New Den", {}, {}, false, false});
    ASSERT_TRUE(server.WaitForPackets(5));
    const auto p = server.Packets();
    EXPECT_EQ(p[1].type, 0x17);
    EXPECT_EQ(p[1].body, "ann");
    EXPECT_EQ(p[2].body, "goto bob");
    EXPECT_EQ(p[3].type, 0xC9);
    EXPECT_EQ(p[3].body, "Lobby:3");
    EXPECT_EQ(p[4].type, 0x11);
    EXPECT_EQ(p[4].body, "New Den");

    QSignalSpy changed(&rooms, &Rooms::ServerRoomsChanged);
    // The third field holds the list text. ServerRooms takes the parsed rows, and
    // ServerRoomsChanged fires once.
    Feed(0xC9, {"Lobby:3", "", "Rooms on this server\r\nDen:4\t- 2: ann, bob\r\nLobby:3\t- 1: me\r\n"});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(rooms.ServerRooms(), (QList<ServerRoom>{{"Den:4", "2: ann, bob"}, {"Lobby:3", "1: me"}}));
    // An answer without rows leaves the rows as they were.
    Feed(0xC9, {"Lobby:3", "", "Rooms on this server\r\n"});
    EXPECT_EQ(rooms.ServerRooms().size(), 2);
}

} // namespace
