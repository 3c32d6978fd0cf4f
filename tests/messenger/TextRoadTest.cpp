// A line in UTF-8 along the messenger's road: packet bytes in, the chat view holds exactly the
// text, and the log holds it in UTF-8 — room talk and a private message alike.
#include "MessengerTestKit.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QByteArray kLine = QByteArray::fromHex("4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a9");
const QString kShown = QStringLiteral(u"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 caf\u00e9");

QStringList Shown(ChatView& view)
{
    QStringList lines = view.DocumentText(0, view.Length()).split(u'\n');
    lines.removeAll(QString());
    return lines;
}

QByteArrayList LogLines(TestClient& t, const QString& folder)
{
    t.client.Display().Logs().Flush();
    QFile log(t.ProgramFile(QStringLiteral("logs/") + folder + u'/') +
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = log.readAll().split('\n');
    lines.removeAll(QByteArray());
    for (QByteArray& l : lines)
        l = l.mid(l.indexOf("] ") + 2).chopped(1);
    return lines;
}

TEST(MessengerTextRoad, RoomTalkAndPrivateMessagesShowAndLogAsSent)
{
    MessengerFixture f;
    f.t.client.Messenger().Handoffs().Use(nullptr); // the client's own road for private messages
    f.Set(Setting::PMWindowState, "0");
    f.Set(Setting::LogChats, "1");
    f.Feed(152, {{"104", "Lobby:1"}, {"128", "1"}, {"108", "1"}, {"109", "amy"}});
    f.ClearView();
    f.Feed(168, {{"104", "Lobby:1"}, {"109", "amy"}, {"117", kLine}, {"124", "1"}});
    f.Feed(6, {{"4", "alice"}, {"5", "me"}, {"14", kLine}});
    const QStringList shown = Shown(f.t.client.Display().MainView());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("amy says, ") + kShown);
    EXPECT_EQ(shown[1], QStringLiteral("alice tells you, ") + kShown);
    EXPECT_EQ(LogLines(f.t, QStringLiteral("YMSG/Lobby:1")), QByteArrayList{"amy says, " + kShown.toUtf8()});
    EXPECT_EQ(LogLines(f.t, QStringLiteral("YMSG/alice")), QByteArrayList{"alice tells you, " + kShown.toUtf8()});
}

// A nickname in UTF-8 stays UTF-8: the user list and the enter line show it as written.
TEST(MessengerTextRoad, Utf8NicknamesShowAsWritten)
{
    MessengerFixture f;
    f.Set(Setting::Nicknames, "1");
    f.Feed(152, {{"104", "Lobby:1"}, {"128", "1"}, {"108", "1"}, {"109", "amy"}});
    f.ClearView();
    f.Feed(152, {{"104", "Lobby:1"}, {"108", "1"}, {"109", "bob"}, {"141", "J\xc3\xb6rg \xe6\x97\xa5"}});
    const QStringList shown = Shown(f.t.client.Display().MainView());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().contains(QStringLiteral(u"J\u00f6rg \u65e5"))) << shown.last().toStdString();
}

} // namespace
