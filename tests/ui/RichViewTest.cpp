// The chat view with pictures and its mouse: smileys, the three avatar kinds, links that open on a
// click, names that open the user menu or a private message, the edit menu and its pause, the
// smiley picker. Pictures of the window go to VOVU_SCREENSHOT_DIR when it names a folder.
#include "client/Startup.h"
#include "composer/Composer.h"
#include "display/Avatars.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "display/Links.h"
#include "session/Connection.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "ui/chat/LinksWindow.h"
#include "ui/chat/SmileyPicker.h"
#include "ui/chat/Toolbar.h"
#include "ui/chat/ViewMenus.h"
#include "ui/common/Windows.h"
#include "ui/people/PmWindows.h"
#include "users/RoomUserList.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A profile with the shipped files, a custom avatar picture and a room with lines in it.
struct Room {
    Room()
    {
        Startup::SeedProgramFolder(t.client, QStringLiteral(VOVU_SOURCE_DATA_DIR));
        t.client.Pictures().LoadSmileyTable();
        QImage pat(32, 32, QImage::Format_RGB32);
        pat.fill(QColor(40, 90, 170));
        {
            QPainter p(&pat);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(250, 210, 60));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(6, 4, 20, 20));
            p.drawRect(QRectF(4, 24, 24, 8));
        }
        QDir().mkpath(t.client.Pictures().AvatarsFolder());
        pat.save(t.client.Pictures().AvatarsFolder() + QStringLiteral("/Pat.jpg"), "JPEG");

        VovuSession& s = t.client.Context().Session();
        s.Kind = ProtocolKind::Vcht;
        s.LoginId = s.Alias = "Vesper";
        w = std::make_unique<Windows>(t.client);
        w->Chat().SetBaseTitle(QStringLiteral("VesperVovu - Vesper"));
        Feed(
            0x11, {"Lobby:1", "Welcome to the Lobby", "http://127.0.0.1/ad.html", "0", "Vesper,Amy,Bob,Pat,Dave", "5"});
        Feed(0x41, {"Lobby:1", "Amy", "hi all :) good to see you :D", "^41"});
        Feed(0x41, {"Lobby:1", "Bob", "\x1b[1mback\x1b[x1m from lunch ;) (y)", "#5"});
        Feed(0x41, {"Lobby:1", "Pat", "new picture, do you like it? 8-) (L)", "!Pat"});
        Feed(0x43, {"Lobby:1", "Dave", "waves at everyone :-P", "#2A"});
        Feed(0x41, {"Lobby:1", "Amy", "news at http://example.com/news today", "^4E"});
        Feed(0x41, {"Lobby:1", "Bob", "<fade #ff0000,#0000ff>fading away</fade> :(( O:-)", "#11"});
        w->Chat().resize(1000, 560);
        w->Chat().show();
    }
    void Feed(quint8 type, const QList<QByteArray>& fields)
    {
        ReceiveVovuData(t.client.Context(), fake::VovuPacketBytes("VCHT", type, fields));
    }
    QTextBrowser* View() { return w->Chat().View(); }
    // A point on the n-th character of the first occurrence of a text in the view.
    QPoint PointOn(const QString& text, int n = 1)
    {
        QTextCursor c = View()->document()->find(text);
        EXPECT_FALSE(c.isNull()) << text.toStdString();
        c.setPosition(c.selectionStart() + n);
        const QRect r = View()->cursorRect(c);
        return QPoint(r.left() - 2, r.center().y());
    }
    // The window with a popup or tooltip drawn where it shows.
    QImage Shot(const QList<QWidget*>& popups = {})
    {
        QImage image = w->Chat().grab().toImage();
        QPainter p(&image);
        for (QWidget* popup : popups)
            if (popup && popup->isVisible())
                p.drawImage(
                    popup->mapToGlobal(QPoint(0, 0)) - w->Chat().mapToGlobal(QPoint(0, 0)), popup->grab().toImage());
        return image;
    }
    void Save(const QImage& image, const char* name)
    {
        EXPECT_FALSE(image.isNull());
        const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(image.save(dir + u'/' + QLatin1String(name)));
        }
    }

    TestClient t;
    std::unique_ptr<Windows> w;
};

int Pictures(const QTextDocument& d)
{
    int n = 0;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            n += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    return n;
}

QWidget* ToolTipWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

TEST(RichView, SmileysAndAvatarsShowAndALinkHoverSaysSo)
{
    Room r;
    // 9 smileys and 4 picture avatars (one of them custom); two text avatars.
    EXPECT_EQ(Pictures(*r.View()->document()), 9 + 4);
    EXPECT_TRUE(r.View()->toPlainText().contains(TextAvatarSymbol(0x41)));
    const QPoint link = r.PointOn(QStringLiteral("http://example.com"), 4);
    ViewMenus* menus = r.w->Chat().Menus();
    EXPECT_EQ(menus->TooltipAt(link), QStringLiteral("Visit this URL"));
    EXPECT_EQ(menus->TooltipAt(r.PointOn(QStringLiteral("fading"))), QString());
    QTest::mouseMove(r.View()->viewport(), link);
    QApplication::processEvents();
    r.Save(r.Shot({ToolTipWidget()}), "richview-main.png");
}

TEST(RichView, ClicksOpenLinksAndNamesAndMenus)
{
    Room r;
    ViewMenus* menus = r.w->Chat().Menus();
    QWidget* viewport = r.View()->viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, r.PointOn(QStringLiteral("http://example.com"), 6));
    ASSERT_EQ(r.t.prompter.opened.size(), 1);
    EXPECT_EQ(r.t.prompter.opened[0], QUrl(QStringLiteral("http://example.com/news")));

    // A room user's name: the user menu; a double click starts a private message.
    QMenu* userMenu = menus->RightClick(r.PointOn(QStringLiteral("Pat says")));
    ASSERT_NE(userMenu, nullptr);
    EXPECT_NE(userMenu, menus->EditMenu());
    EXPECT_FALSE(userMenu->actions().isEmpty());
    QApplication::processEvents();
    r.Save(r.Shot({userMenu}), "richview-usermenu.png");
    userMenu->close();
    EXPECT_TRUE(menus->DoubleClick(r.PointOn(QStringLiteral("Bob says"))));
    PmWindow* pm = r.w->PmWindowsOf().Find("Bob");
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->windowTitle(), QStringLiteral("PM: Bob"));

    // Any other word: the edit menu. Pausing shows PAUSED; copying ends the pause.
    EXPECT_EQ(menus->RightClick(r.PointOn(QStringLiteral("lunch"))), menus->EditMenu());
    menus->EditMenu()->close();
    menus->PauseAction()->setChecked(true);
    EXPECT_TRUE(r.t.client.Context().Connection().IsPaused());
    EXPECT_TRUE(r.w->Chat().PausedPanel()->isVisibleTo(&r.w->Chat()));
    // Copy is offered once text is selected.
    for (const QString& entry : {QStringLiteral("Select All"), QStringLiteral("Copy")}) {
        for (QAction* a : menus->EditMenu()->actions())
            if (a->text() == entry)
                a->trigger();
    }
    EXPECT_FALSE(r.t.client.Context().Connection().IsPaused());
    EXPECT_FALSE(r.w->Chat().PausedPanel()->isVisibleTo(&r.w->Chat()));
}

TEST(RichView, SmileyPickerPutsItsCodeIntoTheInput)
{
    Room r;
    SmileyPicker* picker = r.w->Chat().Smileys();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->ItemCount(), 34);
    r.w->Chat().Input()->setText(QStringLiteral("hi "));
    // Opened by its own button as a user opens it (the popup runs while the button is pressed):
    // its smileys are there on the screen, and a click on one puts its code in.
    QString caption;
    QTimer::singleShot(0, picker, [&] {
        QMenu* popup = picker->menu();
        QToolButton* smile = nullptr;
        for (int i = 0; i < picker->ItemCount(); ++i)
            if (picker->Item(i)->toolTip().startsWith(QStringLiteral("smile ")))
                smile = picker->Item(i);
        const bool onScreen =
            popup->isVisible() && QGuiApplication::primaryScreen()->geometry().contains(popup->geometry());
        if (!onScreen || !smile || !smile->isVisible()) {
            popup->close();
            return;
        }
        r.Save(r.Shot({popup}), "richview-smileypicker.png");
        caption = smile->text();
        smile->click();
    });
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral(":-)")); // the last code of the picture's line
    EXPECT_EQ(r.w->Chat().Input()->text(), QStringLiteral("hi :-)"));
    EXPECT_FALSE(picker->menu()->isVisible());
}

TEST(RichView, SizeBoxAndFontTagStartAtElevenWithNothingStored)
{
    TestClient t;
    Windows w(t.client);
    EXPECT_EQ(w.Chat().FormatBar()->SizeBox()->currentText(), QStringLiteral("11"));
    t.client.Context().Session().Kind = ProtocolKind::Ycht;
    EXPECT_EQ(t.client.Compose().EncodeOutgoingMessage("hi", Command::Talk), "<font size=\"11\">hi");
}

// In the program's own order: the window exists before start-up reads the table, and the picker
// appears when the chat window first shows.
TEST(RichView, PickerFollowsStartup)
{
    TestClient t;
    Windows w(t.client);
    EXPECT_EQ(w.Chat().Smileys(), nullptr);
    w.Start();
    w.EnterChat();
    ASSERT_NE(w.Chat().Smileys(), nullptr);
    EXPECT_EQ(w.Chat().Smileys()->ItemCount(), 34);
}

} // namespace

namespace {

TEST(RichView, LinksWindowActsOnTheSelectedLink)
{
    Room r;
    RecentLinks& links = r.t.client.Links();
    ASSERT_EQ(links.Links(), (QList<QByteArray>{"http://example.com/news"}));
    links.AddWebLink("www.vesper.example/two");
    QAction* open = nullptr;
    for (QAction* menu : r.w->Chat().menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("&Links"))
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QStringLiteral("Recently Posted Links..."))
                    open = a;
    ASSERT_NE(open, nullptr);
    open->trigger();
    auto* window = r.w->Chat().findChild<LinksWindow*>();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->List()->count(), 2);

    window->Goto(); // nothing selected: nothing happens
    EXPECT_TRUE(r.t.prompter.opened.isEmpty());
    window->List()->setCurrentRow(1);
    window->Goto();
    ASSERT_EQ(r.t.prompter.opened.size(), 1);
    EXPECT_EQ(r.t.prompter.opened[0], QUrl(QStringLiteral("http://www.vesper.example/two")));
    window->Remove();
    EXPECT_EQ(links.Links(), (QList<QByteArray>{"http://example.com/news"}));
    EXPECT_EQ(window->List()->count(), 1);
    links.AddWebLink("http://three.example");
    EXPECT_EQ(window->List()->count(), 2);
}

} // namespace
