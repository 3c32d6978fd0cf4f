/*
 * Runs the key exchange of secure channels over hidden private messages. ControlMessage scrambles
 * commands with the fixed control key and Base32-encodes them, and ReadCommand reads them back.
 * Request records an ask per peer with its time. Received dispatches on the first word of a
 * decoded command: a request becomes a question to the user, while "listen" and "sync" are taken
 * only against an unexpired ask, which TakeAsk uses up. Create draws a fresh key, sets it locally
 * and sends it as "sync"; all outside effects go through the Peers callbacks.
 */
#include "people/SecureChannel.h"

#include "storage/TextCipher.h"
#include "wire/Base32.h"
#include "wire/YCHT.h"

namespace {

constexpr QByteArrayView kRequest = "private.messagechannel.request";
constexpr QByteArrayView kFileRequest = "private.filetransfer.request";
constexpr QByteArrayView kFileCancel = "private.filetransfer.cancel";
constexpr QByteArrayView kListen = "private.messagechannel.listen";
constexpr QByteArrayView kSync = "private.messagechannel.sync";
constexpr QByteArrayView kEstablished = "A secure channel request was established";

// A key byte that no server's private message changes or cuts.
bool KeyByte(quint8 b, bool edge)
{
    // MakeKey draws again for any byte rejected here; a space or tab is refused only at the first
    // and last position.
    switch (b) {
    case 0x00:
    case 0x01: // the chat server's body separator
    case '\n':
    case '\r':
    case 0x80: // the field separator's bytes
    case 0xC0:
        return false;
    case ' ':
    case '\t':
        return !edge;
    default:
        return true;
    }
}

} // namespace

SecureChannel::SecureChannel(QByteArray controlKey, Peers peers)
    : controlKey_(std::move(controlKey)), peers_(std::move(peers))
{ }

QByteArray SecureChannel::ControlMessage(const QByteArray& command) const
{
    return kMarker.toByteArray() + FieldSeparator.toByteArray() +
        Base32Encode(TextCipher::CipherText(command, controlKey_));
}

QByteArray SecureChannel::ReadCommand(const QByteArray& secureData) const
{
    // Several extra fields arrive joined by 0x01; the command is the first.
    const qsizetype end = secureData.indexOf('\x01');
    // An empty decode gives an empty command, which matches no word in Received and so does
    // nothing.
    const QByteArray decoded = Base32Decode(end < 0 ? secureData : secureData.left(end));
    // The same CipherText call with the same key both scrambles a command and reads it back.
    return decoded.isEmpty() ? QByteArray() : TextCipher::CipherText(decoded, controlKey_);
}

QByteArray SecureChannel::MakeKey(const std::function<quint32()>& random)
{
    constexpr int kLength = 5;
    QByteArray key;
    while (key.size() < kLength) {
        // Only the low byte of each random value is used. With kLength 5, positions 0 and 4 are
        // edges: a space drawn first is dropped and drawn again, while the same space drawn third
        // is kept.
        const auto b = static_cast<quint8>(random() & 0xFF);
        if (KeyByte(b, key.isEmpty() || key.size() == kLength - 1))
            key.append(char(b));
    }
    return key;
}

void SecureChannel::Request(const QByteArray& peer)
{
    if (peer.isEmpty())
        return;
    // Asks that ran out are dropped first, so a long run does not keep them.
    const qint64 now = peers_.now();
    // Pruning before the cap check lets asks older than a minute free their places.
    asked_.removeIf([now](QHash<QByteArray, qint64>::iterator it) { return now - it.value() > kAnswerWindowMs; });
    // A peer that already has an ask may ask again even at the cap; the insert then renews its
    // time.
    if (asked_.size() >= kMaxOpenAsks && !asked_.contains(peer.toLower())) {
        peers_.notice("*** Too many secure channel requests are waiting for an answer; try again in a minute.");
        return;
    }
    asked_.insert(peer.toLower(), now);
    peers_.notice("*** Secure channel request sent to " + peer);
    peers_.sendHidden(peer, ControlMessage(kRequest.toByteArray()));
}

void SecureChannel::Received(const QByteArray& peer, const QByteArray& secureData)
{
    const QByteArray command = ReadCommand(secureData);
    const qsizetype space = command.indexOf(' ');
    // Only the command word is lower-cased; the argument, a key for "sync", keeps its bytes.
    const QByteArray word = (space < 0 ? command : command.left(space)).toLower();
    const QByteArray argument = space < 0 ? QByteArray() : command.mid(space + 1);
    if (word == kRequest) {
        AskUser(peer, false);
    } else if (word == kFileRequest) {
        AskUser(peer, true);
    } else if (word == kListen || word == kSync) {
        // "listen" carries nothing; a "sync" key must be 1 to 255 bytes with no zero. A bad key
        // stops before TakeAsk, so the ask stays for a later answer.
        const bool keyOk =
            word == kListen || (!argument.isEmpty() && argument.size() <= 255 && !argument.contains('\0'));
        if (!keyOk || !TakeAsk(peer)) {
            peers_.notice(
                "*** A secure channel command from " + peer + " was ignored: this client did not ask for one.");
            return;
        }
        if (word == kListen) {
            // A peer that asks for the key gets a fresh one, never the key in use.
            Create(peer);
            peers_.sendHidden(peer, kEstablished.toByteArray());
            return;
        }
        // The peer's key is used as sent, and the established text then tells the peer that the
        // channel is up.
        peers_.setKey(peer, argument);
        peers_.sendHidden(peer, kEstablished.toByteArray());
        peers_.notice("Your secure channel request was accepted and channel established");
        Established(peer);
    }
    // "private.filetransfer.cancel", "FT" and anything else: nothing.
}

void SecureChannel::AskUser(const QByteArray& peer, bool fileTransfer)
{
    const QByteArray key = peer.toLower();
    // Further requests from a peer with an open question, or beyond 32 open questions, are dropped
    // without a reply.
    if (questions_.contains(key) || questions_.size() >= kMaxOpenAsks)
        return;
    questions_.insert(key);
    peers_.ask(peer + " asks you for a secure channel conversation. Do you accept?",
        [this, peer, key, fileTransfer](bool yes) {
            // The question slot is freed on either answer, so the peer may ask again.
            questions_.remove(key);
            if (yes)
                Create(peer);
            else if (fileTransfer)
                peers_.sendHidden(peer, ControlMessage(kFileCancel.toByteArray()));
        });
}

void SecureChannel::Create(const QByteArray& peer)
{
    const QByteArray key = MakeKey(peers_.random);
    // The key is set before the sync goes out, so messages to the peer use it from then on.
    peers_.setKey(peer, key);
    peers_.sendHidden(peer, ControlMessage(kSync.toByteArray() + ' ' + key));
    Established(peer);
}

bool SecureChannel::TakeAsk(const QByteArray& peer)
{
    const auto it = asked_.constFind(peer.toLower());
    if (it == asked_.cend())
        return false;
    const bool inTime = peers_.now() - it.value() <= kAnswerWindowMs;
    // The ask is removed even when it comes too late, so a late answer uses it up as well.
    asked_.erase(it);
    return inTime;
}

void SecureChannel::Established(const QByteArray& peer)
{
    peers_.conversationNotice(peer,
        "*** Encrypted private messages with " + peer +
            " now use a new key. The key crossed the chat service scrambled, not "
            "enciphered: this keeps casual readers out, it is not private.");
}
