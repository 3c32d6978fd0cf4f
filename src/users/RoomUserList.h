#pragma once
// The people in the current room: the room user table (one list of attributes per user), the
// nickname counts, the names shown so far, the user list model, activity, highlights, the speech
// list and following. It owns the ignore rules, the flood test, the word filters and the online
// users window's list, which all work on the same users.

#include "display/DisplayHooks.h"
#include "users/AutoIgnore.h"
#include "users/OnlineUsers.h"
#include "users/UserFilters.h"
#include "users/UserIgnore.h"
#include "users/UserListActions.h"
#include "users/UserListModel.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

class SessionContext;
class DisplayPipeline;

class RoomUserList : public QObject, public RoomUserDirectory {
    Q_OBJECT
public:
    // Milliseconds since the epoch; tests put their own clock in.
    using Clock = std::function<qint64()>;

    RoomUserList(SessionContext& client, DisplayPipeline& display, QObject* parent = nullptr);

    SessionContext& Context() { return client_; }
    DisplayPipeline& Display() { return display_; }
    // nullptr puts back the do-nothing default.
    void SetActions(UserListActions* actions) { actions_ = actions ? actions : &noActions_; }
    UserListActions& Actions() { return *actions_; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    qint64 Now() const { return clock_(); }

    // Everything read from files at start-up: the auto-ignore settings and the filter lists. Run
    // again when the settings dialog applies them.
    void LoadSettings();

    UserListModel& Model() { return model_; }
    UserIgnore& Ignore() { return ignore_; }
    AutoIgnore& Flood() { return flood_; }
    UserFilters& Filters() { return filters_; }
    OnlineUsers& Online() { return online_; }

    // ---- the room user table
    // Adds a user to the table and the list. A name may carry a webcam mark (a 0x02 and more after
    // it). False when the user was already present (or the name is empty).
    bool AddUserName(const QByteArray& username, const QByteArray& nickName = {});
    void RemoveUserFromRoom(const QByteArray& alias);
    // Replaces the whole room with the server's user list text.
    void PopulateUserList(const QByteArray& data);
    // Empties the table, the nickname counts, the shown names and the list (logon, a new room).
    void ClearRoom();
    int Count() const;

    bool IsRoomUser(QByteArrayView name) const override;
    QByteArray GetUserAttribute(QByteArrayView name, QByteArrayView attribute) const override;
    void SetUserAttribute(QByteArrayView name, QByteArrayView attribute, const QByteArray& value);
    std::optional<int> NicknameCount(QByteArrayView nickName) const override;
    // Whether a name, in this case, is shown in the list.
    bool WasShown(QByteArrayView name) const;
    void AddUserName(const QByteArray& name, bool isEnter, const QByteArray& nickName) override;
    void SetProperName(const QByteArray& name, const QByteArray& properName) override;

    // Icon of a user's row (away states 1 to 11, and 12 to 14); 0 when not in the list.
    int UserIcon(QByteArrayView name) const;
    void SetUserIcon(QByteArrayView name, int icon);
    // The icon a row shows when no away state is set: ignored, webcam or normal; none for oneself.
    int RestingIcon(QByteArrayView name);

    // ---- activity
    void MarkUserActive(QByteArrayView name);
    // Run by the idle timer: names quiet for a minute or more go back to normal.
    void ResetIdleNames();
    static constexpr qint64 kIdleAfterMs = 60'000;
    // The name cell's tooltip: name, idle time and location, CR LF between lines.
    QByteArray Tooltip(QByteArrayView name) const;
    static QByteArray TooltipText(QByteArrayView name, qint64 idleMs, QByteArrayView location);

    // ---- ignoring from the list
    // SetIgnoreState with the emotion allowed; when the result is the state asked for, the user's
    // icon follows it.
    std::optional<bool> SetIgnore(const QByteArray& name, bool ignore, bool noServerCommand = false);
    // The settings dialog's ignore lists: SetIgnoreState with action 1, -1 or 0 and no emotion; the
    // user's icon follows whatever changed.
    std::optional<bool> SetIgnoreQuietly(const QByteArray& name, int action);
    // A click on a row's icon: an ignored user is let back, anyone else but oneself is ignored.
    void IconClicked(QByteArrayView key);
    // The name a double click on a row starts a private message with; nothing for one's own row.
    std::optional<QByteArray> PmTarget(QByteArrayView key) const;

    bool IsOwnAlias(QByteArrayView name) const;

    // ---- highlights, speech list, following
    bool IsHighlighted(QByteArrayView name) const override { return highlights_.contains(name.toByteArray()); }
    void SetHighlight(const QByteArray& name, bool on);
    bool IsSpeechListed(QByteArrayView name) const override;
    void SetSpeechListed(const QByteArray& name, bool on);
    bool IsFollowed(QByteArrayView name) const;
    void FollowUser(const QByteArray& name);
    void StopFollow();

private:
    void IgnoreIconFollows(const QByteArray& name);
    static QByteArray Key(QByteArrayView name) { return name.toByteArray().toLower(); }
    QByteArray RowText(const QByteArray& name, const QByteArray& nickName) const;
    QColor NameColour(bool own) const;

    SessionContext& client_;
    DisplayPipeline& display_;
    UserListActions noActions_;
    UserListActions* actions_ = &noActions_;
    Clock clock_;
    UserListModel model_;
    UserIgnore ignore_;
    AutoIgnore flood_;
    UserFilters filters_;
    OnlineUsers online_;

    QHash<QByteArray, int> nicknameCounts_;
    QSet<QByteArray> highlights_;
    QSet<QByteArray> speechList_; // lower case
};
