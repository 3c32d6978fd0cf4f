#pragma once
// Road tests of the room-chat dispatcher: packet bytes go into the framing of a client on a
// temporary profile, and the tests read what reached the main chat view, the room user list, the
// desktop (boxes, questions, addresses) and the parts above the dispatcher (a recording
// RoomChatHandoffs).

#include "display/Avatars.h"
#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "media/Media.h"
#include "media/Sounds.h"
#include "roomchat/RoomChatDispatch.h"
#include "roomchat/RoomChatHandoffs.h"
#include "session/Connection.h"
#include "session/Receive.h"
#include "session/RetryBackoff.h"
#include "storage/IniFile.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"
#include "users/RoomUserList.h"
#include "wire/YCHT.h"

#include <QByteArrayList>
#include <QTcpSocket>
#include <gtest/gtest.h>

using fake::WaitUntil;

// Every hand-off as one line of text: "What arg|arg|arg"; with them the sounds and avatars the
// dispatcher asks the display for (smiley pictures and named sounds still come from the client's
// own) and the logon dialog it asks for.
struct RecordingHandoffs : RoomChatHandoffs, SoundPlayer, AvatarDisplay {
    RecordingHandoffs(SoundPlayer& sounds, AvatarDisplay& pictures) : sounds_(sounds), pictures_(pictures) { }
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData) override
    {
        Note("IM", {sender, text, secureData});
    }
    void ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message) override
    {
        Note("Away", {QByteArray::number(status), user, message});
    }
    void ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text) override
    {
        Note("Invite", {sender, room, text});
    }
    void AddRoomtoHistory(const QByteArray& room) override { Note("History", {room}); }
    void ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs) override
    {
        QByteArrayList parts{first};
        for (const auto& [a, b] : pairs)
            parts.append(a + '=' + b);
        Note("Buddies", parts);
    }
    void GenCOMRoomList(const QByteArray& rooms) override { Note("RoomList", {rooms}); }
    void PlayEmbeddedSounds(const QByteArray& text) override { Note("Sounds", {text}); }
    void APIPlaySound(const QByteArray& text, bool isParsed) override { sounds_.APIPlaySound(text, isParsed); }
    void DisplayAvatar(const QByteArray& code) override { Note("Avatar", {code}); }
    QByteArray SmileyPicture(const QByteArray& name) override { return pictures_.SmileyPicture(name); }
    void GotoUser(const QByteArray& name) override { Note("Goto", {name}); }
    void OpenInOwnBrowser(const QByteArray& url) override { Note("Browser", {url}); }

    void Note(const QByteArray& what, const QByteArrayList& args)
    {
        calls.append(args.isEmpty() ? what : what + ' ' + args.join('|'));
    }
    QByteArrayList calls;
    SoundPlayer& sounds_;
    AvatarDisplay& pictures_;
};

// Offers that the renderer's extension tag hands on.
struct RecordingOffers : FileOfferHandler {
    void FileOfferReceived(const QByteArray& sender, const QByteArray& data) override
    {
        offers.append(sender + '|' + data);
    }
    QByteArrayList offers;
};

// A chat socket that connects to the fake server whatever port the client asks for, and
// remembers the ports asked for (the reconnect after a log-off goes to the fixed port 8001).
class RedirectedSocket : public QTcpSocket {
public:
    RedirectedSocket(quint16 realPort, QList<quint16>* asked) : realPort_(realPort), asked_(asked) { }
    void connectToHost(const QString& host, quint16 port, OpenMode mode, NetworkLayerProtocol protocol) override
    {
        asked_->append(port);
        QTcpSocket::connectToHost(host, realPort_, mode, protocol);
    }

private:
    quint16 realPort_;
    QList<quint16>* asked_;
};

// A client logged on to a room-chat server as "me" (alias "Me"), in room "Lobby:3", without a
// connection unless Connect() makes one.
struct DispatchFixture {
    explicit DispatchFixture(const QByteArray& kind = "YCHT") : server(kind)
    {
        LogOnSession(t.client.Context().Session(), KindFromTag(kind), "me", "Me", "Lobby:3");
        t.client.RoomChat().Handoffs().Use(&hand);
        t.client.Display().SetSounds(&hand);
        t.client.Display().SetAvatars(&hand);
        QObject::connect(&t.client.Context(), &SessionContext::LogonDialogWanted, [this] { hand.Note("Logon", {}); });
        t.client.Display().SetFileOffers(&offers);
        users.SetClock([this] { return now; });
    }
    ~DispatchFixture()
    {
        t.client.RoomChat().Handoffs().Use(nullptr);
        t.client.Display().SetSounds(&t.client.Media().Sounds());
        t.client.Display().SetAvatars(&t.client.Pictures());
        t.client.Display().SetFileOffers(nullptr);
    }

    VovuSession& Session() { return t.client.Context().Session(); }
    void Set(const SettingKey& key, const QByteArray& value) { t.client.Context().Settings().Write(key, value); }
    // Settings read straight from the file at start-up (flood test, colours): written there, then
    // loaded again.
    void SetInFile(const SettingKey& key, const QByteArray& value)
    {
        EXPECT_TRUE(WriteIniValue(key.section, key.key, value, t.ConfigFile(QStringLiteral("vchat.ini"))));
        users.LoadSettings();
        t.client.Display().LoadSettings();
    }
    void Ignore(const QByteArray& name, int value) { users.Ignore().SetIgnoreState(name, value, true, true); }

    QByteArray Packet(quint8 type, const QList<QByteArray>& fields, qint16 status = 0) const
    {
        return fake::VovuPacketBytes(KindTag(t.client.Context().Session().Kind), type, fields, status);
    }
    // The bytes of one packet into the framing, as the chat connection hands them on.
    void Feed(quint8 type, const QList<QByteArray>& fields, qint16 status = 0)
    {
        ReceiveVovuData(t.client.Context(), Packet(type, fields, status));
    }

    // The lines of the main chat view (pictures read as a blank).
    QByteArrayList ViewLines()
    {
        ChatView& view = t.client.Display().MainView();
        QByteArrayList lines;
        for (int i = 0; i < view.LineCount(); ++i)
            lines.append(view.LineText(i));
        return lines;
    }
    // The names of the user list, in its order.
    QByteArrayList ListNames()
    {
        QByteArrayList names;
        UserListModel& model = users.Model();
        for (int i = 0; i < model.rowCount(); ++i)
            names.append(model.At(i).name);
        return names;
    }
    // "title|text" of the boxes, and "text" of the questions.
    QStringList Boxes() const { return t.Boxes(); }
    QStringList Questions() const
    {
        QStringList out;
        for (const FakePrompter::Box& b : t.prompter.questions)
            out.append(b.text);
        return out;
    }

    // A real chat connection to a loopback server; every port the client asks for leads there.
    // Waits for the login packet.
    bool Connect()
    {
        t.client.Context().Connection().SetSocketFactory(
            [this] { return std::make_unique<RedirectedSocket>(server.Port(), &portsAsked); });
        t.client.Context().Connection().ConnectVovu("127.0.0.1", 8002);
        const bool up = server.WaitForPackets(1);
        t.client.Display().MainView().Clear(); // the connection's own status lines are not under test
        return up;
    }
    // The packets the client sent on the latest connection after its login, "type:body".
    QByteArrayList Sent()
    {
        QByteArrayList out;
        const auto packets = server.Packets();
        for (qsizetype i = 1; i < packets.size(); ++i)
            out.append(QByteArray::number(packets[i].type, 16) + ':' + packets[i].body);
        return out;
    }

    TestClient t;
    RoomUserList& users = t.client.UserList();
    RecordingHandoffs hand{t.client.Media().Sounds(), t.client.Pictures()};
    RecordingOffers offers;
    qint64 now = 1'700'000'000'000;
    fake::FakeVovuServer server;
    QList<quint16> portsAsked;
};

// Readable printing of byte lists in failure messages.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
