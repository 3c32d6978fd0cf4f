#pragma once
// One vesperserv for the service's fuzz targets, made once per process: every door on a free
// loopback port, the state in memory, no sign-in delays and no rate limit, so an input reaches
// the packet readers whole. Deliver hands one input to a door on a connection of its own, closes
// that connection's end and runs the event loop until the server has let it go: nothing of one
// input is left over for the next.
//
//   ServerHarness& h = ServerHarness::Get();
//   h.Deliver(h.server.YmsgPort(), bytes);

#include "server/ChatServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <cstdlib>

struct ServerHarness {
    static ServerHarness& Get()
    {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        static auto* harness = new ServerHarness;
        return *harness;
    }

    static ServerConfig Config()
    {
        ServerConfig config;
        config.port = 0;
        for (DoorPort* door : {&config.ychtPort, &config.ymsgPort, &config.webPort, &config.ichatPort})
            *door = DoorPort{0, true};
        config.limits.linesPerSecond = 10000;
        config.limits.signInDelayMs = 0;
        config.limits.signInMaxDelayMs = 0;
        config.limits.signInLockAfter = 1 << 30;
        config.limits.connectionsPerAddress = 1 << 20;
        config.limits.unsignedPerAddress = 1 << 20;
        config.challenge = [] { return QByteArray("fuzzchallengefuzzchallen"); };
        config.log = [](const QByteArray&) {};
        return config;
    }

    ServerHarness() : server(Config())
    {
        QString error;
        if (!server.Listen(&error))
            std::abort();
    }

    // Runs the loop until the condition holds, for at most five seconds.
    static bool Until(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    void Deliver(quint16 port, const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!Until([&] { return socket.state() == QAbstractSocket::ConnectedState; }) ||
            !Until([&] { return server.ConnectionCount() > 0; }))
            std::abort();
        socket.write(bytes);
        Until([&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; });
        socket.disconnectFromHost();
        // The server drains what it reads; a connection it cannot let go is a hang.
        if (!Until([&] {
                socket.readAll();
                return server.ConnectionCount() == 0;
            }))
            std::abort();
    }

    ChatServer server;
};
