#pragma once
// The messenger encoder: each command as a "YMSG" packet, one table row per command and variant
// giving the service and the key/value fields of its body.

#include "session/SendData.h"

std::optional<EncodedCommand> EncodeMessenger(
    SessionContext& client, QByteArray data, Command code, const SendParam& p);
