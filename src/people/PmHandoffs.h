#pragma once
// The hand-offs of the three dispatchers with private messages on their real road: the room
// chat's, the messenger's and the iVovu session's received private messages all go to
// PrivateMessages. The rest stays as the main-view defaults say; the windows derive from these.

#include "dispatch/ChatHandoffs.h"
#include "ichat/IchatHandoffs.h"
#include "messenger/MessengerHandoffs.h"

class PrivateMessages;

class PmChatHandoffs : public MainViewHandoffs {
public:
    PmChatHandoffs(DisplayPipeline& display, PrivateMessages& pms) : MainViewHandoffs(display), pms_(pms) {}
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData) override;

private:
    PrivateMessages& pms_;
};

class PmMessengerHandoffs : public MainViewMessengerHandoffs {
public:
    PmMessengerHandoffs(DisplayPipeline& display, PrivateMessages& pms) : MainViewMessengerHandoffs(display), pms_(pms)
    {
    }
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) override;

private:
    PrivateMessages& pms_;
};

class PmIchatHandoffs : public IchatHandoffs {
public:
    PmIchatHandoffs(DisplayPipeline& display, PrivateMessages& pms) : IchatHandoffs(display), pms_(pms) {}
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) override;

private:
    PrivateMessages& pms_;
};
