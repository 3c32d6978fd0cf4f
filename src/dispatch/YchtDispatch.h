#pragma once
// The room-chat dispatcher: what each received "YCHT"/"VCHT" packet does.

struct VovuPacket;
class SessionContext;
class DisplayPipeline;
class RoomUserList;
class ChatHandoffs;
class AddressConsent;

// What a received packet reaches: the session, the main view, the room's users and the
// subsystems that take over part of the work.
struct RoomChatRoad {
    SessionContext& session;
    DisplayPipeline& display;
    RoomUserList& users;
    ChatHandoffs& handoffs;
    // Where the server's "open a web address" requests wait for the user's consent.
    AddressConsent& addresses;
};

void DispatchVovuPacket(const RoomChatRoad& road, const VovuPacket& packet);
