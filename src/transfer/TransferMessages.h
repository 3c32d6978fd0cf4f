#pragma once
// What file transfer says inside private messages, and the checks an offer from the network must
// pass before it reaches the user or the disk.
//
// Every transfer message is a private message whose visible text is the offer line and whose
// hidden extension tag "<font ext ;;51;" + Base32(payload) + ">" carries the payload. The payload
// starts with the byte 1 and a code byte: 0 offer (name, token, "address:port", size, description,
// NUL-separated), 1 declined, 2 aborted (each followed by the token). Parsing never fails loudly:
// a text or payload that does not fit gives nothing, and costs at most a copy of its bytes.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

namespace Transfer {

enum class Code { Offer = 0, Decline = 1, Abort = 2 };

struct Offer {
    QByteArray name; // the file's name without its folder
    QByteArray token;
    QByteArray address; // "ip:port" of the sender's server
    qint64 size = 0;
    QByteArray description;
    bool operator==(const Offer&) const = default;
};

struct Message {
    Code code = Code::Offer;
    QByteArray token; // of every code
    Offer offer;      // code Offer only
    bool operator==(const Message&) const = default;
};

// The private-message texts.
QByteArray OfferText(const Offer& offer);
QByteArray DeclineText(const QByteArray& token);
QByteArray AbortText(const QByteArray& token);
// The notice the receiver sends on accepting: a random number and its own address.
QByteArray AcceptanceText(quint32 number, const QByteArray& localAddress);

// The decoded payload of a private message that carries a transfer message; nothing for any other.
std::optional<QByteArray> PayloadOf(const QByteArray& pmText);
// A payload as a message; nothing when it is not one this client acts on (an unknown code, an
// offer short of fields, a token that is not 1 to 64 letters and digits, a size that is not a
// whole number).
std::optional<Message> ParsePayload(const QByteArray& payload);

// 128 random bits from the system's generator, as 32 hexadecimal digits.
QByteArray NewToken();

// The sender's address in an offer: only a literal IPv4 or IPv6 address (no host name is ever
// looked up) and a port 1 to 65535.
struct Endpoint {
    QHostAddress host;
    quint16 port = 0;
};
std::optional<Endpoint> ParseEndpoint(const QByteArray& address);
QByteArray EndpointText(const QHostAddress& host, quint16 port);

// The offered name as a name to save under: refused (nothing) when it is empty, longer than
// 200 bytes, holds a "/" or "\", a control byte, or begins with a dot.
std::optional<QString> SafeFileName(const QByteArray& offered);
// The first of "name.ext", "name (2).ext", "name (3).ext" ... not yet in the folder; nothing
// when none is free or the path would leave the folder.
std::optional<QString> FreeTarget(const QString& folder, const QString& name);

// Sizes as the transfer windows write them: "500 bytes", "1.5kb", "3mb".
QByteArray SizeText(qint64 bytes);

} // namespace Transfer
