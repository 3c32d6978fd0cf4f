// Session changes as a person makes them: logging on again on another tab in the middle of a
// session, a form that cannot log on, Disconnect and a new logon. What the user and a watcher in
// the same room see says whether the old session is gone, once, and nothing comes back.

#include "Journey.h"

#ifndef VOVU_NO_PROGRAMS

namespace {

using namespace journey;
using namespace Qt::StringLiterals;

// A watcher on the VesperServ tab, in the room everyone starts in.
struct Room {
    Service service;
    QTemporaryDir bobProfile;
    std::unique_ptr<User> bob;

    bool Open()
    {
        if (!service.Started())
            return false;
        bob = std::make_unique<User>(service, bobProfile.path());
        bob->LogOn(Tab::VesperServ, u"bob"_s);
        return bob->SeesTitle(u"Generation X:1"_s);
    }
};

class SwitchTabs : public ::testing::TestWithParam<std::pair<Tab, Tab>> { };

// Logged on with one tab, the user opens Log On, picks another tab and logs on: the old session
// leaves once and for good, the new one enters, nothing says a logon failed or reconnects.
TEST_P(SwitchTabs, TheOldSessionLeavesOnceAndForGood)
{
    const auto [from, to] = GetParam();
    Room room;
    ASSERT_TRUE(room.Open()) << room.service.output.toStdString();
    User& bob = *room.bob;
    QTemporaryDir profile;
    User ann(room.service, profile.path());
    ann.LogOn(from, u"ann"_s);
    ASSERT_TRUE(ann.SeesTitle(u"Generation X:1"_s)) << ann.Screen();
    ASSERT_TRUE(bob.SeesUser(u"ann"_s)) << bob.Screen();

    ann.Chat().LogOnAction()->trigger();
    ASSERT_TRUE(ann.Dialog().isVisible());
    ann.LogOn(to, u"ann"_s);
    ASSERT_TRUE(Wait([&] {
        return ann.client.Context().Session().Is(to == Tab::VesperServ ? ProtocolKind::Vcht
                       : to == Tab::Ivovu                              ? ProtocolKind::Ivovu
                       : to == Tab::Java                               ? ProtocolKind::Ycht
                                                                       : ProtocolKind::Ymsg) &&
            ann.Title().endsWith(u"Generation X:1"_s);
    })) << ann.Screen();
    // A line of the new session, seen by the watcher: everything of the switch came before it.
    ann.Type(u"back on another tab"_s);
    ASSERT_TRUE(bob.SeesLine(u"back on another tab"_s)) << bob.Screen();
    EXPECT_EQ(bob.View().count(u"ann leaves"_s), 1) << bob.Screen();
    EXPECT_EQ(bob.View().count(u"ann enters"_s), 2) << bob.Screen();
    EXPECT_TRUE(bob.UserList().contains(u"ann"_s)) << bob.Screen();
    for (const QString& wrong : {u"closed the connection"_s, u"Reconnecting"_s, u"already in use"_s})
        EXPECT_FALSE(ann.View().contains(wrong) || ann.Boxes().join(u'\n').contains(wrong)) << ann.Screen();
    // Nothing of the old session comes back later either: a second line arrives with no entry before it.
    ann.Type(u"still here"_s);
    ASSERT_TRUE(bob.SeesLine(u"still here"_s)) << bob.Screen();
    EXPECT_EQ(bob.View().count(u"ann enters"_s), 2) << bob.Screen();
}

INSTANTIATE_TEST_SUITE_P(Tabs, SwitchTabs,
    ::testing::Values(std::pair{Tab::Messenger, Tab::VesperServ}, std::pair{Tab::Dhtml, Tab::VesperServ},
        std::pair{Tab::VesperServ, Tab::Messenger}, std::pair{Tab::Java, Tab::Ivovu}),
    [](const ::testing::TestParamInfo<std::pair<Tab, Tab>>& info) {
        return std::string(TabName(info.param.first)) + "To" + TabName(info.param.second);
    });

// Log On with a form that cannot log on: the user is told why, and the session goes on.
TEST(SessionChanges, AFormThatCannotLogOnKeepsTheSession)
{
    Room room;
    ASSERT_TRUE(room.Open()) << room.service.output.toStdString();
    User& bob = *room.bob;
    QTemporaryDir profile;
    User ann(room.service, profile.path());
    ann.LogOn(Tab::VesperServ, u"ann"_s);
    ASSERT_TRUE(ann.SeesTitle(u"Generation X:1"_s)) << ann.Screen();

    struct Case {
        const char* what;
        std::function<void(LogonDialog&)> fill;
        QString told;
    };
    const auto page = [](LogonDialog& d, int tab) {
        d.Tabs()->setCurrentIndex(tab);
        return d.Tabs()->widget(tab);
    };
    const Case cases[] = {
        {"no name",
            [&](LogonDialog& d) { page(d, LogonDialog::VesperServTab)->findChild<QLineEdit*>(u"User"_s)->clear(); },
            u"Please enter a username"_s},
        {"no port",
            [&](LogonDialog& d) {
                QWidget* p = page(d, LogonDialog::IvovuTab);
                QTest::keyClicks(p->findChild<QLineEdit*>(u"User"_s), u"ann"_s);
                p->findChild<QLineEdit*>(u"Port"_s)->clear();
            },
            u"Please enter a port from 1 to 65535"_s},
        {"the room list button", [&](LogonDialog& d) { QTest::mouseClick(d.StartRoomButton(), Qt::LeftButton); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ann.Chat().LogOnAction()->trigger();
        ASSERT_TRUE(ann.Dialog().isVisible());
        ann.prompter.boxes.clear();
        c.fill(ann.Dialog());
        if (!c.told.isEmpty()) {
            QTest::mouseClick(ann.Dialog().LogOnButton(), Qt::LeftButton);
            ASSERT_FALSE(ann.prompter.boxes.isEmpty());
            EXPECT_EQ(ann.prompter.boxes.last().text, c.told);
        }
        ann.Dialog().close(); // the close box: the dialog goes, the session stays
        EXPECT_TRUE(ann.client.Context().Connection().IsConnected()) << ann.Screen();
        EXPECT_TRUE(ann.Title().endsWith(u"Generation X:1"_s)) << ann.Screen();
    }
    ann.Type(u"never left"_s);
    EXPECT_TRUE(bob.SeesLine(u"never left"_s)) << bob.Screen();
    EXPECT_FALSE(bob.View().contains(u"ann leaves"_s)) << bob.Screen();
}

// Vovu > Disconnect: the window shows it at once, a typed line says it is not sent; Log On brings
// the user back to the room.
TEST(SessionChanges, DisconnectThenLogOnAgain)
{
    Room room;
    ASSERT_TRUE(room.Open()) << room.service.output.toStdString();
    User& bob = *room.bob;
    QTemporaryDir profile;
    User ann(room.service, profile.path());
    ann.LogOn(Tab::VesperServ, u"ann"_s);
    ASSERT_TRUE(ann.SeesUser(u"bob"_s)) << ann.Screen();

    ann.MenuEntry(u"Vovu"_s, u"Disconnect"_s)->trigger();
    EXPECT_EQ(ann.Title(), u"VesperVovu - ann (not connected)"_s);
    EXPECT_EQ(ann.Status(), u"Not connected"_s);
    EXPECT_TRUE(ann.UserList().isEmpty()) << ann.Screen();
    EXPECT_TRUE(bob.SeesLine(u"ann leaves"_s)) << bob.Screen();

    ann.Type(u"is anyone there?"_s);
    EXPECT_TRUE(ann.SeesLine(u"You are not connected: that line was not sent."_s)) << ann.Screen();
    EXPECT_TRUE(ann.Chat().Input()->text().isEmpty());

    ann.MenuEntry(u"Vovu"_s, u"Log On"_s)->trigger();
    ASSERT_TRUE(ann.Dialog().isVisible());
    EXPECT_EQ(ann.Dialog().StartRoom(), u"Generation X:1"_s);
    QTest::mouseClick(ann.Dialog().LogOnButton(), Qt::LeftButton);
    ASSERT_TRUE(ann.SeesTitle(u"VesperVovu - ann - Generation X:1"_s)) << ann.Screen();
    EXPECT_TRUE(ann.SeesUser(u"bob"_s)) << ann.Screen();
    EXPECT_TRUE(Wait([&] { return bob.View().count(u"ann enters"_s) == 2; })) << bob.Screen();
    EXPECT_FALSE(bob.View().contains(u"is anyone there?"_s));
}

} // namespace

#endif
