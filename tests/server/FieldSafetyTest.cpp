// Texts that carry the bytes the doors' packets are cut at (0xC0 0x80, 0x01, 0x02, line ends):
// names, rooms and topics holding them are refused where they are made, and every other text is
// cleaned where it enters, so a user of any door reaches users of every door under the user's own
// name, with the fields each client expects.
#include "ProtocolClients.h"
#include "ServerTestFixture.h"

namespace {

// Room-chat packet kinds these tests send or wait for; the names are all the shown code gives
// them.
constexpr quint8 Join = 0x11, Invite = 0x17, Away = 0x21, Talk = 0x41, Notice = 0xDC, RoomCommand = 0xCB;
// Every client joins this one room in SetUp, so a line said by any door is heard by the other
// three.
const QByteArray Mix = "Mix:1";

// A line that would name alice as its speaker in a packet cut at 0xC0 0x80, in a room-chat entry
// cut at 0x01 or 0x02, or on an iVovu line.
const QByteArray Forged = "hi\xC0\x80"
                          "109\xC0\x80"
                          "alice\xC0\x80"
                          "117\xC0\x80"
                          "forged\x01"
                          "alice\x02x\r\nalice says, \"forged\"";

// Checks the 0xC0 0x80 pair as a pair, so a lone 0xC0 or 0x80 still counts as clean; an empty text
// is clean.
bool Clean(const QByteArray& text)
{
    return !text.contains("\xC0\x80") && !text.contains('\x01') && !text.contains('\x02') && !text.contains('\r') &&
        !text.contains('\n');
}

// True for an empty list too, since std::all_of on an empty range is true.
bool AllClean(const QByteArrayList& fields)
{
    return std::all_of(fields.begin(), fields.end(), Clean);
}

// Four clients, one on each door, each already in Mix when a test starts.
class FieldSafetyTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base SetUp starts the server first, because each client below connects to one of its
        // ports.
        ServerTest::SetUp();
        vcht = InRoom("vee", Mix);
        ASSERT_TRUE(messenger.Connect(server->YmsgPort()) && messenger.LogOn("emm"));
        messenger.Send(152, {{"104", Mix}});
        ASSERT_TRUE(messenger.WaitFor(152));
        ASSERT_TRUE(line.Connect(server->IchatPort()) && line.LogOn("eye"));
        ASSERT_TRUE(line.Goto(Mix));
        // The YCHT sign-in is refused without a cookie issued to the same name, so the web sign-in
        // for "why" has to come before the YCHT login.
        const HttpAnswer web = Http(server->WebPort(), "GET", "/config/login?login=why&passwd=x");
        ASSERT_TRUE(ycht.Connect(server->YchtPort()));
        ycht.Send(0x01, "why\x01" + CookieHeader(web));
        ASSERT_TRUE(ycht.WaitFor(0x01));
        // Waiting for the join here means later Talk waits cannot race the entry into Mix.
        ycht.Send(Join, Mix);
        ASSERT_TRUE(ycht.WaitFor(Join));
    }

    std::unique_ptr<VchtTestClient> vcht;
    YmsgTestClient messenger;
    IchatClient line;
    YchtClient ycht;
};

} // namespace

TEST_F(FieldSafetyTest, LinesFromEveryDoorReachEveryDoorUnderTheSpeakersOwnName)
{
    // The name is the speaker every other door must report; say sends Forged through that sender's
    // own door.
    struct Sender {
        QByteArray name;
        std::function<void()> say;
    } senders[] = {
        {"vee", [&] { vcht->Say(Mix, Forged); }},
        {"why", [&] { ycht.Send(Talk, Mix + '\x01' + Forged); }},
        {"emm",
            [&] {
                messenger.Send(168, {{"104", Mix}, {"117", Forged}, {"124", "1"}});
            }},
        {"eye", [&] { line.Send("say " + Forged); }},
    };
    // Each sender is checked on the other three doors only. For each line the test requires the
    // sender's name and no separator bytes left in any field.
    for (const Sender& s : senders) {
        s.say();
        const auto bySender = [&](const Fields& f) { return f[1] == s.name; };
        if (s.name != "vee") {
            const auto f = vcht->WaitFor(Talk, bySender);
            ASSERT_TRUE(f) << "VCHT from " << s.name.toStdString();
            EXPECT_TRUE(AllClean(f->list())) << *f;
        }
        if (s.name != "why") {
            const auto f = ycht.WaitFor(Talk, [&](const QByteArrayList& fields) { return fields.value(1) == s.name; });
            ASSERT_TRUE(f) << "YCHT from " << s.name.toStdString();
            EXPECT_TRUE(AllClean(f->fields));
        }
        if (s.name != "emm") {
            const auto p = messenger.WaitFor(168, [&](const YPacket& p) { return p.Value("109") == s.name; });
            ASSERT_TRUE(p) << "messenger from " << s.name.toStdString();
            // Exactly one 109 and one 117 key: a forged 0xC0 0x80 split would add a second speaker
            // or text key.
            EXPECT_EQ(p->All("109"), QByteArrayList{s.name}) << *p;
            EXPECT_EQ(p->All("117").size(), 1) << *p;
            EXPECT_TRUE(Clean(p->Value("117"))) << *p;
        }
        if (s.name != "eye") {
            // The iVovu line has to start with the sender's name, not with the "alice says," that
            // Forged carries after its line break.
            ASSERT_TRUE(line.WaitStart(s.name + " says, ")) << "iVovu from " << s.name.toStdString();
        }
    }
    // Nobody ever heard alice, who is not even signed in.
    EXPECT_FALSE(vcht->WaitFor(
        Talk, [](const Fields& f) { return f[1] == "alice"; }, 0));
    // A wait of 0 only searches what has already arrived; every line was awaited above, so nothing
    // later is missed.
    EXPECT_FALSE(ycht.WaitFor(
        Talk, [](const QByteArrayList& f) { return f.value(1) == "alice"; }, 0));
    EXPECT_FALSE(messenger.WaitFor(
        168, [](const YPacket& p) { return p.All("109").contains("alice"); }, 0));
    EXPECT_FALSE(
        std::any_of(line.lines.begin(), line.lines.end(), [](const QByteArray& l) { return l.startsWith("alice"); }));
}

TEST_F(FieldSafetyTest, AwayInvitationAndPrivateTextsAreCleanedAsTheyEnter)
{
    // The away text carries 0x01 and 0x02; the room-chat user must get it with both replaced, so
    // "out\x01alice\x02x" arrives as "out alice x".
    messenger.Send(3,
        {{"10", "99"},
            {"19",
                "out\x01"
                "alice\x02"
                "x"}});
    const auto away = vcht->WaitFor(Away, [](const Fields& f) { return f[0] == "emm"; });
    ASSERT_TRUE(away);
    EXPECT_TRUE(AllClean(away->list())) << *away;
    EXPECT_EQ((*away)[3], "out alice x");

    // The invitation text ends in separators, which the invitation must not carry through.
    messenger.Send(157,
        {{"104", Mix}, {"118", "vee"},
            {"117",
                "come\x01"
                "alice\x02"}});
    const auto invitation = vcht->WaitFor(Invite, [](const Fields& f) { return f[2] == "emm"; });
    ASSERT_TRUE(invitation);
    EXPECT_TRUE(AllClean(invitation->list())) << *invitation;

    // Each 0xC0 0x80 pair turns into one space, giving "psst 4 alice" and no extra key 4.
    line.Send("tell emm psst\xC0\x80"
              "4\xC0\x80"
              "alice");
    const YPacket pm = messenger.Next(6);
    EXPECT_EQ(pm.All("4"), QByteArrayList{"eye"}) << pm;
    EXPECT_EQ(pm.Value("14"), "psst 4 alice");
}

TEST_F(FieldSafetyTest, RoomNamesAndTopicsWithSeparatorsAreRefusedWhereTheyAreMade)
{
    // Room creation on the web needs a signed-in cookie.
    const QByteArray cookie = CookieHeader(Http(server->WebPort(), "GET", "/config/login?login=web&passwd=x"));
    const QByteArray evil = "Evil\xC0\x80"
                            "109\xC0\x80"
                            "alice";
    // The same bad name is refused on three paths: iVovu goto, iVovu createprivate and the web
    // create page.
    line.Send("goto /world/rooms/" + evil + ":1");
    EXPECT_TRUE(line.WaitStart("Server: That is not a room name."));
    line.Send("createprivate " + evil);
    EXPECT_TRUE(line.WaitStart("Server: That is not a room name."));
    EXPECT_TRUE(Http(server->WebPort(), "GET", "/vovu/create?name=Evil%C0%80109%C0%80alice&topic=t", cookie)
                    .body.contains("That room cannot be opened: That is not a room name."));
    EXPECT_TRUE(Http(server->WebPort(), "GET", "/vovu/create?name=Fair&topic=a%C0%80109%C0%80alice", cookie)
                    .body.contains("A topic cannot hold control or separator characters."));
    EXPECT_TRUE(Http(server->WebPort(), "GET", "/vovu/create?name=Fair&topic=a%01b", cookie)
                    .body.contains("A topic cannot hold control or separator characters."));
    // After the refusals only Mix:1 exists, so no refused attempt left a room behind.
    for (const auto& [key, room] : server->Model().Rooms())
        EXPECT_TRUE(room->name == "Mix:1") << room->name.toStdString();

    // The owner's new topic, from the room-chat door.
    auto owner = InRoom("own", "Owned");
    // A new topic holding 0x01 is refused with a notice, and the room keeps its default topic.
    owner->Send(RoomCommand,
        "room\x02"
        "new\x01"
        "alice");
    EXPECT_TRUE(owner->WaitFor(
        Notice, [](const Fields& f) { return f[0] == "A topic cannot hold control or separator characters."; }));
    EXPECT_EQ(server->FindRoom("Owned:1")->topic, "Welcome to Owned:1");
}
