#pragma once
// What the messenger dispatcher hands to the parts that sit above it: private messages, the buddy
// window and its requests, invitations, the room history and following a user. The client
// implements it once; the defaults do nothing.

#include "messenger/BuddyListText.h"

#include <QByteArray>
#include <QList>

class MessengerHandoffs {
public:
    virtual ~MessengerHandoffs() = default;
    virtual void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) { }
    // The buddy table is rebuilt from these groups.
    virtual void LoadYahooBuddies(const QList<BuddyGroup>& groups) { }
    virtual void AddToGroup(const QByteArray& group, const QByteArray& buddy) { }
    // Empties the buddy window's list (a new messenger session).
    virtual void ClearBuddyWindow() { }
    // The buddy window's online marks follow the online-buddy table.
    virtual void RefreshOnlineList() { }
    // Another user added this user as a buddy; the caption says who and when.
    virtual void BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message) { }
    virtual void ProcessInvite(
        const QByteArray& inviter, const QByteArray& room, const QByteArray& text, const QByteArray& roomSpaceId)
    { }
    virtual void AddRoomtoHistory(const QByteArray& room) { }
    virtual void GotoUser(const QByteArray& name) { }
};
