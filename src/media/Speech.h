#pragma once
// Reading chat lines aloud. The display pipeline picks the lines (users in the speech list,
// private messages with "ReadPM"); buddy arrivals come as plain texts ("BuddyRead"). Settings:
// "DisableAgent" (nothing is spoken; set here when the voice cannot be loaded), "Character" (the
// voice), "ReadAlias" (the sender's name first), "SpeechRate" and "SpeechVolume".
//
// One text is spoken at a time; at most kMaxWaiting wait, and in a busy room the oldest waiting
// text gives way to the newest, so what is heard keeps up with the room.

#include "display/DisplayHooks.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

class MarkupRenderer;
class SessionContext;
class SpeechVoice;

class Speech : public QObject, public SpeechOutput {
    Q_OBJECT
public:
    static constexpr int kMaxWaiting = 4;

    Speech(SessionContext& client, const MarkupRenderer& renderer, QObject* parent = nullptr);
    ~Speech() override;

    // The speaker; nullptr puts back the one the client starts with, which has no service.
    void SetVoice(std::unique_ptr<SpeechVoice> voice);

    void MSAgentSpeak(const QByteArray& text, const QByteArray& sender, bool direct) override;
    // Loads the voice "Character" names (again, after the settings change). A failure sets
    // "DisableAgent" and is kept as the reason.
    bool MSAgentLoad();
    // The preferences were saved: a new voice, or speech turned on again after a failed load, is
    // loaded before the next line.
    void SettingsChanged();
    // Why nothing can be spoken (a failed load, "DisableAgent", or what the voice finds missing
    // without loading), or empty when speech may work.
    QString Unavailable() const;

    // The chat window's "Read messages aloud": off stops what is said and what waits.
    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }

    bool Speaking() const { return speaking_; }
    const QList<QString>& Waiting() const { return waiting_; }
    int Dropped() const { return dropped_; }

signals:
    void SpeakingChanged(bool speaking);

private:
    void SayNext();
    void VoiceSpeaking(bool speaking);

    SessionContext& client_;
    const MarkupRenderer& renderer_;
    std::unique_ptr<SpeechVoice> voice_;
    bool loaded_ = false;
    int loadedCharacter_ = -1;
    QString failure_;
    bool enabled_ = true;
    bool speaking_ = false;
    QList<QString> waiting_;
    int dropped_ = 0;
    QTimer stuck_; // a voice that never reports the end of a text does not hold up the rest
};
