#pragma once
// Real proxy servers from Debian for the tests, each on a free loopback port with its own config
// in a temporary folder, stopped (by its own process id) when the object goes:
//
//   RealProxy socks(RealProxy::Kind::Socks5, ProxyLogin{"vovu", "s3cret"});
//   if (socks.Program().isEmpty())
//       GTEST_SKIP() << socks.Missing();
//   ASSERT_TRUE(socks.Start()) << socks.Output().toStdString();
//   ... AccessType 3, ProxyServer 127.0.0.1, ProxyPort socks.Port() ...
//
// Socks5 is danted (dante-server): without a login it takes anyone from loopback; with one it
// asks for the user name and password, checked against a user that exists only for that danted:
// it runs in a mount namespace of its own where /etc/passwd and /etc/shadow are files of the test
// folder (needs root, or unprivileged user namespaces). Http is tinyproxy, CONNECT to any port,
// with basic authentication when a login is given.

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

struct ProxyLogin {
    QByteArray user;
    QByteArray password;
};

class RealProxy {
public:
    enum class Kind { Socks5, Http };
    RealProxy(Kind kind, std::optional<ProxyLogin> login = std::nullopt);
    ~RealProxy();

    // The program's path, empty when it is not installed; Missing says which package brings it.
    QString Program() const;
    QString Missing() const;
    // Starts it and waits until it takes connections; false when it ended or never listened.
    bool Start();
    quint16 Port() const { return port_; }
    // What the proxy wrote to standard output, standard error and its log.
    QByteArray Output();

private:
    bool StartOnce();
    void Stop();
    QString WriteConfig();

    Kind kind_;
    std::optional<ProxyLogin> login_;
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray output_;
    quint16 port_ = 0;
};

// A loopback port nobody listens on (taken, then let go).
quint16 DeadLoopbackPort();
