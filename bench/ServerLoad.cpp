// Load on vesperserv: many clients in one room, each sending lines at a steady rate; every member
// must receive every line, in order. Runs the server as its own process so its peak memory
// (VmHWM) is its own. Knobs: VOVU_LOAD_CLIENTS (200), VOVU_LOAD_SECONDS (30), VOVU_LOAD_RATE
// (lines a second per client, 10).
#include "server/VchtWire.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <vector>

#include <unistd.h>

#ifdef VESPERSERV_PROGRAM

namespace {

constexpr QByteArrayView Room = "Load:1";

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

qint64 PeakRssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// User plus system time of a process, in seconds.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return static_cast<double>(f.value(11).toLongLong() + f.value(12).toLongLong()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Totals {
    qint64 delivered = 0;
    qint64 outOfOrder = 0;
    qint64 latencySumMs = 0;
    qint64 latencyMaxMs = 0;
    int joined = 0;
    int closed = 0;
};

// One simulated user: signs in, joins, sends "<index> <sequence> <send time>" lines, and checks
// that the lines of every sender arrive one after another.
class LoadClient {
public:
    LoadClient(int index, int clients, const QElapsedTimer& clock, Totals& totals)
        : index_(index), clock_(clock), totals_(totals), nextFrom_(clients, 0)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, &socket_, [this] { Read(); });
        QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] { ++totals_.closed; });
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] {
            const QByteArray name = "load" + QByteArray::number(index_);
            socket_.write(Vcht::Packet(Vcht::Login, {name + "\x01pw"}) + Vcht::Packet(Vcht::Join, {Room}));
        });
    }
    void Connect(quint16 port) { socket_.connectToHost(QStringLiteral("127.0.0.1"), port); }
    void SendLine()
    {
        const QByteArray text = Room.toByteArray() + '\x01' + QByteArray::number(index_) + ' ' +
                                QByteArray::number(sent_++) + ' ' + QByteArray::number(clock_.elapsed()) +
                                " <font face=\"Arial\" size=\"11\">\x1b[#3366ccmsome ordinary chat text";
        socket_.write(Vcht::Packet(Vcht::Talk, {text}));
    }
    int Sent() const { return sent_; }

private:
    void Read()
    {
        pending_.append(socket_.readAll());
        while (auto packet = NextPacket(pending_, Vcht::Layout)) {
            const quint8 type = Vcht::TypeOf(*packet);
            const Fields f = Vcht::FieldsOf(*packet);
            if (type == Vcht::Join && f[2] == "/ad.html") {
                ++totals_.joined;
            } else if (type == Vcht::Talk) {
                const QList<QByteArray> parts = f[2].split(' ');
                const int from = parts.value(0).toInt();
                const int seq = parts.value(1).toInt();
                const qint64 latency = clock_.elapsed() - parts.value(2).toLongLong();
                if (from < 0 || from >= static_cast<int>(nextFrom_.size()) || nextFrom_[from] != seq)
                    ++totals_.outOfOrder;
                else
                    ++nextFrom_[from];
                ++totals_.delivered;
                totals_.latencySumMs += latency;
                totals_.latencyMaxMs = std::max(totals_.latencyMaxMs, latency);
            }
        }
    }

    int index_;
    const QElapsedTimer& clock_;
    Totals& totals_;
    std::vector<int> nextFrom_;
    QTcpSocket socket_;
    PendingBytes pending_;
    int sent_ = 0;
};

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

void ServerLoad(benchmark::State& state)
{
    const int clients = EnvInt("VOVU_LOAD_CLIENTS", 200);
    const int seconds = EnvInt("VOVU_LOAD_SECONDS", 30);
    const int rate = EnvInt("VOVU_LOAD_RATE", 10);
    for (auto _ : state) {
        QProcess server;
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral(VESPERSERV_PROGRAM),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--max-connections"),
                      QString::number(clients + 10), QStringLiteral("--room-capacity"), QString::number(clients)});
        quint16 port = 0;
        QByteArray serverLog;
        RunUntil(
            [&] {
                serverLog += server.readAllStandardError();
                const qsizetype at = serverLog.indexOf("listening on 127.0.0.1:");
                if (at >= 0 && serverLog.indexOf('\n', at) > 0)
                    port = static_cast<quint16>(serverLog.mid(at + 23, serverLog.indexOf('\n', at) - at - 23).toUInt());
                return port != 0;
            },
            10000);
        if (port == 0) {
            state.SkipWithError("vesperserv did not start");
            return;
        }
        // The server's log is not needed; keep its pipe from filling.
        QObject::connect(&server, &QProcess::readyReadStandardError, &server, [&] { server.readAllStandardError(); });

        QElapsedTimer clock;
        clock.start();
        Totals totals;
        std::vector<std::unique_ptr<LoadClient>> users;
        for (int i = 0; i < clients; ++i) {
            users.push_back(std::make_unique<LoadClient>(i, clients, clock, totals));
            users.back()->Connect(port);
        }
        if (!RunUntil([&] { return totals.joined == clients; }, 60000)) {
            state.SkipWithError("not every client joined");
            server.kill();
            server.waitForFinished();
            return;
        }

        // Every client sends on its own timer, the starts spread over one interval.
        const int interval = 1000 / rate;
        const int linesEach = seconds * rate;
        std::vector<std::unique_ptr<QTimer>> timers;
        for (int i = 0; i < clients; ++i) {
            auto timer = std::make_unique<QTimer>();
            timer->setTimerType(Qt::PreciseTimer);
            LoadClient* user = users[i].get();
            QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [user, t = timer.get(), linesEach] {
                user->SendLine();
                if (user->Sent() >= linesEach)
                    t->stop();
            });
            QTimer::singleShot(i * interval / clients, timer.get(), [t = timer.get(), interval] { t->start(interval); });
            timers.push_back(std::move(timer));
        }
        QElapsedTimer sending;
        sending.start();
        const qint64 expected = static_cast<qint64>(clients) * linesEach * clients;
        RunUntil([&] { return totals.delivered >= expected || totals.closed > 0; }, (seconds + 60) * 1000);
        const double elapsed = static_cast<double>(sending.elapsed()) / 1000.0;

        const qint64 peakKb = PeakRssKb(server.processId());
        const double serverCpu = CpuSeconds(server.processId());
        int sent = 0;
        for (const auto& u : users)
            sent += u->Sent();
        state.counters["clients"] = clients;
        state.counters["lines_sent"] = sent;
        state.counters["deliveries"] = static_cast<double>(totals.delivered);
        state.counters["lost"] = static_cast<double>(expected - totals.delivered);
        state.counters["out_of_order"] = static_cast<double>(totals.outOfOrder);
        state.counters["dropped_clients"] = totals.closed;
        state.counters["server_peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
        state.counters["server_cpu_s"] = serverCpu;
        state.counters["latency_avg_ms"] =
            totals.delivered ? static_cast<double>(totals.latencySumMs) / static_cast<double>(totals.delivered) : 0;
        state.counters["latency_max_ms"] = static_cast<double>(totals.latencyMaxMs);
        state.counters["run_s"] = elapsed;
        state.SetItemsProcessed(totals.delivered);

        timers.clear();
        users.clear();
        server.terminate();
        server.waitForFinished(5000);
    }
}

}  // namespace

BENCHMARK(ServerLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

#endif
