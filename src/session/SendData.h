#pragma once
// The outbound road every protocol shares: a command code and its data go to the encoder of the
// kind in force (room chat, messenger and iVovu each keep theirs in their own folder and the
// client installs them in the session), and the bytes go out on the chat connection.

#include "wire/ChatCodes.h"

#include <QByteArray>
#include <QList>
#include <optional>

class SessionContext;

// The optional parameter of a command: missing, one text (recipient, custom message, room id) or
// an array of fields. Reading an element that is not there gives empty text.
class SendParam {
public:
    SendParam() = default;
    SendParam(const char* text) : SendParam(QByteArray(text)) { }
    SendParam(QByteArray text) : items_{std::move(text)}, kind_(Kind::Text) { }
    SendParam(QList<QByteArray> items) : items_(std::move(items)), kind_(Kind::Array) { }

    bool IsMissing() const { return kind_ == Kind::Missing; }
    bool IsArray() const { return kind_ == Kind::Array; }
    QByteArray Text() const { return kind_ == Kind::Text ? items_.first() : QByteArray(); }
    QByteArray operator[](qsizetype i) const { return kind_ == Kind::Array ? items_.value(i) : QByteArray(); }

private:
    enum class Kind { Missing, Text, Array };
    QList<QByteArray> items_;
    Kind kind_ = Kind::Missing;
};

struct EncodedCommand {
    QByteArray bytes;
    int code; // as rewritten: on "YCHT" and "VCHT" the packet type (17 -> 113 on "YCHT", 162 -> 67)
};

// Turns a command into the bytes of one protocol, with its side effects on the session.
using CommandEncoder = std::optional<EncodedCommand> (*)(
    SessionContext& client, QByteArray data, Command code, const SendParam& p);

// Every "<snd=" (any letter case) becomes "<" + the delimiter: the Yahoo! room server only
// passes sound tags under its own name.
QByteArray ReplaceSoundTags(const QByteArray& text, const QByteArray& delimiter);

// The bytes of a command for the kind in force, with its side effects on the session; nothing
// when the command sends nothing (a code the kind does not know, a messenger join of the current
// room, a room creation without its array, an authentication that fails, a body over 65535 bytes).
std::optional<EncodedCommand> EncodeCommand(
    SessionContext& client, QByteArray data, Command code, const SendParam& p = {});

// Encodes and hands the bytes to SendPacket. Returns the code as rewritten (the caller's code
// when nothing was sent).
int SendData(SessionContext& client, const QByteArray& data, Command code, const SendParam& p = {});

// The join command for the room.
void JoinRoom(SessionContext& client, const QByteArray& room);
