#pragma once
// The room-chat dispatcher: what each received "YCHT"/"VCHT" packet does. A packet walks down
// from here only: to the session record, the room's users and the display; what belongs to a part
// above (private messages, buddies, rooms) leaves through the hand-offs.

#include "common/HandoffSlot.h"
#include "roomchat/RoomChatHandoffs.h"

#include <QObject>

struct VovuPacket;
class SessionContext;
class DisplayPipeline;
class RoomUserList;

// What a received packet reaches: the session, the main view, the room's users and the parts
// that take over part of the work.
struct RoomChatRoad {
    SessionContext& session;
    DisplayPipeline& display;
    RoomUserList& users;
    RoomChatHandoffs& handoffs;
};

void DispatchVovuPacket(const RoomChatRoad& road, const VovuPacket& packet);

// The dispatcher of a running client: every packet the chat connection frames comes here, wired
// once at construction.
class RoomChat : public QObject {
    Q_OBJECT
public:
    RoomChat(SessionContext& session, DisplayPipeline& display, RoomUserList& users, QObject* parent = nullptr);

    HandoffSlot<RoomChatHandoffs>& Handoffs() { return handoffs_; }

    void Dispatch(const VovuPacket& packet);

private:
    SessionContext& session_;
    DisplayPipeline& display_;
    RoomUserList& users_;
    HandoffSlot<RoomChatHandoffs> handoffs_;
};
