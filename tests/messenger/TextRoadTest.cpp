// A line in UTF-8 along the messenger's road: packet bytes in, the chat view holds exactly the
// text, and the log holds it in UTF-8 — room talk and a private message alike.
#include "support/TextRoad.h"
#include "MessengerTestKit.h"

#include <gtest/gtest.h>

namespace {

TEST(MessengerTextRoad, RoomTalkAndPrivateMessagesShowAndLogAsSent)
{
    MessengerFixture f;
    f.t.client.Messenger().Handoffs().Use(nullptr); // the client's own road for private messages
    f.Set(Setting::PMWindowState, "0");
    f.Set(Setting::LogChats, "1");
    f.Feed(152, {{"104", "Lobby:1"}, {"128", "1"}, {"108", "1"}, {"109", "amy"}});
    f.ClearView();
    f.Feed(168, {{"104", "Lobby:1"}, {"109", "amy"}, {"117", kMixedScripts}, {"124", "1"}});
    f.Feed(6, {{"4", "alice"}, {"5", "me"}, {"14", kMixedScripts}});
    const QStringList shown = ShownLines(f.t.client.Display().MainView());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("amy says, ") + kMixedScriptsShown);
    EXPECT_EQ(shown[1], QStringLiteral("alice tells you, ") + kMixedScriptsShown);
    EXPECT_EQ(
        LoggedLines(f.t, QStringLiteral("YMSG/Lobby:1")), QByteArrayList{"amy says, " + kMixedScriptsShown.toUtf8()});
    EXPECT_EQ(LoggedLines(f.t, QStringLiteral("YMSG/alice")),
        QByteArrayList{"alice tells you, " + kMixedScriptsShown.toUtf8()});
}

// A nickname in UTF-8 stays UTF-8: the user list and the enter line show it as written.
TEST(MessengerTextRoad, Utf8NicknamesShowAsWritten)
{
    MessengerFixture f;
    f.Set(Setting::Nicknames, "1");
    f.Feed(152, {{"104", "Lobby:1"}, {"128", "1"}, {"108", "1"}, {"109", "amy"}});
    f.ClearView();
    f.Feed(152, {{"104", "Lobby:1"}, {"108", "1"}, {"109", "bob"}, {"141", "J\xc3\xb6rg \xe6\x97\xa5"}});
    const QStringList shown = ShownLines(f.t.client.Display().MainView());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().contains(QStringLiteral(u"J\u00f6rg \u65e5"))) << shown.last().toStdString();
}

} // namespace
