#pragma once
// The room-chat encoder: each command as a "YCHT" or "VCHT" packet, one table row per command
// giving the packet type of each dialect and the form of its body.

#include "session/SendData.h"

std::optional<EncodedCommand> EncodeRoomChat(SessionContext& client, QByteArray data, Command code, const SendParam& p);
