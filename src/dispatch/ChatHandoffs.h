#pragma once
// What the room-chat dispatcher hands to subsystems that plug in later (private messages, away
// notices, invitations, room history and lists, buddies, sounds, avatars, following, the built-in
// browser). Each default is what the client does while that subsystem is missing.

#include <QByteArray>
#include <QList>
#include <utility>

class ChatHandoffs {
public:
    virtual ~ChatHandoffs() = default;
    virtual void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData) { }
    virtual void ProcessAwayMsg(int status, const QByteArray& user, const QByteArray& message) { }
    virtual void ProcessInvite(const QByteArray& sender, const QByteArray& room, const QByteArray& text) { }
    virtual void AddRoomtoHistory(const QByteArray& room) { }
    virtual void ParseBuddyList(const QByteArray& first, const QList<std::pair<QByteArray, QByteArray>>& pairs) { }
    virtual void GenCOMRoomList(const QByteArray& rooms) { }
    virtual void PlayEmbeddedSounds(const QByteArray& text) { }
    virtual void DisplayAvatar(const QByteArray& code) { }
    virtual void GotoUser(const QByteArray& name) { }
    virtual void ShowLogonDialog() { }
};

class DisplayPipeline;

// The hand-offs while the subsystems are missing: a private message shows in the main view.
class MainViewHandoffs : public ChatHandoffs {
public:
    explicit MainViewHandoffs(DisplayPipeline& display) : display_(display) { }
    void ProcessIncomingIM(const QByteArray& sender, const QByteArray& text, const QByteArray& secureData) override;
    void DisplayAvatar(const QByteArray& code) override;
    // The sound player the display was given.
    void PlayEmbeddedSounds(const QByteArray& text) override;

private:
    DisplayPipeline& display_;
};
