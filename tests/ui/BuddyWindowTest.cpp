// The buddy window, its request dialogs and the profile window, as real widgets offscreen. The
// pictures are written when VOVU_SCREENSHOT_DIR names a folder.
#include "ui/people/BuddyWindow.h"
#include "client/VovuClient.h"
#include "people/BuddyList.h"
#include "people/ProfileViewer.h"
#include "session/Receive.h"
#include "storage/MemIniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"
#include "ui/people/BuddyRequestDialog.h"
#include "ui/people/ProfileWindow.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kv = QList<std::pair<QByteArray, QByteArray>>;

// Builds one packet with the fake server's builder, using the given service and fields and a fixed
// four-byte value, and feeds it to SplitYmsgInput as if it had arrived on the connection.
void Feed(TestClient& t, quint16 service, const Kv& fields)
{
    SplitYmsgInput(t.client.Context(), fake::FakeYmsgServer::Build(service, fields, QByteArray("\0\0\0\x2A", 4)));
}

// Nothing is saved when the variable is empty or unset, so the tests pass without a screenshot
// folder.
void Shot(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(w.grab().save(dir + u'/' + QLatin1StringView(name)));
    }
}

// Logs on as "me" over Ymsg in Lobby:3 and sets MessengerMode, the mode the buddy and profile
// tests run in.
struct MessengerClient {
    MessengerClient()
    {
        LogOnSession(t.client.Context().Session(), ProtocolKind::Ymsg, "me", "me", "Lobby:3");
        t.client.Context().Session().MessengerMode = true;
    }
    TestClient t;
};

TEST(BuddyWindow, TwoGroupsWithMixedPresence)
{
    MessengerClient m;
    BuddyWindow window(m.t.client);
    // The list holds Friends with three buddies and Work with two, and only anna and dora are then
    // fed as online.
    Feed(m.t, 85, {{"87", "Friends:anna,bob,cleo\nWork:carl,dora\n"}, {"88", "me"}});
    Feed(m.t, 1, {{"7", "anna"}});
    Feed(m.t, 1, {{"7", "dora"}});
    window.ShowBuddies();
    QTableWidget* table = window.Table();
    // Seven rows are two headings plus five buddies: row 0 Friends, rows 1 to 3 anna, bob and
    // cleo, row 4 Work, rows 5 and 6 carl and dora.
    ASSERT_EQ(table->rowCount(), 7);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Friends"));
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("anna"));
    // Column 1 carries presence in its tooltip: anna at row 1 and dora at row 6 are online, bob at
    // row 2 is not.
    EXPECT_EQ(table->item(1, 1)->toolTip(), QStringLiteral("Online"));
    EXPECT_EQ(table->item(2, 1)->toolTip(), QStringLiteral("Offline"));
    EXPECT_EQ(table->item(6, 1)->toolTip(), QStringLiteral("Online"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("VesperPager"));
    Shot(window, "buddy-window.png");

    // Double-clicking a heading hides and shows its buddies; a buddy's name starts a PM.
    window.CellDoubleClicked(0, 1);
    EXPECT_TRUE(table->isRowHidden(1) && table->isRowHidden(3) && !table->isRowHidden(5));
    window.CellDoubleClicked(0, 1);
    EXPECT_FALSE(table->isRowHidden(1));
    QByteArray pm;
    QObject::connect(&window, &BuddyWindow::PmWanted, [&](const QByteArray& name) { pm = name; });
    // Column 2 holds the name, so row 5 emits PmWanted with carl.
    window.CellDoubleClicked(5, 2);
    EXPECT_EQ(pm, "carl");
    // A pager theme puts its picture under the table; a name that would leave skins/ does not.
    const auto textured = [&] { return !table->viewport()->palette().brush(QPalette::Base).texture().isNull(); };
    EXPECT_FALSE(textured());
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(QColor(230, 240, 255));
    QDir().mkpath(m.t.ProgramFile(QStringLiteral("skins/Sky")));
    // One background.bmp sits in skins/Sky and another in the program folder itself, so
    // "../skins/Sky" or ".." would reach a picture if the name could leave skins/.
    ASSERT_TRUE(tile.save(m.t.ProgramFile(QStringLiteral("skins/Sky/background.bmp")), "BMP"));
    ASSERT_TRUE(tile.save(m.t.ProgramFile(QStringLiteral("background.bmp")), "BMP"));
    // Each theme is written, then the window is hidden and shown again so that the new theme is
    // applied before the check.
    for (const auto& [theme, expected] : {std::pair{"../skins/Sky", false}, {"..", false}, {"Sky", true}}) {
        m.t.client.Context().Settings().Write(Setting::PagerTheme, theme);
        window.hide();
        window.ShowBuddies();
        EXPECT_EQ(textured(), expected) << theme;
    }
    // Closing only hides it.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(m.t.client.Context().Session().Closing);
}

TEST(BuddyWindow, ARequestFloodNeverPilesWindows)
{
    MessengerClient m;
    QWidget parent;
    auto* window = new BuddyWindow(m.t.client, &parent);
    // 300 requests come from only 30 names, each repeated ten times, far more than the window cap.
    for (int i = 0; i < 300; ++i)
        Feed(m.t, 15, {{"1", "me"}, {"3", "flood" + QByteArray::number(i % 30)}, {"14", "<b>add</b> me"}});
    EXPECT_EQ(window->RequestDialogs(), kMaxRequestWindows);
    // Looking up "FLOOD0" finds flood0's dialog, so the lookup ignores case, while the caption
    // keeps the sender's own spelling.
    BuddyRequestDialog* first = window->RequestDialog("FLOOD0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Caption().startsWith(QStringLiteral("flood0 added you as a buddy on ")));
    // Accept closes the window and frees its place for the next requester.
    first->AcceptButton()->click();
    // The accepted dialog's place frees asynchronously, so the count is waited for and not read at
    // once.
    ASSERT_TRUE(fake::WaitUntil([&] { return window->RequestDialogs() == kMaxRequestWindows - 1; }));
    // A new requester arriving after a place is free gets a window.
    Feed(m.t, 15, {{"1", "me"}, {"3", "late"}, {"14", "hi"}});
    EXPECT_NE(window->RequestDialog("late"), nullptr);
    // After the late request, the buddy list's count of open requests is back at the cap.
    EXPECT_EQ(m.t.client.Buddies().OpenRequests(), kMaxRequestWindows);
}

TEST(ProfileWindow, FieldsLinksAndPicture)
{
    FakeHttpServer web;
    QImage picture(96, 96, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    QPainter(&picture).fillRect(24, 24, 48, 48, QColor(250, 220, 90));
    QByteArray png;
    // The picture is encoded to PNG in memory so the fake server can serve it at /pic.png.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QByteArray host = "http://127.0.0.1:" + QByteArray::number(web.Port());
    // /pic.png returns the image and every other target returns the profile page, which carries an
    // entity, nested tags, a mailto link, a home page, a javascript link and the picture's
    // address.
    web.Handle([&](const FakeHttpRequest& r) {
        if (r.target == "/pic.png")
            return FakeHttpResponse{200, "OK", {}, png};
        return FakeHttpResponse{200, "OK", {},
            "<html><table><tr><td>Last Updated: Mar 3, 2026<br></td></tr>"
            "<tr><td><font>Yahoo! ID:</font>anna_b</font></td></tr>"
            "<tr><td><font>Real Name:</font>Anna &amp; Bea</font></td></tr>"
            "<tr><td><font>Location:</font>Lisbon</font></td></tr>"
            "<tr><td><font>Age:</font>33</font></td></tr>"
            "<tr><td><font>Marital Status:</font>Single</font></td></tr>"
            "<tr><td><font>Gender:</font>Female</font></td></tr>"
            "<tr><td><font>Occupation:</font>Sailor</font><img src=" +
                host +
                "/pic.png border=0></td></tr>"
                "<tr><td>Hobbies: knots, <b>maps</b> and <a href=x>tags</a><br></td></tr>"
                "<tr><td>Latest News: back in port</td></tr>"
                "<tr><td>Favorite Quote: Fair winds. Links</td></tr>"
                "<tr><td>My Email <a href=mailto:anna@example.org>anna@example.org</a></td></tr>"
                "<tr><td>Home Page: <a href=http://anna.example/>anna.example</a></td></tr>"
                "<tr><td>Cool Link 1: <a href=javascript:alert(1)>a trap</a></td></tr>"
                "</table></html>"};
    });
    MessengerClient m;
    // ProfileHost in vverinfo.ini points profile lookups at the fake server.
    m.t.WriteProgramFile(QStringLiteral("vverinfo.ini"), "[WebHosts]\r\nProfileHost=" + host + "\r\n");
    ProfileWindow window(m.t.client);
    // Slash, dots and space must be percent-encoded, so the name stays one path segment:
    // "/anna%2F..%2Fb%20c".
    m.t.client.Profiles().ShowProfile("anna/../b c");
    ASSERT_TRUE(fake::WaitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(web.Requests()[0].target, "/anna%2F..%2Fb%20c");
    EXPECT_EQ(window.Heading()->text(), QStringLiteral("anna/../b c's Profile"));
    // The &amp; entity is decoded to "&", and the field is plain text, so markup in it is not
    // rendered.
    EXPECT_EQ(window.Field("Real Name")->text(), QStringLiteral("Anna & Bea"));
    EXPECT_EQ(window.Field("Real Name")->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.Link("Email Address")->text(), QStringLiteral("anna@example.org"));
    // The page has no Cool Link 2, so that button is disabled.
    EXPECT_FALSE(window.Link("Cool Link 2")->isEnabled());
    // Opening goes through the fake prompter, which records the URL instead of launching a
    // browser.
    window.Link("Home Page")->click();
    ASSERT_EQ(m.t.prompter.opened.size(), 1);
    EXPECT_EQ(m.t.prompter.opened[0], QUrl(QStringLiteral("http://anna.example/")));
    // The picture is fetched only when the download button is clicked.
    window.DownloadButton()->click();
    ASSERT_TRUE(fake::WaitUntil([&] { return !window.Picture()->pixmap().isNull(); }));
    Shot(window, "profile-window.png");

    // A second name asked for while the first page is on its way is the one shown.
    m.t.client.Profiles().ShowProfile("first");
    m.t.client.Profiles().ShowProfile("second");
    ASSERT_TRUE(fake::WaitUntil([&] { return window.Heading()->text() == QStringLiteral("second's Profile"); }));
    EXPECT_EQ(web.Requests().last().target, "/second");
}

} // namespace
