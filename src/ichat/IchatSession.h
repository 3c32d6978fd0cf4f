#pragma once
// The iVovu session: the text a rooms server sends, cut into lines and acted on (the start-up
// exchange, the element colours, the room's users, says, tells, emotes, entries and departures,
// the room, user and buddy lists), and the tag reader the composer uses.
//
// Bytes from the network reach it through GetValues. The line cutter (IchatLines.h) bounds what is
// held; each line is read by ReadIchatLine (IchatLine.h), which recognises tags only at the start
// of a line. The work per received byte is bounded; a line over the cutter's limit is shown cut,
// with a note.

#include "ichat/IchatHandoffs.h"
#include "ichat/IchatLine.h"
#include "ichat/IchatLines.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class SessionContext;
class DisplayPipeline;
class RoomUserList;

class IchatSession : public QObject {
    Q_OBJECT
public:
    IchatSession(SessionContext& client, DisplayPipeline& display, RoomUserList& users, QObject* parent = nullptr);
    ~IchatSession() override;

    // nullptr puts back the defaults.
    void SetHandoffs(IchatHandoffs* handoffs);

    // The text received since the last call; ignored unless the session is an iVovu one.
    void GetValues(const QByteArray& text);
    // One line, as cut from the text.
    void ProcessICHTPacket(const QByteArray& line);
    // The chat connection came up: the colours, the held text and the room list of the last
    // connection go.
    void Connected();

    // The tag dialect as chat markup; in an iVovu session the text stays as it is unless forced.
    QByteArray ReadIchatTags(const QByteArray& text, bool force) const;

    // The chat window's requests: the room list (the answer fills the rooms window) and the buddy
    // list (the answer fills the buddy window).
    void RequestRoomList();
    void RequestBuddyList();

    const QByteArray& ServerVersion() const { return serverVersion_; }
    const QByteArray& ServerName() const { return serverName_; }
    const IchatStyles& Styles() const { return styles_; }
    const QList<IchatRoomRow>& Rooms() const { return rooms_; }

    // More rooms than a room list has: past it, new rows are left out (and said so in the debug
    // log).
    static constexpr qsizetype kMaxRoomRows = 10000;

signals:
    // The start-up exchange is done (the server's name arrived and the preferences were asked for).
    void ServerNamed(const QByteArray& name);
    // The server refused the user name or password: the logon dialog shows again.
    void LogonRefused();

private:
    void Handle(const IchatLine& line);
    void ServerNameArrived(const QByteArray& name);
    void NewRoom(const QByteArray& named);
    void SetElementEffect(const QByteArray& element, const QByteArray& effects);
    void SetElementStyle(const QByteArray& element, const QByteArray& style);
    void RoomText(const IchatLine& line, int kind);
    void Leave(const QByteArray& name);
    void Buddy(const QByteArray& name, bool online);
    void BuddyNames(const QByteArray& text);
    void ShowRooms();
    void Notice(const QByteArray& text);
    bool Rooms5() const { return serverVersion_.contains("ROOMS 5"); }

    SessionContext& client_;
    DisplayPipeline& display_;
    RoomUserList& users_;
    IchatHandoffs defaultHandoffs_;
    IchatHandoffs* handoffs_ = &defaultHandoffs_;

    IchatLineCutter cutter_;
    IchatStyles styles_;
    QByteArray serverVersion_;
    QByteArray serverName_;
    bool buddyPending_ = false;
    bool buddyNamesNext_ = false; // the buddy names follow on the next line
    bool roomListOpen_ = false;   // rows of the room list answer are coming
    bool roomRowsShown_ = true;   // the rows read so far have been shown
    QList<IchatRoomRow> newRooms_;
    QList<IchatRoomRow> rooms_;
};
