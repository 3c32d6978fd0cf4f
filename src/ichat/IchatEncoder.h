#pragma once
// The iVovu encoder: each command as one text line (or a begin/end block), one table row per
// command giving its prefix and the form of its text.

#include "session/SendData.h"

std::optional<EncodedCommand> EncodeIchat(SessionContext& client, QByteArray data, Command code, const SendParam& p);
