#pragma once
// The composer's hand-offs as far as the client itself fills them: message variables and the
// iVovu tag reader. Windows that add their own hand-offs derive from this, so both stay filled.

#include "composer/TextExpansion.h"
#include "dispatch/ChatHandoffs.h"
#include "messenger/MessengerHandoffs.h"

class IchatSession;
class BuddyList;
class RoomUserList;

class ClientComposerHandoffs : public VariableHandoffs {
public:
    ClientComposerHandoffs(Composer& composer, IchatSession& ichat) : VariableHandoffs(composer), ichat_(ichat) {}
    // Always forced: the dice, the dictionary and the macro preview want markup on every server.
    QByteArray ReadIchatTags(const QByteArray& text) override;

private:
    IchatSession& ichat_;
};

// The room-chat dispatcher's hand-offs as far as the client fills them: buddy notices and away
// notices. The windows' hand-offs derive from this.
class ClientChatHandoffs : public MainViewHandoffs {
public:
    ClientChatHandoffs(DisplayPipeline& display, RoomUserList& users, BuddyList& buddies)
        : MainViewHandoffs(display), display_(display), users_(users), buddies_(buddies)
    {
    }
    void ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message) override;
    void ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs) override;

private:
    DisplayPipeline& display_;
    RoomUserList& users_;
    BuddyList& buddies_;
};

// The messenger dispatcher's hand-offs as far as the client fills them: the buddy list and its
// requests. The windows' hand-offs derive from this.
class ClientMessengerHandoffs : public MainViewMessengerHandoffs {
public:
    ClientMessengerHandoffs(DisplayPipeline& display, BuddyList& buddies)
        : MainViewMessengerHandoffs(display), buddies_(buddies)
    {
    }
    void LoadYahooBuddies(const QList<BuddyGroup>& groups) override;
    void AddToGroup(const QByteArray& group, const QByteArray& buddy) override;
    void ClearBuddyWindow() override;
    void RefreshOnlineList() override;
    void BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message) override;

private:
    BuddyList& buddies_;
};
