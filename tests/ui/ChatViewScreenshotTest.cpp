// A chat view with a dozen varied lines, shown in a QTextBrowser and grabbed offscreen. The
// picture goes to the temporary folder (vovu-chatview.png) for a person to look at.
#include "display/DisplayTestKit.h"

#include "display/MarkupCodes.h"

#include <QDir>
#include <QTextBrowser>

namespace {

// The fixture supplies users, Session, Pipeline, Main and client.
class ChatViewScreenshot : public DisplayFixture { };

TEST_F(ChatViewScreenshot, DozenLines)
{
    // cleo is highlighted and "old" is known before any line is shown.
    users.highlighted = {"cleo"};
    users.Add("old");
    Session().RoomName = "Lobby:3";
    Pipeline().SetRoomNamesText("ann, bob, cleo, me");
    DisplayPipeline& p = Pipeline();

    p.getRoomstats({});
    p.entersMsg("Dave", false, {});
    p.DisplayText("ann", "hello everyone!", 65);
    p.DisplayText("bob", "\x1b[1mbold\x1b[x1m, \x1b[2mitalic\x1b[x2m and \x1b[4munderlined\x1b[x4m", 65);
    p.DisplayText("cleo", "\x1b[31mblue \x1b[34mgreen \x1b[38mred \x1b[#FF8000morange", 65);
    p.DisplayText("ann", "<fade #FF0000,#0000FF>a fading line of text across the colours</fade>", 65);
    p.DisplayText("bob", "<alt #FF0000,#008000,#0000FF>alternating letters</alt>", 65);
    p.DisplayText("dave", "look at www.example.com or http://vesper.example.org/page now", 65);
    p.DisplayText("ann",
        MarkupSnippet(5, client->Context().Settings()) + "waves at " + MarkupSnippet(2, client->Context().Settings()) +
            "bob" + MarkupSnippet(5, client->Context().Settings()) + " happily",
        67);
    p.DisplayText("me", "<font face=\"Courier New\" size=\"14\">my own line in a font</font> back", 65);
    p.PrintEventIcon(1);
    p.DisplayText("Bob", "a private word", 160);
    p.DisplayText("Bob", "x\x1b[^^msup\x1b[!^^m <b>tags</b> and <notatag> text", 65);
    p.PrintText("*** A notice from the client", Rgb(0x80, 0x80, 0x80), {.bold = true});

    QTextBrowser browser;
    // The browser shows the main view's own document rather than a copy.
    browser.setDocument(&Main().Document());
    browser.resize(640, 420);
    browser.show();
    const QImage shot = browser.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString path = QDir::temp().filePath(QStringLiteral("vovu-chatview.png"));
    EXPECT_TRUE(shot.save(path));
    // Main must hold exactly 14 lines after the calls above.
    EXPECT_EQ(Main().LineCount(), 14);
    // Main's document is detached before the browser is destroyed at the end of the scope.
    browser.setDocument(nullptr);
}

} // namespace
