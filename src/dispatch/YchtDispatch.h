#pragma once
// The room-chat dispatcher: what each received "YCHT"/"VCHT" packet does.

struct VovuPacket;
class SessionContext;
class DisplayPipeline;
class RoomUserList;
class ChatHandoffs;

// What a received packet reaches: the session, the main view, the room's users and the
// subsystems that take over part of the work.
struct RoomChatRoad {
    SessionContext& session;
    DisplayPipeline& display;
    RoomUserList& users;
    ChatHandoffs& handoffs;
};

void DispatchVovuPacket(const RoomChatRoad& road, const VovuPacket& packet);
