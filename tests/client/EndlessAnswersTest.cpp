// Every web request of the client against a host that answers with a body that never ends: the
// request stops at its cap, the user reads why, and the client hangs up.

#include "composer/Composer.h"
#include "composer/Switches.h"
#include "display/Avatars.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "messenger/Messenger.h"
#include "people/BuddyList.h"
#include "people/ProfileViewer.h"
#include "rooms/Groups.h"
#include "rooms/RoomListPages.h"
#include "rooms/Rooms.h"
#include "session/AliasRetrieval.h"
#include "session/Logon.h"
#include "session/UpdateCheck.h"
#include "storage/SettingsCatalogue.h"
#include "support/FakeDesktop.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One case of the table: a label for failure messages, a starter and the text expected. The
// starter returns an owner for objects the test creates, so they live through both waits; cases
// that act on the client's own objects return nullptr.
struct Kind {
    const char* what;
    // Starts the request; what the user is shown besides status lines and the main view goes to seen.
    std::function<std::shared_ptr<QObject>(TestClient& t, QStringList& seen)> start;
    QString shown; // a part of what the user reads once the request stopped
};

// The caps the cases expect are 1 MB for pages, 4 MB for lists and 4 KB for the update check.
// Matching looks for the text as a part, so a prefix such as a failure label may come before it.
const QString kPage = QStringLiteral("The answer from 127.0.0.1 is larger than 1 MB; stopped there.");
const QString kList = QStringLiteral("The answer from 127.0.0.1 is larger than 4 MB; stopped there.");

// Everything the user reads: status lines, the main view, and the texts of the windows' signals.
QStringList Shown(TestClient& t, const QStringList& seen)
{
    // Rebuilt on every poll, so text that arrives while waiting counts.
    QStringList all = seen;
    for (const QByteArray& line : t.lines)
        all.append(QString::fromLatin1(line));
    ChatView& view = t.client.Display().MainView();
    for (int i = 0; i < view.LineCount(); ++i)
        all.append(QString::fromLatin1(view.LineText(i)));
    return all;
}

TEST(EndlessAnswers, EveryKindOfRequestStopsAtItsCapAndSaysSo)
{
    const Kind kinds[] = {
        {"web sign-in",
            [](TestClient& t, QStringList&) {
                // Returned so that the sign-in object outlives this lambda and keeps running
                // through the waits.
                auto logon = std::make_shared<Logon>(t.client.Context());
                logon->WebLogin("vesper_fan", "secret");
                return logon;
            },
            QStringLiteral("The web sign-in failed (5): ") + kPage},
        {"alias retrieval",
            [](TestClient& t, QStringList& seen) {
                auto logon = std::make_shared<Logon>(t.client.Context());
                auto aliases = new AliasRetrieval(t.client.Context(), logon.get());
                // The retrieval's failure text goes to seen, because the test expects it there
                // rather than in status lines or the main view.
                QObject::connect(aliases, &AliasRetrieval::Failed, [&seen](const QString& m) { seen.append(m); });
                QString problem;
                // When Start refuses, it gives its reason through problem, and the expectation
                // prints that reason.
                EXPECT_TRUE(aliases->Start("vesper_fan", "secret", true, &problem)) << problem.toStdString();
                return logon;
            },
            kPage},
        {"messenger page",
            [](TestClient& t, QStringList&) {
                // The messenger page is reached by making the session a messenger one in DHTML
                // mode, then calling WebLoginDone directly.
                t.client.Context().Session().Kind = ProtocolKind::Ymsg;
                t.client.Context().Session().MessengerMode = false;
                t.client.Messenger().WebLoginDone();
                return nullptr;
            },
            QStringLiteral("The messenger's buddy list page failed: ") + kPage},
        {"buddy list page",
            [](TestClient& t, QStringList&) {
                t.client.Buddies().FetchBuddyList();
                return nullptr;
            },
            QStringLiteral("The buddy list's web page did not answer: ") + kPage},
        {"room list",
            [](TestClient& t, QStringList& seen) {
                QObject::connect(
                    &t.client.Rooms().Pages(), &RoomListPages::Status, [&seen](const QString& s) { seen.append(s); });
                t.client.Rooms().Pages().OpenCategory("1600000002");
                return nullptr;
            },
            QStringLiteral("loading rooms list: ") + kList},
        {"groups",
            [](TestClient& t, QStringList& seen) {
                QObject::connect(
                    &t.client.Rooms().GroupList(), &Groups::Status, [&seen](const QString& s) { seen.append(s); });
                t.client.Rooms().GroupList().Refresh();
                return nullptr;
            },
            QStringLiteral("loading your groups: ") + kList},
        {"room creation",
            [](TestClient& t, QStringList&) {
                // Room creation, like the profile case, runs on a room-chat session logged on
                // directly, without a server exchange.
                LogOnSession(t.client.Context().Session(), ProtocolKind::Ycht, "vesper_fan", "vesper_fan");
                t.client.Rooms().CreateRoom({"Night Owls", "Welcome", "1600000002"});
                return nullptr;
            },
            QStringLiteral("The room could not be created: ") + kPage},
        {"profile",
            [](TestClient& t, QStringList&) {
                LogOnSession(t.client.Context().Session(), ProtocolKind::Ycht, "vesper_fan", "vesper_fan");
                t.client.Profiles().ShowProfile("carol");
                return nullptr;
            },
            QStringLiteral("The profile page could not be loaded: ") + kPage},
        {"update check",
            [](TestClient& t, QStringList& seen) {
                auto check = std::make_shared<UpdateCheck>(t.client.Context());
                QObject::connect(check.get(), &UpdateCheck::Done,
                    [&seen](const std::optional<QString>&, const QString& problem) { seen.append(problem); });
                EXPECT_TRUE(check->Start());
                return check;
            },
            QStringLiteral("The answer from 127.0.0.1 is larger than 4 KB; stopped there.")},
        {"dictionary",
            [](TestClient& t, QStringList&) {
                t.client.Compose().Commands().Define("rock");
                return nullptr;
            },
            QStringLiteral("*** The dictionary did not answer: ") + kPage},
        {"avatar picture",
            [](TestClient& t, QStringList& seen) {
                // Automatic avatars are turned on first, and a refusal is turned into a line so it
                // can be matched like the other shown text.
                t.client.Context().Settings().Write(Setting::AutoAvatar, "1");
                QObject::connect(&t.client.Pictures(), &Avatars::AvatarRefused, [&seen](const QByteArray& name) {
                    seen.append(QStringLiteral("no picture: ") + QString::fromLatin1(name));
                });
                t.client.Pictures().RequestAvatarDownload("carol.jpg");
                return nullptr;
            },
            QStringLiteral("no picture: carol.jpg")},
    };
    for (const Kind& k : kinds) {
        FakeHttpServer web;
        // One handler for every path, so whichever host a request uses, it meets the same endless
        // answer.
        web.Handle([](const FakeHttpRequest&) { return FakeHttpResponse{200, "OK", {}, {}, true}; });
        // A fresh server and client for each case, so shown text and hang-up counts do not carry
        // over from one case to the next.
        TestClient t;
        const QByteArray host = web.Url("");
        QByteArray hosts = "[WebHosts]\r\n";
        // Every web host key points at the fake server; only the update check gets a path. For
        // ChatHost the line is "ChatHost=", the host, then CR LF.
        for (const char* key : {"LoginHost", "ChatPage", "ChatHost", "GroupsHost", "BuddyListHost", "ProfileHost",
                 "DictionaryHost", "AvatarHost", "UpdateCheck"})
            hosts += key + ('=' + host) + (QByteArrayView(key) == "UpdateCheck" ? "/version.txt" : "") + "\r\n";
        // The room server points at the same host, and the file is written before the case starts
        // its request.
        t.WriteProgramFile(QStringLiteral("vverinfo.ini"), hosts + "[YCHT]\r\nRoomServer=" + host + "\r\n");
        QStringList seen;
        // keep holds the case's object until the iteration ends, after both waits.
        const std::shared_ptr<QObject> keep = k.start(t, seen);
        // On timeout, everything shown is printed with the case name, so a changed wording is
        // visible next to the expected one.
        EXPECT_TRUE(fake::WaitUntil([&] { return Shown(t, seen).join(u'\n').contains(k.shown); }))
            << k.what << ": " << Shown(t, seen).join(u'\n').toStdString();
        // Exactly one hang-up: stopping at the cap must close the connection, not leave it
        // reading.
        EXPECT_TRUE(fake::WaitUntil([&] { return web.Hangups() == 1; })) << k.what << ": the client hangs up";
    }
}

} // namespace
