/*
 * Connects the messenger side of one client to the session, the display and the user list. Each
 * received packet goes to the dispatcher together with a road built from the held references, and
 * both use the shared state_. That state and the reconnect backoff are reset whenever a new logon
 * starts. A "DHTML" web logon first fetches the buddy-list page, and only its answer opens the
 * messenger connection. A connection the peer drops is retried with backoff when the logon had
 * been accepted, and is given up when it had not.
 */
#include "messenger/Messenger.h"

#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "session/HttpDownload.h"
#include "session/Logon.h"
#include "session/RetryBackoff.h"
#include "session/SessionContext.h"
#include "users/RoomUserList.h"
#include "wire/YMSG.h"

#include <QUrl>

namespace {

// These tags tell which HttpDownload request a Complete signal answers; only the buddy-list tag is
// acted on, and the log-out answer is never read.
constexpr QByteArrayView kBuddyListTag = "BuddyList";
constexpr QByteArrayView kLogoutTag = "Logout";
// Used wherever the session's ServerPort is zero.
constexpr quint16 kMessengerPort = 5050;

} // namespace

Messenger::Messenger(SessionContext& client, DisplayPipeline& display, RoomUserList& users, QObject* parent)
    : QObject(parent), client_(client), display_(display), users_(users),
      web_(std::make_unique<HttpDownload>(client.Network(), client.Settings())),
      reconnect_(std::make_unique<RetryBackoff>(2000, 5))
{
    connect(web_.get(), &HttpDownload::Complete, this, &Messenger::WebPageArrived);
    // A new logon clears refused, answeredChallenge and the flags, so a refusal from an earlier
    // attempt cannot block this one or its reconnects.
    connect(&client, &SessionContext::LogonStarted, this, [this] {
        state_.Reset();
        reconnect_->Reset();
    });
    connect(&client, &SessionContext::ChatDisconnected, this, &Messenger::Disconnected);
}

Messenger::~Messenger() = default;

void Messenger::Dispatch(const YmsgPacket& packet)
{
    // The road holds references only, so the dispatcher's changes land directly in state_ and the
    // session.
    DispatchYmsgPacket(Road(), packet);
    // A session that got back in starts the reconnect count again.
    if (state_.loggedOn && reconnect_->Attempts() > 0)
        reconnect_->Reset();
}

// Any code other than MsgKind::Talk is shown as an emote. The own alias is marked active and
// embedded sounds play before the line is displayed.
void Messenger::ShowEcho(int code, const QByteArray& text)
{
    const VovuSession& s = client_.Session();
    users_.MarkUserActive(s.Alias);
    display_.SoundHook().PlayEmbeddedSounds(text);
    display_.DisplayText(s.Alias, text, code == MsgKind::Talk ? MsgKind::Talk : MsgKind::Emote);
}

// The flags are cleared on every close, even one that returns early below, so the next packet
// starts the logon bookkeeping afresh.
void Messenger::Disconnected(bool byPeer)
{
    VovuSession& s = client_.Session();
    const bool wasLoggedOn = state_.loggedOn;
    state_.loggedOn = false;
    state_.vovuOnline = false;
    state_.vovuLogonSent = false;
    if (!byPeer || !s.Is(ProtocolKind::Ymsg) || s.Closing || state_.refused)
        return;
    // A peer close before the logon was accepted is not retried; refused also stops any later
    // close from reconnecting until LogonStarted resets it.
    if (!wasLoggedOn) {
        // Closed before the logon was accepted: most likely refused. Asking again would only be
        // refused again.
        state_.refused = true;
        emit client_.StatusLine(state_.answeredChallenge
                ? QByteArray("<b><font color=#FF0000>*** The messenger service closed the connection "
                             "before the logon completed. Check the alias and password and log on "
                             "again.")
                : QByteArray("<b><font color=#FF0000>*** The messenger service closed the connection "
                             "before the logon completed."));
        emit client_.LogonDialogWanted();
        return;
    }
    // Host and port are copied now; the callback checks Closing and the connection again when it
    // fires, because a logon may have happened in the meantime.
    SessionContext* client = &client_;
    const QByteArray host = s.ServerHost;
    const quint16 port = s.ServerPort ? s.ServerPort : kMessengerPort;
    // The delay is read before Schedule so the status line names this attempt's wait, for example
    // 2000 ms becomes 2 seconds.
    const int seconds = reconnect_->NextDelayMs() / 1000;
    // A false return means the attempts are used up: the user is told and the logon dialog opens.
    if (reconnect_->Schedule([client, host, port] {
            if (!client->Session().Closing && !client->Connection().IsConnected())
                client->Connection().ConnectVovu(host, port);
        })) {
        emit client_.StatusLine(
            "Connection lost; reconnecting in " + QByteArray::number(seconds) + " seconds...", StatusStyle::System);
    } else {
        emit client_.StatusLine(
            "Connection lost; the server did not come back. Log on again when it does.", StatusStyle::System);
        emit client_.LogonDialogWanted();
    }
}

void Messenger::WebLoginDone()
{
    const VovuSession& s = client_.Session();
    // Runs only for a "YMSG" session that is not in messenger mode, which is the web ("DHTML")
    // logon.
    if (!s.Is(ProtocolKind::Ymsg) || s.MessengerMode)
        return;
    const int id = web_->CreateRequest(kBuddyListTag.toByteArray());
    web_->StartRequest(
        id, QUrl::fromEncoded(client_.VerInfo(Setting::BuddyListHost) + "/config/get_buddylist?.src=bl"));
}

void Messenger::Follow(Logon& logon)
{
    connect(&logon, &Logon::WebLoginDone, this, &Messenger::WebLoginDone);
}

void Messenger::WebPageArrived(const QByteArray& page, int id)
{
    // Answers to other requests, such as the log-out, end here.
    if (web_->Tag(id) != kBuddyListTag)
        return;
    VovuSession& s = client_.Session();
    if (!s.Is(ProtocolKind::Ymsg) || s.MessengerMode)
        return;
    // The buddies are loaded first; the connection opens only if it is not open already.
    LoadYahooBuddies(Road(), page);
    if (!client_.Connection().IsConnected())
        client_.Connection().ConnectVovu(s.ServerHost, s.ServerPort ? s.ServerPort : kMessengerPort);
}

void Messenger::LogOff()
{
    const VovuSession& s = client_.Session();
    // The pending reconnect is cancelled first, so no scheduled attempt reopens the connection
    // after this log-off.
    reconnect_->Cancel();
    client_.Connection().DisconnectSocket();
    client_.Connection().CloseEventConnection();
    // The web log-out is sent only for the "YCHT" and "YMSG" kinds; the chat page is
    // percent-encoded so it fits into the .done parameter.
    if (!s.Is(ProtocolKind::Ycht) && !s.Is(ProtocolKind::Ymsg))
        return;
    // The web session ends too; nobody waits for the answer.
    const QByteArray done = QUrl::toPercentEncoding(QString::fromLatin1(client_.VerInfo(Setting::ChatPage)));
    const int id = web_->CreateRequest(kLogoutTag.toByteArray());
    web_->StartRequest(
        id, QUrl::fromEncoded(client_.VerInfo(Setting::LoginHost) + "/config/login?logout=1&.src=chat&.done=" + done));
}
