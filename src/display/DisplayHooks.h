#pragma once
// What the display pipeline asks of the parts built around it: the room user list, smileys and
// avatars, the recent-links list, sounds, speech and file offers. Each base class does nothing
// (and knows nobody), which is what the client uses until the owning part plugs in its own.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The room user table, the nickname counts, the highlight list and the speech list.
class RoomUserDirectory {
public:
    virtual ~RoomUserDirectory() = default;
    virtual bool IsRoomUser(QByteArrayView name) const { return false; }
    // Empty for an unknown user or attribute; attribute names compare without regard to case.
    virtual QByteArray GetUserAttribute(QByteArrayView name, QByteArrayView attribute) const { return {}; }
    // How many users in the room use a nickname; nothing when the nickname has no entry.
    virtual std::optional<int> NicknameCount(QByteArrayView nickName) const { return std::nullopt; }
    virtual bool IsHighlighted(QByteArrayView name) const { return false; }
    virtual bool IsSpeechListed(QByteArrayView name) const { return false; }
    // Adds a user (isEnter: a new arrival) or marks one already there as not new.
    virtual void AddUserName(const QByteArray& name, bool isEnter, const QByteArray& nickName) { }
    // Sets the user's "ProperName" attribute and shows it in the user's name cell.
    virtual void SetProperName(const QByteArray& name, const QByteArray& properName) { }
};

class AvatarDisplay {
public:
    virtual ~AvatarDisplay() = default;
    // Draws an avatar (long or short code) at the end of the main view.
    virtual void DisplayAvatar(const QByteArray& code) { }
    // The picture text of a smiley picture, or empty when there is none.
    virtual QByteArray SmileyPicture(const QByteArray& pictureName) { return {}; }
};

class LinkRecorder {
public:
    virtual ~LinkRecorder() = default;
    virtual void AddWebLink(const QByteArray& link) { }
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // isParsed: the text is already the sound's name.
    virtual void APIPlaySound(const QByteArray& text, bool isParsed) { }
    // Plays the first sound tag of an inbound line.
    virtual void PlayEmbeddedSounds(const QByteArray& text) { }
};

class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    // direct: the text is plain (a buddy notice) rather than chat markup.
    virtual void MSAgentSpeak(const QByteArray& text, const QByteArray& sender, bool direct) { }
};

class FileOfferHandler {
public:
    virtual ~FileOfferHandler() = default;
    // An offer that arrived in a private message: its sender and the decoded offer data.
    virtual void FileOfferReceived(const QByteArray& sender, const QByteArray& data) { }
};
