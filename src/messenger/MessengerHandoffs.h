#pragma once
// What the messenger dispatcher hands to subsystems that plug in later: private messages (their
// windows), the buddy window and its request window, the invitation window, the room history,
// sounds, speech, following a user and the logon dialog. Each default is what the client does
// while that subsystem is missing; MainViewMessengerHandoffs says it in the main view.

#include "messenger/BuddyListText.h"

#include <QByteArray>
#include <QList>

class MessengerHandoffs {
public:
    virtual ~MessengerHandoffs() = default;
    virtual void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) { }
    // The buddy table is rebuilt from these groups.
    virtual void LoadYahooBuddies(const QList<BuddyGroup>& groups) { }
    virtual void AddToGroup(const QByteArray& group, const QByteArray& buddy) { }
    // Empties the buddy window's list (a new messenger session).
    virtual void ClearBuddyWindow() { }
    // The buddy window's online marks follow the online-buddy table.
    virtual void RefreshOnlineList() { }
    // Another user added this user as a buddy; the caption says who and when.
    virtual void BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message) { }
    virtual void ProcessInvite(
        const QByteArray& inviter, const QByteArray& room, const QByteArray& text, const QByteArray& roomSpaceId)
    { }
    virtual void AddRoomtoHistory(const QByteArray& room) { }
    virtual void PlayEmbeddedSounds(const QByteArray& text) { }
    virtual void GotoUser(const QByteArray& name) { }
    // A plain text read aloud (a buddy's arrival).
    virtual void Speak(const QByteArray& text) { }
    virtual void ShowLogonDialog() { }
};

class DisplayPipeline;

// While the windows are missing: private messages, buddy requests and invitations are lines in
// the main view, never dropped in silence.
class MainViewMessengerHandoffs : public MessengerHandoffs {
public:
    explicit MainViewMessengerHandoffs(DisplayPipeline& display) : display_(display) { }
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text) override;
    void BuddyRequest(const QByteArray& alias, const QByteArray& caption, const QByteArray& message) override;
    void ProcessInvite(const QByteArray& inviter, const QByteArray& room, const QByteArray& text,
        const QByteArray& roomSpaceId) override;
    // The sound player and the speech output the display was given.
    void PlayEmbeddedSounds(const QByteArray& text) override;
    void Speak(const QByteArray& text) override;

private:
    DisplayPipeline& display_;
};
