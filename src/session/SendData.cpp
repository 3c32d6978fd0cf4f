/*
 * Encodes each command with the encoder installed for the session's kind, updating the session's
 * activity time and away state first, then sends the bytes on the chat connection.
 */
#include "session/SendData.h"

#include "session/Connection.h"
#include "session/SessionContext.h"

QByteArray ReplaceSoundTags(const QByteArray& text, const QByteArray& delimiter)
{
    // ASCII lowercasing keeps every byte in its place, so each index found in lower is also valid
    // in text.
    const QByteArray lower = text.toLower();
    qsizetype at = lower.indexOf("<snd=");
    if (at < 0)
        return text;
    QByteArray out;
    qsizetype from = 0;
    for (; at >= 0; at = lower.indexOf("<snd=", from)) {
        out.append(QByteArrayView(text).sliced(from, at - from)).append('<').append(delimiter);
        // Skips the five bytes of the tag: "a<SND=b" with delimiter "x=" becomes "a<x=b".
        from = at + 5;
    }
    return out.append(QByteArrayView(text).sliced(from));
}

std::optional<EncodedCommand> EncodeCommand(SessionContext& client, QByteArray data, Command code, const SendParam& p)
{
    VovuSession& s = client.Session();
    // Pings and all iVovu commands leave the activity time as it is.
    if (!s.Is(ProtocolKind::Ivovu) && code != Command::Ping)
        s.LastActivity = QDateTime::currentDateTime();
    // Every kind follows the away state it sends, so auto-away is not repeated and speaking
    // returns the user.
    if (code == Command::Away && (s.IsRoomChat() || s.Is(ProtocolKind::Ymsg)))
        s.IsAway = data != "0";
    const CommandEncoder encode = client.Encoder(s.Kind);
    // A kind with no installed encoder sends nothing.
    return encode ? encode(client, std::move(data), code, p) : std::nullopt;
}

int SendData(SessionContext& client, const QByteArray& data, Command code, const SendParam& p)
{
    const auto command = EncodeCommand(client, data, code, p);
    if (!command)
        return CodeNumber(code);

    client.Connection().SendPacket(command->bytes);
    return command->code;
}

void JoinRoom(SessionContext& client, const QByteArray& room)
{
    SendData(client, room, Command::Join);
}
