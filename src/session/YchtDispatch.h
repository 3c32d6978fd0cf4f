#pragma once
// The room-chat dispatcher: what each received "YCHT"/"VCHT" packet does.

struct VovuPacket;
class VovuClient;

void DispatchVovuPacket(VovuClient& client, const VovuPacket& packet);
