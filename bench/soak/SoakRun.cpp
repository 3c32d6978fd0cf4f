// The soak run: a real vesperserv with scripted users in several rooms, and one real `vchat`
// (offscreen, chat log on) watching the first room for a long time. The users talk with the
// realistic mix (bench/ChatMix.h), send the watched client private messages, move between rooms,
// change their away state and reconnect now and then. A witness user sits in the watched room and
// notes every line the server hands out there; the run finds each of those lines, and each private
// message, in the client's chat logs. Every minute it prints the lines sent, shown and lost (not in
// the log 15 s after they were sent), the client's resident memory, its open files and how late
// its event loop ran.
//
//   vovu_soak [--minutes M] [--users N] [--rooms R] [--rate EVENTS_A_SECOND]
//
// VOVU_VCHAT names another vchat program to run. The exit status is 0 when no line was lost and
// the client ran to the end.
#include "../ChatMix.h"
#include "../ProcStatus.h"
#include "../VchtBytes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace VchtBytes;

// The name the vchat client signs in with through its vcht URL; the witness looks for it in join
// packets, and every private message from a scripted user is addressed to it.
const QByteArray kWatcher = "watcher";

// Rooms are counted from 0 in the code and named from 1, so room 0, the watched one, is "Soak:1".
QByteArray RoomName(int r)
{
    return "Soak:" + QByteArray::number(r + 1);
}

// The number of "line N" in a text (at its start or after a blank); -1 when it holds none.
qint64 LineNumber(QByteArrayView text)
{
    for (qsizetype at = text.indexOf("line "); at >= 0; at = text.indexOf("line ", at + 1)) {
        if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '>')
            continue;
        qsizetype end = at + 5;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        bool ok = false;
        // When no digit follows, the slice is empty and the conversion fails, so the search moves
        // on to the next occurrence.
        const qint64 n = text.sliced(at + 5, end - at - 5).toLongLong(&ok);
        if (ok)
            return n;
    }
    return -1;
}

// The defaults apply unless main accepts a flag; main accepts users and rooms only from 2 upward,
// and Act needs at least two rooms to pick a different one.
struct Options {
    int minutes = 60;
    int users = 50;
    int rooms = 5;
    int rate = 25; // events a second, all users together
};

// One scripted user on its own connection: signs in, enters a room and does what it is told.
class Scripted : public QObject {
public:
    using Heard = std::function<void(quint8 type, const QList<QByteArray>& fields)>;

    // The control path for one user is: Connect, then on connected a login packet with its name,
    // then the server's login reply naming it, which Read answers with a join for room_, then the
    // join reply listing it, which sets in_.
    Scripted(QByteArray name, quint16 port, Heard heard) : name_(std::move(name)), port_(port), heard_(std::move(heard))
    {
        connect(&socket_, &QTcpSocket::connected, this, [this] {
            socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket_.write(Packet(kLogin, {name_ + "\x01pw"}));
        });
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { Read(); });
        // Clearing in_ on disconnect makes Act skip this user until it has signed in and joined
        // again.
        connect(&socket_, &QTcpSocket::disconnected, this, [this] { in_ = false; });
    }

    const QByteArray& Name() const { return name_; }
    int Room() const { return room_; }
    bool In() const { return in_; }

    // room_ is set before connecting because the login reply triggers the join of room_. bytes_ is
    // cleared so that a partial packet from the old connection is not glued onto the new stream.
    void Connect(int room)
    {
        room_ = room;
        in_ = false;
        bytes_.clear();
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port_);
    }
    // in_ is cleared here directly, so a dropped user is skipped from this moment on.
    void Drop() { socket_.abort(), in_ = false; }
    void Send(quint8 type, const QList<QByteArray>& fields) { socket_.write(Packet(type, fields)); }
    // A room line is one field: the room name, a \x01 separator, then the text.
    void Say(quint8 type, const QByteArray& text) { Send(type, {RoomName(room_) + '\x01' + text}); }
    // room_ changes at once, before the server confirms the move, and in_ stays as it was.
    void Move(int room)
    {
        room_ = room;
        Send(kJoin, {RoomName(room)});
    }

private:
    // Everything received is appended to bytes_ and whole packets are taken from the front while
    // Take yields one; anything it does not take waits in bytes_ for the next read.
    void Read()
    {
        bytes_ += socket_.readAll();
        quint8 type = 0;
        QList<QByteArray> fields;
        while (Take(bytes_, &type, &fields)) {
            if (type == kLogin && fields.value(0) == name_) {
                Send(kJoin, {RoomName(room_)});
            } else if (type == kJoin && (", " + fields.value(4) + ",").contains(", " + name_ + ",")) {
                in_ = true;
            }
            // The callback sees every packet after this user's own handling; only the witness is
            // given one.
            if (heard_)
                heard_(type, fields);
        }
    }

    QByteArray name_;
    quint16 port_;
    Heard heard_;
    QTcpSocket socket_;
    QByteArray bytes_;
    // The room this user is in, or the one it is on its way to.
    int room_ = 0;
    bool in_ = false;
};

// Owns the server and client processes, the scripted users and every timer. Its phases are: server
// start, users settle, client start, Begin, sending, StopSending, then Finish.
class SoakRun : public QObject {
public:
    explicit SoakRun(Options o) : o_(o) { }

    // The server listens on a free port with its other doors off. The port is learned from its
    // stderr, and the value returned is the exit code that Finish passes to the event loop.
    int Run()
    {
        if (!dir_.isValid())
            return Fail("no temporary folder");
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        const QString many = QString::number(o_.users * 4 + 20);
        server_.start(QStringLiteral(VESPERSERV_PROGRAM),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ycht-port"), QStringLiteral("off"),
                QStringLiteral("--messenger-port"), QStringLiteral("off"), QStringLiteral("--web-port"),
                QStringLiteral("off"), QStringLiteral("--ivovu-port"), QStringLiteral("off"),
                QStringLiteral("--data-dir"), dir_.filePath(QStringLiteral("server")),
                QStringLiteral("--max-connections"), many, QStringLiteral("--connections-per-address"), many,
                QStringLiteral("--unsigned-per-address"), many});
        connect(&server_, &QProcess::readyReadStandardError, this, [this] { ServerLog(); });
        // This is a watchdog for the case where the listening line never appears on stderr.
        QTimer::singleShot(20000, this, [this] {
            if (port_ == 0)
                Finish("vesperserv did not start");
        });
        return QCoreApplication::exec();
    }

private:
    // Used only before the event loop runs; its status of 2 differs from the 0 or 1 that Finish
    // gives.
    int Fail(const char* why)
    {
        std::fprintf(stderr, "soak run: %s\n", why);
        return 2;
    }

    // Stderr is drained on every signal but kept only until the port is known. Chunks are
    // collected because the listening line can arrive split. For example, "...127.0.0.1:40123\n"
    // gives port 40123.
    void ServerLog()
    {
        const QByteArray text = server_.readAllStandardError();
        if (port_ != 0)
            return;
        serverLog_ += text;
        const QByteArray marker = "vesperserv listening on 127.0.0.1:";
        const qsizetype at = serverLog_.indexOf(marker);
        const qsizetype end = at < 0 ? -1 : serverLog_.indexOf('\n', at);
        if (end < 0)
            return;
        port_ = quint16(serverLog_.mid(at + marker.size(), end - at - marker.size()).toUInt());
        serverLog_.clear();
        StartUsers();
    }

    // The witness goes to room 0 and the users are dealt round-robin: 50 users in 5 rooms puts 10
    // in each. The client starts only once all of them are in.
    void StartUsers()
    {
        witness_ = std::make_unique<Scripted>(
            "witness", port_, [this](quint8 type, const QList<QByteArray>& f) { Witness(type, f); });
        witness_->Connect(0);
        for (int i = 0; i < o_.users; ++i) {
            users_.push_back(std::make_unique<Scripted>("soak" + QByteArray::number(i), port_, nullptr));
            users_.back()->Connect(i % o_.rooms);
        }
        connect(&settle_, &QTimer::timeout, this, [this] {
            const bool all =
                witness_->In() && std::all_of(users_.begin(), users_.end(), [](const auto& u) { return u->In(); });
            // The processId check keeps a late tick from starting the client a second time.
            if (all && !client_.processId()) {
                settle_.stop();
                StartClient();
            }
        });
        settle_.start(100);
    }

    void StartClient()
    {
        // Logging is switched on through the profile's vchat.ini; without it, ReadLogs would find
        // no logs.
        const QString config = dir_.filePath(QStringLiteral("profile/config"));
        QDir().mkpath(config);
        QFile ini(config + QStringLiteral("/vchat.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return Finish("cannot write vchat.ini");
        ini.write("[VVovu]\r\nLogChats=1\r\nRunOnceMessage=False\r\n");
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Offscreen is used only when the caller has not chosen a platform.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client_.setProcessEnvironment(env);
        client_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client_.setStandardOutputFile(QProcess::nullDevice());
        // The client writes its event-loop lateness here, and WorstLag reads it back.
        lagPath_ = dir_.filePath(QStringLiteral("lag.txt"));
        // Once ending_ is set, the client's exit is expected because Finish kills it.
        connect(&client_, &QProcess::finished, this, [this] {
            if (!ending_)
                Finish("vchat ended during the run");
        });
        client_.start(env.value(QStringLiteral("VOVU_VCHAT"), QStringLiteral(VCHAT_PROGRAM)),
            {QStringLiteral("--lag-file"), lagPath_, QStringLiteral("--profile"),
                dir_.filePath(QStringLiteral("profile")),
                QStringLiteral("vcht://%1@127.0.0.1:%2/%3")
                    .arg(QString::fromLatin1(kWatcher))
                    .arg(port_)
                    .arg(QString::fromLatin1(RoomName(0)))});
        // The clock starts only when the witness sees the watcher join, so this ends a run in
        // which that never happens.
        QTimer::singleShot(60000, this, [this] {
            if (!clock_.isValid())
                Finish("the client did not enter the room");
        });
    }

    // The witness sits in the watched room: every line there is one the client must log.
    void Witness(quint8 type, const QList<QByteArray>& f)
    {
        // The watcher is matched by exact equality of field 4. starting_ keeps a repeated join
        // packet from scheduling Begin twice.
        if (type == kJoin && f.value(4) == kWatcher && !clock_.isValid() && !starting_) {
            starting_ = true;
            // Let the client settle in the room, note where it starts, then begin.
            QTimer::singleShot(2000, this, [this] { Begin(); });
            return;
        }
        // Only talk and emote lines in room 0 heard after Begin are expected; earlier lines are
        // ignored.
        if (!clock_.isValid() || (type != kTalk && type != kEmote) || f.value(0) != RoomName(0))
            return;
        const qint64 n = LineNumber(f.value(2));
        // Only the first sighting of a number is recorded, with its time in ms since Begin; Lost
        // uses that time for its age test.
        if (n >= 0 && !expected_.contains(n)) {
            expected_.insert(n, clock_.elapsed());
            ++roomLines_;
        }
    }

    // Takes the baseline memory and open-file counts. startMs_ is wall-clock time because WorstLag
    // compares it with the stamps in the lag file.
    void Begin()
    {
        const qint64 pid = client_.processId();
        rssStart_ = rssPeak_ = ResidentMb(pid);
        fdsStart_ = fdsPeak_ = OpenFiles(pid);
        startMs_ = QDateTime::currentMSecsSinceEpoch();
        clock_.start();
        std::printf("soak: %d min, %d users in %d rooms, %d events a second; vchat watches %s\n", o_.minutes, o_.users,
            o_.rooms, o_.rate, RoomName(0).constData());
        std::printf("  start: client %.1f MB, %d open files\n", rssStart_, fdsStart_);
        std::fflush(stdout);
        // Ticks may come late; ActDue catches up by count, so no event is lost to timer jitter.
        act_.setTimerType(Qt::PreciseTimer);
        connect(&act_, &QTimer::timeout, this, [this] { ActDue(); });
        act_.start(10);
        connect(&reconnect_, &QTimer::timeout, this, [this] { ReconnectOne(); });
        reconnect_.start(12000); // each user about every ten minutes
        connect(&ping_, &QTimer::timeout, this, [this] {
            witness_->Send(0x62, {});
            for (const auto& u : users_)
                if (u->In())
                    u->Send(0x62, {});
        });
        ping_.start(60000);
        // The logs are polled every 250 ms.
        connect(&watch_, &QTimer::timeout, this, [this] { ReadLogs(); });
        watch_.start(250);
        connect(&minute_, &QTimer::timeout, this, [this] { Minute(); });
        minute_.start(60000);
        // After the set minutes, sending stops and Finish follows once the logs have caught up or
        // 15 s have passed.
        QTimer::singleShot(o_.minutes * 60000, this, [this] { StopSending(); });
    }

    void ActDue()
    {
        // The target count grows with time. At 25 events a second and 2400 ms it is 60, and Act
        // runs for each index not yet done, so event n is always the n-th event.
        const qint64 due = clock_.elapsed() * o_.rate / 1000;
        for (; events_ < due; ++events_)
            Act(events_);
    }

    // The kind depends only on n. The user is drawn at random, and an event whose user is not in
    // is counted in events_ and skipped_ but not in byKind_.
    void Act(qint64 n)
    {
        const ChatMix::Kind kind = ChatMix::KindOf(n);
        Scripted* u = users_[std::uniform_int_distribution<std::size_t>(0, users_.size() - 1)(random_)].get();
        if (!u->In()) {
            ++skipped_; // reconnecting just now
            return;
        }
        ++byKind_[std::size_t(kind)];
        switch (kind) {
        case ChatMix::Kind::JoinLeave: {
            // The draw covers rooms-1 values and steps over the current room. With 5 rooms and a
            // user in room 2, a draw of 0 or 1 stays and a draw of 2 or 3 becomes 3 or 4, so the
            // user always lands in another room.
            int room = std::uniform_int_distribution<int>(0, o_.rooms - 2)(random_);
            u->Move(room >= u->Room() ? room + 1 : room);
            break;
        }
        case ChatMix::Kind::Away: {
            const auto [status, text] = ChatMix::AwayOf(n);
            u->Send(kAway, {u->Name(), QByteArray::number(status), text});
            break;
        }
        case ChatMix::Kind::Private:
            // A private message is expected from the moment it is sent, under key n, while room
            // lines are expected only once the witness hears them.
            u->Send(kPrivate, {u->Name() + '\x01' + kWatcher + '\x01' + ChatMix::Text(kind, n)});
            expected_.insert(n, clock_.elapsed());
            ++privateLines_;
            break;
        // A line goes to the sender's current room; only lines in room 0 reach the witness and so
        // count.
        case ChatMix::Kind::Emote:
            u->Say(kEmote, ChatMix::Text(kind, n));
            break;
        default:
            u->Say(kTalk, ChatMix::Text(kind, n));
            break;
        }
    }

    // Users are taken in turn by the reconnect count. Each rejoins a random room after 1 s,
    // possibly the same room. The timer's context is the user, so the call goes with that user's
    // object.
    void ReconnectOne()
    {
        Scripted* u = users_[std::size_t(reconnects_ % qint64(users_.size()))].get();
        ++reconnects_;
        u->Drop();
        QTimer::singleShot(
            1000, u, [this, u] { u->Connect(std::uniform_int_distribution<int>(0, o_.rooms - 1)(random_)); });
    }

    // All .log files under profile/logs, in subfolders too, are read from the offset reached last
    // time; a new path starts at 0.
    void ReadLogs()
    {
        QDirIterator it(dir_.filePath(QStringLiteral("profile/logs")), {QStringLiteral("*.log")}, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile log(path);
            qint64& offset = offsets_[path];
            if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
                continue;
            QByteArray fresh = log.readAll();
            // Whole lines only; the rest is read again next time.
            const qsizetype end = fresh.lastIndexOf('\n');
            if (end < 0)
                continue;
            fresh.truncate(end + 1);
            offset += fresh.size();
            // Splitting after truncating at the last newline leaves an empty last piece, for which
            // LineNumber gives -1.
            for (const QByteArray& line : fresh.split('\n')) {
                const qint64 n = LineNumber(line);
                if (n >= 0)
                    seen_.insert(n);
            }
        }
        // Once sending has stopped, the run ends as soon as nothing is missing, without waiting
        // the full 15 s.
        if (ending_ && Lost(0) == 0)
            Finish(nullptr);
    }

    // Lines the client should have logged, sent at least olderThanMs ago, that are not in its logs.
    qint64 Lost(qint64 olderThanMs) const
    {
        // Only lines sent at or before now minus olderThanMs count. At 120000 ms, Lost(15000)
        // looks at lines sent by 105000 ms, so lines still on their way are not lost yet.
        const qint64 before = clock_.elapsed() - olderThanMs;
        qint64 lost = 0;
        for (auto it = expected_.cbegin(); it != expected_.cend(); ++it)
            lost += it.value() <= before && !seen_.contains(it.key()) ? 1 : 0;
        return lost;
    }

    // Only expected numbers are counted; seen_ may also hold numbers from log lines that were
    // never expected.
    qint64 Shown() const
    {
        qint64 shown = 0;
        for (auto it = expected_.cbegin(); it != expected_.cend(); ++it)
            shown += seen_.contains(it.key()) ? 1 : 0;
        return shown;
    }

    // Samples the client once a minute and updates the peaks; the lateness shown covers the
    // previous 60 s of wall-clock time.
    void Minute()
    {
        const qint64 pid = client_.processId();
        const double rss = ResidentMb(pid);
        const int fds = OpenFiles(pid);
        rssPeak_ = std::max(rssPeak_, rss);
        fdsPeak_ = std::max(fdsPeak_, fds);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const double lag = WorstLag(now - 60000, now);
        std::printf("  minute %3lld: events %7lld, lines for the client %6lld, shown %6lld, lost %lld;  client "
                    "%6.1f MB, %3d open files, loop late by %.0f ms at worst\n",
            static_cast<long long>(clock_.elapsed() / 60000), static_cast<long long>(events_),
            static_cast<long long>(expected_.size()), static_cast<long long>(Shown()),
            static_cast<long long>(Lost(15000)), rss, fds, lag);
        std::fflush(stdout);
    }

    // The ping, watch and minute timers keep running, so the logs are still read while the run
    // ends.
    void StopSending()
    {
        act_.stop();
        reconnect_.stop();
        ending_ = true;
        endingAt_ = clock_.elapsed();
        // Lines still on their way get 15 s to reach the log.
        QTimer::singleShot(15000, this, [this] { Finish(nullptr); });
    }

    // Several timers and the client's exit can all call this; finished_ lets only the first call
    // act.
    void Finish(const char* why)
    {
        if (finished_)
            return;
        finished_ = true;
        ending_ = true;
        const qint64 pid = client_.processId();
        // Without a running client the end values are -1, and the max keeps the earlier peaks.
        const double rssEnd = pid ? ResidentMb(pid) : -1;
        const int fdsEnd = pid ? OpenFiles(pid) : -1;
        rssPeak_ = std::max(rssPeak_, rssEnd);
        fdsPeak_ = std::max(fdsPeak_, fdsEnd);
        // The report needs Begin to have run; an early failure prints only its reason.
        if (clock_.isValid()) {
            std::printf("soak result after %.1f min%s\n", double(clock_.elapsed()) / 60000.0,
                why ? "" : " (sending ended, the log caught up)");
            std::printf("  events sent %lld:", static_cast<long long>(events_ - skipped_));
            for (const ChatMix::Share& s : ChatMix::kShares)
                std::printf(" %s %lld;", s.name, static_cast<long long>(byKind_[std::size_t(s.kind)]));
            std::printf("\n  reconnects %lld\n", static_cast<long long>(reconnects_));
            std::printf("  lines for the watched client %lld (room %lld, private %lld), shown %lld, lost %lld\n",
                static_cast<long long>(expected_.size()), static_cast<long long>(roomLines_),
                static_cast<long long>(privateLines_), static_cast<long long>(Shown()),
                static_cast<long long>(Lost(0)));
            std::printf("  client memory     start %.1f MB, peak %.1f MB, end %.1f MB\n", rssStart_, rssPeak_, rssEnd);
            std::printf("  client open files start %d, peak %d, end %d\n", fdsStart_, fdsPeak_, fdsEnd);
            std::printf("  event loop late by %.0f ms at worst in any second\n",
                WorstLag(startMs_, QDateTime::currentMSecsSinceEpoch()));
        }
        if (why)
            std::printf("  ended early: %s\n", why);
        std::fflush(stdout);
        // The exit status is 0 only when the run started, no reason was given and nothing was
        // lost; Run returns it through the event loop.
        const bool ok = !why && clock_.isValid() && Lost(0) == 0;
        client_.kill();
        client_.waitForFinished(5000);
        server_.terminate();
        server_.waitForFinished(5000);
        QCoreApplication::exit(ok ? 0 : 1);
    }

    // Each line of the lag file is read as "<ms since epoch> <late ms>", and the largest lateness
    // stamped in (fromMs, toMs] is kept. The result is -1 when the file cannot be opened and 0
    // when no line falls in the range.
    double WorstLag(qint64 fromMs, qint64 toMs) const
    {
        QFile file(lagPath_);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        double worst = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 2 && f[0].toLongLong() > fromMs && f[0].toLongLong() <= toMs)
                worst = std::max(worst, f[1].toDouble());
        }
        return worst;
    }

    // VmRSS is given in kB, so 51200 kB gives 50.0 MB.
    static double ResidentMb(qint64 pid) { return double(ProcStatusKb(QString::number(pid), "VmRSS")) / 1024.0; }
    static int OpenFiles(qint64 pid)
    {
        // Counts the entries in the process's /proc fd folder, which exists on Linux.
        return int(
            QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    }

    Options o_;
    QTemporaryDir dir_;
    QProcess server_;
    QProcess client_;
    QByteArray serverLog_;
    quint16 port_ = 0;
    std::unique_ptr<Scripted> witness_;
    std::vector<std::unique_ptr<Scripted>> users_;
    // The fixed seed gives the same sequence of draws on each run, though which event uses which
    // draw depends on timing.
    std::mt19937 random_{27};
    QTimer settle_, act_, reconnect_, ping_, watch_, minute_;
    QElapsedTimer clock_;
    QString lagPath_;
    qint64 startMs_ = 0;
    bool starting_ = false;
    bool ending_ = false;
    bool finished_ = false;
    qint64 endingAt_ = 0;
    qint64 events_ = 0;
    qint64 skipped_ = 0;
    qint64 reconnects_ = 0;
    qint64 roomLines_ = 0;
    qint64 privateLines_ = 0;
    // Indexed by the integer value of a ChatMix kind, one slot per share.
    std::array<qint64, ChatMix::kShares.size()> byKind_{};
    QHash<qint64, qint64> expected_; // line number -> ms since the start when it was sent
    QSet<qint64> seen_;              // line numbers found in the client's logs
    QHash<QString, qint64> offsets_; // log file -> bytes read
    double rssStart_ = 0, rssPeak_ = 0;
    int fdsStart_ = 0, fdsPeak_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Each flag takes the next argument as its value. A missing or out-of-range value, or an
        // unknown flag, prints the usage and exits with 2. For example, "--users 1" is refused.
        const int value = args.value(i + 1).toInt();
        if (a == QLatin1String("--minutes") && value > 0)
            o.minutes = value, ++i;
        else if (a == QLatin1String("--users") && value >= 2)
            o.users = value, ++i;
        else if (a == QLatin1String("--rooms") && value >= 2)
            o.rooms = value, ++i;
        else if (a == QLatin1String("--rate") && value > 0)
            o.rate = value, ++i;
        else {
            std::fprintf(stderr, "usage: vovu_soak [--minutes M] [--users N] [--rooms R] [--rate EVENTS_A_SECOND]\n");
            return 2;
        }
    }
    SoakRun run(o);
    return run.Run();
}
