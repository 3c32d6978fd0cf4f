#pragma once
// Sound tags played from the user's sound folder: PlayEmbeddedSounds for a whole inbound line,
// APIPlaySound for a line or an already parsed name (the renderer's sound event, the sound list's
// preview). Settings: "Audio" (0: silence), "Soundpath" (the folder; empty means the program
// folder's "Sounds"), "SoundOverride" (1: a new sound cuts off the one playing; 0: it is not
// started while another plays).
//
// A busy room never queues sounds without bound: one sound plays and at most one waits to start
// (the waiting one starts on the next turn of the event loop, so a burst of tags starts one
// sound, not one per tag); a name already playing or waiting is not taken again, and everything
// else is dropped. Only checked names of files inside the sound folder play (SoundTag), and only
// as audio through the sink; nothing is ever handed to the desktop's file opener.

#include "display/DisplayHooks.h"

#include <QObject>
#include <QTimer>
#include <memory>

class AudioSink;
class SessionContext;

class Sounds : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit Sounds(SessionContext& client, QObject* parent = nullptr);
    ~Sounds() override;

    // Where sounds are heard; nullptr puts back the silent sink the client starts with.
    void SetSink(std::unique_ptr<AudioSink> sink);

    void APIPlaySound(const QByteArray& text, bool isParsed) override;
    void PlayEmbeddedSounds(const QByteArray& text) override;

    // The folder sound names are looked up in.
    QString SoundFolder() const;
    // Start-up: an empty "Soundpath", or one naming no folder, becomes the program folder's
    // "Sounds", which is created.
    void PrepareSoundFolder();

    // What the player holds: the file playing and the one waiting to start (empty when none).
    const QByteArray& Playing() const { return playing_; }
    const QByteArray& Waiting() const { return waiting_.name; }
    // Sounds not played because another was playing or waiting.
    int Dropped() const { return dropped_; }

private:
    void Offer(const QByteArray& fileName);
    void StartWaiting();
    void Finished();

    SessionContext& client_;
    std::unique_ptr<AudioSink> sink_;
    QByteArray playing_;
    struct Pending {
        QByteArray name;
        QString path;
    } waiting_;
    QTimer start_;
    int dropped_ = 0;
    bool toldUnavailable_ = false;
};
