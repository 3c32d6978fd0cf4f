// The front doors on one room model: room chat under both tags, the messenger and the web pages,
// each spoken from its own layout on loopback.
#include "ProtocolClients.h"
#include "ServerTestFixture.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

constexpr quint8 Login = 0x01, LoggedOut = 0x02, Join = 0x11, Leave = 0x12, Away = 0x21, Talk = 0x41, Emote = 0x43,
                 Private = 0x45, Buddies = 0x68, Command = 0x71;

} // namespace

class DoorsTest : public ServerTest {
protected:
    // Web sign-in: the cookie header a browser would send back afterwards.
    QByteArray WebLogin(const QByteArray& name, const QByteArray& password = "pw")
    {
        const HttpAnswer a =
            Http(server->WebPort(), "GET", "/config/login?.tries=1&.src=chat&login=" + name + "&passwd=" + password);
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(a.body.contains(name)) << a.body.toStdString();
        return CookieHeader(a);
    }
};

TEST_F(DoorsTest, UsersOfEveryDoorShareOneRoom)
{
    auto vcht = InRoom("vera", "Lobby:1");

    const QByteArray cookie = WebLogin("yan");
    ASSERT_TRUE(cookie.contains("Y=") && cookie.contains("T=")) << cookie.toStdString();
    YchtClient ycht;
    ASSERT_TRUE(ycht.Connect(server->YchtPort()));
    ycht.Send(Login, "yan\x01" + cookie);
    ASSERT_TRUE(ycht.WaitFor(Login));
    ycht.Send(Command, "join Lobby:1");
    // The YCHT entry lists the room's names apart, at 0x01.
    ASSERT_TRUE(ycht.WaitFor(
        Join, [](const QByteArrayList& f) { return f.value(2) == "/ad.html" && f.value(4) == "vera\x01yan"; }));
    EXPECT_EQ(vcht->Next(Join), F({"Lobby:1", "", "", "0", "yan"}));

    YmsgTestClient ymsg;
    ASSERT_TRUE(ymsg.Connect(server->YmsgPort()));
    ASSERT_TRUE(ymsg.LogOn("Mia"));
    ymsg.Send(150, {{"109", "mia"}, {"1", "mia"}, {"6", "whlfb"}});
    ASSERT_TRUE(ymsg.WaitFor(150));
    ymsg.Send(152, {{"1", "mia"}, {"62", "2"}, {"104", "Lobby:1"}, {"129", "0"}});
    const YPacket entry = ymsg.Next(152);
    EXPECT_EQ(entry.Value("104"), "Lobby:1");
    EXPECT_EQ(entry.All("109"), (QByteArrayList{"vera", "yan", "Mia"}));
    // The category comes before the count, so the client takes the room as new.
    const auto keys = [&] {
        QByteArrayList k;
        for (const auto& f : entry.fields)
            k.append(f.first);
        return k;
    }();
    EXPECT_LT(keys.indexOf("128"), keys.indexOf("108"));
    EXPECT_EQ(vcht->Next(Join), F({"Lobby:1", "", "", "0", "Mia"}));

    // Lines cross every door; the messenger client shows its own line itself.
    vcht->Say("Lobby:1", "from vcht");
    EXPECT_EQ(vcht->Next(Talk), F({"Lobby:1", "vera", "from vcht"})); // room chat shows lines as the server sends them
    EXPECT_EQ(ymsg.Next(168).Value("117"), "from vcht");
    EXPECT_TRUE(
        ycht.WaitFor(Talk, [](const QByteArrayList& f) { return f.value(1) == "vera" && f.value(2) == "from vcht"; }));
    ycht.Send(Emote, "Lobby:1\x01waves");
    const YPacket emote = ymsg.Next(168, [](const YPacket& p) { return p.Value("109") == "yan"; });
    EXPECT_EQ(emote.Value("124"), "2");
    EXPECT_EQ(vcht->Next(Emote), F({"Lobby:1", "yan", "waves"}));
    ymsg.Send(168, {{"1", "mia"}, {"104", "Lobby:1"}, {"117", "from messenger"}, {"124", "1"}});
    EXPECT_EQ(vcht->Next(Talk), F({"Lobby:1", "Mia", "from messenger"}));
    EXPECT_TRUE(ycht.WaitFor(Talk, [](const QByteArrayList& f) { return f.value(1) == "Mia"; }));
    ymsg.Send(168, {{"1", "mia"}, {"104", "Lobby:1"}, {"117", "second"}, {"124", "1"}});
    EXPECT_EQ(vcht->Next(Talk), F({"Lobby:1", "Mia", "second"}));
    EXPECT_EQ(ymsg.Count(168), 0);

    // Away states reach room-chat users from any door.
    ymsg.Send(3, {{"10", "99"}, {"19", "at lunch"}, {"47", "1"}});
    EXPECT_EQ(vcht->Next(Away), F({"Mia", "Lobby:1", "10", "at lunch"}));

    // A YCHT whisper reaches the messenger user as a private message from the signed-in name.
    ycht.Send(Command, "tell mia psst there");
    const YPacket pm = ymsg.Next(6);
    EXPECT_EQ(pm.Value("4"), "yan");
    EXPECT_EQ(pm.Value("14"), "psst there");

    // Leaving chat: the others see the departure, the leaver gets its confirmation.
    ymsg.Send(160, {{"1", "mia"}});
    EXPECT_TRUE(ymsg.WaitFor(160));
    EXPECT_EQ(vcht->Next(Leave), F({"Lobby:1", "Mia"}));
    EXPECT_TRUE(ycht.WaitFor(Leave, [](const QByteArrayList& f) { return f.value(1) == "Mia"; }));
}

TEST_F(DoorsTest, YchtSignInNeedsTheCookieOfThatName)
{
    const QByteArray yan = WebLogin("yan");
    struct Case {
        QByteArray login;
        bool accepted;
    } cases[] = {
        {"yan\x01" + yan, true},
        {"zed\x01" + yan, false},              // someone else's cookie
        {"yan\x01Y=v=1&n=yan; T=0000", false}, // a made-up token
        {"yan", false},
    };
    for (const Case& c : cases) {
        YchtClient client;
        ASSERT_TRUE(client.Connect(server->YchtPort()));
        client.Send(Login, c.login);
        if (c.accepted) {
            EXPECT_TRUE(client.WaitFor(Login)) << c.login.toStdString();
            continue;
        }
        const auto refusal = client.WaitFor(LoggedOut);
        ASSERT_TRUE(refusal) << c.login.toStdString();
        EXPECT_TRUE(refusal->fields.value(0).contains("Cookie"));
        EXPECT_TRUE(fake::WaitUntil([&] { return client.IsClosed(); }));
    }
}

TEST_F(DoorsTest, MessengerAnswersAreCheckedAgainstTheStoredKeys)
{
    ServerConfig config;
    QString error;
    config.accounts = Accounts::Load(WriteAccounts(data.path(), {{"alice", "secret"}, {"bob", "other"}}), 24, &error);
    ASSERT_TRUE(config.accounts) << error.toStdString();
    config.challenge = [] { return QByteArray("Hb5tR2wQ9eY4uI1A"); };
    config.limits.signInDelayMs = 1;
    Start(config);

    // Independent vectors for alice / secret with this challenge and the client's salt.
    const QByteArray r6 = "nbN.za4v_AEto8AharcmSg--", r96 = "Y1ZMgYgSuy_j9F8Ahhkixg--";
    struct Case {
        QByteArray name, r6, r96;
        bool accepted;
    } cases[] = {
        {"alice", "nbN.za4v_AEto8AharcmSg-x", r96, false},
        {"alice", r6, "Y1ZMgYgSuy_j9F8Ahhkixg-x", false},
        {"bob", r6, r96, false}, // alice's answers do not fit bob's keys
        {"Alice", r6, r96, true},
    };
    for (const Case& c : cases) {
        YmsgTestClient client;
        ASSERT_TRUE(client.Connect(server->YmsgPort()));
        EXPECT_EQ(client.AskChallenge(c.name), "Hb5tR2wQ9eY4uI1A");
        client.Send(84,
            {{"0", c.name.toLower()}, {"6", c.r6}, {"96", c.r96}, {"2", "1"}, {"1", c.name}, {"135", "5, 5, 0, 1214"},
                {"148", "360"}});
        if (c.accepted) {
            const YPacket list = client.Next(85);
            EXPECT_TRUE(list.fields.size() > 0) << list;
            EXPECT_NE(client.session, QByteArray(4, '\0'));
            EXPECT_EQ(client.Next(11).Value("9"), "0");
        } else {
            EXPECT_EQ(client.Next(75).Value("114"), "13") << c.name.toStdString();
            EXPECT_TRUE(client.WaitClosed());
        }
    }
    EXPECT_TRUE(Logged("wrong password for bob"));
}

TEST_F(DoorsTest, MessengerBuddiesPresenceAndPrivateMessages)
{
    YmsgTestClient ann, ben;
    ASSERT_TRUE(ann.Connect(server->YmsgPort()) && ann.LogOn("ann"));
    ann.Next(1);

    // A private message to a user who is offline waits for the next sign-in.
    ann.Send(6, {{"1", "ann"}, {"5", "ben"}, {"14", "while you were out"}, {"97", ";0"}});
    ann.Send(131, {{"1", "ann"}, {"7", "ben"}, {"14", "Hiya"}, {"65", "Pals"}});
    const YPacket added = ann.Next(131);
    EXPECT_EQ(added.Value("7"), "ben");
    EXPECT_EQ(added.Value("65"), "Pals");

    ASSERT_TRUE(ben.Connect(server->YmsgPort()) && ben.LogOn("ben"));
    EXPECT_EQ(ann.Next(1).Value("7"), "ben"); // ben comes online for ann
    const YPacket waited = ben.Next(6);
    EXPECT_EQ(waited.Value("4"), "ann");
    EXPECT_EQ(waited.Value("14"), "while you were out");
    const YPacket toldLater = ben.Next(15); // ann's request, made while ben was offline
    EXPECT_EQ(toldLater.Value("3"), "ann");
    EXPECT_EQ(toldLater.Value("14"), "Hiya");

    // ann's list, groups and all, as the next sign-in gives it.
    ann.Send(85, {{"1", "ann"}});
    EXPECT_EQ(ann.Next(85).Value("87"), "Pals:ben\n");

    // States and their texts reach the buddy; going offline too.
    ben.Send(3, {{"10", "99"}, {"19", "gone fishing"}, {"47", "1"}});
    const YPacket state = ann.Next(3);
    EXPECT_EQ(state.Value("7"), "ben");
    EXPECT_EQ(state.Value("10"), "99");
    EXPECT_EQ(state.Value("19"), "gone fishing");

    // A buddy request reaches the other user, who refuses it.
    ben.Send(131, {{"1", "ben"}, {"7", "ann"}, {"14", "Hiya"}, {"65", "Vovu Friends"}});
    ASSERT_TRUE(ben.WaitFor(131));
    const YPacket request = ann.Next(15);
    EXPECT_EQ(request.Value("1"), "ann");
    EXPECT_EQ(request.Value("3"), "ben");
    EXPECT_EQ(request.Value("14"), "Hiya");
    ann.Send(134, {{"1", "ann"}, {"7", "ben"}, {"14", "No thanks"}});
    const YPacket refusal = ben.Next(15);
    EXPECT_EQ(refusal.Value("3"), "ann");
    EXPECT_EQ(refusal.Value("14"), "No thanks");
    EXPECT_EQ(refusal.Value("1"), "");
    ben.Send(10, {{"0", "ben"}});
    ASSERT_TRUE(ben.WaitFor(10));
    ben.Send(85, {{"1", "ben"}});
    EXPECT_EQ(ben.Next(85).Value("87"), "");

    // Online private messages go at once, under the sender's signed-in name.
    ben.Send(6, {{"1", "ann"}, {"4", "ann"}, {"5", "ann"}, {"14", "hello"}});
    const YPacket pm = ann.Next(6);
    EXPECT_EQ(pm.Value("4"), "ben");
    EXPECT_EQ(pm.Value("14"), "hello");

    ann.Send(132, {{"1", "ann"}, {"7", "ben"}, {"65", "Pals"}});
    EXPECT_EQ(ann.Next(132).Value("7"), "ben");
    ben.Send(31, {{"0", "ben"}, {"1", "ben"}});
    EXPECT_TRUE(ben.WaitClosed());
    EXPECT_EQ(ann.Count(2), 0); // no longer a buddy: no presence
}

TEST_F(DoorsTest, MessengerRoomsInvitationsAndGoto)
{
    YmsgTestClient ann, ben;
    ASSERT_TRUE(ann.Connect(server->YmsgPort()) && ann.LogOn("ann"));
    ASSERT_TRUE(ben.Connect(server->YmsgPort()) && ben.LogOn("ben"));
    ann.Send(152, {{"1", "ann"}, {"62", "2"}, {"104", "Den:2"}, {"129", "0"}});
    EXPECT_EQ(ann.Next(152).All("109"), QByteArrayList{"ann"});
    ann.Send(152, {{"1", "ann"}, {"104", "Den:2"}});
    EXPECT_EQ(ann.Next(152).Value("114"), "-16"); // already there

    ann.Send(157, {{"1", "ann"}, {"118", "ben"}, {"104", "Den:2"}, {"117", "come in"}, {"129", "0"}});
    const YPacket invite = ben.Next(157);
    EXPECT_EQ(invite.Value("104"), "Den:2");
    EXPECT_EQ(invite.Value("119"), "ann");
    EXPECT_EQ(invite.Value("117"), "come in");

    ben.Send(151, {{"1", "ben"}, {"109", "ann"}, {"62", "2"}});
    EXPECT_EQ(ben.Next(152).Value("104"), "Den:2");
    const YPacket arrival = ann.Next(152);
    EXPECT_EQ(arrival.All("109"), QByteArrayList{"ben"});
    ben.Send(151, {{"1", "ben"}, {"109", "nobody"}});
    EXPECT_EQ(ben.Next(151).Value("114"), "-11");

    // A room-chat owner puts ben out: he is told as of anyone leaving, and may come back.
    auto owner = InRoom("vic", "Club:1");
    ben.Send(152, {{"1", "ben"}, {"104", "Club:1"}});
    ASSERT_TRUE(ben.WaitFor(152, [](const YPacket& p) { return p.Value("104") == "Club:1"; }));
    owner->Send(0xCB,
        "kill\x02"
        "ben");
    const YPacket out = ben.Next(155);
    EXPECT_EQ(out.Value("104"), "Club:1");
    EXPECT_EQ(out.Value("109"), "ben");
    ben.Send(152, {{"1", "ben"}, {"104", "Club:1"}});
    EXPECT_EQ(ben.Next(152).All("109"), (QByteArrayList{"vic", "ben"}));
    ben.Send(152, {{"1", "ben"}, {"104", "Other:1"}});
    EXPECT_EQ(ann.Next(155).Value("109"), "ben");

    // Opening a room: the creator is its first member, under its topic and category.
    ben.Send(169,
        {{"1", "ben"}, {"128", "2716004"}, {"104", "Ben's Den"}, {"129", "2716004"}, {"105", "Welcome in"},
            {"126", "0"}, {"62", "2"}});
    const YPacket opened = ben.Next(152, [](const YPacket& p) { return p.Value("104") == "Ben's Den:1"; });
    EXPECT_EQ(opened.Value("105"), "Welcome in");
    EXPECT_EQ(opened.Value("128"), "2716004");
    ann.Send(169, {{"1", "ann"}, {"104", "Ben's Den"}, {"105", "mine"}});
    EXPECT_EQ(ann.Next(169).Value("114"), "-2");
}

TEST_F(DoorsTest, RoomChatBuddiesSeeMessengerPresence)
{
    auto vera = SignedIn("vera");
    vera->Send(0xCB,
        "buddy\x02"
        "add mia");
    EXPECT_EQ(vera->Next(0xDC), F({"mia is on your buddy list."}));
    YmsgTestClient mia;
    ASSERT_TRUE(mia.Connect(server->YmsgPort()) && mia.LogOn("mia"));
    EXPECT_EQ(vera->Next(Buddies), F({"1", "mia", "3"}));
    const YPacket request = mia.Next(15); // made while mia was offline, told at her sign-in
    EXPECT_EQ(request.Value("3"), "vera");
    EXPECT_EQ(request.Value("1"), "mia");
    auto vic = SignedIn("vic"); // a buddy added while online shows at once, and at the next sign-in
    vic->Send(0xCB,
        "buddy\x02"
        "add mia");
    EXPECT_EQ(vic->Next(Buddies), F({"1", "mia", "3"}));
    vic.reset();
    ASSERT_TRUE(WaitUntil([&] { return server->Model().Find("vic") == nullptr; }));
    vic = SignedIn("vic");
    EXPECT_EQ(vic->Next(Buddies), F({"1", "mia", "3"}));
    mia.Send(31, {{"0", "mia"}});
    EXPECT_EQ(vera->Next(Buddies), F({"0", "mia", "3"}));

    // A private message to an offline user is kept for the next sign-in, on any door.
    vera->SendFields(Private, {"vera\x01mia\x01see you"});
    EXPECT_EQ(vera->Next(0xDC), F({"mia is not online; the message will be delivered at the next sign-in."}));
    auto mia2 = SignedIn("mia");
    EXPECT_EQ(mia2->Next(Private), F({"vera", "vera", "see you"}));
}

TEST_F(DoorsTest, WebPages)
{
    const quint16 port = server->WebPort();
    const QByteArray cookie = WebLogin("ann");

    // Alias retrieval: the sign-in page is the buddy-list page with the identities.
    const HttpAnswer alias = Http(port, "GET",
        "/config/login?.tries=1&.done=http%3A%2F%2F127.0.0.1%2Fconfig%2Fget_buddylist%3F.src%3Dbl"
        "&login=ann&passwd=pw");
    EXPECT_TRUE(alias.body.contains("BEGIN IDENTITIES\nann\nEND IDENTITIES\nLogin=ann\n")) << alias.body.toStdString();
    EXPECT_EQ(alias.cookies.size(), 2);

    // The account pages the chat window's menu opens: after the sign-in, and with the cookie.
    const struct {
        QByteArray path, says;
    } pages[] = {
        {"/config/seinn?.idname=ann", "your nickname is your user name, <b>ann</b>"},
        {"/config/edit_identity?.src=chat", "one identity to each account: <b>ann</b>"},
        {"/config/eval_profile?.src=chat", "keeps no passwords"},
    };
    for (const auto& p : pages) {
        const QByteArray done = QUrl::toPercentEncoding("http://127.0.0.1" + p.path);
        EXPECT_TRUE(Http(port, "GET", "/config/login?.src=chat&.done=" + done + "&login=ann").body.contains(p.says))
            << p.path.toStdString();
        EXPECT_TRUE(Http(port, "GET", p.path, cookie).body.contains(p.says)) << p.path.toStdString();
        EXPECT_EQ(Http(port, "GET", p.path).status, 403) << p.path.toStdString();
    }

    // Buddies from the web; the delete is asked first and done on confirmation.
    EXPECT_EQ(Http(port, "GET", "/config/get_buddylist?.src=bl").status, 403);
    EXPECT_TRUE(Http(
        port, "GET", "/config/set_buddygrp?.src=chat&.bg=Vovu+Friends&.bdl=bob&.id=ann&.add=%20Add%20Friend", cookie)
                    .body.contains("bob was added"));
    EXPECT_TRUE(Http(port, "GET", "/config/set_buddygrp?.bg=Vovu+Friends&.bdl=a%2Cb&.add=x", cookie)
                    .body.contains("is not a valid Yahoo! username"));
    EXPECT_EQ(Http(port, "GET", "/config/get_buddylist?.src=bl", cookie).body,
        "BEGIN BUDDYLIST\nVovu Friends:bob\nEND BUDDYLIST\nBEGIN IDENTITIES\nann\nEND IDENTITIES\nLogin=ann\n");
    EXPECT_TRUE(Http(port, "GET", "/config/set_buddygrp?.cmd=d&.bg=Vovu+Friends&.bdl=bob", cookie)
                    .body.contains("You have requested to delete buddy"));
    EXPECT_TRUE(server->Model().Buddies("ann").size() == 1);
    Http(port, "GET", "/config/set_buddygrp?.cmd=d&.src=chat&.bg=Vovu+Friends&.bdl=bob&confirm=1", cookie);
    EXPECT_TRUE(server->Model().Buddies("ann").isEmpty());

    // Room lists: an empty category offers a room named after it; an opened room is listed
    // under the users' rooms with its join argument.
    const QByteArray main = Http(port, "GET", "/c/roomlist/newlist.html?.rmcat=2716020").body;
    EXPECT_TRUE(main.contains("<small>")) << main.toStdString();
    EXPECT_TRUE(main.contains(
        "/vovu/cmd?cmd=join&args=Sports%20and%20Recreation\"><b>Sports and Recreation</b></a> <i>(0)</i>"))
        << main.toStdString();
    Http(port, "GET", "/vovu/create?name=Jazz+%26+Blues&topic=Cool%0D%0Anights&category=2716020&id=2716025", cookie);
    const QByteArray users = Http(port, "GET", "/c/roomlist/auidx.html?.rmcat=2716020").body;
    EXPECT_TRUE(users.contains(
        "<a href=\"/vovu/cmd?cmd=join&args=Jazz%20%26%20Blues%3A1\"><b>Jazz &amp; Blues:1</b></a> <i>(0)</i>"))
        << users.toStdString();
    ASSERT_TRUE(server->FindRoom("Jazz & Blues:1"));
    EXPECT_EQ(server->FindRoom("Jazz & Blues:1")->topic, "Cool nights");

    // Profiles and avatars: only NAME.jpg, set by its own user.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 picture", 12);
    EXPECT_EQ(Http(port, "PUT", "/avatar/bob.jpg", cookie, jpeg).status, 403);
    EXPECT_EQ(Http(port, "PUT", "/avatar/ann.jpg", cookie, "not a picture").status, 400);
    EXPECT_EQ(Http(port, "PUT", "/avatar/ann.jpg", cookie, jpeg).status, 200);
    EXPECT_NE(Http(port, "PUT", "/avatar/ann.jpg", cookie, jpeg + QByteArray(200 * 1024, 'x')).status, 200);
    EXPECT_EQ(Http(port, "GET", "/avatar/ann%2Ejpg").body, jpeg);
    for (const QByteArray& bad :
        {QByteArray("/avatar/..%2Fstate"), QByteArray("/avatar/ann.png"), QByteArray("/avatar/zed.jpg")})
        EXPECT_EQ(Http(port, "GET", bad).status, 404) << bad.toStdString();
    const QByteArray profile = Http(port, "GET", "/ann").body;
    EXPECT_TRUE(profile.contains("Yahoo! ID:</font>ann</font>")) << profile.toStdString();
    EXPECT_TRUE(profile.contains(
        "Occupation:</font></font> <img src=http://127.0.0.1:" + QByteArray::number(port) + "/avatar/ann.jpg "));
    EXPECT_EQ(Http(port, "GET", "/bad%20name").status, 404);
}

TEST_F(DoorsTest, MessengerWebStyleSignInTakesTheCookies)
{
    const QByteArray cookie = WebLogin("dee");
    struct Case {
        QByteArray name, cookie;
        bool accepted;
    } cases[] = {
        {"dee", "Y=v=1&n=dee; T=bogus", false},
        {"eve", cookie, false},
        {"dee", cookie, true},
    };
    for (const Case& c : cases) {
        YmsgTestClient client;
        ASSERT_TRUE(client.Connect(server->YmsgPort()));
        client.Send(30, {{"0", c.name}, {"1", c.name}, {"6", c.cookie}, {"2", c.name}});
        if (c.accepted) {
            EXPECT_EQ(client.Next(30).Value("1"), "dee");
            client.Send(150, {{"109", "dee"}, {"1", "dee"}, {"6", "whlfb"}});
            EXPECT_TRUE(client.WaitFor(150));
        } else {
            EXPECT_EQ(client.Next(75).Value("114"), "13") << c.name.toStdString();
        }
    }
}

TEST_F(DoorsTest, MainRoomsListThePresetRoomsOfTheirCategory)
{
    ServerConfig config;
    config.rooms = {{"Bytes:1", "Chips", "", 2716004}, {"Lobby:1", "", "", 0}};
    Start(config);
    auto user = InRoom("user", "Bytes:1");
    const QByteArray science = Http(server->WebPort(), "GET", "/c/roomlist/newlist.html?.rmcat=2716004").body;
    EXPECT_TRUE(science.contains("args=Bytes%3A1\"><b>Bytes:1</b></a> <i>(1)</i>")) << science.toStdString();
    EXPECT_FALSE(science.contains("Computers and Science</b></a>")); // no stand-in room
    const QByteArray general = Http(server->WebPort(), "GET", "/c/roomlist/newlist.html?.rmcat=2715972").body;
    EXPECT_TRUE(general.contains("<b>Lobby:1</b>"));
    EXPECT_FALSE(general.contains("Bytes:1"));
    EXPECT_FALSE(Http(server->WebPort(), "GET", "/c/roomlist/auidx.html?.rmcat=2716004").body.contains("Bytes"));
}

TEST_F(DoorsTest, GroupsArePagesOfTwentyAndEachNamesItsRoom)
{
    // Forty-five groups, one with a name full of markup, and a room that is no group.
    ServerConfig config;
    config.rooms = {{"*g.<b>\"x&:1", "", "", 0}, {"Lobby:1", "", "", 0}};
    for (int i = 1; i <= 44; ++i)
        config.rooms.append({"*g.G" + QByteArray::number(i).rightJustified(2, '0') + ":1", "", "", 0});
    Start(config);
    const quint16 port = server->WebPort();
    EXPECT_EQ(Http(port, "GET", "/mygroups").status, 403);
    EXPECT_EQ(Http(port, "GET", "/G01/vovu").status, 403);
    const QByteArray cookie = WebLogin("ann");

    const QByteArray first = Http(port, "GET", "/mygroups", cookie).body;
    EXPECT_TRUE(first.contains("My Groups")) << first.toStdString();
    EXPECT_TRUE(first.contains("<b> 1 - 20 of 45 </b>"));
    EXPECT_TRUE(first.contains("page=2\">Next 20</a>"));
    EXPECT_FALSE(first.contains("Previous 20"));
    EXPECT_TRUE(first.contains("<a href=\"/%3Cb%3E%22x%26\">&lt;b&gt;&quot;x&amp;</a>")) << first.toStdString();
    EXPECT_FALSE(first.contains("<b>\"x"));
    EXPECT_FALSE(first.contains("Lobby"));
    EXPECT_EQ(first.count("<tr class=\"group\">"), 20);

    const QByteArray last = Http(port, "GET", "/mygroups?sort=m&order=a&page=3", cookie).body;
    EXPECT_TRUE(last.contains("<b> 41 - 45 of 45 </b>")) << last.toStdString();
    EXPECT_TRUE(last.contains("page=2\">Previous 20</a>"));
    EXPECT_FALSE(last.contains("Next 20"));
    EXPECT_EQ(last.count("<tr class=\"group\">"), 5);
    EXPECT_TRUE(last.contains(">G44</a>"));
    EXPECT_EQ(Http(port, "GET", "/mygroups?page=99", cookie).body, last);

    // A group's chat page names its room (letter case aside); an unknown group's name is not
    // written back.
    EXPECT_TRUE(Http(port, "GET", "/g07/vovu", cookie).body.contains("<param name=ROOM value=\"*g.G07:1\">"));
    EXPECT_TRUE(Http(port, "GET", "/%3Cb%3E%22x%26/vovu", cookie)
                    .body.contains("<param name=ROOM value=\"*g.&lt;b&gt;&quot;x&amp;:1\">"));
    const HttpAnswer unknown = Http(port, "GET", "/%3Cscript%3E/vovu", cookie);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_FALSE(unknown.body.contains("script"));
    EXPECT_EQ(Http(port, "GET", "/Lobby/vovu", cookie).status, 404);
}
