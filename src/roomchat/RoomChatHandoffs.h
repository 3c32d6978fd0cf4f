#pragma once
// What the room-chat dispatcher hands to the parts that sit above it: private messages, away
// notices, invitations, the room history and the server's room list, the buddy list, following a
// user and the client's own browser. The client implements it once; the defaults do nothing.

#include <QByteArray>
#include <QList>
#include <utility>

class RoomChatHandoffs {
public:
    virtual ~RoomChatHandoffs() = default;
    virtual void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData) { }
    virtual void ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message) { }
    virtual void ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text) { }
    virtual void AddRoomtoHistory(const QByteArray& room) { }
    virtual void ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs) { }
    virtual void GenCOMRoomList(const QByteArray& rooms) { }
    virtual void GotoUser(const QByteArray& name) { }
    // The client's own browser window ("Browser" set); otherwise the desktop opens the address.
    virtual void OpenInOwnBrowser(const QByteArray& url) { }
};
