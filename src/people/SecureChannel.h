#pragma once
// The secure channel: a hidden exchange of control messages that sets the key of "Crypt" private
// messages between two users of the client. The key is that pair's alone: a channel with one
// person changes nothing for the others.
//
// On the wire a control message is a private message whose text is "SCH SC" and whose extra field
// (after a field separator, so only the room-chat protocols carry it) is the command, scrambled
// with the fixed channel key and Base32-encoded. Anybody may send anything, so this side trusts
// little of it:
// - a "request" is answered only after the user said yes, one question per peer at a time;
// - "listen" and "sync" are taken only from a peer this client asked for a channel, and only
//   within a minute of asking; each ask is good for one answer;
// - the current key is never handed out: a channel always starts with a fresh key;
// - keys come from the system's random source and never hold a zero byte, the field separator
//   bytes, CR, LF or the 0x01 of the chat server's private-message body, nor blanks at an edge.
// The key still crosses the service scrambled with a key everybody knows: this keeps casual
// readers out, it is not privacy, and the windows say so.
//
// A command of any bytes or length costs one Base32 decode and one scramble of its length.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <functional>

class SecureChannel {
public:
    // What the channel needs from the road of private messages and from the desktop.
    struct Peers {
        // A hidden private message (no echo): a control message, or a plain text.
        std::function<void(const QByteArray& to, const QByteArray& text)> sendHidden;
        // A yes/no question; the answer comes later.
        std::function<void(const QByteArray& question, std::function<void(bool)> answer)> ask;
        // A line for the main chat view (markup), and a line for the peer's conversation.
        std::function<void(const QByteArray& line)> notice;
        std::function<void(const QByteArray& peer, const QByteArray& line)> conversationNotice;
        // The key of "Crypt" private messages with the peer changes.
        std::function<void(const QByteArray& peer, const QByteArray& key)> setKey;
        // Milliseconds of a steady clock.
        std::function<qint64()> now;
        // Bytes from the system's random source.
        std::function<quint32()> random;
    };

    SecureChannel(QByteArray controlKey, Peers peers);

    // The visible text of a control message.
    static constexpr QByteArrayView kMarker = "SCH SC";
    // The text sent for a command: the marker, a field separator, then the scrambled command.
    QByteArray ControlMessage(const QByteArray& command) const;
    // The command a control message's extra fields carry; empty when they do not decode.
    QByteArray ReadCommand(const QByteArray& secureData) const;

    // The user asked for a channel with a peer.
    void Request(const QByteArray& peer);
    // A control message from a peer (the extra fields of its private message).
    void Received(const QByteArray& peer, const QByteArray& secureData);

    // A fresh key: five bytes that survive every server's private message.
    static QByteArray MakeKey(const std::function<quint32()>& random);

    static constexpr qint64 kAnswerWindowMs = 60 * 1000;
    static constexpr int kMaxOpenAsks = 32;

private:
    // Starts a channel with a fresh key and sends it to the peer.
    void Create(const QByteArray& peer);
    // True (and the ask used up) when this client asked the peer within the answer window.
    bool TakeAsk(const QByteArray& peer);
    void AskUser(const QByteArray& peer, bool fileTransfer);
    void Established(const QByteArray& peer);

    QByteArray controlKey_;
    Peers peers_;
    QHash<QByteArray, qint64> asked_; // lower-case peer -> when this client asked
    QSet<QByteArray> questions_;      // lower-case peers with a question open
};
