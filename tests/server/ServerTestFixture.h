/*
 * Starts a ChatServer inside the test process, with the system choosing its ports, its data kept
 * in a temporary folder and its log lines collected in memory. The helpers hand back VCHT test
 * clients that are connected, signed in, or already in a room, each helper building on the one
 * before. A test may call Start again with its own config. Start first destroys the running server
 * and then overrides every port, so tests set only the limits they are testing.
 */
#pragma once
// A vesperserv in the test process on a free loopback port, and signed-in test clients for it.

#include "server/ChatServer.h"
#include "support/FakeServers.h"
#include "support/VchtTestClient.h"
using fake::WaitUntil;

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <memory>

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { Start(ServerConfig{}); }

    void Start(ServerConfig config)
    {
        server.reset(); // its ports and its state file are free again
        config.port = 0;
        config.ychtPort = {0, true};
        config.ymsgPort = {0, true};
        config.webPort = {0, true};
        config.ichatPort = {0, true};
        // A test that names its own folder keeps it. Otherwise every Start reuses the fixture's
        // folder, so a restart sees the state the previous server left behind.
        if (config.dataDir.isEmpty())
            config.dataDir = data.path();
        // The log lambda captures the fixture, so the fixture must outlive the server.
        config.log = [this](const QByteArray& line) { log.append(line); };
        server = std::make_unique<ChatServer>(std::move(config));
        QString error;
        ASSERT_TRUE(server->Listen(&error)) << error.toStdString();
    }

    std::unique_ptr<VchtTestClient> Connected()
    {
        auto c = std::make_unique<VchtTestClient>();
        EXPECT_TRUE(c->Connect(server->Port()));
        return c;
    }

    std::unique_ptr<VchtTestClient> SignedIn(QByteArrayView name)
    {
        auto c = Connected();
        EXPECT_TRUE(c->LogOn(name)) << name.toByteArray().toStdString();
        return c;
    }

    std::unique_ptr<VchtTestClient> InRoom(QByteArrayView name, QByteArrayView room)
    {
        auto c = SignedIn(name);
        EXPECT_TRUE(c->Join(room).has_value());
        return c;
    }

    bool Logged(QByteArrayView text) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QByteArray& l) { return l.contains(text); });
    }

    QTemporaryDir data;
    QByteArrayList log;
    // Declared last so that it is destroyed first, while the log it writes to and the folder it
    // uses still exist.
    std::unique_ptr<ChatServer> server;
};

// Prints Fields as a quoted list, so a failed comparison shows each field.
inline std::ostream& operator<<(std::ostream& os, const Fields& f)
{
    os << '[';
    for (qsizetype i = 0; i < f.size(); ++i)
        os << (i ? ", " : "") << '"' << f[i].toStdString() << '"';
    return os << ']';
}

// Builds Fields from a brace list, for comparison with received messages.
inline Fields F(std::initializer_list<QByteArray> items)
{
    return Fields(QList<QByteArray>(items));
}
