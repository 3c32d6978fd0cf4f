#pragma once
// Every window of the program, each made from the running windows of a logged-on client, for the
// tests that walk them all (effects of every entry, names and keyboard ways of every control).

#include "client/VovuClient.h"
#include "display/DisplayPipeline.h"
#include "display/MessageKind.h"
#include "media/Media.h"
#include "media/Sounds.h"
#include "people/PrivateMessages.h"
#include "rooms/Groups.h"
#include "rooms/Rooms.h"
#include "ui/chat/CannedTextLists.h"
#include "ui/chat/ChatWindow.h"
#include "ui/chat/LogSearchWindow.h"
#include "ui/common/FindBar.h"
#include "ui/common/Windows.h"
#include "ui/media/SoundListWindow.h"
#include "ui/media/WebcamWindow.h"
#include "ui/people/BuddyWindow.h"
#include "ui/people/PmWindow.h"
#include "ui/people/PmWindows.h"
#include "ui/people/ProfileWindow.h"
#include "ui/rooms/GroupsWindow.h"
#include "ui/rooms/RoomListWindow.h"
#include "ui/rooms/RoomWindows.h"
#include "ui/rooms/ServerRoomsWindow.h"
#include "ui/transfer/FileTransfersWindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <functional>

namespace {

// One window of the program, made from the running windows.
struct WindowFactory {
    const char* name;
    std::function<QWidget*(Windows&, VovuClient&)> make;
};

const WindowFactory kWindows[] = {
    {"chat window", [](Windows& w, VovuClient&) -> QWidget* { return &w.Chat(); }},
    {"logon dialog", [](Windows& w, VovuClient&) -> QWidget* { return &w.Logon(); }},
    {"emotion list menu", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Canned()->EmotionMenu(); }},
    {"macro list menu", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Canned()->MacroMenu(); }},
    {"buddy window", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Buddies(); }},
    {"profile window", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().Profile(); }},
    {"file transfers", [](Windows& w, VovuClient&) -> QWidget* { return &w.Transfers(); }},
    {"room list",
        [](Windows& w, VovuClient&) -> QWidget* {
            w.RoomDialogs().OpenRoomList();
            return w.RoomDialogs().RoomList();
        }},
    {"server rooms",
        [](Windows& w, VovuClient&) -> QWidget* {
            w.RoomDialogs().ShowServerRooms();
            return w.RoomDialogs().ServerRooms();
        }},
    {"groups window",
        [](Windows& w, VovuClient& client) -> QWidget* {
            // A middle page, so that every button shows; a filled list asks the web nothing.
            QByteArray page = "My Groups <b> 1 - 20 of 45 </b> Group Name";
            for (int i = 0; i < 20; ++i)
                page += "<tr g><td><a href=\"/g" + QByteArray::number(i) + "\">G" + QByteArray::number(i) +
                    "</a></td></tr>";
            client.Rooms().GroupList().TakePage(page, 2);
            w.RoomDialogs().OpenGroups();
            return w.RoomDialogs().GroupsList();
        }},
    {"pm window",
        [](Windows& w, VovuClient& client) -> QWidget* {
            // A conversation under way: the transcript holds a line.
            client.Pms().ProcessIncomingIM("bob", "hi there");
            return w.PmWindowsOf().Find("bob");
        }},
    {"sound list",
        [](Windows& w, VovuClient& client) -> QWidget* {
            const QString folder = client.Media().Sounds().SoundFolder();
            QDir().mkpath(folder);
            QFile ding(folder + QStringLiteral("/ding.wav"));
            if (!ding.open(QIODevice::WriteOnly))
                return nullptr;
            return w.Chat().ShowSoundList(false);
        }},
    {"sound list to insert", [](Windows& w, VovuClient&) -> QWidget* { return w.Chat().ShowSoundList(true); }},
    {"webcam viewer", [](Windows& w, VovuClient&) -> QWidget* { return w.ViewWebcam("bob"); }},
    {"find bar",
        [](Windows& w, VovuClient& client) -> QWidget* {
            // Open on a view with something to find, as a user has it after typing.
            client.Display().DisplayText("bob", "something to find", MsgKind::Talk);
            client.Display().DisplayText("ann", "and more to find", MsgKind::Talk);
            w.Chat().show();
            w.Chat().Find()->Open();
            w.Chat().Find()->Field()->setText(QStringLiteral("find"));
            return w.Chat().Find();
        }},
    {"search logs",
        [](Windows& w, VovuClient&) -> QWidget* {
            w.Chat().ShowLogSearch();
            return w.Chat().LogSearch();
        }},
};

} // namespace
