// The webcam viewer against a fake webcam service on 127.0.0.1: both connections, frames split
// at odd places, a huge frame, junk, a stall and the end of the cam.
#include "media/WebcamViewer.h"

#include "support/FakeServers.h"
#include "support/FakeWebcam.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fake::FakeWebcamServer;
using fake::WaitUntil;

struct ViewerRun {
    explicit ViewerRun(FakeWebcamServer& server)
        : viewer({"me", 20, "Lobby", "k61", "alice"}, {QStringLiteral("127.0.0.1"), server.Port()})
    {
        QObject::connect(&viewer, &WebcamViewer::StatusChanged, [this](const QString& s) { statuses.append(s); });
        QObject::connect(&viewer, &WebcamViewer::Message, [this](const QString& m) { messages.append(m); });
        QObject::connect(&viewer, &WebcamViewer::Finished, [this] { finished = true; });
        viewer.SetStallTime(300);
        viewer.Open();
    }
    WebcamViewer viewer;
    QStringList statuses;
    QStringList messages;
    bool finished = false;
};

QByteArray Pictures(int n)
{
    QByteArray out = FakeWebcamServer::Frame(3, {}) + FakeWebcamServer::Frame(1, {});
    for (int i = 1; i <= n; ++i)
        out += FakeWebcamServer::Frame(0, FakeWebcamServer::Picture(i, QColor::fromHsv(i * 60 % 360, 200, 160)));
    return out;
}

TEST(WebcamViewer_, PicturesSplitAtOddPlacesAllArriveAndTheEndClosesTheViewing)
{
    FakeWebcamServer server;
    server.script = FakeWebcamServer::Cut(Pictures(3), {1, 7, 12, 2, 13, 501, 3});
    server.closeAfterScript = true;
    ViewerRun run(server);
    ASSERT_TRUE(WaitUntil([&] { return run.finished; }));
    EXPECT_EQ(run.viewer.Pictures(), 3);
    EXPECT_EQ(run.viewer.Picture().size(), QSize(160, 120));
    EXPECT_TRUE(run.statuses.contains(QStringLiteral("Requesting Access")));
    EXPECT_EQ(run.statuses.last(), QStringLiteral("Receiving Images"));
    EXPECT_EQ(run.messages, QStringList{QStringLiteral("alice has closed the cam.")});

    // What the service heard: the preparation request, then the image request with the data
    // connection's own address.
    EXPECT_EQ(server.PreparationReceived(), QByteArray("<RVWCFG>\x08\x00\x01\x00\x00\x00\x00\x07g=alice", 23));
    const QByteArray body =
        "a=2\r\nc=us\r\ne=20\r\nu=me\r\nt=k61\r\nr=Lobby\r\ni=127.0.0.1\r\ng=alice\r\no=w-2-5-1\r\np=2\r\n";
    EXPECT_EQ(server.DataReceived(), QByteArray("<REQIMG>\x08\x00\x01\x00\x00\x00\x00", 15) + char(body.size()) + body);

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("cam.bmp"));
    ASSERT_TRUE(run.viewer.SavePicture(saved));
    EXPECT_EQ(QImage(saved).size(), QSize(160, 120));
}

TEST(WebcamViewer_, AHugeFrameEndsTheViewingWithAMessage)
{
    FakeWebcamServer server;
    QByteArray huge = FakeWebcamServer::Frame(0, QByteArray(64, 'x'));
    huge[4] = char(0x10); // 268 MB announced
    server.script = FakeWebcamServer::Cut(Pictures(1) + huge, {4096});
    ViewerRun run(server);
    ASSERT_TRUE(WaitUntil([&] { return !run.messages.isEmpty(); }));
    EXPECT_EQ(run.viewer.Pictures(), 1);
    EXPECT_TRUE(run.viewer.Status().startsWith(
        QStringLiteral("Viewing ended: the webcam server sent a frame of 268435520 bytes")))
        << run.viewer.Status().toStdString();
    EXPECT_EQ(run.messages.size(), 1);
    EXPECT_FALSE(run.finished); // the window stays with its last picture
}

// Junk between frames is skipped with a status text; a server that then sends nothing leaves
// the viewer waiting with the last picture and a status text that says so.
TEST(WebcamViewer_, JunkAndAStallLeaveTheViewerAliveWithAStatus)
{
    FakeWebcamServer server;
    const QByteArray junk = QByteArray("\x00\xff garbage \x0d\x00\x04", 14);
    server.script = FakeWebcamServer::Cut(Pictures(1) + junk + Pictures(1).mid(26), {5, 300});
    ViewerRun run(server);
    ASSERT_TRUE(WaitUntil([&] { return run.viewer.Status().contains(QStringLiteral("has sent nothing")); }));
    EXPECT_TRUE(run.statuses.contains(QStringLiteral("Skipped 14 bytes that were no frame")));
    EXPECT_EQ(run.viewer.Pictures(), 2);
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_FALSE(run.finished);
}

TEST(WebcamViewer_, APreparationReplyWithoutAnAddressConnectsNowhere)
{
    FakeWebcamServer server;
    server.preparationReply = "no address here";
    ViewerRun run(server);
    ASSERT_TRUE(WaitUntil(
        [&] { return run.viewer.Status() == QStringLiteral("The webcam host named no server for this webcam"); }));
    EXPECT_TRUE(server.DataReceived().isEmpty());
}

TEST(WebcamViewer_, ARefusedConnectionShowsThePreparationError)
{
    quint16 port = 0;
    {
        FakeWebcamServer gone;
        port = gone.Port();
    }
    WebcamViewer viewer({"me", 20, "Lobby", "", "alice"}, {QStringLiteral("127.0.0.1"), port});
    QSignalSpy messages(&viewer, &WebcamViewer::Message);
    viewer.Open();
    ASSERT_TRUE(WaitUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Error preparing for the data stream"));
}

} // namespace

#include "media/Media.h"
#include "support/FakeDesktop.h"
#include "users/RoomUserList.h"
#include "users/UserMenu.h"

namespace {

// "View Webcam" is in the user menu of a user with a webcam, and asks the windows for a viewer.
TEST(WebcamUserMenu, ViewWebcamAsksForAViewerOfThatUser)
{
    TestClient t;
    LogOnSession(t.client.Context().Session(), ProtocolKind::Ymsg, "me", "Me", "Lobby:3");
    RoomUserList& users = t.client.UserList();
    users.AddUserName("alice");
    users.SetUserAttribute("alice", "Webcam", "1");
    QSignalSpy wanted(&t.client.Media(), &Media::WebcamWanted);
    const UserMenu menu = BuildUserMenu(users, "alice", {});
    ASSERT_NE(menu.Item(UserMenuItem::ViewWebcam), nullptr);
    RunUserMenuItem(users, menu, UserMenuItem::ViewWebcam);
    ASSERT_EQ(wanted.size(), 1);
    EXPECT_EQ(wanted[0][0].toByteArray(), "alice");
}

} // namespace
