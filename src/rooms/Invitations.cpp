/*
 * Decides whether an invitation is shown and keeps the lower-cased inviters whose windows are
 * open. Admit and Closed therefore match inviter names without regard to letter case.
 */
#include "rooms/Invitations.h"

bool AcceptsInvitation(int inviteState, bool fromBuddy, bool ignored)
{
    if (ignored || inviteState == 0)
        return false;
    return inviteState != 2 || fromBuddy;
}

InviteWindows::Place InviteWindows::Admit(const QByteArray& inviter)
{
    const QByteArray key = inviter.toLower();
    if (open_.contains(key))
        return Place::SameWindow;
    if (open_.size() >= kMaxOpen)
        return Place::Full;
    open_.append(key);
    return Place::NewWindow;
}

void InviteWindows::Closed(const QByteArray& inviter)
{
    open_.removeAll(inviter.toLower());
}
