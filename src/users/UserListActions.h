#pragma once
// What the room user list asks of the rest of the client: sending to the chat server, emotions,
// private messages and the windows its menus open. The base class does nothing, which is what the
// client uses until each owner plugs in.

#include "wire/ChatCodes.h"

#include <QByteArray>

class UserListActions {
public:
    virtual ~UserListActions() = default;
    // One request to the chat server (SendData: data, then the command code).
    virtual void SendData(const QByteArray& data, Command code) { }
    // Performs an emotion (by name) aimed at a user.
    virtual void PerformEmotion(const QByteArray& emotion, const QByteArray& target) { }
    virtual void StartPm(const QByteArray& name) { }
    virtual void GotoUser(const QByteArray& name) { }
    virtual void ShowProfile(const QByteArray& name) { }
    virtual void SendFile(const QByteArray& name) { }
    virtual void ViewWebcam(const QByteArray& name) { }
    virtual void AddFriend(const QByteArray& name) { }
    virtual void RequestSecureChannel(const QByteArray& name) { }
    // Called before a room user's "capabilities" attribute changes, with the new value
    // (UpdateWebcamMark of the messenger dispatcher).
    virtual void CapabilitiesChanging(const QByteArray& name, qint32 capabilities) { }
};
