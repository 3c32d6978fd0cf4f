/*
 * Carries private messages both ways. An incoming message passes, in order, the ignore list, a
 * repeat check, the secure channel's commands, the away reply, the installed filter and
 * deciphering, and is then shown by the PM window setting. An outgoing one is encoded, possibly
 * enciphered, sent and echoed. Conversations open on demand up to kMaxConversations, and per-peer
 * secure-channel keys are kept up to kMaxChannelKeys, the oldest dropped first.
 */
#include "people/PrivateMessages.h"

#include "common/Log.h"
#include "common/SameName.h"
#include "common/Text1252.h"
#include "composer/Away.h"
#include "composer/Composer.h"
#include "display/DisplayPipeline.h"
#include "session/Prompter.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "storage/TextCipher.h"
#include "users/RoomUserList.h"
#include "wire/YCHT.h"

#include <QPointer>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>

namespace {

// Prefix of enciphered text; it is stripped before deciphering, both on arrival and in the echo.
constexpr QByteArrayView kCryptMark = "CHC";
// The away reply goes to this many different senders in a run at most, so that a flood of new
// names does not turn the client into a sender of replies.
constexpr qsizetype kMaxReplied = 1000;

// A steady clock, so the secure channel's timing does not move when the wall clock is changed.
qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

PrivateMessages::PrivateMessages(
    SessionContext& client, DisplayPipeline& display, Composer& composer, RoomUserList& users, QObject* parent)
    : QObject(parent), client_(client), display_(display), composer_(composer), users_(users)
{
    // The Ask answer may come after this object is gone; self turns it into no call then.
    QPointer<PrivateMessages> self(this);
    SecureChannel::Peers peers;
    // Secure-channel messages go as SecureCryptHide and hidden, so they get no composer encoding
    // and no echo.
    peers.sendHidden = [this](const QByteArray& to, const QByteArray& text) {
        PrivateMessage(to, text, PmType::SecureCryptHide, nullptr, false, true);
    };
    peers.ask = [this, self](const QByteArray& question, std::function<void(bool)> answer) {
        client_.Ui().Ask(QStringLiteral("Secure Channel"), Text1252::ToUnicode(question), [self, answer](bool yes) {
            if (self)
                answer(yes);
        });
    };
    peers.notice = [this](const QByteArray& line) { Notice(line); };
    // The notice goes into the peer's open conversation, or into the main view when there is none.
    peers.conversationNotice = [this](const QByteArray& peer, const QByteArray& line) {
        PmConversation* c = Find(peer);
        Notice(line, c ? &c->Transcript() : nullptr);
    };
    peers.setKey = [this](const QByteArray& peer, const QByteArray& key) { SetChannelKey(peer, key); };
    peers.now = &SteadyMs;
    peers.random = [] { return QRandomGenerator::system()->generate(); };
    secure_ = std::make_unique<SecureChannel>(
        TextCipher::CipherKey(client.Settings(), Setting::SecureChannelKey), std::move(peers));
}

PrivateMessages::~PrivateMessages() = default;

QByteArray PrivateMessages::Key(const QByteArray& name) const
{
    // The lookup is lower-case, so the key does not depend on the case the name arrives in. Peers
    // without a channel use the common key.
    const auto it = channelKeys_.constFind(name.toLower());
    return it != channelKeys_.cend() ? *it : TextCipher::CipherKey(client_.Settings(), Setting::Encryptkey);
}

void PrivateMessages::SetChannelKey(const QByteArray& peer, const QByteArray& key)
{
    const QByteArray name = peer.toLower();
    // Eviction follows the order in which channels were first set, not their use. A new key for a
    // known peer keeps its place.
    if (!channelKeys_.contains(name)) {
        if (channelOrder_.size() >= kMaxChannelKeys) {
            const QByteArray oldest = channelOrder_.takeFirst();
            channelKeys_.remove(oldest);
            Notice("*** The secure channel with " + oldest + " is closed: " + QByteArray::number(kMaxChannelKeys) +
                " channels at most are kept. Encrypted messages with " + oldest + " use the common key again.");
        }
        channelOrder_.append(name);
    }
    channelKeys_.insert(name, key);
}

bool PrivateMessages::IsFriend(const QByteArray& name) const
{
    const QList<QByteArray> friends = client_.OnlineBuddies().Keys();
    return std::any_of(friends.begin(), friends.end(), [&](const QByteArray& f) { return SameName(f, name); });
}

void PrivateMessages::ProcessIncomingIM(
    const QByteArray& sender, const QByteArray& received, const QByteArray& secureData)
{
    if (users_.Ignore().IsIgnored(sender.toLower()))
        return;
    QByteArray text = received.trimmed();
    // Exactly one pair of surrounding quotes goes: hi in quotes becomes hi, and a lone quote
    // character (size 1) stays.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.sliced(1, text.size() - 2);
    // The same private message again (a server that repeats itself) shows once; the secure
    // channel's marker is the same text for every command, so it always goes through.
    if (text.toLower() != "sch sc") {
        // Only the last message is remembered, so a repeat shows again once anything else came in
        // between. The \x01 keeps the sender and the text apart.
        const QByteArray key = sender + '\x01' + text;
        if (key == lastPm_)
            return;
        lastPm_ = key;
    }
    // The "SCH " prefix in any case goes to the secure channel with its data and is never shown.
    if (text.toUpper().startsWith("SCH ")) {
        secure_->Received(sender, secureData);
        return;
    }

    MemIniFile& settings = client_.Settings();
    if (CheckifIsAway(settings, composer_, sender)) {
        qCDebug(lcPeople, "refused a private message from %s", sender.constData());
        const QByteArray lower = sender.toLower();
        // A sender already in replied_ gets no further reply, and once kMaxReplied names are
        // recorded nobody new gets one. An empty away message sends nothing but still records the
        // sender.
        if (replied_.contains(lower) || replied_.size() >= kMaxReplied)
            return;
        replied_.insert(lower);
        qCDebug(lcPeople, "away reply to %s", sender.constData());
        const QByteArray reply = settings.Read(Setting::AwayMessage);
        if (!reply.isEmpty())
            PrivateMessage(sender, reply, PmType::Plain);
        return;
    }
    // A filter that returns true takes the message, so nothing is deciphered, beeped or shown.
    if (filter_ && filter_(sender, text))
        return;
    // An enciphered message from another user of the client reads in clear with the key of its
    // sender: the key of their secure channel, or the common one.
    if (text.startsWith(kCryptMark))
        text = TextCipher::CipherText(text.sliced(kCryptMark.size()), Key(sender));
    if (settings.ReadInt(Setting::PMBeep) > 0)
        client_.Ui().Beep();
    // 0 shows the message in the main view and 1 in the sender's conversation. Any other value
    // shows nothing, though a beep set to sound has already done so.
    switch (settings.ReadInt(Setting::PMWindowState)) {
    case 0:
        display_.DisplayText(sender, text, MsgKind::PmInMainView);
        break;
    case 1:
        ShowInConversation(sender, text);
        break;
    default:
        break;
    }
}

void PrivateMessages::ShowInConversation(const QByteArray& sender, const QByteArray& text)
{
    // A message without a sender has no correspondent to open a window for.
    if (sender.isEmpty()) {
        display_.DisplayText(sender, text, MsgKind::PmInMainView);
        return;
    }
    PmConversation* c = Open(sender);
    // Open fails only at kMaxConversations, since the sender is not empty here.
    if (!c) {
        // Said once until a window closes, so that a flood of new names is not a flood of notices.
        if (!capNoticeShown_)
            Notice("*** " + QByteArray::number(kMaxConversations) +
                " private message windows are open, as many as there can be: new private messages show here. "
                "Close one to open another.");
        capNoticeShown_ = true;
        display_.DisplayText(sender, text, MsgKind::PmInMainView);
        return;
    }
    display_.DisplayText(sender, text, MsgKind::PrivateMessage, &c->Transcript());
    emit c->MessageArrived();
}

bool PrivateMessages::SendTyped(const QByteArray& to, const QString& typed, PmType type, PmConversation* conversation)
{
    const OutgoingText out = composer_.EncodeTyped(typed);
    // Nothing is sent when the composer cannot encode part of the typed text. The status line goes
    // where the user typed it.
    if (!out.unsendable.isEmpty()) {
        display_.DisplayText({}, display_.StatusMarkup(UnsendableMessage(out.unsendable).toUtf8(), StatusStyle::System),
            MsgKind::Plain, conversation ? &conversation->Transcript() : nullptr);
        return false;
    }
    PrivateMessage(to, out.bytes, type, conversation, conversation != nullptr, false, out.form);
    return true;
}

void PrivateMessages::PrivateMessage(const QByteArray& to, const QByteArray& text, PmType type, PmConversation* echo,
    bool echoInWindow, bool hide, TextForm form)
{
    if (to.isEmpty() || text.isEmpty())
        return;
    QByteArray prepared = text;
    // Plain and Crypt go through the composer's outgoing encoding, while Raw, Hide and
    // SecureCryptHide bytes are sent as given. An empty result sends nothing.
    if (type == PmType::Plain || type == PmType::Crypt)
        prepared = composer_.EncodeOutgoingMessage(text, Command::PrivateMessage, form);
    if (prepared.isEmpty())
        return;
    if (type == PmType::Crypt)
        prepared = kCryptMark.toByteArray() + TextCipher::CipherText(prepared, Key(to));
    SendData(client_, prepared, Command::PrivateMessage, to);
    if (hide || type == PmType::Hide || type == PmType::SecureCryptHide)
        return;

    // The echo shows the user's own text in clear, deciphered with the same key, and only up to
    // the first field separator.
    QByteArray shown = prepared;
    if (shown.startsWith(kCryptMark))
        shown = TextCipher::CipherText(shown.sliced(kCryptMark.size()), Key(to));
    if (const qsizetype cut = shown.indexOf(FieldSeparator); cut >= 0)
        shown.truncate(cut);
    // The echo goes to a conversation only with window state 1, when the caller asked for it and a
    // conversation exists for the recipient. Otherwise it lands in the main view.
    if (client_.Settings().ReadInt(Setting::PMWindowState) == 1 && echoInWindow) {
        if (!echo)
            echo = Find(to);
        if (echo) {
            display_.DisplayOwnPm(to, shown, echo->Transcript());
            return;
        }
    }
    display_.DisplayText(to, shown, MsgKind::OwnPmEcho);
}

void PrivateMessages::SendPM(const QByteArray& to, const QByteArray& text)
{
    PrivateMessage(to, text, PmType::Raw);
}

void PrivateMessages::OpenPmWindow(const QByteArray& name)
{
    // With no name, or with private messages set to the main view, the send dialog is asked for
    // instead of a window.
    if (name.isEmpty() || client_.Settings().ReadInt(Setting::PMWindowState) == 0) {
        emit SendPmDialogWanted(name);
        return;
    }
    PmConversation* c = Open(name);
    if (!c) {
        Notice("*** " + QByteArray::number(kMaxConversations) +
            " private message windows are open, as many as there can be. Close one to open another.");
        return;
    }
    emit c->ShowWanted();
}

void PrivateMessages::RequestSecureChannel(const QByteArray& name)
{
    if (!client_.Session().IsRoomChat()) {
        Notice("*** A secure channel needs a room-chat server (VCHT or YCHT): this server does not carry its "
               "control messages.");
        return;
    }
    secure_->Request(name);
}

PmConversation* PrivateMessages::Find(const QByteArray& name) const
{
    for (PmConversation* c : conversations_)
        if (SameName(c->Name(), name))
            return c;
    return nullptr;
}

PmConversation* PrivateMessages::Open(const QByteArray& name)
{
    // An existing conversation is returned even at the cap. A new one is owned by this object and
    // announced before it is returned.
    if (PmConversation* c = Find(name))
        return c;
    if (name.isEmpty() || conversations_.size() >= kMaxConversations)
        return nullptr;
    auto* c = new PmConversation(name, this);
    conversations_.append(c);
    emit ConversationOpened(c);
    return c;
}

void PrivateMessages::Close(PmConversation* conversation)
{
    // deleteLater keeps the object alive until control returns to the event loop. Every call lets
    // the cap notice be said again.
    if (conversations_.removeOne(conversation))
        conversation->deleteLater();
    capNoticeShown_ = false;
}

void PrivateMessages::Notice(const QByteArray& text, ChatView* target)
{
    ChatView& view = target ? *target : display_.MainView();
    RunStyle style;
    style.color = Rgb(255, 0, 0);
    style.face = display_.DisplayFace();
    style.size = display_.DisplaySize();
    // The caret moves to the end first, so the notice is appended after the existing text.
    view.CaretToEnd();
    view.InsertText(text + '\n', style);
}
