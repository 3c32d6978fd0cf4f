#pragma once
// The desktop's speaker. The program uses Qt TextToSpeech (speech-dispatcher on this desktop);
// tests and runs without a speech service use a voice that refuses with its reason.

#include <QString>
#include <functional>
#include <memory>

class QTextToSpeech;

class SpeechVoice {
public:
    virtual ~SpeechVoice() = default;
    // Why this voice cannot speak at all, found without loading it (which can take seconds);
    // empty when it may.
    virtual QString Probe() const = 0;
    // Readies the voice the character number picks. Empty when it can speak, else why not.
    virtual QString Load(int character) = 0;
    // Says the text; rate from -1 to 1, volume from 0 to 1. Each text starts `speaking` with
    // true and ends it with false.
    virtual void Say(const QString& text, double rate, double volume) = 0;
    virtual void Stop() = 0;
    std::function<void(bool speaking)> speaking;
};

class NoSpeechVoice : public SpeechVoice {
public:
    explicit NoSpeechVoice(QString why) : why_(std::move(why)) { }
    QString Probe() const override { return why_; }
    QString Load(int) override { return why_; }
    void Say(const QString&, double, double) override { }
    void Stop() override { }

private:
    QString why_;
};

// Qt TextToSpeech; the character number picks one of the engine's voices. Loading connects to
// the speech service and reads its voice list, which with espeak-ng's voices takes seconds: it
// happens once, at the first line spoken.
class DesktopSpeechVoice : public SpeechVoice {
public:
    DesktopSpeechVoice();
    ~DesktopSpeechVoice() override;
    QString Probe() const override;
    QString Load(int character) override;
    void Say(const QString& text, double rate, double volume) override;
    void Stop() override;

private:
    std::unique_ptr<QTextToSpeech> engine_;
};
