/*
 * Runs danted or tinyproxy as a child process for the tests. Start picks a free loopback port,
 * writes a config into the temporary folder and launches the program, then polls until the port
 * takes connections. Start tries StartOnce up to three times, calling Stop in between. For SOCKS 5
 * with a login, danted runs under unshare in a private mount namespace, where the folder's passwd
 * and shadow files are bind-mounted over the system ones. Output joins the merged standard output
 * and error with danted's log file.
 */
#include "RealProxy.h"

#include "support/FakeServers.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <crypt.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kStartMs = 20000;

// Listening on port 0 lets the system pick a port, which is released when the probe goes out of
// scope; 0 when listening fails. The port is only known free at that moment, which is why Start
// retries.
quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A 500 ms connect probe; abort drops the socket at once instead of closing it gracefully.
bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool up = socket.waitForConnected(500);
    socket.abort();
    return up;
}

// Truncates any existing file; a short write also counts as failure.
bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The SHA-512 crypt of the password, as /etc/shadow holds it.
QByteArray ShadowHash(const QByteArray& password)
{
    // crypt_r needs its crypt_data zeroed before first use, and the structure is large, so it goes
    // on the heap.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    // The fixed salt makes the hash the same on every run; a null result from crypt_r becomes an
    // empty hash.
    const char* hash = crypt_r(password.constData(), "$6$vovuTest$", data.get());
    return hash ? QByteArray(hash) : QByteArray();
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

quint16 DeadLoopbackPort()
{
    return FreeLoopbackPort();
}

RealProxy::RealProxy(Kind kind, std::optional<ProxyLogin> login) : kind_(kind), login_(std::move(login))
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Reading on each readyRead keeps the pipe from filling up; Output collects whatever is still
    // unread.
    QObject::connect(&process_, &QProcess::readyRead, [this] { output_ += process_.readAll(); });
}

RealProxy::~RealProxy()
{
    Stop();
}

QString RealProxy::Program() const
{
    const QStringList system{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")};
    return kind_ == Kind::Socks5 ? QStandardPaths::findExecutable(QStringLiteral("danted"), system)
                                 : QStandardPaths::findExecutable(QStringLiteral("tinyproxy"), system);
}

QString RealProxy::Missing() const
{
    return kind_ == Kind::Socks5 ? QStringLiteral("danted is not installed (Debian package dante-server)")
                                 : QStringLiteral("tinyproxy is not installed (Debian package tinyproxy)");
}

bool RealProxy::Start()
{
    // The free port may be taken by someone else before the proxy binds it: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce())
            return true;
        Stop();
    }
    return false;
}

QString RealProxy::WriteConfig()
{
    // As root the proxy drops to nobody. Otherwise it runs in a user namespace where only the
    // mapped root exists, so root is also its unprivileged user.
    const bool root = geteuid() == 0;
    const QByteArray port = QByteArray::number(port_);
    QByteArray config;
    QString name;
    if (kind_ == Kind::Socks5) {
        name = QStringLiteral("danted.conf");
        config = "logoutput: " + dir_.filePath(QStringLiteral("danted.log")).toUtf8() +
            "\n"
            "internal: 127.0.0.1 port = " +
            port +
            "\n"
            "external: 127.0.0.1\n"
            "clientmethod: none\n"
            "socksmethod: " +
            (login_ ? "username" : "none") +
            "\n"
            // In a user namespace of its own the proxy is root there, and only that user exists.
            "user.privileged: root\n"
            "user.unprivileged: " +
            (root ? "nobody" : "root") +
            "\n"
            "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
            "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect }\n";
    } else {
        name = QStringLiteral("tinyproxy.conf");
        config = "Port " + port +
            "\n"
            "Listen 127.0.0.1\n"
            "Timeout 60\n"
            "MaxClients 20\n"
            "Allow 127.0.0.1\n"
            "DisableViaHeader Yes\n"
            "LogLevel Info\n"
            "PidFile \"" +
            dir_.filePath(QStringLiteral("tinyproxy.pid")).toUtf8() + "\"\n";
        if (root)
            config += "User nobody\nGroup nogroup\n";
        // tinyproxy takes the user name and password as plain text in its config.
        if (login_)
            config += "BasicAuth " + login_->user + ' ' + login_->password + '\n';
    }
    const QString path = dir_.filePath(name);
    return WriteFile(path, config) ? path : QString();
}

bool RealProxy::StartOnce()
{
    port_ = FreeLoopbackPort();
    const QString config = WriteConfig();
    // WriteConfig runs before this check, so a failed port probe still writes a config, and the
    // attempt is then abandoned.
    if (port_ == 0 || config.isEmpty())
        return false;
    if (kind_ == Kind::Http) {
        process_.start(Program(), {QStringLiteral("-d"), QStringLiteral("-c"), config});
    } else if (!login_) {
        process_.start(Program(),
            {QStringLiteral("-f"), config, QStringLiteral("-p"), dir_.filePath(QStringLiteral("danted.pid"))});
    } else {
        // The proxy's user lives only in the namespace's view of the account files.
        QByteArray passwd = ReadAll(QStringLiteral("/etc/passwd"));
        // Ensures the appended account starts on a line of its own.
        if (!passwd.endsWith('\n'))
            passwd += '\n';
        passwd += login_->user + ":x:64123:64123::/nonexistent:/usr/sbin/nologin\n";
        const QByteArray shadow = login_->user + ':' + ShadowHash(login_->password) + ":19000:0:99999:7:::\n";
        const QString passwdFile = dir_.filePath(QStringLiteral("passwd"));
        const QString shadowFile = dir_.filePath(QStringLiteral("shadow"));
        if (!WriteFile(passwdFile, passwd) || !WriteFile(shadowFile, shadow))
            return false;
        QStringList arguments;
        // Without root, mount needs a new user namespace with the current user mapped to root.
        if (geteuid() != 0)
            arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
        // Private propagation keeps the bind mounts out of the host. The paths reach sh as $1 to
        // $5, with "sh" as $0, so they are never spliced into the command text. exec makes the
        // shell process become danted, so terminate reaches it.
        arguments << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
                  << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                  << QStringLiteral("mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/shadow && "
                                    "exec \"$3\" -f \"$4\" -p \"$5\"")
                  << QStringLiteral("sh") << passwdFile << shadowFile << Program() << config
                  << dir_.filePath(QStringLiteral("danted.pid"));
        process_.start(QStringLiteral("unshare"), arguments);
    }
    if (!process_.waitForStarted(kStartMs))
        return false;
    // Stops waiting when the process exits or the port accepts a connection, then requires the
    // process to still be running, so a proxy that quits gives false.
    return fake::WaitUntil([this] { return process_.state() != QProcess::Running || Accepts(port_); }, kStartMs) &&
        process_.state() == QProcess::Running;
}

void RealProxy::Stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // terminate asks the process to end; after five seconds without an exit it is killed.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QByteArray RealProxy::Output()
{
    output_ += process_.readAll();
    // The log is read fresh on each call; without a danted log the read adds nothing.
    return output_ + ReadAll(dir_.filePath(QStringLiteral("danted.log")));
}
