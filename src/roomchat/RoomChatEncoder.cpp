/*
 * Encodes an outgoing room-chat command as one packet in the session's dialect. EncodeRoomChat
 * looks the command up in kRoomCommands: a listed command gets its dialect's packet type and body
 * form; an unlisted one whose code fits in a byte uses that code as its type, with the data as
 * body; any other is refused. The body is built from the data, the parameter text and the
 * session's room fields, then framed by BuildVovuPacket. Joins also record their target in the
 * session.
 */
#include "roomchat/RoomChatEncoder.h"

#include "session/SessionContext.h"
#include "wire/YCHT.h"

#include <algorithm>

namespace {

constexpr QByteArrayView S = FieldSeparator;

// ---- "YCHT" and "VCHT": packet type and body form per code; any other code is its own type
// with the data as body.

enum class RoomBody : quint8 { Data, Join, Away, RoomText, Tell, Goto, RoomRef };

struct RoomCommand {
    Command code;
    RoomPacket ychtType;
    RoomPacket vchtType;
    RoomBody body;
};

constexpr RoomCommand kRoomCommands[] = {
    {Command::Join, RoomPacket::CommandLine, RoomPacket::Join, RoomBody::Join},
    {Command::CreateRoom, RoomPacket::CommandLine, RoomPacket::Join, RoomBody::Join},
    {Command::Away, RoomPacket::Away, RoomPacket::Away, RoomBody::Away},
    {Command::Talk, RoomPacket::Talk, RoomPacket::Talk, RoomBody::RoomText},
    {Command::Emote, RoomPacket::Emote, RoomPacket::Emote, RoomBody::RoomText},
    {Command::EmoteAt, RoomPacket::Emote, RoomPacket::Emote, RoomBody::RoomText},
    {Command::PrivateMessage, RoomPacket::CommandLine, RoomPacket::PrivateMessage, RoomBody::Tell},
    {Command::GotoUser, RoomPacket::CommandLine, RoomPacket::CommandLine, RoomBody::Goto},
    {Command::RoomUsers, RoomPacket::UserList, RoomPacket::UserList, RoomBody::RoomRef},
};

} // namespace

std::optional<EncodedCommand> EncodeRoomChat(SessionContext& client, QByteArray data, Command code, const SendParam& p)
{
    VovuSession& s = client.Session();
    const bool ycht = s.Is(ProtocolKind::Ycht);
    // Ycht replaces sound tags in the data now and again in the finished body, so tags from the
    // caption or parameter text are replaced as well.
    if (ycht)
        data = ReplaceSoundTags(data, client.Settings().Read(Setting::YchtSoundDelimiter));
    const auto* row = std::find_if(
        std::begin(kRoomCommands), std::end(kRoomCommands), [code](const RoomCommand& r) { return r.code == code; });
    RoomBody form = RoomBody::Data;
    quint8 type = 0;
    if (row != std::end(kRoomCommands)) {
        form = row->body;
        type = TypeByte(ycht ? row->ychtType : row->vchtType);
    } else if (CodeNumber(code) >= 0 && CodeNumber(code) <= 0xFF) {
        type = static_cast<quint8>(CodeNumber(code));
    } else {
        return std::nullopt;
    }

    QByteArray body;
    switch (form) {
    case RoomBody::Data:
        body = data;
        break;
    case RoomBody::Join:
        // The target is kept for full-room retries; Ycht also stores it as the last room request
        // and sends it as a "join" command line.
        s.JoinTarget = data;
        if (ycht)
            s.LastRoomRequest = data;
        body = ycht ? "join " + data : data;
        break;
    case RoomBody::Away:
        // "10" carries the custom message; the other states a single blank.
        body = s.RoomCaption;
        body.append(S).append(data).append(S).append(data == "10" ? p.Text() : QByteArray(" "));
        break;
    case RoomBody::RoomText:
        body = s.RoomName + '\x01' + data;
        break;
    case RoomBody::Tell:
        body = ycht ? "tell " + p.Text() + ' ' + data : s.LoginId + '\x01' + p.Text() + '\x01' + data;
        break;
    case RoomBody::Goto:
        body = "goto " + data;
        break;
    case RoomBody::RoomRef:
        // Base "Lobby" with number 12 gives "Lobby:12".
        body = s.RoomBase + ':' + QByteArray::number(s.RoomNumber);
        break;
    }
    if (ycht)
        body = ReplaceSoundTags(body, client.Settings().Read(Setting::YchtSoundDelimiter));
    auto packet = BuildVovuPacket(s, type, body);
    if (!packet)
        return std::nullopt;
    return EncodedCommand{std::move(*packet), type};
}
