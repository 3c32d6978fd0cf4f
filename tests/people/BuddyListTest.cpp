// The buddy list on the roads that fill it: the messenger's service 85 and presence packets, the
// account web page ("YCHT"), the room-chat buddy notices (0x68) and away notices (0x21), all into
// a client on a temporary profile; what the table holds, what the view says, what goes out.
#include "people/BuddyList.h"
#include "client/VovuClient.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "ichat/IchatSession.h"
#include "people/PresenceTexts.h"
#include "session/Connection.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"
#include "users/RoomUserList.h"

#include <QByteArrayList>
#include <QSignalSpy>
#include <gtest/gtest.h>

// Texts print as text when a comparison fails.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}

namespace {

using Kv = QList<std::pair<QByteArray, QByteArray>>;

// A client already logged on as "me" in Lobby:3 under the given kind, in messenger mode; packets
// are fed in directly without a socket.
struct Fixture {
    explicit Fixture(ProtocolKind kind = ProtocolKind::Ymsg)
    {
        LogOnSession(t.client.Context().Session(), kind, "me", "me", "Lobby:3");
        t.client.Context().Session().MessengerMode = true;
    }
    BuddyList& Buddies() { return t.client.Buddies(); }
    void Ymsg(quint16 service, const Kv& fields)
    {
        // Each packet is built with a fixed session id and goes through the same splitter a
        // socket's bytes would.
        SplitYmsgInput(t.client.Context(), fake::FakeYmsgServer::Build(service, fields, QByteArray("\0\0\0\x2A", 4)));
    }
    void Vovu(quint8 type, const QList<QByteArray>& fields)
    {
        // The packet is tagged with the session's own kind, so the receiver treats it as coming
        // from that server type.
        ReceiveVovuData(
            t.client.Context(), fake::VovuPacketBytes(KindTag(t.client.Context().Session().Kind), type, fields));
    }
    // "=Group" for a heading, "+name" online, "-name" offline; hidden rows in brackets.
    QByteArrayList Rows()
    {
        QByteArrayList out;
        for (const BuddyRow& r : Buddies().Table().Rows()) {
            // A heading row shows its group and a buddy row its name; hidden rows are put in
            // brackets, so one compare also checks what a closed group hides.
            QByteArray row = r.heading ? '=' + r.group : (r.online ? '+' : '-') + r.name;
            out.append(r.hidden ? '[' + row + ']' : row);
        }
        return out;
    }
    QByteArray View()
    {
        ChatView& view = t.client.Display().MainView();
        QByteArrayList lines;
        for (int i = 0; i < view.LineCount(); ++i)
            lines.append(view.LineText(i));
        // Joined into one text so a check with contains can find a line anywhere in the view.
        return lines.join('\n');
    }
    void WebHost(quint16 port)
    {
        const QByteArray host = "http://127.0.0.1:" + QByteArray::number(port);
        // Buddy list, login, chat page and profile all point at the one fake web server; the chat
        // page is that host plus /chat.
        t.WriteProgramFile(QStringLiteral("vverinfo.ini"),
            "[WebHosts]\r\nBuddyListHost=" + host + "\r\nLoginHost=" + host + "\r\nChatPage=" + host +
                "/chat\r\nProfileHost=" + host + "\r\n");
    }

    TestClient t;
};

// The expected rows after loading; the lines "Empty:" (no names) and "NoColon" (no group) give no
// rows.
const QByteArrayList kTwoGroups = {"=Friends", "-anna", "-bob", "=Work", "-carl"};

TEST(BuddyList, ListOfServiceEightyFive)
{
    Fixture f;
    // The list may come in pieces; a key 88 loads what was collected.
    f.Ymsg(85, {{"87", "Friends:anna,bob\n"}});
    // Without key 88 the piece is only collected and the table stays empty.
    EXPECT_TRUE(f.Rows().isEmpty());
    f.Ymsg(85, {{"87", "Work:carl\nEmpty:\nNoColon\n"}, {"88", "me"}});
    EXPECT_EQ(f.Rows(), kTwoGroups);
    // Asked again (service 10), the answer rebuilds the table: no group twice.
    f.Ymsg(85, {{"87", "Friends:anna,bob\nWork:carl\n"}, {"88", "me"}});
    // A second full list replaces the table instead of adding to it.
    EXPECT_EQ(f.Rows(), kTwoGroups);
}

TEST(BuddyList, ListOfTheWebPage)
{
    FakeHttpServer web;
    web.Handle([](const FakeHttpRequest&) {
        return FakeHttpResponse{200, "OK", {},
            "BEGIN BUDDYLIST\r\nFriends:anna,bob\r\nWork:carl\r\nEND BUDDYLIST\r\n"
            "BEGIN IDENTITIES\r\nme,me_too\r\nEND IDENTITIES\r\n"};
    });
    Fixture f(ProtocolKind::Ycht);
    f.WebHost(web.Port());
    // carl is already known as online before the fetch, so his row comes up with the online mark.
    f.t.client.Context().OnlineBuddies().Add("carl", QVariant::fromValue(QByteArrayList{"carl", "0", {}}));
    f.Buddies().FetchBuddyList();
    ASSERT_TRUE(fake::WaitUntil([&] { return !f.Rows().isEmpty(); }));
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Friends", "-anna", "-bob", "=Work", "+carl"}));
    EXPECT_EQ(f.t.client.Context().Session().MessengerIdentities, "me,me_too");
    EXPECT_EQ(web.Requests()[0].target, "/config/get_buddylist?.src=bl");
}

TEST(BuddyList, PresenceMarksRowsAndTellsOfArrivals)
{
    Fixture f;
    QSignalSpy came(&f.Buddies(), &BuddyList::BuddyCameOnline);
    f.Ymsg(85, {{"87", "Friends:anna,bob\nWork:carl\n"}, {"88", "me"}});
    // The name matches case-insensitively: "Carl" marks the stored row carl.
    f.Ymsg(1, {{"7", "Carl"}});
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Friends", "-anna", "-bob", "=Work", "+carl"}));
    f.Ymsg(3, {{"7", "anna"}, {"10", "2"}});
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Friends", "+anna", "-bob", "=Work", "+carl"}));
    // Only the two changes from offline to online signal; going offline (service 2) does not.
    ASSERT_EQ(came.size(), 2);
    EXPECT_EQ(came[0][0].toByteArray(), "carl");
    EXPECT_EQ(came[1][0].toByteArray(), "anna");
    f.Ymsg(2, {{"7", "Carl"}});
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Friends", "+anna", "-bob", "=Work", "-carl"}));
    EXPECT_EQ(came.size(), 2);
    // A confirmed add files the buddy under its group; a new group gets its heading.
    f.Ymsg(131, {{"7", "dora"}, {"65", "Work"}});
    f.Ymsg(131, {{"7", "eve"}, {"65", "Sea"}});
    // dora goes in at the top of the existing Work group, above carl; the unknown group Sea gets a
    // new heading at the end.
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Friends", "+anna", "-bob", "=Work", "-dora", "-carl", "=Sea", "-eve"}));
}

TEST(BuddyList, RoomChatBuddyNotices)
{
    Fixture f(ProtocolKind::Vcht);
    QSignalSpy came(&f.Buddies(), &BuddyList::BuddyCameOnline);
    f.Vovu(0x68, {"1", "zed", "3", "yan", "2"});
    // The buddies fall under the default heading "Vovu Friends", sorted by name: yan before zed
    // although zed came first.
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "+yan", "+zed"}));
    EXPECT_EQ(came.size(), 2);
    EXPECT_TRUE(f.View().contains("Your buddy zed is online")) << f.View().toStdString();
    EXPECT_TRUE(f.View().contains("Your buddy yan is in chat"));
    f.Vovu(0x68, {"0", "zed", "3"});
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "+yan", "-zed"}));
    EXPECT_TRUE(f.View().contains("Your buddy zed is offline"));
    // Broken packets: no pairs, an odd field, empty names.
    f.Vovu(0x68, {});
    f.Vovu(0x68, {"1", "", "3", "odd"});
    // The empty packet changes nothing, the empty name makes no row, and the name odd is filed in
    // sorted order.
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "+odd", "+yan", "-zed"}));
    // A name of every byte value and of great length is one more row, shown as it came.
    QByteArray strange;
    for (int i = 1; i < 256; ++i)
        strange += char(i);
    // The byte pair these tests use as the field separator is removed, so the name stays a single
    // field.
    strange.replace("\xC0\x80", "");
    strange += QByteArray(30000, 'x');
    f.Vovu(0x68, {"1", strange, "3"});
    EXPECT_TRUE(f.Buddies().Table().IsBuddy(strange));
}

TEST(BuddyList, IvovuListAndNoticesFillTheWindow)
{
    Fixture f(ProtocolKind::Ivovu);
    // The iVovu road reads the chat server's text lines instead of messenger packets.
    f.t.client.Context().Session().MessengerMode = false;
    IchatSession& ichat = f.t.client.Ichat();
    ichat.RequestBuddyList();
    ichat.GetValues("The following users are on your buddy list: anna, bob and carl\r\n");
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "-anna", "-bob", "-carl"}));
    // The colour codes around the name are removed before it is matched.
    ichat.GetValues("Your buddy \x1b[0;34mbob\x1b[0;m is now online.\r\n");
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "-anna", "+bob", "-carl"}));
    // A later answer replaces the list; the online mark stays with the name.
    ichat.RequestBuddyList();
    ichat.GetValues("The following users are on your buddy list: bob\r\n");
    // The new list keeps only bob and carries over his online mark.
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "+bob"}));
    ichat.GetValues("Your buddy \x1b[0;34mbob\x1b[0;m has just logged off.\r\n");
    EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "-bob"}));
    ichat.RequestBuddyList();
    ichat.GetValues("The following users are on your buddy list:\r\nNo users on your buddy list.\r\n");
    // The empty-list text clears every row, the heading too.
    EXPECT_TRUE(f.Rows().isEmpty());
}

TEST(BuddyList, AwayNoticeOfARoomUser)
{
    Fixture f(ProtocolKind::Vcht);
    RoomUserList& users = f.t.client.UserList();
    users.AddUserName("bob");
    // Fields are name, room, a status and the away text; the markup is stripped from the text in
    // the view and a custom text gives the custom away icon.
    f.Vovu(0x21, {"bob", "Lobby:3", "10", "gone <b>fishing</b>"});
    EXPECT_EQ(users.UserIcon("bob"), kAwayIconCustom);
    EXPECT_TRUE(f.View().contains("bob is away (gone fishing)")) << f.View().toStdString();
    // Status 0 means back: the icon goes back to the user's resting icon.
    f.Vovu(0x21, {"bob", "Lobby:3", "0"});
    EXPECT_EQ(users.UserIcon("bob"), users.RestingIcon("bob"));
    EXPECT_TRUE(f.View().contains("bob is back."));
    // Someone not in the room changes nothing and says nothing.
    const QByteArray before = f.View();
    f.Vovu(0x21, {"stranger", "Lobby:3", "2"});
    // A name not in the room list leaves the view as it was.
    EXPECT_EQ(f.View(), before);
}

TEST(BuddyList, TableEdges)
{
    BuddyTable table;
    const auto offline = [](const QByteArray&) { return false; };
    // The predicate reports every name offline; the group with no names gives no heading.
    table.Load({{"Friends", {"anna", "bob"}}, {"Empty", {}}}, true, offline);
    table.AddToGroup("carl", "Work", false);
    // The lower-case group name matches Friends, so dora joins that group, online and at its top.
    table.AddToGroup("dora", "friends", true);
    QByteArrayList rows;
    for (const BuddyRow& r : table.Rows())
        rows.append(r.heading ? '=' + r.group : r.name + (r.online ? "+" : "-") + r.group);
    EXPECT_EQ(rows, (QByteArrayList{"=Friends", "dora+Friends", "anna-Friends", "bob-Friends", "=Work", "carl-Work"}));
    EXPECT_TRUE(table.IsBuddy("ANNA"));
    // With a group given, the match is limited to that group.
    EXPECT_FALSE(table.IsBuddy("anna", "Work"));
    // A heading closes and opens again.
    table.ToggleGroup(0);
    // Closing the first heading hides its three buddy rows and leaves the Work heading at index 4
    // visible.
    EXPECT_TRUE(table.Rows()[1].hidden && table.Rows()[3].hidden && !table.Rows()[4].hidden);
    EXPECT_EQ(IconOf(table.Rows()[0]), BuddyIcon::GroupClosed);
    table.ToggleGroup(0);
    EXPECT_FALSE(table.Rows()[1].hidden || table.Rows()[3].hidden);
    EXPECT_EQ(IconOf(table.Rows()[0]), BuddyIcon::GroupOpen);
    // Indexes out of range are ignored.
    table.ToggleGroup(99);
    table.ToggleGroup(-1);
    // The last buddy of a group takes its heading along.
    EXPECT_TRUE(table.RemoveBuddyRow("CARL"));
    EXPECT_FALSE(table.RemoveBuddyRow("carl"));
    EXPECT_EQ(table.Rows().size(), 4);
    // A flood of names stops at the cap.
    QList<QByteArray> many;
    for (int i = 0; i < 5000; ++i)
        many.append("n" + QByteArray::number(i));
    // 5000 names would exceed kMaxRows; the load stops at the cap, and a later add at the cap adds
    // nothing.
    table.Load({{"Many", many}}, true, offline);
    EXPECT_EQ(table.Rows().size(), kMaxRows);
    table.AddToGroup("one more", "Other", false);
    EXPECT_EQ(table.Rows().size(), kMaxRows);
}

TEST(BuddyList, RequestFloodOpensBoundedWindows)
{
    Fixture f;
    QSignalSpy wanted(&f.Buddies(), &BuddyList::RequestWanted);
    // 200 requests from 50 names, each name sent four times (i % 50).
    for (int i = 0; i < 200; ++i)
        f.Ymsg(15, {{"1", "me"}, {"3", "spam" + QByteArray::number(i % 50)}, {"14", "add me"}});
    EXPECT_EQ(f.Buddies().OpenRequests(), kMaxRequestWindows);
    // Repeats of an open requester update its window; the others are lines in the view.
    EXPECT_EQ(wanted.size(), 4 * kMaxRequestWindows);
    EXPECT_TRUE(f.View().contains("spam49 added you as a buddy on"));
    // Closing matches case-insensitively and frees a window, so the next requester gets one.
    f.Buddies().RequestClosed("SPAM0");
    f.Ymsg(15, {{"1", "me"}, {"3", "new"}, {"14", "hi"}});
    EXPECT_EQ(wanted.last()[0].toByteArray(), "new");
}

TEST(BuddyList, AddAndRemoveByServerType)
{
    // The messenger: commands 131, 132 and 134 with the name as it is.
    {
        Fixture f;
        fake::FakeYmsgServer server;
        f.t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        // A real socket is needed so the commands reach the fake; packet 0 is the logon.
        ASSERT_TRUE(server.WaitForPackets(1));
        f.Ymsg(131, {{"7", "bob"}, {"65", "Work"}});
        f.Buddies().AddBuddy("carl");
        f.Buddies().Deny("dan", "no thanks");
        // A name that is not a buddy returns false and sends nothing.
        EXPECT_FALSE(f.Buddies().RemoveBuddy("nobody", "Work"));
        EXPECT_TRUE(f.Buddies().RemoveBuddy("bob", "Work"));
        ASSERT_TRUE(server.WaitForPackets(4));
        const auto p = server.Packets();
        EXPECT_EQ(p[1].service, 131);
        // A plain add sends the default message "Hiya" and the group "Vovu Friends"; the empty
        // last element makes the body end with a separator.
        EXPECT_EQ(p[1].body,
            QByteArrayList({"1", "me", "7", "carl", "14", "Hiya", "65", "Vovu Friends", ""}).join("\xC0\x80"));
        EXPECT_EQ(p[2].service, 134);
        EXPECT_EQ(p[3].service, 132);
        EXPECT_EQ(p[3].body, QByteArrayList({"1", "me", "7", "bob", "65", "Work", ""}).join("\xC0\x80"));
        // carl's add was never confirmed and bob's removal took his row, so the table is empty.
        EXPECT_TRUE(f.Rows().isEmpty());
    }
    // "VCHT": the server's buddy command; the row goes at once.
    {
        Fixture f(ProtocolKind::Vcht);
        fake::FakeVovuServer server("VCHT");
        f.t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(server.WaitForPackets(1));
        f.Vovu(0x68, {"1", "bob", "3"});
        f.Buddies().AddBuddy("carl");
        f.Buddies().DeleteBuddy("bob", "Vovu Friends");
        ASSERT_TRUE(server.WaitForPackets(3));
        const auto p = server.Packets();
        EXPECT_EQ(p[1].type, 0x71);
        // Each command goes as a type 0x71 packet whose first field is the word buddy, the byte
        // 0x02 and the command text.
        EXPECT_EQ(p[1].fields[0],
            "buddy\x02"
            "add carl");
        EXPECT_EQ(p[2].fields[0],
            "buddy\x02"
            "remove bob");
        EXPECT_TRUE(f.Rows().isEmpty());
    }
    // iVovu: the buddy command, then the list asked again.
    {
        Fixture f(ProtocolKind::Ivovu);
        fake::FakeIchatServer server;
        f.t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        ASSERT_TRUE(fake::WaitUntil([&] { return f.t.client.Context().Connection().IsConnected(); }));
        f.Buddies().AddBuddy("carl");
        ASSERT_TRUE(fake::WaitUntil([&] { return server.Lines().contains("buddy list"); }));
        const qsizetype add = server.Lines().indexOf("buddy add carl");
        ASSERT_GE(add, 0);
        // Right after the add the client asks for the list again, so the table follows the
        // server's answer.
        EXPECT_EQ(server.Lines().value(add + 1), "buddy list");
    }
    // "YCHT": the web host, every name and group form-encoded; the delete asks first.
    {
        FakeHttpServer web;
        // The handler answers by target: a confirmed delete, a delete that asks for confirmation,
        // and anything else counts as an added buddy.
        web.Handle([](const FakeHttpRequest& r) {
            if (r.target.contains("confirm=1"))
                return FakeHttpResponse{200, "OK", {}, "deleted"};
            if (r.target.contains(".cmd=d"))
                return FakeHttpResponse{200, "OK", {}, "You have requested to delete buddy x"};
            return FakeHttpResponse{200, "OK", {}, "added"};
        });
        Fixture f(ProtocolKind::Ycht);
        f.WebHost(web.Port());
        f.Buddies().AddBuddy("a&b=c");
        // The row appears only after the page answers "added".
        ASSERT_TRUE(fake::WaitUntil([&] { return f.Rows().size() == 2; }));
        EXPECT_EQ(f.Rows(), (QByteArrayList{"=Vovu Friends", "-a&b=c"}));
        const QByteArray chat = "http%3A%2F%2F127.0.0.1%3A" + QByteArray::number(web.Port()) + "%2Fchat";
        // Names are form-encoded: the space in the group becomes + and the & and = of the name
        // become %26 and %3D.
        EXPECT_EQ(web.Requests()[0].target,
            "/config/set_buddygrp?.done=" + chat +
                "&.src=chat&.id=me&.add=%20Add%20Friend&.bg=Vovu+Friends&.bdl=a%26b%3Dc");
        f.Buddies().DeleteBuddy("a&b=c", "Vovu Friends");
        ASSERT_TRUE(fake::WaitUntil([&] { return f.Rows().isEmpty(); }));
        // The page asking to confirm leads to exactly one question; the answer sends a third
        // request with confirm=1.
        ASSERT_EQ(f.t.prompter.questions.size(), 1);
        EXPECT_EQ(f.t.prompter.questions[0].title, QStringLiteral("Delete a Buddy Group"));
        EXPECT_TRUE(web.Requests()[2].target.endsWith("&.cmd=d&confirm=1&.bg=Vovu+Friends&.bdl=a%26b%3Dc"));
        // "Edit" opens the list's page and never carries the password.
        f.t.client.Context().Session().Password = "secret";
        // The edit address goes to the login page with the id and a .done target, with no password
        // in any form.
        const QByteArray edit = f.Buddies().EditAddress().toEncoded();
        EXPECT_FALSE(edit.contains("secret"));
        EXPECT_FALSE(edit.contains("passwd"));
        EXPECT_TRUE(edit.contains("/config/login?login=me&.done=http%3A//127.0.0.1")) << edit.toStdString();
    }
}

} // namespace
