#pragma once
// Invitations to a room: whether one is shown at all, and the windows they open. One window per
// inviter at a time, and only a few at once, so a flood of invitations never piles windows up.

#include <QByteArray>
#include <QList>
#include <QMetaType>

struct Invitation {
    QByteArray inviter;
    QByteArray room;
    QByteArray text;
    QByteArray roomSpaceId; // messenger rooms only
};
Q_DECLARE_METATYPE(Invitation)

// "InviteState": 0 ignores every invitation, 2 takes them from buddies only, any other value
// takes them all. An ignored inviter is never shown.
bool AcceptsInvitation(int inviteState, bool fromBuddy, bool ignored);

class InviteWindows {
public:
    static constexpr int kMaxOpen = 4;
    enum class Place {
        NewWindow,  // open a window for the inviter
        SameWindow, // the inviter's window is open: it shows the newest invitation
        Full,       // too many windows open: told in a line instead
    };
    Place Admit(const QByteArray& inviter);
    void Closed(const QByteArray& inviter);
    qsizetype OpenCount() const { return open_.size(); }

private:
    QList<QByteArray> open_; // lower-case inviters with a window
};
