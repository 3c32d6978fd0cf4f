#pragma once
// The connection manager: the chat connection, which carries every protocol kind, and the
// moderated-event connection a "YCHT" room opens for a moderated event. It owns what is sent
// when a connection comes up, the hand-off of received bytes to the framing of the kind, close
// and error handling, the reconnect rules and the orderly log-off.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class SessionContext;

class VovuConnection : public QObject {
    Q_OBJECT
public:
    explicit VovuConnection(SessionContext& client);
    ~VovuConnection() override;

    // Opens the chat connection, through the proxy of the settings if there is one. A proxy that
    // refuses the credentials or cannot be reached is told in a line and a box, and the logon
    // dialog comes back; no reconnect follows.
    // Sets ServerHost and ServerPort and reads the protocol versions for the headers.
    void ConnectVovu(const QByteArray& host, quint16 port);
    bool IsConnected() const;
    // This machine's address on the chat connection (null while it is down): where peers on the
    // same network as the chat server reach this client.
    QHostAddress LocalAddress() const;
    // A finished packet: sent when the chat connection is up, dropped when it is not. A send
    // that fails because the connection went away reconnects (port 8001 for "YCHT", else the
    // port of the logon).
    void SendPacket(const QByteArray& packet);
    // Orderly log-off: messenger log-off packets, the logged-out line, close. A messenger server
    // gets a second to answer; its close ends the wait sooner.
    void DisconnectSocket();
    // Closes the chat connection without log-off packets (the server ended the session).
    void Close();
    // The server said it ends the session (logged out, name taken): its close is no drop, and no
    // reconnect follows it.
    void ServerEndedSession();
    // Rejoins the current room, or tells the user to connect first.
    void EnsureConnectedThenJoin();
    // The server accepted the logon: says so, then joins the start room (RoomCaption), or,
    // without one, tells the user how to find a room and asks the windows for the room list.
    void EnterStartRoom();

    // Field 3 (the event value) of a room entry that starts or ends a moderated event: the event
    // connection is closed, and opened again to ServerHost at EventPort when the value is not 0.
    void StartModeratedEvent(const QByteArray& eventValue);
    void CloseEventConnection();
    bool IsEventConnected() const;

    // "Pause Screen": received data waits in the socket (which stops reading when its buffer is
    // full) and flows again as soon as the pause ends.
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }
    // Bytes received and held back by the pause.
    qint64 HeldBytes() const;

    // Reconnect after a connection error with "AutoReconnect" on: 2, 4, 8 ... up to 60 seconds
    // apart, until data arrives again or the user logs off. The delay of the reconnect now
    // scheduled, if any; ReconnectNow is what its timer does.
    std::optional<int> PendingReconnectSeconds() const;
    void ReconnectNow();

    // A server that says nothing this long after the login is taken for one that does not answer:
    // the connection closes and the user is asked whether to try again. Tests shorten it.
    static constexpr int kLoginReplyWaitMs = 20000;
    void SetLoginReplyWait(int ms) { loginReplyWaitMs_ = ms; }
    int LoginReplyWaitMs() const { return loginReplyWaitMs_; }
    bool AwaitsLoginReply() const { return loginReplyTimer_.isActive(); }

    // Makes the chat socket (once, at the first connect); tests give sockets that fail on purpose.
    using SocketFactory = std::function<std::unique_ptr<QTcpSocket>()>;
    void SetSocketFactory(SocketFactory make) { makeSocket_ = std::move(make); }

signals:
    // Logged on without a start room: the room list helps the user pick one.
    void RoomChoiceWanted();

private:
    void OpenChat(quint16 port);
    // The next reconnect, 2, 4, 8 ... up to 60 seconds away by the count of errors and drops.
    void ScheduleReconnect();
    void CloseChat(bool flush);
    void OpenEvent();
    void ApplyProxy(QTcpSocket& socket) const;
    quint16 ReconnectPort() const;
    void ShowLine(const QByteArray& text);

    void OnConnected();
    void OnReadyRead();
    void OnDisconnected();
    void OnError();
    void HandOff(QByteArray bytes);
    void WatchForStall();
    void OnStall();
    void OnNoLoginReply();
    void OnEventConnected();
    void OnEventDisconnected();

    SessionContext& client_;
    SocketFactory makeSocket_;
    std::unique_ptr<QTcpSocket> chat_;
    std::unique_ptr<QTcpSocket> event_;
    bool chatClosingByUs_ = false; // our own close: no close or error handling follows
    bool eventClosingByUs_ = false;
    bool paused_ = false;
    bool sessionEndedByServer_ = false;
    bool handingOff_ = false;
    QByteArray lastRejoin_;
    QTimer reconnectTimer_;
    QTimer stallTimer_; // runs while a partial packet waits for its next byte
    QTimer loginReplyTimer_;
    int loginReplyWaitMs_ = kLoginReplyWaitMs;
};

// Serves events for the given time before it returns (a nested event loop): handlers, including
// the socket handlers, can run again meanwhile.
void Wait(int ms);
