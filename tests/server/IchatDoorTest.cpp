// The iVovu door: text lines ended by CR LF, written out by hand here from the line formats the
// iVovu client reads, on loopback against a server with VCHT users in the same rooms.
#include "ProtocolClients.h"
#include "ServerTestFixture.h"

#include "server/Accounts.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

namespace {

// VCHT packet types the tests pass to bob's Say, SendFields, WaitFor and Count; the iVovu side
// never sees these numbers, only the text lines the door makes from them.
constexpr quint8 Talk = 0x41, Emote = 0x43, Private = 0x45;
// The sequences the door is expected to wrap around said, told, emoted, entering and leaving text,
// in that order, each closed by End; the start-up test checks that the door announces a colour
// name for each of these five kinds.
const QByteArray Say = "\x1b[0;32m", Tell = "\x1b[0;33m", Emo = "\x1b[0;35m", In = "\x1b[0;36m", Out = "\x1b[0;31m",
                 End = "\x1b[0;m";

class IchatDoorTest : public ServerTest {
protected:
    // EXPECT rather than ASSERT, so a failed connect does not stop the test; the client then stays
    // unconnected and its later waits come back empty.
    std::unique_ptr<IchatClient> Ichat()
    {
        auto c = std::make_unique<IchatClient>();
        EXPECT_TRUE(c->Connect(server->IchatPort()));
        return c;
    }
    // Takes a bare room name such as "Lobby"; the door answers with the ":1" form that VCHT users
    // join, so iVovu and VCHT users meet in "Lobby:1".
    std::unique_ptr<IchatClient> IchatIn(const QByteArray& name, const QByteArray& room)
    {
        auto c = Ichat();
        EXPECT_TRUE(c->LogOn(name));
        EXPECT_TRUE(c->Goto(room));
        return c;
    }
};

} // namespace

TEST_F(IchatDoorTest, StartUpAnnouncesVersionNameAndTheColoursItWritesIn)
{
    auto alice = Ichat();
    // Repeats IchatClient::LogOn step by step, so that each answer of the start-up can be checked
    // on its own; the sign-in block must come before any other line.
    alice->LogOnBlock("alice", "x");
    ASSERT_TRUE(alice->WaitStart("<serverversion> vesperserv "));
    alice->Block("<displayavatars> off");
    alice->Send("servername ");
    // The request keeps its trailing space, as the client writes it.
    EXPECT_EQ(alice->WaitStart("<b>You are on"), "<b>You are on the ROOMS server</b>: VesperVovu");
    alice->Block("<userprefs> ");
    ASSERT_TRUE(alice->WaitStart("<userprefs>"));
    // WaitFor searches every line not yet taken, so the five colour lines may arrive in any order.
    for (const QByteArray line : {"<say-message color> green", "<tell-message color> yellow",
             "<emote-message color> magenta", "<enter-message color> cyan", "<leave-message color> red"})
        EXPECT_TRUE(alice->WaitFor([&](const QByteArray& l) { return l == line; })) << line.toStdString();

    // bob is in the room before alice arrives, so the member list sent on entry must already name
    // him.
    auto bob = InRoom("bob", "Lobby");
    alice->Send("goto /world/rooms/Lobby");
    EXPECT_EQ(alice->WaitStart("<newroom>"), "<newroom> /world/rooms/Lobby:1");
    // Both names must be listed, alice included; the order between them is not checked.
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "<user>bob"; }));
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "<user>alice"; }));
}

// Each line of one door reaches the other in that door's own form.
TEST_F(IchatDoorTest, VchtAndIvovuUsersInOneRoomReadEachOther)
{
    auto alice = IchatIn("alice", "Lobby");
    auto bob = InRoom("bob", "Lobby");
    // A VCHT arrival reaches the iVovu client twice: as a tag line for its member list and as a
    // coloured text line for the reader.
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "<enter>bob"; }));
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "bob " + In + "enters." + End; }));

    bob->Say("Lobby:1", "hello there");
    EXPECT_TRUE(
        alice->WaitFor([](const QByteArray& l) { return l == "bob says, \"" + Say + "hello there" + End + '"'; }));
    bob->Say("Lobby:1", "waves", Emote);
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "bob " + Emo + "waves" + End; }));
    // The sender, receiver and text are split by 0x01; the literal is broken after \x01 because a
    // following 'a' would otherwise be read as one more hex digit of the escape.
    bob->SendFields(Private,
        {"bob\x01"
         "alice\x01psst"});
    EXPECT_TRUE(
        alice->WaitFor([](const QByteArray& l) { return l == "bob tells you, \"" + Tell + "psst" + End + '"'; }));

    // bob reads a Talk packet whose field 1 is the sender and field 2 the text; alice also gets
    // her own line back, in the "You say" form.
    alice->Send("say hi bob");
    EXPECT_TRUE(bob->WaitFor(Talk, [](const Fields& f) { return f[1] == "alice" && f[2] == "hi bob"; }));
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "You say, \"" + Say + "hi bob" + End + '"'; }));
    alice->Send("emote grins");
    EXPECT_TRUE(bob->WaitFor(Emote, [](const Fields& f) { return f[1] == "alice" && f[2] == "grins"; }));
    // The receiver is written in capitals, so names are matched without regard to case; in a
    // Private packet the sender is field 0.
    alice->Send("tell BOB a secret");
    EXPECT_TRUE(bob->WaitFor(Private, [](const Fields& f) { return f[0] == "alice" && f[2] == "a secret"; }));
    // The echo of the emote is looked for only now; WaitFor finds it among the lines not yet
    // taken.
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "alice " + Emo + "grins" + End; }));

    // Destroying the VCHT client closes its socket; alice then gets the leaving line in both
    // forms.
    bob.reset();
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "bob " + Out + "leaves." + End; }));
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "<leave>bob"; }));
}

TEST_F(IchatDoorTest, AnswersTheUsersAndRoomLists)
{
    auto alice = IchatIn("alice", "Lobby");
    auto bob = InRoom("bob", "Lobby");
    auto carol = InRoom("carol", "Kitchen");
    // carol is signed in but in another room, and she is left out, so the answer lists only the
    // users in alice's room.
    alice->Send("users ");
    EXPECT_EQ(alice->WaitStart("<b>Logged in</b>: "), "<b>Logged in</b>: alice, bob");
    alice->Send("roomlist ");
    ASSERT_TRUE(alice->WaitStart("<b>List of all rooms</b>: "));
    // Each room line is its name, a tab, two spaces and the member count; "users" is used even for
    // a count of one.
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "Kitchen:1\t  1 users"; }));
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "Lobby:1\t  2 users"; }));
}

// Social verbs are acted out as emotes, alone or at someone; a VCHT user reads them as emotes too.
TEST_F(IchatDoorTest, SocialVerbsAreEmotes)
{
    auto alice = IchatIn("alice", "Lobby");
    auto bob = InRoom("bob", "Lobby");
    struct Case {
        QByteArray sent;
        QByteArray acted;
    };
    // The cases cover a verb with only a trailing space (aimed at the room), a verb with a target
    // ("at"), an upper-case verb with trailing spaces, and a verb alone.
    const Case cases[] = {
        {"wave ", "waves to the room"},
        {"wave bob", "waves at bob"},
        {"HUG bob  ", "hugs bob"},
        {"smile", "smiles"},
    };
    for (const Case& c : cases) {
        alice->Send(c.sent);
        EXPECT_TRUE(alice->WaitFor([&](const QByteArray& l) { return l == "alice " + Emo + c.acted + End; }))
            << c.sent.toStdString();
        EXPECT_TRUE(bob->WaitFor(Emote, [&](const Fields& f) { return f[1] == "alice" && f[2] == c.acted; }))
            << c.sent.toStdString();
    }
    // A verb that is not a social one is refused with a Server line instead of being sent on as an
    // emote.
    alice->Send("frobnicate bob");
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "Server: that command is not known here."; }));
}

// "buddy add", "buddy list", "buddy remove": the answers the client reads, and the buddy's presence.
TEST_F(IchatDoorTest, BuddiesAreAddedListedAndRemoved)
{
    auto alice = IchatIn("alice", "Lobby");
    auto bob = InRoom("bob", "Lobby");
    auto cy = InRoom("cy", "Kitchen");
    // An empty list still opens with the heading text.
    alice->Send("buddy list");
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) {
        return l == "The following users are on your buddy list: No users on your buddy list.";
    }));
    alice->Send("buddy add bob");
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "Server: bob is on your buddy list."; }));
    // bob is already online, so adding him brings a presence line at once.
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "Your buddy bob" + End + " is now online."; }));
    alice->Send("buddy add cy");
    alice->Send("buddy list");
    // Two buddies are joined with "and".
    EXPECT_TRUE(alice->WaitFor(
        [](const QByteArray& l) { return l == "The following users are on your buddy list: bob and cy"; }));
    alice->Send("buddy remove bob");
    EXPECT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "Server: bob is off your buddy list."; }));
    // An unknown buddy subcommand gets the usage line.
    alice->Send("buddy frobnicate");
    EXPECT_TRUE(alice->WaitStart("Server: use buddy add NAME"));
}

// Whatever a user writes stays on the line after the writer's name: no line end, no NUL, nothing
// the client could take for the server's own tag lines; and the sender is the signed-in name.
TEST_F(IchatDoorTest, UserTextNeverStartsALineOrChangesItsSender)
{
    auto alice = IchatIn("alice", "Lobby");
    auto bob = InRoom("bob", "Lobby");
    ASSERT_TRUE(alice->WaitFor([](const QByteArray& l) { return l == "bob " + In + "enters." + End; }));
    // The earlier start-up and entry lines are dropped, so the checks below see only the lines
    // that follow.
    alice->lines.clear();
    // Each forgery tries to end the line with CR LF, LF, NUL, CR or 0x0e and then begin a tag
    // line; the length 13 is passed so the QByteArray keeps the NUL and the 11 bytes after it.
    const QByteArray forgeries[] = {
        "x\r\n<error> Invalid Logon",
        "y\n<serverversion> evil",
        QByteArray("z\0<userprefs>", 13),
        "w\r<b>You are on the ROOMS server</b>: evil",
        "v\x0e<newroom> /world/rooms/Elsewhere",
    };
    for (const QByteArray& text : forgeries)
        bob->Say("Lobby:1", text);
    // "last" is sent after the forgeries, and the checks below begin only once its line has
    // arrived.
    bob->Say("Lobby:1", "last");
    ASSERT_TRUE(alice->WaitFor([](const QByteArray& l) { return l.contains("last"); }));
    qsizetype says = 0;
    for (const QByteArray& line : alice->lines) {
        EXPECT_FALSE(line.startsWith('<')) << line.toStdString();
        EXPECT_FALSE(line.contains('\0') || line.contains('\r') || line.contains('\x0e'));
        // Five forgeries must give exactly five said lines from bob, so no forgery was split into
        // two lines.
        says += line.startsWith("bob says, \"" + Say) ? 1 : 0;
    }
    EXPECT_EQ(says, static_cast<qsizetype>(std::size(forgeries)));

    // Lines before sign-in are not commands, and a tell names only its receiver.
    auto eve = Ichat();
    // eve's say and tell come before her sign-in block, so the door must not act on either of
    // them.
    eve->Send("say I am alice");
    eve->Send("tell bob I am alice");
    eve->LogOnBlock("eve", "x");
    ASSERT_TRUE(eve->WaitStart("<serverversion> "));
    alice->Send("tell bob from alice");
    EXPECT_TRUE(bob->WaitFor(Private, [](const Fields& f) { return f[0] == "alice" && f[2] == "from alice"; }));
    // bob counts his own says: five forgeries plus "last" makes 6, so eve's early say added
    // nothing. The Private count is zero because alice's tell was already taken by WaitFor, which
    // leaves eve's early tell as the only one that could be counted.
    EXPECT_EQ(bob->Count(Talk), static_cast<qsizetype>(std::size(forgeries)) + 1); // bob's own lines
    EXPECT_EQ(bob->Count(Private), 0);
}

TEST_F(IchatDoorTest, AccountsAreCheckedAsAtTheVchtDoor)
{
    ServerConfig config;
    const QString path = QDir(data.path()).filePath(QStringLiteral("accounts"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One account line, alice with the password "right pass", written owner-only before the server
    // loads it.
    file.write("alice:" + Accounts::AccountFields("right pass", "$1$Qm7rTx0w$") + '\n');
    file.close();
    QString error;
    config.accounts = Accounts::Load(path, 24, &error);
    ASSERT_TRUE(config.accounts) << error.toStdString();
    // A short sign-in delay keeps the three refused cases quick.
    config.limits.signInDelayMs = 5;
    Start(config);

    struct Case {
        QByteArray name, password;
        bool in;
    };
    // The cases are a wrong password, an unknown user, a name with a space and '!', and the right
    // pair; only the last may sign in.
    for (const Case& c : {Case{"alice", "wrong", false}, Case{"mallory", "right pass", false},
             Case{"bad name!", "x", false}, Case{"alice", "right pass", true}}) {
        auto client = Ichat();
        client->LogOnBlock(c.name, c.password);
        // The first tag line received is the answer to the sign-in.
        const auto answer = client->WaitFor([](const QByteArray& l) { return l.startsWith('<'); });
        ASSERT_TRUE(answer) << c.name.toStdString();
        if (c.in) {
            EXPECT_TRUE(answer->startsWith("<serverversion> ")) << answer->toStdString();
        } else {
            EXPECT_TRUE(answer->startsWith("<error> Invalid Logon")) << answer->toStdString();
            // A refused sign-in also closes the connection.
            EXPECT_TRUE(client->WaitClosed());
        }
    }
}

TEST_F(IchatDoorTest, LimitsOfEveryDoorHoldForLines)
{
    ServerConfig config;
    config.limits.loginTimeoutMs = 200;
    config.limits.maxPacketBody = 100;
    config.limits.linesPerSecond = 20;
    Start(config);

    auto silent = Ichat();
    // This client sends nothing, so the 200 ms login timeout must close it.
    EXPECT_TRUE(silent->WaitClosed());

    // Too long before sign-in: refused with the reason, even without a line end.
    auto longName = Ichat();
    // The 70000-byte name has no line end, so the door must refuse it once it grows past the
    // limit, without waiting for the line to end.
    longName->SendRaw("\x01<begin>\r\n<username> " + QByteArray(70000, 'a'));
    EXPECT_TRUE(longName->WaitStart("<error> Invalid Logon"));
    EXPECT_TRUE(longName->WaitClosed());

    // Too long after: that line is dropped, the next one is read.
    auto alice = IchatIn("alice", "Lobby");
    auto bob = InRoom("bob", "Lobby");
    // This line is 204 bytes, over the maxPacketBody of 100, so it is dropped, but the connection
    // stays open for the short line after it.
    alice->Send("say " + QByteArray(200, 'x'));
    alice->Send("say short");
    EXPECT_TRUE(bob->WaitFor(Talk, [](const Fields& f) { return f[1] == "alice"; }));
    EXPECT_EQ(bob->Count(Talk), 0);

    // 200 lines in one write are far above the 20 lines per second allowed.
    QByteArray flood;
    for (int i = 0; i < 200; ++i)
        flood += "say flood\r\n";
    alice->SendRaw(flood);
    EXPECT_TRUE(alice->WaitStart("You were disconnected for flooding."));
    EXPECT_TRUE(alice->WaitClosed());
}
