#pragma once
// Road tests of private messages: a client logged on to a loopback room-chat server as "anna",
// in room "Lobby:3". Packets go into its framing as the connection hands them on; what the client
// sends is read back from the server, after a last private message of its own that marks the end.

#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "people/PrivateMessages.h"
#include "session/Connection.h"
#include "session/Receive.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "wire/ProtocolKind.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

inline QByteArrayList LinesOf(ChatView& view)
{
    QByteArrayList lines;
    for (int i = 0; i < view.LineCount(); ++i)
        lines.append(view.LineText(i));
    return lines;
}

struct PmFixture {
    explicit PmFixture(const QByteArray& kind = "VCHT") : server(kind)
    {
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, KindFromTag(kind), "anna", "anna");
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        connected = fake::WaitUntil([&] { return t.client.Context().Connection().IsConnected(); });
        LogOnSession(s, s.Kind, s.LoginId, s.Alias, "Lobby:3");
    }

    PrivateMessages& Pms() { return t.client.Pms(); }
    void Set(const SettingKey& key, const QByteArray& value) { t.client.Context().Settings().Write(key, value); }
    // A private message from a user, with extra fields after the text when given.
    void Receive(const QByteArray& from, const QByteArray& text, const QByteArrayList& extra = {})
    {
        QList<QByteArray> fields{from, from, text};
        fields += extra;
        ReceiveVovuData(
            t.client.Context(), fake::VovuPacketBytes(KindTag(t.client.Context().Session().Kind), 0x45, fields));
    }
    QByteArrayList MainLines() { return LinesOf(t.client.Display().MainView()); }
    QByteArrayList ConversationLines(const QByteArray& name)
    {
        PmConversation* c = Pms().Find(name);
        return c ? LinesOf(c->Transcript()) : QByteArrayList{};
    }
    // The private-message bodies the client sent ("from" 0x01 "to" 0x01 text) since the last
    // call, up to an end marker of its own.
    QByteArrayList Sent()
    {
        Pms().SendPM("zed", "end-of-test");
        const auto bodies = [&] {
            QByteArrayList out;
            for (const auto& p : server.Packets())
                if (p.type == 0x45)
                    out.append(p.body);
            return out.mid(taken);
        };
        EXPECT_TRUE(fake::WaitUntil([&] { return !bodies().isEmpty() && bodies().last().endsWith("end-of-test"); }));
        QByteArrayList out = bodies();
        taken += out.size();
        if (!out.isEmpty())
            out.removeLast();
        return out;
    }

    TestClient t;
    fake::FakeVovuServer server;
    bool connected = false;
    qsizetype taken = 0; // packets Sent() has returned
};
