#pragma once
// Road tests of the messenger: packet bytes (built by the fake server's own writer) go into the
// framing of a client on a temporary profile; the tests read the main chat view, the room user
// list, the desktop's boxes, a recording MessengerHandoffs and the bytes sent to a loopback fake.

#include "client/VovuClient.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "media/Media.h"
#include "media/Sounds.h"
#include "media/Speech.h"
#include "messenger/Messenger.h"
#include "session/Connection.h"
#include "session/Receive.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "users/RoomUserList.h"

#include <QByteArrayList>
#include <ostream>

using Kv = QList<std::pair<QByteArray, QByteArray>>;

// Every hand-off as one line of text: "What arg|arg|arg"; with them the sounds and speech the
// dispatcher asks the display for (named sounds still play through the client's own) and the
// logon dialog it asks for.
struct RecordingMessengerHandoffs : MessengerHandoffs, SoundPlayer, SpeechOutput {
    explicit RecordingMessengerHandoffs(SoundPlayer& sounds) : sounds_(sounds) { }
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) override { Note("IM", {sender, text}); }
    void LoadYahooBuddies(const QList<BuddyGroup>& groups) override
    {
        QByteArrayList parts;
        for (const BuddyGroup& g : groups)
            parts.append(g.name + ':' + g.buddies.join(','));
        Note("Buddies", parts);
    }
    void AddToGroup(const QByteArray& group, const QByteArray& buddy) override { Note("AddToGroup", {group, buddy}); }
    void BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message) override
    {
        Note("Request", {alias, message});
    }
    void ProcessInvite(const QByteArray& inviter, const QByteArray& room, const QByteArray& text,
        const QByteArray& roomSpaceId) override
    {
        Note("Invite", {inviter, room, text, roomSpaceId});
    }
    void AddRoomtoHistory(const QByteArray& room) override { Note("History", {room}); }
    void PlayEmbeddedSounds(const QByteArray& text) override { Note("Sounds", {text}); }
    void APIPlaySound(const QByteArray& text, bool isParsed) override { sounds_.APIPlaySound(text, isParsed); }
    void GotoUser(const QByteArray& name) override { Note("Goto", {name}); }
    void MSAgentSpeak(const QByteArray& text, const QByteArray&, bool) override { Note("Speak", {text}); }

    void Note(const QByteArray& what, const QByteArrayList& args)
    {
        calls.append(args.isEmpty() ? what : what + ' ' + args.join('|'));
    }
    QByteArrayList calls;
    SoundPlayer& sounds_;
};

// A messenger client ("Messenger" mode) whose login id and alias are "me", in no room yet.
struct MessengerFixture {
    MessengerFixture()
    {
        VovuSession& s = t.client.Context().Session();
        s.Kind = ProtocolKind::Ymsg;
        s.MessengerMode = true;
        s.LoginId = "me";
        s.Alias = "me";
        s.RoomCaption = "Lobby";
        t.client.Messenger().Handoffs().Use(&hand);
        t.client.Display().SetSounds(&hand);
        t.client.Display().SetSpeech(&hand);
        QObject::connect(&t.client.Context(), &SessionContext::LogonDialogWanted, [this] { hand.Note("Logon", {}); });
    }
    ~MessengerFixture()
    {
        t.client.Messenger().Handoffs().Use(nullptr);
        t.client.Display().SetSounds(&t.client.Media().Sounds());
        t.client.Display().SetSpeech(&t.client.Media().Speech());
    }

    VovuSession& Session() { return t.client.Context().Session(); }
    MessengerState& State() { return t.client.Messenger().State(); }
    void Set(const SettingKey& key, const QByteArray& value) { t.client.Context().Settings().Write(key, value); }
    void Ignore(const QByteArray& name) { users.Ignore().SetIgnoreState(name, 1, true, true); }

    static QByteArray Packet(quint16 service, const Kv& fields, QByteArray sid = QByteArray("\x00\x00\x00\x2A", 4))
    {
        return fake::FakeYmsgServer::Build(service, fields, std::move(sid));
    }
    void Feed(quint16 service, const Kv& fields, QByteArray sid = QByteArray("\x00\x00\x00\x2A", 4))
    {
        SplitYmsgInput(t.client.Context(), Packet(service, fields, std::move(sid)));
    }
    void FeedBytes(const QByteArray& bytes) { SplitYmsgInput(t.client.Context(), bytes); }

    // The lines of the main chat view.
    QByteArrayList ViewLines()
    {
        ChatView& view = t.client.Display().MainView();
        QByteArrayList lines;
        for (int i = 0; i < view.LineCount(); ++i)
            lines.append(view.LineText(i));
        return lines;
    }
    QByteArray LastLine()
    {
        const QByteArrayList lines = ViewLines();
        return lines.isEmpty() ? QByteArray() : lines.last();
    }
    void ClearView() { t.client.Display().MainView().Clear(); }
    QByteArrayList ListNames()
    {
        QByteArrayList names;
        UserListModel& model = users.Model();
        for (int i = 0; i < model.rowCount(); ++i)
            names.append(model.At(i).name);
        return names;
    }

    // A real connection to the loopback fake; waits for the logon packet.
    bool Connect()
    {
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        const bool up = server.WaitForPackets(1);
        ClearView();
        return up;
    }
    // The packets sent on the latest connection, "service:key=value,key=value".
    QByteArrayList Sent()
    {
        QByteArrayList out;
        for (const auto& p : server.Packets()) {
            QByteArrayList kv;
            for (qsizetype i = 0; i + 1 < p.fields.size(); i += 2)
                kv.append(p.fields[i] + '=' + p.fields[i + 1]);
            out.append(QByteArray::number(p.service) + ':' + kv.join(','));
        }
        return out;
    }

    TestClient t;
    RoomUserList& users = t.client.UserList();
    RecordingMessengerHandoffs hand{t.client.Media().Sounds()};
    fake::FakeYmsgServer server;
};

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
