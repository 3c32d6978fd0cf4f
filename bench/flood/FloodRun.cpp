// The loopback flood run: a fake room-chat server of its own on 127.0.0.1 floods a real `vchat`
// (offscreen, chat log on) with unique lines from many users at a set rate, with a probe line from
// another user once a second, and times each probe until it reaches the client's chat log. It
// reports the probes' latencies, lines lost or out of order in the logs, the client's resident
// memory before the flood, at its peak, once the client has caught up and a minute later, and how
// late the client's event loop ran meanwhile (the wait that typing, scrolling and menus would see).
//
// By default the flood is the realistic mix of bench/ChatMix.h: talk with web addresses, smileys,
// avatar tags, colours and fades, emotes, people coming and going, away notices and private
// messages (logged per correspondent); --plain sends only plain talk, as the first runs did.
//
//   vovu_flood RATE [--seconds S] [--users N] [--limit L] [--mix|--plain]   S seconds of RATE events a second
//   --nagle: the server's socket coalesces small writes (Nagle's rule), as the first runs did
//   vovu_flood --long COUNT [--size BYTES] [--limit L]          COUNT lines of BYTES at once
//
// VOVU_VCHAT names another vchat program to run.
//
// The server builds its packets itself (not with the client's code), so the run cannot agree with
// the client by sharing its mistake.
#include "../ChatMix.h"
#include "../ProcStatus.h"
#include "../VchtBytes.h"
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kRoom = "Flood:1";

using VchtBytes::Packet;

// Names that come and go in the mix, and the correspondents of its private messages: more than
// the client opens windows for.
constexpr int kGuests = 300;
constexpr int kCorrespondents = 30;

double ResidentMb(qint64 pid)
{
    return ProcStatusKb(QString::number(pid), "VmRSS") / 1024.0;
}

// CPU seconds the process has used: the machine may be busy with other work, so the CPU the
// client spends per line is the figure that compares across runs.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = stat.readAll();
    // Fields after the command name (which may hold blanks): utime and stime are the 12th and 13th.
    const QList<QByteArray> f = all.mid(all.lastIndexOf(')') + 2).split(' ');
    return (f.value(11).toDouble() + f.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Options {
    int rate = 10000;
    int seconds = 10;
    int users = 200;
    int limit = 250;
    int longCount = 0;    // > 0: the long-line run
    int longSize = 32000; // a room-chat packet carries at most 32 KB
    bool nagle = false;   // the server's socket coalesces small writes, as the first runs did
    bool mix = true;      // the realistic mix; false: plain talk only
};

class FloodRun : public QObject {
public:
    explicit FloodRun(Options o) : o_(o) { }

    int Run()
    {
        if (!dir_.isValid() || !server_.listen(QHostAddress::LocalHost, 0))
            return Fail("no profile folder or no port");
        const QString config = dir_.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        QFile ini(config + QStringLiteral("/vchat.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return Fail("cannot write vchat.ini");
        ini.write("[VVovu]\r\nLogChats=1\r\nRunOnceMessage=False\r\nMaxDisplayLines=" + QByteArray::number(o_.limit) +
            "\r\n");
        ini.close();
        connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client_.setProcessEnvironment(env);
        client_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client_.setStandardOutputFile(QProcess::nullDevice());
        // VOVU_VCHAT runs another build of the client (an older one, for figures side by side).
        const QString program = env.value(QStringLiteral("VOVU_VCHAT"), QStringLiteral(VCHAT_PROGRAM));
        QStringList lagArguments;
        if (KnowsOption(program, env, "--lag-file")) { // older builds run without the lag report
            lagPath_ = dir_.filePath(QStringLiteral("lag.txt"));
            lagArguments = {QStringLiteral("--lag-file"), lagPath_};
        }
        client_.start(program,
            lagArguments +
                QStringList{QStringLiteral("--profile"), dir_.path(),
                    QStringLiteral("vcht://flooder@127.0.0.1:%1/Flood").arg(server_.serverPort())});
        if (!client_.waitForStarted(10000))
            return Fail("vchat did not start");
        logPath_ = dir_.filePath(QStringLiteral("logs/VCHT/") + QString::fromLatin1(kRoom) + u'/' +
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
        watch_.setTimerType(Qt::PreciseTimer);
        connect(&watch_, &QTimer::timeout, this, [this] { ReadLog(); });
        watch_.start(1);
        QTimer::singleShot(130000 + o_.seconds * 1000, this, [this] { Finish("time-out"); });
        return QCoreApplication::exec();
    }

private:
    static bool KnowsOption(const QString& program, const QProcessEnvironment& env, const char* option)
    {
        QProcess help;
        help.setProcessEnvironment(env);
        help.start(program, {QStringLiteral("--help")});
        return help.waitForFinished(10000) && help.readAllStandardOutput().contains(option);
    }

    int Fail(const char* why)
    {
        std::fprintf(stderr, "flood run: %s\n", why);
        return 2;
    }

    void Accept()
    {
        socket_ = server_.nextPendingConnection();
        // Lines leave as they are sent: with Nagle's rule the probes would wait for the client's
        // delayed acknowledgements (tens of ms) and the run would time the fake server's socket.
        if (!o_.nagle)
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { ReadClient(); });
    }

    // Answers the logon and the join; everything else the client sends (pings) is read and dropped.
    void ReadClient()
    {
        fromClient_ += socket_->readAll();
        while (fromClient_.size() >= 16) {
            const int length = (quint8(fromClient_[14]) << 8) | quint8(fromClient_[15]);
            if (fromClient_.size() < 16 + length)
                break;
            const quint8 type = quint8(fromClient_[11]);
            fromClient_.remove(0, 16 + length);
            if (type == 0x01) {
                socket_->write(Packet(0x01, {"flooder", ""}));
            } else if (type == 0x11) {
                QByteArrayList names{"flooder", "probe"};
                for (int u = 0; u < o_.users; ++u)
                    names += "user" + QByteArray::number(u);
                socket_->write(Packet(
                    0x11, {kRoom, "Welcome to the flood", "", "0", names.join(','), QByteArray::number(names.size())}));
                // A first probe tells when the client is in the room and logging.
                SendProbe();
            }
        }
    }

    void SendProbe()
    {
        socket_->write(Packet(0x41, {kRoom, "probe", "probe " + QByteArray::number(probesSent_.size())}));
        probesSent_.push_back(clock_.isValid() ? clock_.nsecsElapsed() : 0);
        probesSeen_.push_back(-1);
    }

    QByteArray FloodLine(qint64 n)
    {
        const QByteArray user = "user" + QByteArray::number(n % o_.users);
        if (!o_.mix || o_.longCount > 0) {
            // Unique and numbered, so the log shows loss and order; about as long as a chat line.
            QByteArray text = "line " + QByteArray::number(n) + " of the flood, unique text";
            if (o_.longCount > 0)
                text += ' ' + QByteArray(o_.longSize - text.size() - 1, 'x');
            ++linesSent_;
            return Packet(VchtBytes::kTalk, {kRoom, user, text});
        }
        const ChatMix::Kind kind = ChatMix::KindOf(n);
        ++byKind_[std::size_t(kind)];
        switch (kind) {
        case ChatMix::Kind::JoinLeave: {
            // Guests come and go, so the user list changes all the time and stays bounded.
            const int guest = int(churn_++ % kGuests);
            const QByteArray name = "guest" + QByteArray::number(guest);
            present_[guest] = !present_[guest];
            return present_[guest] ? Packet(VchtBytes::kJoin, {kRoom, "", "", "0", name})
                                   : Packet(VchtBytes::kLeave, {kRoom, name});
        }
        case ChatMix::Kind::Away: {
            const auto [status, text] = ChatMix::AwayOf(n);
            return Packet(VchtBytes::kAway, {user, kRoom, QByteArray::number(status), text});
        }
        case ChatMix::Kind::Private: {
            const QByteArray from = "friend" + QByteArray::number(n % kCorrespondents);
            ++linesSent_;
            return Packet(VchtBytes::kPrivate, {from, from, ChatMix::Text(kind, n)});
        }
        case ChatMix::Kind::Emote:
            ++linesSent_;
            return Packet(VchtBytes::kEmote, {kRoom, user, ChatMix::Text(kind, n)});
        default:
            ++linesSent_;
            return Packet(VchtBytes::kTalk, {kRoom, user, ChatMix::Text(kind, n)});
        }
    }

    // The client is in the room: let it settle, note its memory, then start.
    void Ready()
    {
        QTimer::singleShot(1000, this, [this] {
            rssStart_ = ResidentMb(client_.processId());
            rssPeak_ = rssStart_;
            cpuStart_ = CpuSeconds(client_.processId());
            floodStartMs_ = QDateTime::currentMSecsSinceEpoch();
            clock_.start();
            probesSent_[0] = 0;
            if (o_.longCount > 0) {
                QByteArray all;
                for (qint64 n = 0; n < o_.longCount; ++n)
                    all += FloodLine(n);
                socket_->write(all);
                sent_ = o_.longCount;
                SendProbe();
                return;
            }
            send_.setTimerType(Qt::PreciseTimer);
            connect(&send_, &QTimer::timeout, this, [this] { SendDue(); });
            send_.start(1);
        });
    }

    void SendDue()
    {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 total = qint64(o_.rate) * o_.seconds;
        const qint64 due = std::min(total, qint64(double(now) * 1e-9 * o_.rate));
        QByteArray bytes;
        for (; sent_ < due; ++sent_)
            bytes += FloodLine(sent_);
        socket_->write(bytes);
        // A probe at the middle of each second.
        const qint64 probeDue = qint64(probesSent_.size()) * 1000000000LL - 500000000LL;
        if (int(probesSent_.size()) <= o_.seconds && now >= probeDue)
            SendProbe();
        if ((now / 100000000) != lastSample_) {
            lastSample_ = now / 100000000;
            rssPeak_ = std::max(rssPeak_, ResidentMb(client_.processId()));
        }
        if (sent_ == total && int(probesSent_.size()) > o_.seconds)
            send_.stop();
    }

    // The new whole lines of a log file since the last look.
    QByteArrayList NewLines(const QString& path)
    {
        QFile log(path);
        qint64& offset = offsets_[path];
        if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
            return {};
        QByteArray fresh = log.readAll();
        const qsizetype end = fresh.lastIndexOf("\r\n");
        if (end < 0)
            return {};
        fresh.truncate(end);
        offset += end + 2;
        return fresh.split('\n');
    }

    void ReadLog()
    {
        const qint64 now = clock_.isValid() ? clock_.nsecsElapsed() : 0;
        for (QByteArray& line : NewLines(logPath_))
            Note(line.trimmed(), now, true);
        // Private messages go to a log per correspondent; those are looked at less often.
        if (o_.mix && ++looks_ % 50 == 0) {
            QDirIterator it(dir_.filePath(QStringLiteral("logs/VCHT")), {QStringLiteral("*.log")}, QDir::Files,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path != logPath_)
                    for (QByteArray& line : NewLines(path))
                        Note(line.trimmed(), now, false);
            }
        }
        if (probesSeen_.empty() || probesSeen_[0] < 0)
            return;
        if (o_.longCount > 0 && probesSeen_.size() == 2 && probesSeen_[1] >= 0 && probesSent_.size() == 2) {
            SendProbe(); // how long the next line waits behind what the long lines left to do
            return;
        }
        const bool allSent = sent_ == (o_.longCount > 0 ? o_.longCount : qint64(o_.rate) * o_.seconds) &&
            int(probesSent_.size()) > (o_.longCount > 0 ? 2 : o_.seconds);
        const bool allSeen = std::all_of(probesSeen_.begin(), probesSeen_.end(), [](qint64 t) { return t >= 0; });
        if (allSent && allSeen && logged_ == linesSent_ && !ending_) {
            ending_ = true;
            caughtUpMs_ = QDateTime::currentMSecsSinceEpoch();
            caughtUp_ = now;
            cpuUsed_ = CpuSeconds(client_.processId()) - cpuStart_;
            // Memory once the client has caught up and done what it deferred, and a minute later.
            QTimer::singleShot(1000, this, [this] {
                rssCaughtUp_ = ResidentMb(client_.processId());
                QTimer::singleShot(59000, this, [this] { Finish(nullptr); });
            });
        }
    }

    void Note(const QByteArray& line, qint64 now, bool roomLog)
    {
        // "[HH:mm:ss] name says, text", "[HH:mm:ss] name text" (an emote), "[HH:mm:ss] name: text"
        // (a private message)
        const qsizetype probe = line.indexOf(" says, probe ");
        if (roomLog && probe >= 0) {
            const int k = line.mid(probe + 13).toInt();
            if (k >= 0 && k < int(probesSeen_.size()) && probesSeen_[k] < 0) {
                probesSeen_[k] = now;
                if (k == 0 && !clock_.isValid())
                    Ready();
            }
            return;
        }
        const qsizetype at = line.indexOf(" line ");
        bool number = false;
        const qint64 n = at < 0 ? -1 : line.mid(at + 6, line.indexOf(' ', at + 6) - at - 6).toLongLong(&number);
        if (!number)
            return;
        if (roomLog) {
            if (n <= last_)
                ++outOfOrder_;
            last_ = n;
        } else {
            ++privateLogged_;
        }
        ++logged_;
    }

    void Finish(const char* why)
    {
        if (cpuUsed_ == 0)
            cpuUsed_ = CpuSeconds(client_.processId()) - cpuStart_;
        const double rssEnd = ResidentMb(client_.processId());
        std::vector<double> latencies;
        int shown = 0;
        for (std::size_t k = 1; k < probesSent_.size(); ++k) {
            if (probesSeen_[k] < 0)
                continue;
            ++shown;
            latencies.push_back(double(probesSeen_[k] - probesSent_[k]) / 1e6);
        }
        std::sort(latencies.begin(), latencies.end());
        const double worst = latencies.empty() ? -1 : latencies.back();
        const double median = latencies.empty() ? -1 : latencies[latencies.size() / 2];
        if (o_.longCount > 0) {
            std::printf("long lines: %d x %d bytes, limit %d\n", o_.longCount, o_.longSize, o_.limit);
            std::printf("  all in the log after     %8.1f ms (the probe sent after them)\n",
                probesSeen_.size() > 1 && probesSeen_[1] >= 0 ? double(probesSeen_[1]) / 1e6 : -1.0);
            std::printf("  the next line waited     %8.1f ms\n",
                probesSeen_.size() > 2 && probesSeen_[2] >= 0 ? double(probesSeen_[2] - probesSent_[2]) / 1e6 : -1.0);
        } else {
            std::printf("flood: %d %s/s for %d s from %d users, limit %d%s\n", o_.rate,
                o_.mix ? "events (the mix)" : "plain lines", o_.seconds, o_.users, o_.limit,
                o_.nagle ? ", server socket with Nagle's rule" : "");
            if (o_.mix) {
                std::printf("  events sent              ");
                for (const ChatMix::Share& share : ChatMix::kShares)
                    std::printf("%s %lld; ", share.name, static_cast<long long>(byKind_[std::size_t(share.kind)]));
                std::printf("\n");
            }
            std::printf("  probes shown             %d of %d\n", shown, int(probesSent_.size()) - 1);
            std::printf("  probe latency worst      %8.1f ms   median %.1f ms\n", worst, median);
            std::printf("  caught up after          %8.1f s (lines logged %.0f a second)\n", double(caughtUp_) / 1e9,
                caughtUp_ > 0 ? double(logged_) / (double(caughtUp_) / 1e9) : 0.0);
        }
        // Nothing in the mix is for the flood guard or the ignore rules to drop (auto-ignore is off
        // and nobody is ignored), so every line not logged is lost.
        std::printf("  lines sent %lld, logged %lld (private %lld), lost %lld, dropped by rules 0, out of order %lld\n",
            static_cast<long long>(linesSent_), static_cast<long long>(logged_), static_cast<long long>(privateLogged_),
            static_cast<long long>(linesSent_ - logged_), static_cast<long long>(outOfOrder_));
        const double caughtUp = rssCaughtUp_ > 0 ? rssCaughtUp_ : rssEnd;
        std::printf("  client memory            start %.1f MB, peak %.1f MB, caught up %.1f MB (%+.1f MB)\n", rssStart_,
            std::max({rssPeak_, caughtUp, rssEnd}), caughtUp, caughtUp - rssStart_);
        if (rssCaughtUp_ > 0)
            std::printf("  a minute later           %.1f MB (%+.1f MB)\n", rssEnd, rssEnd - rssStart_);
        ReportLag();
        if (cpuUsed_ > 0)
            std::printf("  client CPU               %.2f s, %.1f us a line logged\n", cpuUsed_,
                logged_ > 0 ? cpuUsed_ * 1e6 / double(logged_) : 0.0);
        if (why)
            std::printf("  ended early: %s\n", why);
        std::fflush(stdout);
        client_.kill();
        client_.waitForFinished(5000);
        QCoreApplication::exit(why ? 1 : 0);
    }

    // The client's own record of its event loop: the worst second while the flood ran.
    void ReportLag() const
    {
        QFile file(lagPath_);
        if (lagPath_.isEmpty() || !file.open(QIODevice::ReadOnly))
            return;
        const qint64 until = caughtUpMs_ > 0 ? caughtUpMs_ + 1000 : QDateTime::currentMSecsSinceEpoch();
        double worst = -1;
        int seconds = 0;
        int over100 = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            // Each line covers the second before its time.
            if (f.size() != 2 || f[0].toLongLong() <= floodStartMs_ || f[0].toLongLong() - 1000 > until)
                continue;
            const double lag = f[1].toDouble();
            worst = std::max(worst, lag);
            ++seconds;
            over100 += lag > 100 ? 1 : 0;
        }
        if (seconds > 0)
            std::printf("  event loop late by        %6.1f ms at worst (seconds over 100 ms: %d of %d)\n", worst,
                over100, seconds);
    }

    Options o_;
    QTemporaryDir dir_;
    QString lagPath_;
    qint64 floodStartMs_ = 0;
    qint64 caughtUpMs_ = 0;
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QProcess client_;
    QByteArray fromClient_;
    QString logPath_;
    QTimer watch_;
    QTimer send_;
    QElapsedTimer clock_;
    std::vector<qint64> probesSent_; // ns since the flood began
    std::vector<qint64> probesSeen_; // ns, -1 while not in the log
    qint64 sent_ = 0;                // events (lines, and in the mix joins, leaves and away notices)
    qint64 linesSent_ = 0;           // lines somebody says, which the logs must show
    qint64 logged_ = 0;
    qint64 privateLogged_ = 0;
    qint64 last_ = -1;
    qint64 churn_ = 0;
    qint64 looks_ = 0;
    std::array<bool, kGuests> present_{};
    std::array<qint64, ChatMix::kShares.size()> byKind_{};
    QHash<QString, qint64> offsets_; // log file -> bytes read
    double rssCaughtUp_ = 0;
    qint64 outOfOrder_ = 0;
    qint64 caughtUp_ = 0;
    qint64 lastSample_ = -1;
    double rssStart_ = 0;
    double cpuStart_ = 0;
    double cpuUsed_ = 0;
    double rssPeak_ = 0;
    bool ending_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const int value = args.value(i + 1).toInt();
        if (a == QLatin1String("--seconds"))
            o.seconds = value, ++i;
        else if (a == QLatin1String("--users"))
            o.users = std::max(1, value), ++i;
        else if (a == QLatin1String("--limit"))
            o.limit = value, ++i;
        else if (a == QLatin1String("--long"))
            o.longCount = value, ++i;
        else if (a == QLatin1String("--nagle"))
            o.nagle = true;
        else if (a == QLatin1String("--mix"))
            o.mix = true;
        else if (a == QLatin1String("--plain"))
            o.mix = false;
        else if (a == QLatin1String("--size"))
            o.longSize = std::clamp(value, 64, 32700), ++i;
        else if (a.toInt() > 0)
            o.rate = a.toInt();
        else {
            std::fprintf(stderr,
                "usage: vovu_flood RATE [--seconds S] [--users N] [--limit L] [--nagle] [--mix|--plain]\n"
                "       vovu_flood --long COUNT [--size BYTES] [--limit L]\n");
            return 2;
        }
    }
    o.seconds = std::max(1, o.seconds);
    FloodRun run(o);
    return run.Run();
}
