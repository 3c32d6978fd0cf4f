#include "session/Connection.h"

#include "session/Prompter.h"
#include "session/ProxySettings.h"
#include "session/Receive.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "wire/YCHT.h"
#include "wire/YMSG.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <algorithm>

namespace {

// The socket reads at most this much ahead of the client; while the screen is paused, the
// rest waits in the operating system and the peer is slowed down.
constexpr qint64 kReadAhead = 256 * 1024;
constexpr int kMaxBackoffSeconds = 60;
// A partial packet that gets no further byte for this long is taken to be out of step (a lying
// length word) when a marker stands inside it. Servers send a packet in one go; a pause this long
// in the middle of one is rare, a marker inside a body rarer still.
constexpr int kStallMs = 1000;

bool ReadsAsTrue(const QByteArray& value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? n != 0 : value.trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

QByteArray VSetValue(const SessionContext& client, const SettingKey& k)
{
    return client.VSet(k.section, k.key, k.def.toByteArray());
}

} // namespace

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

VovuConnection::VovuConnection(SessionContext& client) : client_(client)
{
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &VovuConnection::ReconnectNow);
    stallTimer_.setSingleShot(true);
    stallTimer_.setInterval(kStallMs);
    connect(&stallTimer_, &QTimer::timeout, this, &VovuConnection::OnStall);
    loginReplyTimer_.setSingleShot(true);
    connect(&loginReplyTimer_, &QTimer::timeout, this, &VovuConnection::OnNoLoginReply);
}

VovuConnection::~VovuConnection()
{
    // No handler may run on a half-destroyed client.
    if (chat_)
        chat_->disconnect(this);
    if (event_)
        event_->disconnect(this);
}

void VovuConnection::ConnectVovu(const QByteArray& host, quint16 port)
{
    VovuSession& s = client_.Session();
    s.ServerHost = host;
    s.ServerPort = port;
    s.SocketErrorCount = 0;
    s.YchtVersion = YchtVersionFromSetting(VSetValue(client_, Setting::YchtVersion));
    const auto& dhtml = Setting::YmsgdVersion;
    const quint16 version = client_.VerInfo(dhtml.section, dhtml.key, dhtml.def.toByteArray()).trimmed().toUShort();
    s.YmsgVersion = version ? version : dhtml.def.toByteArray().toUShort();
    OpenChat(port);
}

bool VovuConnection::IsConnected() const
{
    return chat_ && chat_->state() == QAbstractSocket::ConnectedState;
}

QHostAddress VovuConnection::LocalAddress() const
{
    return IsConnected() ? chat_->localAddress() : QHostAddress();
}

void VovuConnection::OpenChat(quint16 port)
{
    reconnectTimer_.stop();
    if (!chat_) {
        chat_ = makeSocket_ ? makeSocket_() : std::make_unique<QTcpSocket>();
        chat_->setReadBufferSize(kReadAhead);
        connect(chat_.get(), &QTcpSocket::connected, this, &VovuConnection::OnConnected);
        connect(chat_.get(), &QTcpSocket::readyRead, this, &VovuConnection::OnReadyRead);
        connect(chat_.get(), &QTcpSocket::disconnected, this, &VovuConnection::OnDisconnected);
        connect(chat_.get(), &QTcpSocket::errorOccurred, this, &VovuConnection::OnError);
        // The proxy carries its credentials from the start; a proxy that asks again refused them,
        // and the unanswered question ends the attempt with that error instead of asking for ever.
    }
    CloseChat(false);
    ApplyProxy(*chat_);
    chat_->connectToHost(QString::fromLatin1(client_.Session().ServerHost), port);
}

void VovuConnection::CloseChat(bool flush)
{
    stallTimer_.stop();
    loginReplyTimer_.stop();
    if (!chat_ || chat_->state() == QAbstractSocket::UnconnectedState)
        return;
    chatClosingByUs_ = true;
    if (flush)
        chat_->disconnectFromHost(); // what was sent last (the log-off) still goes out
    else
        chat_->abort();
    if (chat_->state() == QAbstractSocket::UnconnectedState)
        chatClosingByUs_ = false;
}

void VovuConnection::ApplyProxy(QTcpSocket& socket) const
{
    socket.setProxy(ConfiguredProxy(client_.Settings(), client_.ProxyPassword()));
}

quint16 VovuConnection::ReconnectPort() const
{
    const VovuSession& s = client_.Session();
    return s.Is(ProtocolKind::Ycht) ? 8001 : s.ServerPort;
}

void VovuConnection::ShowLine(const QByteArray& text)
{
    emit client_.StatusLine(text, StatusStyle::System);
}

void VovuConnection::SendPacket(const QByteArray& packet)
{
    if (!IsConnected())
        return;
    if (chat_->write(packet) == packet.size() || IsConnected())
        return;
    // The connection went away under the send: the packet is lost, the connection comes back
    // (from the event loop: the socket may still be inside its own error handling).
    reconnectTimer_.start(0);
}

void VovuConnection::OnConnected()
{
    sessionEndedByServer_ = false;
    VovuSession& s = client_.Session();
    s.RoomName.clear();
    s.MessengerRoomTopic.clear();
    s.MessengerRoomSpaceId.clear();
    s.SendUtf8 = ReadsAsTrue(VSetValue(client_, Setting::VchtUtf));
    s.PendingFragment.clear();
    stallTimer_.stop();
    emit client_.ChatConnected();
    emit client_.StatusLine("Connected!. Sending authentication information, Please Wait.", StatusStyle::SystemBold);
    s.LastPingTime = s.ConnectTime = QDateTime::currentDateTime();
    s.PacketSeen = false;
    loginReplyTimer_.start(loginReplyWaitMs_);
    if (s.Is(ProtocolKind::Ycht))
        SendData(client_, s.LoginId + '\x01' + s.VovuCookie, Command::Login);
    else if (s.Is(ProtocolKind::Vcht))
        SendData(client_, s.LoginId + '\x01' + s.Password, Command::Login);
    else if (s.Is(ProtocolKind::Ymsg) || s.Is(ProtocolKind::Ivovu))
        SendData(client_, {}, Command::Login);
}

void VovuConnection::OnReadyRead()
{
    // Re-entered from a Wait inside a packet handler: the loop below takes the new bytes when
    // that handler is done, so packets stay in order.
    if (handingOff_)
        return;
    handingOff_ = true;
    while (chat_ && !paused_ && !client_.Session().Closing && chat_->bytesAvailable() > 0) {
        client_.Session().SocketErrorCount = 0;
        loginReplyTimer_.stop();
        HandOff(chat_->readAll());
    }
    handingOff_ = false;
    WatchForStall();
}

void VovuConnection::HandOff(QByteArray bytes)
{
    VovuSession& s = client_.Session();
    // Some servers put a 0x00 before a packet. Only at a packet boundary: inside a packet the
    // zero is data (the byte after a split "YCHT" tag).
    if (s.PendingFragment.isEmpty() && !bytes.isEmpty() && bytes[0] == '\0') {
        if (bytes.size() >= 20)
            bytes.remove(0, 1);
        else if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == '\0'; }))
            return;
    }
    if (bytes.isEmpty())
        return;
    if (s.Is(ProtocolKind::Ymsg))
        SplitYmsgInput(client_, std::move(bytes));
    else if (s.IsRoomChat())
        ReceiveVovuData(client_, std::move(bytes));
    else
        emit client_.IchatTextReceived(bytes);
}

void VovuConnection::WatchForStall()
{
    const VovuSession& s = client_.Session();
    // Each arrival starts the wait again; a pause holds the next bytes back, so it is no stall.
    if (!paused_ && IsConnected() && (s.IsRoomChat() || s.Is(ProtocolKind::Ymsg)) && !s.PendingFragment.isEmpty())
        stallTimer_.start();
    else
        stallTimer_.stop();
}

void VovuConnection::OnStall()
{
    // Bytes still in the socket may complete the packet; OnReadyRead takes them and waits anew.
    // Inside a packet handler (a Wait) the receive loop is busy: it waits anew when it is done.
    if (handingOff_ || paused_ || !IsConnected() || chat_->bytesAvailable() > 0 || client_.Session().Closing)
        return;
    handingOff_ = true;
    if (client_.Session().Is(ProtocolKind::Ymsg))
        GiveUpStalledYmsgPacket(client_);
    else
        GiveUpStalledVovuPacket(client_);
    handingOff_ = false;
    OnReadyRead(); // bytes that came meanwhile, and the wait for a packet still partial
}

void VovuConnection::OnNoLoginReply()
{
    // Bytes the pause holds back are an answer.
    if (!IsConnected() || HeldBytes() > 0)
        return;
    const VovuSession& s = client_.Session();
    const QByteArray host = s.ServerHost;
    const quint16 port = s.ServerPort;
    const QByteArray where = host + ':' + QByteArray::number(port);
    ShowLine("*** The server " + where + " does not answer; the connection is closed.");
    reconnectTimer_.stop();
    emit client_.ChatDisconnected(false);
    CloseEventConnection();
    CloseChat(false);
    // As after a failed logon: try again, or back to the logon dialog.
    QPointer<VovuConnection> self(this);
    client_.Ui().Ask(QStringLiteral("VesperVovu"),
        QStringLiteral("The server %1 does not answer. Try again?").arg(QString::fromLatin1(where)),
        [self, host, port](bool again) {
            if (!self || self->IsConnected())
                return;
            if (again)
                self->ConnectVovu(host, port);
            else
                emit self->client_.LogonDialogWanted();
        });
}

void VovuConnection::SetPaused(bool paused)
{
    paused_ = paused;
    if (paused_)
        stallTimer_.stop();
    if (!paused_ && IsConnected())
        OnReadyRead();
}

qint64 VovuConnection::HeldBytes() const
{
    return chat_ ? chat_->bytesAvailable() : 0;
}

void VovuConnection::OnDisconnected()
{
    stallTimer_.stop();
    loginReplyTimer_.stop();
    if (chatClosingByUs_) {
        chatClosingByUs_ = false;
        return;
    }
    // A drop while in a room comes back to that room with "AutoReconnect" on; a server that said
    // why it ended the session (a refused or replaced logon) is not called again.
    VovuSession& s = client_.Session();
    const bool wasInRoom = !s.RoomName.isEmpty() && !sessionEndedByServer_;
    sessionEndedByServer_ = false;
    emit client_.ChatDisconnected(true);
    CloseEventConnection();
    ShowLine("You have disconnected.");
    if (wasInRoom && !s.ForgetLogon && !s.Closing && client_.Settings().ReadBool(Setting::AutoReconnect)) {
        ++s.SocketErrorCount;
        ScheduleReconnect();
    }
}

void VovuConnection::ServerEndedSession()
{
    sessionEndedByServer_ = true;
}

void VovuConnection::ScheduleReconnect()
{
    const int seconds = std::min(kMaxBackoffSeconds, 1 << std::min(client_.Session().SocketErrorCount, 6));
    ShowLine("Reconnecting in " + QByteArray::number(seconds) + " seconds...");
    reconnectTimer_.start(seconds * 1000);
}

void VovuConnection::OnError()
{
    // A close by the peer is not an error here: OnDisconnected tells it.
    if (chatClosingByUs_ || chat_->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    if (const ProxyFault fault = ProxyFaultOf(chat_->error()); fault != ProxyFault::None) {
        // Trying again would meet the same proxy: the settings have to change first.
        const QByteArray text = ProxyFaultText(client_.Settings(), fault);
        ShowLine("*** " + text);
        CloseChat(false);
        client_.Ui().Inform(QStringLiteral("VesperVovu"), QString::fromLatin1(text), true);
        emit client_.LogonDialogWanted();
        return;
    }
    VovuSession& s = client_.Session();
    ++s.SocketErrorCount;
    ShowLine("Connection error #" + QByteArray::number(static_cast<int>(chat_->error())) + "; " +
        chat_->errorString().toLatin1());
    CloseChat(false);
    if (client_.Settings().ReadBool(Setting::AutoReconnect)) {
        ScheduleReconnect();
    } else if (s.SocketErrorCount == 1 && s.Is(ProtocolKind::Ycht)) {
        reconnectTimer_.start(0); // once, at once (from the event loop, as the socket asks)
    }
}

std::optional<int> VovuConnection::PendingReconnectSeconds() const
{
    if (!reconnectTimer_.isActive())
        return std::nullopt;
    return reconnectTimer_.interval() / 1000;
}

void VovuConnection::ReconnectNow()
{
    reconnectTimer_.stop();
    if (!client_.Session().Closing)
        OpenChat(ReconnectPort());
}

void VovuConnection::DisconnectSocket()
{
    VovuSession& s = client_.Session();
    const bool wasConnected = IsConnected();
    reconnectTimer_.stop();
    emit client_.ChatDisconnected(false);
    if (s.ForgetLogon) {
        client_.Aliases().RemoveAll();
        QFile::remove(client_.Paths().ProgramFile(QStringLiteral("yaliases.dat")));
    }
    if (s.Is(ProtocolKind::Ymsg) && wasConnected) {
        SendData(client_, {}, Command::MessengerChatLogoff);
        SendData(client_, {}, Command::MessengerLogoff);
        // The server's close answers the log-off: it is no drop, so nothing reconnects and no
        // failed logon is reported.
        chatClosingByUs_ = true;
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        connect(chat_.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        loop.exec();
        if (!IsConnected())
            chatClosingByUs_ = false;
    }
    if (wasConnected)
        emit client_.StatusLine("<font color=#0000CD>*** You have logged out of chat ***");
    CloseChat(true);
}

void VovuConnection::Close()
{
    reconnectTimer_.stop();
    if (!IsConnected())
        return;
    emit client_.ChatDisconnected(false);
    CloseChat(true);
}

void VovuConnection::EnsureConnectedThenJoin()
{
    if (!IsConnected()) {
        client_.Ui().Inform(
            QStringLiteral("VesperVovu"), QStringLiteral("You are not connected; please click connect first"));
        return;
    }
    const QByteArray room = client_.Session().RoomName;
    if (room == lastRejoin_)
        return;
    lastRejoin_ = room;
    JoinRoom(client_, room);
}

void VovuConnection::EnterStartRoom()
{
    const VovuSession& s = client_.Session();
    const QByteArray room = s.RoomCaption.trimmed();
    ShowLine("Logged on as " + s.Alias + '.');
    if (!room.isEmpty()) {
        JoinRoom(client_, room);
        return;
    }
    ShowLine("No start room was given: pick a room in the room list (Rooms > Change Room) or make one (Rooms > "
             "Create Room...).");
    emit RoomChoiceWanted();
}

void VovuConnection::StartModeratedEvent(const QByteArray& eventValue)
{
    VovuSession& s = client_.Session();
    CloseEventConnection();
    s.EventActive = false;
    bool number = false;
    const qint64 n = eventValue.trimmed().toLongLong(&number);
    if (eventValue.trimmed().isEmpty() || (number && n == 0))
        return;
    s.EventCookie = eventValue;
    s.EventActive = true;
    emit client_.StatusLine("<b>Welcome to a moderated event. Use /ask to ask the featured guest a question.");
    OpenEvent();
}

void VovuConnection::OpenEvent()
{
    if (!event_) {
        event_ = std::make_unique<QTcpSocket>();
        connect(event_.get(), &QTcpSocket::connected, this, &VovuConnection::OnEventConnected);
        // Nothing of it is read: the room-chat kinds have no use for it.
        connect(event_.get(), &QTcpSocket::readyRead, event_.get(), [this] { event_->readAll(); });
        connect(event_.get(), &QTcpSocket::disconnected, this, &VovuConnection::OnEventDisconnected);
    }
    CloseEventConnection();
    ApplyProxy(*event_);
    const VovuSession& s = client_.Session();
    event_->connectToHost(QString::fromLatin1(s.ServerHost), static_cast<quint16>(s.EventPort));
}

void VovuConnection::CloseEventConnection()
{
    if (!event_ || event_->state() == QAbstractSocket::UnconnectedState)
        return;
    eventClosingByUs_ = true;
    event_->abort();
    eventClosingByUs_ = false;
}

bool VovuConnection::IsEventConnected() const
{
    return event_ && event_->state() == QAbstractSocket::ConnectedState;
}

void VovuConnection::OnEventConnected()
{
    event_->write(BuildEventPacket(client_.Session().EventCookie));
}

void VovuConnection::OnEventDisconnected()
{
    const VovuSession& s = client_.Session();
    if (!eventClosingByUs_ && s.EventActive && s.EventPort > 0)
        OpenEvent();
}
