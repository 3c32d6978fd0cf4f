// The loopback soak run: a fake room-chat server of its own on 127.0.0.1 keeps a real `vchat`
// (offscreen) in a busy room for a while, with 20 users talking as people do (plain lines, links,
// smileys, colours, avatars, emotes, private messages), leaving and coming back, and prints the
// client's resident memory once a minute. Memory that keeps climbing while the view holds its 250
// lines is a table that grows with what the network sends.
//
//   vovu_soak [--minutes M] [--users N] [--rate EVENTS_PER_SECOND]
//
// VOVU_VCHAT names another vchat program; VOVU_WRAP runs it under a tool ("heaptrack -o FILE"),
// in which case the memory printed is the tool's and the tool's own report is the figure to read.
//
// The server builds its packets itself (not with the client's code), so the run cannot agree with
// the client by sharing its mistake.
#include "../ProcStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

const QByteArray kRoom = "Soak:1";

QByteArray Word16(int n)
{
    const char bytes[2] = {static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
    return QByteArray(bytes, 2);
}

// A VCHT packet as a server sends it: tag, version, type, status, body length, fields.
QByteArray Packet(quint8 type, const QList<QByteArray>& fields)
{
    const QByteArray body = fields.join(QByteArray("\xC0\x80"));
    return QByteArray("VCHT\0\0\x01\x66\0\0\0", 11) + static_cast<char>(type) + Word16(0) + Word16(int(body.size())) +
        body;
}

struct Options {
    int minutes = 10;
    int users = 20;
    int rate = 20; // events a second
};

class SoakRun : public QObject {
public:
    explicit SoakRun(Options o) : o_(o), present_(o.users, true) { }

    int Run()
    {
        if (!dir_.isValid() || !server_.listen(QHostAddress::LocalHost, 0))
            return Fail("no profile folder or no port");
        const QString config = dir_.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        QFile ini(config + QStringLiteral("/vchat.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return Fail("cannot write vchat.ini");
        // Avatars come from the shipped set; nothing is fetched from the web during the run.
        ini.write("[VVovu]\r\nRunOnceMessage=False\r\nMaxDisplayLines=250\r\nAutoAvatar=0\r\nPMWindowState=1\r\n");
        ini.close();
        connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        client_.setProcessEnvironment(env);
        client_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client_.setStandardOutputFile(QProcess::nullDevice());
        const QString program = env.value(QStringLiteral("VOVU_VCHAT"), QStringLiteral(VCHAT_PROGRAM));
        QStringList command = env.value(QStringLiteral("VOVU_WRAP")).split(u' ', Qt::SkipEmptyParts);
        command += {program, QStringLiteral("--profile"), dir_.path(),
            QStringLiteral("vcht://soaker@127.0.0.1:%1/Soak").arg(server_.serverPort())};
        client_.start(command.takeFirst(), command);
        if (!client_.waitForStarted(10000))
            return Fail("vchat did not start");
        QTimer::singleShot(60000, this, [this] {
            if (!socket_)
                Finish("the client never connected");
        });
        return QCoreApplication::exec();
    }

private:
    int Fail(const char* why)
    {
        std::fprintf(stderr, "soak run: %s\n", why);
        return 2;
    }

    void Accept()
    {
        socket_ = server_.nextPendingConnection();
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { ReadClient(); });
    }

    QByteArray Name(int u) const { return "user" + QByteArray::number(u); }

    // Answers the logon and the join, then starts the room's life; the rest the client sends is dropped.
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
                socket_->write(Packet(0x01, {"soaker", ""}));
            } else if (type == 0x11 && !clock_.isValid()) {
                QByteArrayList names{"soaker"};
                for (int u = 0; u < o_.users; ++u)
                    names += Name(u);
                socket_->write(Packet(0x11, {kRoom, "A busy room", "", "0", names.join(','), ""}));
                Start();
            }
        }
    }

    void Start()
    {
        clock_.start();
        Sample();
        connect(&tick_, &QTimer::timeout, this, [this] { Event(); });
        tick_.start(1000 / std::max(1, o_.rate));
        connect(&minute_, &QTimer::timeout, this, [this] {
            Sample();
            if (samples_ > o_.minutes)
                Finish(nullptr);
        });
        minute_.start(60000);
    }

    // One thing happens in the room: mostly talk of every kind, sometimes an emote, a private
    // message, someone leaving or coming back.
    void Event()
    {
        QRandomGenerator& r = random_;
        const int u = int(r.bounded(o_.users));
        const QByteArray who = Name(u);
        const quint32 dice = r.bounded(100);
        ++n_;
        if (!present_[u]) {
            present_[u] = true;
            socket_->write(Packet(0x11, {kRoom, "", "", "0", who}));
            return;
        }
        if (dice < 8) {
            present_[u] = false;
            socket_->write(Packet(0x12, {kRoom, who}));
            return;
        }
        if (dice < 13) {
            socket_->write(Packet(0x45, {who, "soaker", "psst, line " + QByteArray::number(n_)}));
            return;
        }
        if (dice < 23) {
            socket_->write(Packet(0x43, {kRoom, who, "waves at everyone " + QByteArray::number(n_)}));
            return;
        }
        static const char* const kinds[] = {"hello there, line %1", "look at http://example.com/page/%1 now",
            "that is funny :) :D ;) line %1", "<font color=#FF0000>red</font> and <b>bold</b> words %1",
            "\x1b[31mcoloured\x1b[x31m text %1",
            "a longer line about the weather, the news and the game last "
            "night, number %1"};
        const QByteArray text = QByteArray(kinds[dice % 6]).replace("%1", QByteArray::number(n_));
        QList<QByteArray> fields{kRoom, who, text};
        if (dice % 3 == 0)
            fields += "av" + QByteArray::number(1 + u % 100); // the shipped avatars
        socket_->write(Packet(0x41, fields));
    }

    void Sample()
    {
        const double rss = ProcStatusKb(QString::number(client_.processId()), "VmRSS") / 1024.0;
        std::printf("minute %2d: %7.1f MB resident, %lld events\n", samples_++, rss, static_cast<long long>(n_));
        std::fflush(stdout);
    }

    void Finish(const char* why)
    {
        if (why)
            std::printf("ended early: %s\n", why);
        std::fflush(stdout);
        // A polite end lets a wrapping tool write its report.
        client_.terminate();
        if (!client_.waitForFinished(60000))
            client_.kill();
        QCoreApplication::exit(why ? 1 : 0);
    }

    Options o_;
    QTemporaryDir dir_;
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QProcess client_;
    QByteArray fromClient_;
    QTimer tick_;
    QTimer minute_;
    QElapsedTimer clock_;
    QRandomGenerator random_{30};
    QList<bool> present_;
    qint64 n_ = 0;
    int samples_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const int value = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--minutes"))
            o.minutes = value;
        else if (args[i] == QLatin1String("--users"))
            o.users = value;
        else if (args[i] == QLatin1String("--rate"))
            o.rate = value;
    }
    if (args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: vovu_soak [--minutes M] [--users N] [--rate EVENTS_PER_SECOND]\n");
        return 2;
    }
    SoakRun run(o);
    return run.Run();
}
