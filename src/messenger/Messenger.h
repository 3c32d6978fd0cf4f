#pragma once
// The messenger session of one client: its state next to the session record, the dispatcher's
// road, the echo of one's own room lines, the "DHTML" logon's buddy-list page, the reconnect after
// a dropped connection, and the log-off of every kind at shut-down.

#include "common/HandoffSlot.h"
#include "messenger/MessengerHandoffs.h"
#include "messenger/YmsgDispatch.h"

#include <QObject>
#include <memory>

struct YmsgPacket;
class SessionContext;
class DisplayPipeline;
class RoomUserList;
class HttpDownload;
class RetryBackoff;
class Logon;

class Messenger : public QObject {
    Q_OBJECT
public:
    Messenger(SessionContext& client, DisplayPipeline& display, RoomUserList& users, QObject* parent = nullptr);
    ~Messenger() override;

    MessengerState& State() { return state_; }
    HandoffSlot<MessengerHandoffs>& Handoffs() { return handoffs_; }
    MessengerRoad Road() { return {client_, display_, users_, *handoffs_, state_}; }

    void Dispatch(const YmsgPacket& packet);
    // One's own room talk or emote (command 65, 67 or 162) as it went out.
    void ShowEcho(int code, const QByteArray& text);

    // The web login of a "DHTML" logon succeeded: the buddy-list page is fetched, and its answer
    // opens the messenger connection.
    void WebLoginDone();
    // Hears the logon flow's web login.
    void Follow(Logon& logon);

    // Logs off for every kind: the log-off packets and the close of the chat connection, then
    // for the Yahoo! service the web log-out. Waits at most a second for a messenger server.
    void LogOff();

    // The reconnect after a dropped messenger connection: 2, 4, 8 ... seconds, a few times.
    RetryBackoff& Reconnect() { return *reconnect_; }

private:
    void Disconnected(bool byPeer);
    void WebPageArrived(const QByteArray& page, int id);

    SessionContext& client_;
    DisplayPipeline& display_;
    RoomUserList& users_;
    MessengerState state_;
    HandoffSlot<MessengerHandoffs> handoffs_;
    std::unique_ptr<HttpDownload> web_;
    std::unique_ptr<RetryBackoff> reconnect_;
};
