// Desktop notifications: which shown lines raise one, and when they stay quiet.

#include "PmTestKit.h"

#include "people/Notifications.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using namespace Qt::StringLiterals;

namespace {

// Records each notification as one "title|text" string in shown, in call order, and reports the
// chat window as active only while active is true, so a test can switch focus between calls.
struct RecordingDesktop : DesktopNotifier {
    bool ChatWindowActive() const override { return active; }
    void Notify(const QString& title, const QString& text) override { shown.append(title + u'|' + text); }
    bool active = false;
    QStringList shown;
};

// Logs the session on with login "anna", alias "Anna" and room "Lobby:3" before the recording
// desktop is attached, so lines can be checked against that alias from the first call.
struct Notified {
    Notified()
    {
        LogOnSession(t.client.Context().Session(), ProtocolKind::Vcht, "anna", "Anna", "Lobby:3");
        t.client.Notices().SetDesktop(&desktop);
    }
    // The body runs before any member is destroyed, and desktop, declared after t, is destroyed
    // first, so the client's pointer is cleared while both still exist.
    ~Notified() { t.client.Notices().SetDesktop(nullptr); }
    // Passes the line through the display pipeline as if it had arrived, with kind choosing how it
    // is treated.
    void Show(const QByteArray& alias, const QByteArray& text, int kind)
    {
        t.client.Display().DisplayText(alias, text, kind);
    }
    TestClient t;
    RecordingDesktop desktop;
};

TEST(Notifications, PrivateMessagesAndLinesNamingTheUser)
{
    Notified n;
    n.Show("bob", "are you there?", MsgKind::PrivateMessage);
    n.Show("carl", "hello all", MsgKind::Talk);
    // "ANNA" matches the alias "Anna", so the mention check ignores case; "hello all" names no one
    // and raises nothing.
    n.Show("carl", "hey ANNA, look", MsgKind::Talk);
    n.Show("Anna", "anna talks about herself", MsgKind::Talk); // one's own line
    // Lines whose sender is the user's own alias raise nothing, private messages and self mentions
    // alike.
    n.Show("Anna", "my own echo", MsgKind::PrivateMessage);
    n.t.client.Notices().BuddyOnline("dora");
    EXPECT_THAT(n.desktop.shown,
        ElementsAre(u"Private message from bob|are you there?"_s, u"carl mentioned you|hey ANNA, look"_s,
            u"Buddy online|dora is online"_s));
}

TEST(Notifications, QuietWhileTheChatWindowIsActiveOrTheSettingIsOff)
{
    Notified n;
    n.desktop.active = true;
    n.Show("bob", "psst", MsgKind::PmInMainView);
    n.desktop.active = false;
    // Each kind has its own setting, so all three are written "0" to silence the private message,
    // the emote mentioning "anna" and the buddy notice below.
    n.t.client.Context().Settings().Write(Setting::NotifyPM, "0");
    n.t.client.Context().Settings().Write(Setting::NotifyHighlight, "0");
    n.t.client.Context().Settings().Write(Setting::NotifyBuddyOnline, "0");
    n.Show("bob", "psst", MsgKind::PmInMainView);
    n.Show("carl", "anna!", MsgKind::Emote);
    n.t.client.Notices().BuddyOnline("dora");
    EXPECT_THAT(n.desktop.shown, IsEmpty());
}

TEST(Notifications, LongAndOddTextsStayShortAndOnOneLine)
{
    Notified n;
    // A 5000-byte sender and a text of 5000 newlines go straight to the notifier.
    n.t.client.Notices().PrivateMessage(QByteArray(5000, 'n'), QByteArray(5000, '\n'));
    ASSERT_EQ(n.desktop.shown.size(), 1);
    // Title and text are each bounded by kMaxText; the extra 100 leaves room for the fixed wording
    // and the '|' joining them.
    EXPECT_LT(n.desktop.shown[0].size(), 2 * Notifications::kMaxText + 100);
    EXPECT_FALSE(n.desktop.shown[0].contains(u'\n'));
}

} // namespace
