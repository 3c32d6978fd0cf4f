/*
 * Each new socket passes through the gate in GatedListener before Qt queues it. TcpDoor then takes
 * the queued sockets, wraps each in a ServerClient, gives it a rate budget and a sign-in deadline,
 * and hands it to the subclass through Opened. Every packet refreshes the client's last-heard time
 * and must pass the rate budget and the size limit before it reaches Packet. A sweep timer probes
 * and then drops signed-in clients that have gone silent. OnGone calls Closed and then forgets the
 * client's budget, so budgets_ holds exactly the connections between Accept and Gone.
 */
#include "server/TcpDoor.h"

#include "server/Gate.h"
#include "server/Room.h"

#include <QTcpSocket>
#include <algorithm>
#include <memory>

GatedListener::GatedListener(ServerContext& context, QByteArray doorName, QObject* parent)
    : QTcpServer(parent), context_(context), doorName_(std::move(doorName))
{ }

void GatedListener::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    // A descriptor that cannot be taken is dropped before the gate is asked, so nothing is counted
    // for it.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const Gate::Admission admission = context_.gate.Admit(socket->peerAddress());
    if (admission != Gate::Admission::Ok) {
        // The table is read by the admission's numeric value, so its entries follow the enum's
        // order; the empty first entry stands for Ok, which returns before this point.
        static const char* const why[] = {
            "", "server full", "too many connections from", "too many unsigned connections from"};
        // A full server is not about one peer, so only the per-address refusals name the address.
        context_.Log(doorName_ + ": refused a connection: " + why[static_cast<int>(admission)] +
            (admission == Gate::Admission::ServerFull ? QByteArray() : ' ' + Gate::AddressOf(socket->peerAddress())));
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The ticket is a child of the socket, so Qt destroys it together with the socket.
    new GateTicket(context_.gate, Gate::AddressOf(socket->peerAddress()), socket);
    // Dead peers are found by the kernel too, not only by the idle probe.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // The timer uses the socket as its context, so the abort never runs for a socket that is
    // already gone.
    if (lifetimeMs_ > 0)
        QTimer::singleShot(lifetimeMs_, socket, [socket] { socket->abort(); });
    if (byteLimit_ > 0) {
        // Connected before the reader's own slot, so it sees each arrival before it is read.
        auto received = std::make_shared<qint64>(0);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, received, limit = byteLimit_] {
            *received += socket->bytesAvailable();
            if (*received > limit)
                socket->abort();
        });
    }
    // Only admitted sockets reach the pending queue, which Accept drains when newConnection is
    // emitted.
    addPendingConnection(socket);
}

TcpDoor::TcpDoor(ServerContext& context, QByteArray doorName, const FrameLayout& layout, QObject* parent)
    : QObject(parent), context_(context), config_(context.config), doorName_(std::move(doorName)), layout_(layout),
      listener_(context, doorName_, this)
{
    connect(&listener_, &QTcpServer::newConnection, this, &TcpDoor::Accept);
    // The sweep runs four times per probe time, within 20 ms to 10 s. For example, an idleProbeMs
    // of 60000 gives 15000, which is clamped to 10000.
    sweep_.setInterval(std::clamp(config_.limits.idleProbeMs / 4, 20, 10000));
    connect(&sweep_, &QTimer::timeout, this, &TcpDoor::Sweep);
}

bool TcpDoor::Listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!listener_.listen(address, port)) {
        *error = QString::fromLatin1(doorName_) + QStringLiteral(" door: ") + listener_.errorString();
        return false;
    }
    // The sweep starts only once the port is open.
    sweep_.start();
    return true;
}

void TcpDoor::Log(const ServerClient* c, const QByteArray& text) const
{
    context_.Log('#' + QByteArray::number(c->Id()) + ' ' + text);
}

QByteArray TcpDoor::SignInProblem(const ServerClient* c, QByteArrayView name) const
{
    const int longest = config_.limits.maxNameLength;
    // The checks run in this order, and the first that fails gives the answer. The lock is looked
    // up under the lowercased name, the same key that Refuse counts failures under.
    if (name.isEmpty())
        return "Give a user name.";
    if (name.size() > longest)
        return "That user name is too long: at most " + QByteArray::number(longest) + " characters.";
    if (!ValidUserName(name, longest))
        return "That user name is not allowed: use letters, digits, '_', '-' and '.', starting with a letter or digit.";
    if (!config_.accounts && !c->IsLoopback())
        return AccountsOnlyText;
    const qint64 locked = context_.gate.LockedFor(c->Address(), name.toByteArray().toLower());
    // Milliseconds are rounded up to whole seconds, so 1500 ms is shown as 2 seconds and 1 ms as
    // 1.
    if (locked > 0)
        return "Too many failed sign-ins: try again in " + QByteArray::number((locked + 999) / 1000) + " seconds.";
    return {};
}

void TcpDoor::Refuse(ServerClient* c, const QByteArray& name, const QByteArray& packet, const QByteArray& why)
{
    // The gate counts the failure and returns the delay. Setting judging makes OnPacket ignore
    // everything the client sends until the delayed answer closes it. The timer's context is c, so
    // nothing fires if the client goes first.
    const qint64 delay = context_.gate.Failed(c->Address(), name.toLower());
    Log(c, "sign-in refused: " + why);
    c->judging = true;
    QTimer::singleShot(delay, c, [c, packet, why] { c->SendAndClose(packet, why); });
}

void TcpDoor::Accept()
{
    // One newConnection signal can stand for several queued sockets, so the loop drains them all.
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        auto* c = new ServerClient(socket, context_.nextId++, layout_, config_.limits.maxQueueBytes, this);
        c->lastHeardMs = context_.clock.elapsed();
        // The bucket starts full, holding two seconds' worth of lines: at 5 lines per second that
        // is 10 tokens.
        budgets_.insert(c, Budget{2.0 * config_.limits.linesPerSecond, context_.clock.elapsed()});
        connect(c, &ServerClient::PacketArrived, this, &TcpDoor::OnPacket);
        connect(c, &ServerClient::Gone, this, &TcpDoor::OnGone);
        // The deadline timer belongs to c, so it dies with the client. A client that signed in in
        // time is left alone.
        QTimer::singleShot(config_.limits.loginTimeoutMs, c, [c] {
            if (!c->signedIn)
                c->Drop("no sign-in in time");
        });
        Log(c, doorName_ + " connected from " + c->Peer());
        Opened(c);
    }
}

void TcpDoor::OnGone(ServerClient* c, const QByteArray& reason)
{
    // The subclass is told first, while the client still has its budget entry.
    Closed(c, reason);
    budgets_.remove(c);
    Log(c, "closed: " + reason);
}

bool TcpDoor::TakeBudget(ServerClient* c)
{
    // operator[] makes a zero budget for a client with no entry; its refill then counts from time
    // 0.
    Budget& b = budgets_[c];
    const qint64 now = context_.clock.elapsed();
    const double rate = config_.limits.linesPerSecond;
    // Tokens refill in proportion to the time passed and are capped at two seconds' worth. At 5
    // lines per second, 300 ms adds 1.5 tokens, up to a cap of 10.
    b.tokens = std::min(2 * rate, b.tokens + static_cast<double>(now - b.lastMs) * rate / 1000.0);
    b.lastMs = now;
    // With less than one whole token the packet is refused, and OnPacket cuts the connection.
    if (b.tokens < 1)
        return false;
    b.tokens -= 1;
    return true;
}

void TcpDoor::OnPacket(ServerClient* c, const QByteArray& packet)
{
    // Every packet counts as a sign of life, even one that is then ignored. Clearing probed lets a
    // later silence be probed again.
    c->lastHeardMs = context_.clock.elapsed();
    c->probed = false;
    if (c->judging)
        return;
    if (!TakeBudget(c)) {
        c->SendAndClose(FloodPacket(c), "flooding");
        return;
    }
    // Oversized packets are dropped; one before sign-in ends the connection with the reason.
    if (packet.size() - layout_.headerSize > config_.limits.maxPacketBody) {
        if (!c->signedIn) {
            Log(c, "sign-in refused: packet too long");
            c->SendAndClose(TooLongPacket(c), "sign-in refused");
        }
        return;
    }
    Packet(c, packet);
}

void TcpDoor::Sweep()
{
    const qint64 now = context_.clock.elapsed();
    // A copy of the keys is taken, so the loop is not disturbed if a drop removes an entry.
    const QList<ServerClient*> open = budgets_.keys();
    for (ServerClient* c : open) {
        // Clients that have not signed in are left to the sign-in deadline.
        if (!c->signedIn || !c->IsOpen())
            continue;
        const qint64 silent = now - c->lastHeardMs;
        // The drop check comes first, and the probe goes out only once per silence. A client
        // probed once is dropped when its silence reaches idleDropMs.
        if (silent >= config_.limits.idleDropMs) {
            c->Drop("stopped answering");
        } else if (silent >= config_.limits.idleProbeMs && !c->probed) {
            c->probed = true;
            c->Send(Probe(c));
        }
    }
}
