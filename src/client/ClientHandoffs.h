#pragma once
// The composer's hand-offs as far as the client itself fills them: message variables and the
// iVovu tag reader. Windows that add their own hand-offs derive from this, so both stay filled.

#include "composer/TextExpansion.h"
#include "dispatch/ChatHandoffs.h"
#include "messenger/MessengerHandoffs.h"

class IchatSession;

class ClientComposerHandoffs : public VariableHandoffs {
public:
    ClientComposerHandoffs(Composer& composer, IchatSession& ichat) : VariableHandoffs(composer), ichat_(ichat) {}
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;

private:
    IchatSession& ichat_;
};

// ---- the room hand-offs of both dispatchers, as the client fills them: invitations, the room
// history, following a user and the server's room list go to the rooms part.

class Rooms;

class RoomChatHandoffs : public MainViewHandoffs {
public:
    RoomChatHandoffs(DisplayPipeline& display, Rooms& rooms) : MainViewHandoffs(display), rooms_(rooms) {}
    void ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text) override;
    void AddRoomtoHistory(const QByteArray& room) override;
    // The server's answer: a title line, then "room" TAB two characters and the users, per line.
    void GenCOMRoomList(const QByteArray& rooms) override;
    void GotoUser(const QByteArray& name) override;

protected:
    Rooms& rooms_;
};

class RoomMessengerHandoffs : public MainViewMessengerHandoffs {
public:
    RoomMessengerHandoffs(DisplayPipeline& display, Rooms& rooms) : MainViewMessengerHandoffs(display), rooms_(rooms) {}
    void ProcessInvite(const QByteArray& inviter, const QByteArray& room, const QByteArray& text,
                       const QByteArray& roomSpaceId) override;
    void AddRoomtoHistory(const QByteArray& room) override;
    void GotoUser(const QByteArray& name) override;

protected:
    Rooms& rooms_;
};
