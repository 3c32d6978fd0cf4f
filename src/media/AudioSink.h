#pragma once
// Where sounds are heard. The program uses the desktop's audio output through Qt Multimedia; a
// run without one (tests, a headless machine) says so instead of playing.

#include <QString>
#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Starts playing the file without waiting for it. False, with the reason, when nothing can
    // play; otherwise `finished` runs when the sound ends or fails.
    virtual bool Play(const QString& path, QString* why) = 0;
    // Cuts off the sound playing; `finished` is not called for it.
    virtual void Stop() = 0;
    std::function<void()> finished;
};

// A sink that hears nothing: every sound is refused with its reason.
class SilentAudioSink : public AudioSink {
public:
    explicit SilentAudioSink(QString why) : why_(std::move(why)) { }
    bool Play(const QString&, QString* why) override
    {
        *why = why_;
        return false;
    }
    void Stop() override { }

private:
    QString why_;
};

// Qt Multimedia: one player, made when the first sound plays.
class DesktopAudioSink : public AudioSink {
public:
    DesktopAudioSink();
    ~DesktopAudioSink() override;
    bool Play(const QString& path, QString* why) override;
    void Stop() override;

private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};
