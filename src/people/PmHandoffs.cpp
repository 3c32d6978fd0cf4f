/*
 * Each override only forwards the received message to PrivateMessages. The room chat's also passes
 * its secure-channel data, while the other two use the two-argument call.
 */
#include "people/PmHandoffs.h"

#include "people/PrivateMessages.h"

void PmChatHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData)
{
    pms_.ProcessIncomingIM(sender, text, secureData);
}

void PmMessengerHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text)
{
    pms_.ProcessIncomingIM(sender, text);
}

void PmIchatHandoffs::ProcessIncomingIM(const QByteArray& sender, const QByteArray& text)
{
    pms_.ProcessIncomingIM(sender, text);
}
