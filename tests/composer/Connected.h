#pragma once
// A test client of one protocol kind connected to a loopback fake server, past its login packet,
// in room "Lobby:3", with two smiley codes.

#include "client/VovuClient.h"
#include "display/DisplayPipeline.h"
#include "session/Connection.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include <string>

// A client of the kind, connected to the server and past its login packet, in room "Lobby:3".
struct Connected {
    Connected(const QByteArray& kind, fake::FakeServer& server)
    {
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, KindFromTag(kind), "bob", "bob");
        t.client.Display().Renderer().SetSmileyTable({{":)", "smile.gif"}, {":(", "sad.gif"}});
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        ok = server.WaitForBytes(1) && fake::WaitUntil([&] { return t.client.Context().Connection().IsConnected(); });
        LogOnSession(s, s.Kind, s.LoginId, s.Alias, "Lobby:3");
        s.RoomCaption = s.RoomName;
    }
    TestClient t;
    bool ok = false;
};

inline std::string Hex(const QByteArray& b)
{
    return b.toHex(' ').toStdString();
}
