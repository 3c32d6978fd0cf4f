// A new user on a fresh profile: the logon dialog as start-up leaves it, a name, Log On. On every
// tab the user lands in a room: the title names it, the user list holds the user, the status bar
// says who is logged on where. A picture of each first logon is written when VOVU_SCREENSHOT_DIR
// names a folder.

#include "Journey.h"

#include "ui/rooms/RoomWindows.h"
#include "ui/rooms/ServerRoomsWindow.h"

#ifndef VOVU_NO_PROGRAMS

namespace {

using namespace journey;
using namespace Qt::StringLiterals;

void Shot(QWidget& window, Tab tab)
{
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    window.resize(900, 560);
    EXPECT_TRUE(window.grab().save(dir + u"/first-logon-"_s + QString::fromLatin1(TabName(tab)) + u".png"_s));
}

class FirstLogon : public ::testing::TestWithParam<Tab> { };

TEST_P(FirstLogon, LandsInARoom)
{
    Service service;
    ASSERT_TRUE(service.Started()) << service.output.toStdString();
    QTemporaryDir profile;
    User ann(service, profile.path());
    // The start room is there on every tab before anything is typed.
    EXPECT_EQ(ann.Dialog().StartRoom(), u"Generation X"_s);

    ann.LogOn(GetParam(), u"ann"_s);

    ASSERT_TRUE(ann.SeesTitle(u"Generation X:1"_s)) << ann.Screen();
    EXPECT_TRUE(ann.SeesUser(u"ann"_s)) << ann.Screen();
    EXPECT_TRUE(ann.Chat().isVisible());
    EXPECT_FALSE(ann.Dialog().isVisible());
    EXPECT_TRUE(Wait([&] { return ann.Status() == u"Logged on as ann in Generation X:1"_s; })) << ann.Screen();
    EXPECT_TRUE(ann.View().contains(u"Logged on as ann."_s)) << ann.Screen();
    EXPECT_FALSE(ann.View().contains(u"not in a room"_s)) << ann.Screen();
    Shot(ann.Chat(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryTab, FirstLogon,
    ::testing::Values(Tab::VesperServ, Tab::Ivovu, Tab::Java, Tab::Dhtml, Tab::Messenger),
    [](const ::testing::TestParamInfo<Tab>& info) { return std::string(TabName(info.param)); });

// A server offers no room and the user gave none: the client says what to do and opens the room
// list.
TEST(FirstLogon, WithoutAStartRoomTheRoomListOpens)
{
    Service service;
    ASSERT_TRUE(service.Started()) << service.output.toStdString();
    QTemporaryDir profile;
    User ann(service, profile.path());
    ann.LogOn(Tab::VesperServ, u"ann"_s, u""_s);
    ASSERT_TRUE(ann.SeesLine(u"No start room was given"_s)) << ann.Screen();
    EXPECT_TRUE(Wait([&] {
        return ann.windows.RoomDialogs().ServerRooms() && ann.windows.RoomDialogs().ServerRooms()->isVisible();
    }));
    EXPECT_EQ(ann.Status(), u"Logged on as ann, in no room"_s);
}

} // namespace

#endif
