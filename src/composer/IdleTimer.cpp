/*
 * Runs a periodic check while a chat is connected. The constructor ties a QTimer to Tick, and ties
 * the session's ChatConnected and ChatDisconnected signals to Start and Stop. Tick reads the time
 * through a replaceable clock and stops the timer once the session is closing. For room chats and
 * ProtocolKind::Ymsg sessions it gives up a Ycht logon that has seen no packet for over a minute,
 * sends Away when the auto-away idle time is reached, and pings every seven minute changes. Every
 * tick that gets that far then resets the user list's idle names.
 */
#include "composer/IdleTimer.h"

#include "composer/Composer.h"
#include "composer/ComposerHandoffs.h"
#include "session/Connection.h"
#include "session/SendData.h"
#include "session/SessionContext.h"
#include "users/RoomUserList.h"

namespace {

// Elapsed time counted as changes of the clock's minute (or second) between two timestamps.
qint64 MinuteChanges(const QDateTime& from, const QDateTime& to)
{
    // Counts minute boundaries crossed, not full 60-second spans: from second 119 to second 120
    // gives 120/60 − 119/60 = 2 − 1 = 1, although only one second passed.
    return to.toSecsSinceEpoch() / 60 - from.toSecsSinceEpoch() / 60;
}

qint64 SecondChanges(const QDateTime& from, const QDateTime& to)
{
    return to.toSecsSinceEpoch() - from.toSecsSinceEpoch();
}

} // namespace

IdleTimer::IdleTimer(SessionContext& client, Composer& composer)
    : client_(client), composer_(composer), clock_([] { return QDateTime::currentDateTime(); })
{
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &IdleTimer::Tick);
    connect(&client, &SessionContext::ChatConnected, this, &IdleTimer::Start);
    connect(&client, &SessionContext::ChatDisconnected, this, &IdleTimer::Stop);
}

void IdleTimer::Tick()
{
    VovuSession& s = client_.Session();
    if (s.Closing) {
        Stop();
        return;
    }
    const QDateTime now = clock_();
    if (s.IsRoomChat() || s.Is(ProtocolKind::Ymsg)) {
        // Only a Ycht session that has seen no packet more than 60 seconds after ConnectTime lands
        // here. It stops the timer, drops the socket and asks for the alias again, and it returns
        // early, so no away or ping goes out and the idle names stay as they were.
        if (s.Is(ProtocolKind::Ycht) && !s.PacketSeen && SecondChanges(s.ConnectTime, now) > 60) {
            Stop();
            emit client_.StatusLine("<b><font color=#FF0000>*** VesperVovu was unable to log into Yahoo! Vovu with "
                                    "the authentication info recorded. Please readd your account information and "
                                    "try again");
            client_.Connection().DisconnectSocket();
            emit composer_.AliasRetrievalWanted("Please reenter the account information for the account you "
                                                "were trying to log on as and press Add Alias",
                s.LoginId);
            return;
        }
        const MemIniFile& ini = client_.Settings();
        // Auto-away is on when the AutoAway setting is above zero. It fires only while IsAway is
        // false, once the minute changes since LastActivity reach AutoAwayTime.
        if (ini.ReadInt(Setting::AutoAway) > 0 && !s.IsAway &&
            MinuteChanges(s.LastActivity, now) >= ini.ReadInt(Setting::AutoAwayTime))
            SendData(client_, "11", Command::Away);
        if (MinuteChanges(s.LastPingTime, now) >= 7) {
            // The ping time is stamped before sending, so the next ping waits another seven minute
            // changes; with 32-second ticks a ping leaves at the first tick after the seventh
            // change.
            s.LastPingTime = now;
            SendData(client_, {}, Command::Ping);
        }
    }
    // Runs for every protocol kind, not just the room kinds above.
    composer_.Users().ResetIdleNames();
}
