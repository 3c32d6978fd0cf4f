// The media windows offscreen: the sound list, the webcam viewer against the fake webcam
// service, and the chat window's speech entry without a speech service. The pictures go to
// $VOVU_SHOTS_DIR (or the temporary folder) for a person to look at.
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "support/FakeWebcam.h"

#include "client/Startup.h"
#include "media/Media.h"
#include "ui/common/Windows.h"
#include "ui/media/SoundListWindow.h"
#include "ui/media/WebcamWindow.h"
#include "users/RoomUserList.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using fake::FakeWebcamServer;
using fake::WaitUntil;

QString ShotPath(const QString& name)
{
    const QString dir = qEnvironmentVariable("VOVU_SHOTS_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

// A client whose sound folder holds the sounds that ship with the program.
struct SoundsClient {
    SoundsClient()
    {
        LogOnSession(t.client.Context().Session(), ProtocolKind::Ycht, "me", "Me", "Lobby:3");
        t.client.Media().Sounds().PrepareSoundFolder();
        const QDir shipped(QStringLiteral(VOVU_SOURCE_DATA_DIR) + QStringLiteral("/Sounds"));
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), t.client.Media().Sounds().SoundFolder() + u'/' + name);
    }
    TestClient t;
};

TEST(SoundListWindow_, ListsTheShippedSoundsAndInsertsATagIntoTheInputBox)
{
    SoundsClient c;
    ChatWindow chat(c.t.client);
    chat.resize(700, 400);
    SoundListWindow* sending = chat.ShowSoundList(false);
    ASSERT_NE(sending, nullptr);
    EXPECT_EQ(sending->windowTitle(), QStringLiteral("Sound List"));
    EXPECT_EQ(sending->ChooseButton()->text(), QStringLiteral("Play"));
    sending->List()->setCurrentRow(2);
    EXPECT_TRUE(sending->grab().toImage().save(ShotPath(QStringLiteral("sound-list.png"))));

    SoundListWindow* list = chat.ShowSoundList(true); // replaces the first
    ASSERT_NE(list, nullptr);
    QStringList names;
    for (int i = 0; i < list->List()->count(); ++i)
        names.append(list->List()->item(i)->text());
    EXPECT_EQ(names,
        (QStringList{
            "buzzer.wav", "chime.wav", "ding.wav", "doorbell.wav", "knock.wav", "pop.wav", "tada.wav", "whistle.wav"}));
    EXPECT_EQ(list->List()->currentRow(), 0);
    EXPECT_EQ(list->ChooseButton()->text(), QStringLiteral("Insert"));

    list->List()->setCurrentRow(2);
    list->ChooseButton()->click();
    EXPECT_EQ(chat.Input()->text(), QStringLiteral("<aud=ding>"));
    EXPECT_TRUE(WaitUntil([&] { return chat.findChildren<SoundListWindow*>().isEmpty(); }));
}

TEST(SoundListWindow_, AFolderThatDoesNotExistShowsTheBoxAndNoList)
{
    TestClient t;
    t.client.Context().Settings().Write(Setting::Soundpath, "/no/such/folder");
    ChatWindow chat(t.client);
    EXPECT_EQ(chat.ShowSoundList(false), nullptr);
    EXPECT_EQ(t.Boxes(),
        QStringList{QStringLiteral("VesperVovu|Your sound path specified in Preferences is invalid. Please "
                                   "specify a valid path for sound in Settings/Preferences, under the "
                                   "Multimedia tab")});
}

TEST(WebcamWindow_, ShowsTheFakeServicesPicturesOneAfterAnother)
{
    FakeWebcamServer server;
    QByteArray stream = FakeWebcamServer::Frame(3, {}) + FakeWebcamServer::Frame(1, {});
    for (int i = 1; i <= 4; ++i)
        stream += FakeWebcamServer::Frame(
            0, FakeWebcamServer::Picture(i, QColor::fromHsv(200 + i * 20, 180, 150), {320, 240}));
    server.script = FakeWebcamServer::Cut(stream, {3, 1000, 17});
    FakePrompter prompter;
    WebcamWindow window(std::make_unique<WebcamViewer>(WebcamRequest{"me", 20, "Lobby", "", "alice"},
                            WebcamViewer::Endpoint{QStringLiteral("127.0.0.1"), server.Port()}),
        prompter);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Viewing: alice"));
    ASSERT_TRUE(WaitUntil([&] { return window.Viewer().Pictures() == 4; }));
    EXPECT_EQ(window.StatusLabel()->text(), QStringLiteral("Receiving Images"));
    EXPECT_FALSE(window.PictureLabel()->pixmap().isNull());
    const QImage shot = window.grab().toImage();
    EXPECT_TRUE(shot.save(ShotPath(QStringLiteral("webcam-viewer.png"))));
    EXPECT_EQ(window.OptionsButton()->menu()->actions().value(0)->text(), QStringLiteral("Save As..."));
}

// "View Webcam" of the user menu opens one viewer per user, at most a few at once.
TEST(WebcamWindow_, TheUserMenuOpensOneViewerPerUser)
{
    FakeWebcamServer server;
    TestClient t;
    t.client.Context().Settings().Write(Setting::WebcamHost, "127.0.0.1");
    t.client.Context().Settings().Write(Setting::WebcamPort, QByteArray::number(server.Port()));
    LogOnSession(t.client.Context().Session(), ProtocolKind::Ymsg, "me", "Me", "Lobby:3");
    Windows w(t.client);
    t.client.Media().ViewWebcam("alice");
    t.client.Media().ViewWebcam("ALICE");
    ASSERT_EQ(w.Webcams().size(), 1);
    EXPECT_EQ(w.Webcams()[0]->windowTitle(), QStringLiteral("Viewing: alice"));
    for (const char* name : {"bob", "cleo", "dave", "eve"})
        t.client.Media().ViewWebcam(name);
    EXPECT_EQ(w.Webcams().size(), Windows::kMaxWebcams);
    EXPECT_EQ(t.prompter.boxes.size(), 1);
}

TEST(ChatWindowSpeech, WithoutASpeechServiceTheEntryIsDisabledAndSaysWhy)
{
    TestClient t;
    ChatWindow chat(t.client);
    chat.ReadAloudAction()->setVisible(true);
    QMenu* vovu = chat.menuBar()->actions().value(0)->menu();
    ASSERT_NE(vovu, nullptr);
    emit vovu->aboutToShow();
    EXPECT_FALSE(chat.ReadAloudAction()->isEnabled());
    EXPECT_EQ(chat.ReadAloudAction()->toolTip(), QStringLiteral("No speech service was set up in this run."));
    EXPECT_FALSE(chat.SpeakingPanel()->isVisible());
}

} // namespace
