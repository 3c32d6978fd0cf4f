// Load on vesperserv: room-chat (VCHT) and messenger clients side by side in rooms, each sending
// lines at a steady rate and a private message a second to a user of the other door; every member
// of a room must receive every line of its room, in order, and every private message must arrive.
// Runs the server as its own process so its CPU time and peak memory (VmHWM) are its own. Knobs:
// VOVU_LOAD_CLIENTS (room-chat clients, 200), VOVU_LOAD_MESSENGER (messenger clients, 200),
// VOVU_LOAD_ROOM (users a room, half of each door, 20), VOVU_LOAD_SECONDS (30), VOVU_LOAD_RATE
// (lines a second per client, 10).
#include "ProcStatus.h"
#include "server/VchtWire.h"
#include "wire/YMSG.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <vector>

#include <unistd.h>

#ifdef VESPERSERV_PROGRAM

namespace {

// Returns the variable's value when it parses as a positive integer; unset, non-numeric, zero or
// negative values fall back: VOVU_LOAD_RATE=0 gives 10.
int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Returns the server's peak resident size in kB, or -1 once its /proc entry cannot be read.
qint64 PeakRssKb(qint64 pid)
{
    return ProcStatusKb(QString::number(pid), "VmHWM");
}

// User plus system time of a process, in seconds.
double CpuSeconds(qint64 pid)
{
    // Returns -1 when the stat file cannot be opened, for example when the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After ')' and its space the list starts at the third stat field, so indexes 11 and 12 are
    // fields 14 and 15 (utime, stime) in clock ticks: 250 + 50 ticks at 100 per second give 3.0 s.
    return static_cast<double>(f.value(11).toLongLong() + f.value(12).toLongLong()) /
        static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One Totals is shared by every client and timer on the single event-loop thread. expected grows
// by a line's hearers when it is sent, delivered by one for each receiver.
struct Totals {
    qint64 delivered = 0;
    qint64 expected = 0;
    qint64 outOfOrder = 0;
    qint64 latencySumMs = 0;
    qint64 latencyMaxMs = 0;
    qint64 pmsSent = 0;
    qint64 pmsDelivered = 0;
    qint64 pmLatencySumMs = 0;
    int joined = 0;
    int closed = 0;
};

// One simulated user of either door: signs in, joins its room, sends "<index> <sequence> <send
// time>" lines and "P <index> <send time>" private messages, and checks that the lines of every
// sender arrive one after another.
class LoadClient {
public:
    // nextFrom_ holds the next sequence expected from each client index, all starting at 0. On
    // connect a messenger sends service 87 with its name, while a room-chat client writes login
    // and join in one write.
    LoadClient(int index, bool messenger, int clients, QByteArray room, const QElapsedTimer& clock, Totals& totals)
        : index_(index), messenger_(messenger), room_(std::move(room)), clock_(clock), totals_(totals),
          nextFrom_(clients, 0)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { Read(); });
        QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] { ++totals_.closed; });
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] {
            if (messenger_)
                Ymsg(87, {{1, Name()}});
            else
                socket_.write(
                    Vcht::Packet(RoomPacket::Login, {Name() + "\x01pw"}) + Vcht::Packet(RoomPacket::Join, {room_}));
        });
    }
    // A messenger with index 7 is "ym7".
    QByteArray Name() const { return (messenger_ ? "ym" : "vc") + QByteArray::number(index_); }
    void Connect(quint16 port) { socket_.connectToHost(QStringLiteral("127.0.0.1"), port); }
    void SendLine()
    {
        // sent_ is post-incremented, so the first sequence is 0, matching nextFrom_; the send time
        // is on the clock shared with the receivers, so the difference is the latency.
        const QByteArray text = QByteArray::number(index_) + ' ' + QByteArray::number(sent_++) + ' ' +
            QByteArray::number(clock_.elapsed()) +
            " <font face=\"Arial\" size=\"11\">\x1b[#3366ccmsome ordinary chat text";
        if (messenger_)
            Ymsg(168, {{1, Name()}, {104, room_}, {117, text}, {124, "1"}});
        else
            socket_.write(Vcht::Packet(RoomPacket::Talk, {room_ + '\x01' + text}));
    }
    void SendPrivate(const QByteArray& to)
    {
        const QByteArray text = "P " + QByteArray::number(index_) + ' ' + QByteArray::number(clock_.elapsed());
        if (messenger_)
            Ymsg(6, {{1, Name()}, {5, to}, {14, text}});
        else
            socket_.write(Vcht::Packet(RoomPacket::PrivateMessage, {Name() + '\x01' + to + '\x01' + text}));
        // This counts on sending, whether or not the message arrives.
        ++totals_.pmsSent;
    }
    int Sent() const { return sent_; }
    bool IsMessenger() const { return messenger_; }

private:
    void Ymsg(quint8 service, const QList<std::pair<int, QByteArray>>& fields)
    {
        QByteArray body;
        for (const auto& [key, value] : fields)
            body += QByteArray::number(key) + "\xC0\x80" + value + "\xC0\x80";
        // session_ starts as four zero bytes and takes the session id of every packet read, so
        // later packets carry the server's id.
        socket_.write(BuildYmsgPacket(YmsgHeader{QByteArray("\x0A\x00\x00\x00", 4), session_}, service, body).value());
    }
    void Line(const QByteArray& text)
    {
        const QList<QByteArray> parts = text.split(' ');
        const int from = parts.value(0).toInt();
        const int seq = parts.value(1).toInt();
        const qint64 latency = clock_.elapsed() - parts.value(2).toLongLong();
        // A sender index out of range, or a sequence other than the one awaited, counts as out of
        // order and leaves the expectation where it was: awaiting 5 and receiving 6 counts once
        // and still awaits 5.
        if (from < 0 || from >= static_cast<int>(nextFrom_.size()) || nextFrom_[from] != seq)
            ++totals_.outOfOrder;
        else
            ++nextFrom_[from];
        ++totals_.delivered;
        totals_.latencySumMs += latency;
        totals_.latencyMaxMs = std::max(totals_.latencyMaxMs, latency);
    }
    void Private(const QByteArray& text)
    {
        // Private texts that do not start with "P " are not ours and are ignored, so they are
        // neither counted nor timed.
        if (!text.startsWith("P "))
            return;
        ++totals_.pmsDelivered;
        totals_.pmLatencySumMs += clock_.elapsed() - text.split(' ').value(2).toLongLong();
    }
    void Read()
    {
        // NextPacket takes only complete frames; a partial frame stays in pending_ for the next
        // read.
        pending_.append(socket_.readAll());
        if (messenger_) {
            // This is built once and shared by every messenger client.
            static const FrameLayout layout = YmsgLayout();
            while (auto packet = NextPacket(pending_, layout)) {
                const YmsgPacket p = ReadYmsgPacket(*packet);
                session_ = p.sessionId;
                switch (p.service) {
                case 87:
                    // Each reply answers the service just received, walking the sign-in from 87
                    // through 85 and 150 to 152, which asks for room_.
                    Ymsg(84, {{0, Name()}, {6, "r6"}, {96, "r96"}, {2, "1"}, {1, Name()}});
                    break;
                case 85:
                    Ymsg(150, {{109, Name()}, {1, Name()}, {6, "whlfb"}});
                    break;
                case 150:
                    Ymsg(152, {{1, Name()}, {62, "2"}, {104, room_}, {129, "0"}});
                    break;
                case 152:
                    // joined_ makes a second 152 with field 105 count nothing.
                    if (!joined_ && !FindYmsgField(105, p.fields).isEmpty()) {
                        joined_ = true;
                        ++totals_.joined;
                    }
                    break;
                case 168:
                    Line(FindYmsgField(117, p.fields));
                    break;
                case 6:
                    Private(FindYmsgField(14, p.fields));
                    break;
                default:
                    break;
                }
            }
            return;
        }
        while (auto packet = NextPacket(pending_, Vcht::Layout)) {
            const quint8 type = Vcht::TypeOf(*packet);
            const Fields f = Vcht::FieldsOf(*packet);
            // A room-chat client counts as joined on a Join whose third field is "/ad.html".
            if (type == TypeByte(RoomPacket::Join) && f[2] == "/ad.html")
                ++totals_.joined;
            else if (type == TypeByte(RoomPacket::Talk))
                Line(f[2]);
            else if (type == TypeByte(RoomPacket::PrivateMessage))
                Private(f[2]);
        }
    }

    int index_;
    bool messenger_;
    QByteArray room_;
    // ServerLoad owns the clock and totals, which must outlive every LoadClient.
    const QElapsedTimer& clock_;
    Totals& totals_;
    std::vector<int> nextFrom_;
    QTcpSocket socket_;
    PendingBytes pending_;
    QByteArray session_ = QByteArray(4, '\0');
    bool joined_ = false;
    int sent_ = 0;
};

// Events are waited for in steps of up to 50 ms, so the timeout can be overshot by about that
// much; done() is asked once more for the result.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// The port a door of the server announces on its log ("<what> on 127.0.0.1:<port>").
quint16 PortFrom(const QByteArray& log, const QByteArray& what)
{
    const QByteArray marker = what + " on 127.0.0.1:";
    const qsizetype at = log.indexOf(marker);
    const qsizetype end = at < 0 ? -1 : log.indexOf('\n', at);
    return end < 0 ? 0 : static_cast<quint16>(log.mid(at + marker.size(), end - at - marker.size()).toUInt());
}

void ServerLoad(benchmark::State& state)
{
    const int vcht = EnvInt("VOVU_LOAD_CLIENTS", 200);
    const int ymsg = EnvInt("VOVU_LOAD_MESSENGER", 200);
    const int roomSize = EnvInt("VOVU_LOAD_ROOM", 20);
    const int seconds = EnvInt("VOVU_LOAD_SECONDS", 30);
    const int rate = EnvInt("VOVU_LOAD_RATE", 10);
    const int clients = vcht + ymsg;
    for (auto _ : state) {
        QTemporaryDir data;
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        // Connection limits are set a little above the client count, so the server's limits do not
        // refuse the load.
        const QString many = QString::number(clients + 10);
        // Port 0 lets the server pick the ports, which it writes to stderr; the Ycht and web doors
        // are off.
        server.start(QStringLiteral(VESPERSERV_PROGRAM),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--messenger-port"), QStringLiteral("0"),
                QStringLiteral("--ycht-port"), QStringLiteral("off"), QStringLiteral("--web-port"),
                QStringLiteral("off"), QStringLiteral("--data-dir"), data.path(), QStringLiteral("--max-connections"),
                many, QStringLiteral("--connections-per-address"), many, QStringLiteral("--unsigned-per-address"), many,
                QStringLiteral("--room-capacity"), QString::number(roomSize)});
        quint16 vchtPort = 0, ymsgPort = 0;
        QByteArray serverLog;
        // stderr is gathered until both ports have been parsed, for up to 10 s.
        RunUntil(
            [&] {
                serverLog += server.readAllStandardError();
                vchtPort = PortFrom(serverLog, "vesperserv listening");
                ymsgPort = PortFrom(serverLog, "messenger door");
                return vchtPort != 0 && ymsgPort != 0;
            },
            10000);
        if (vchtPort == 0 || ymsgPort == 0) {
            state.SkipWithError("vesperserv did not start");
            return;
        }
        // The server's log is not needed; keep its pipe from filling.
        QObject::connect(&server, &QProcess::readyReadStandardError, &server, [&] { server.readAllStandardError(); });

        QElapsedTimer clock;
        clock.start();
        Totals totals;
        // Rooms of roomSize users, half of each door where the counts allow.
        std::vector<std::unique_ptr<LoadClient>> users;
        std::vector<int> roomOf;
        for (int i = 0; i < clients; ++i) {
            // Odd indexes are messengers while i/2 < ymsg, and even ones become messengers once
            // i/2 >= vcht. With 200 and 200 the doors alternate; with vcht 3 and ymsg 1, only
            // index 1 is a messenger.
            const bool messenger = i % 2 == 1 ? i / 2 < ymsg : i / 2 >= vcht;
            // Consecutive indexes share a room, "Load:1" onwards, so the last room may hold fewer
            // than roomSize.
            const int room = i / roomSize;
            users.push_back(std::make_unique<LoadClient>(
                i, messenger, clients, "Load:" + QByteArray::number(room + 1), clock, totals));
            roomOf.push_back(room);
            users.back()->Connect(messenger ? ymsgPort : vchtPort);
        }
        // On failure the server is killed and reaped before leaving.
        if (!RunUntil([&] { return totals.joined == clients; }, 120000)) {
            state.SkipWithError("not every client joined");
            server.kill();
            server.waitForFinished();
            return;
        }
        // Who hears a line: everyone in the room; a messenger speaker is not sent its own line.
        std::vector<int> roomCount(static_cast<size_t>(roomOf.back() + 1), 0);
        for (int r : roomOf)
            ++roomCount[static_cast<size_t>(r)];

        // Every client sends on its own timer, the starts spread over one interval; each second
        // one of its lines is followed by a private message to a user of the other door.
        const int interval = 1000 / rate;
        const int linesEach = seconds * rate;
        std::vector<std::unique_ptr<QTimer>> timers;
        for (int i = 0; i < clients; ++i) {
            auto timer = std::make_unique<QTimer>();
            timer->setTimerType(Qt::PreciseTimer);
            LoadClient* user = users[static_cast<size_t>(i)].get();
            LoadClient* peer = users[static_cast<size_t>((i + 1) % clients)].get();
            const qint64 hearers =
                roomCount[static_cast<size_t>(roomOf[static_cast<size_t>(i)])] - (user->IsMessenger() ? 1 : 0);
            QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                [user, peer, t = timer.get(), linesEach, rate, hearers, &totals] {
                    user->SendLine();
                    totals.expected += hearers;
                    // Sent() already includes this line, so every rate-th line is followed by a
                    // message to the next index, which is of the other door when the doors
                    // alternate.
                    if (user->Sent() % rate == 0)
                        user->SendPrivate(peer->Name());
                    if (user->Sent() >= linesEach)
                        t->stop();
                });
            // The start is staggered by i*interval/clients ms: with 400 clients and 100 ms, client
            // 200 starts at 50 ms.
            QTimer::singleShot(
                i * interval / clients, timer.get(), [t = timer.get(), interval] { t->start(interval); });
            timers.push_back(std::move(timer));
        }
        QElapsedTimer sending;
        sending.start();
        RunUntil(
            [&] {
                int sent = 0;
                for (const auto& u : users)
                    sent += u->Sent();
                // The run ends when all lines are sent and every expected line and message has
                // arrived, or as soon as any client is disconnected.
                return (sent == clients * linesEach && totals.delivered >= totals.expected &&
                           totals.pmsDelivered >= totals.pmsSent) ||
                    totals.closed > 0;
            },
            (seconds + 60) * 1000);
        const double elapsed = static_cast<double>(sending.elapsed()) / 1000.0;

        // This is read while the server still runs, because its /proc entries vanish once it
        // exits.
        const qint64 peakKb = PeakRssKb(server.processId());
        const double serverCpu = CpuSeconds(server.processId());
        int sent = 0;
        for (const auto& u : users)
            sent += u->Sent();
        state.counters["clients_vcht"] = vcht;
        state.counters["clients_messenger"] = ymsg;
        state.counters["rooms"] = static_cast<double>(roomCount.size());
        state.counters["lines_sent"] = sent;
        state.counters["deliveries"] = static_cast<double>(totals.delivered);
        // lost is expected minus delivered.
        state.counters["lost"] = static_cast<double>(totals.expected - totals.delivered);
        state.counters["out_of_order"] = static_cast<double>(totals.outOfOrder);
        state.counters["pms_sent"] = static_cast<double>(totals.pmsSent);
        state.counters["pms_lost"] = static_cast<double>(totals.pmsSent - totals.pmsDelivered);
        state.counters["pm_latency_avg_ms"] = totals.pmsDelivered
            ? static_cast<double>(totals.pmLatencySumMs) / static_cast<double>(totals.pmsDelivered)
            : 0;
        state.counters["dropped_clients"] = totals.closed;
        state.counters["server_peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
        state.counters["server_cpu_s"] = serverCpu;
        state.counters["latency_avg_ms"] =
            totals.delivered ? static_cast<double>(totals.latencySumMs) / static_cast<double>(totals.delivered) : 0;
        state.counters["latency_max_ms"] = static_cast<double>(totals.latencyMaxMs);
        state.counters["run_s"] = elapsed;
        state.SetItemsProcessed(totals.delivered);

        // The timers hold raw pointers to the users, so they go first.
        timers.clear();
        users.clear();
        server.terminate();
        server.waitForFinished(5000);
    }
}

} // namespace

// The work happens in another process, so one iteration is timed in real time.
BENCHMARK(ServerLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

#endif
