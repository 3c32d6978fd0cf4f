/*
 * Wraps Qt TextToSpeech behind the SpeechVoice interface. Probe answers cheaply from the installed
 * engine list. Load builds the engine once and picks a voice, and Say and Stop act only on an
 * engine that loaded.
 */
#include "media/SpeechVoice.h"

#include <QStandardPaths>
#include <QTextToSpeech>

DesktopSpeechVoice::DesktopSpeechVoice() = default;
DesktopSpeechVoice::~DesktopSpeechVoice() = default;

QString DesktopSpeechVoice::Probe() const
{
    const QStringList engines = QTextToSpeech::availableEngines();
    if (engines.isEmpty())
        return QStringLiteral("No speech engine is installed (Qt TextToSpeech has no engine plugin).");
    // The speech-dispatcher program is looked for on the path only when speechd is the sole
    // engine; other engine lists pass unchecked.
    if (engines == QStringList{QStringLiteral("speechd")} &&
        QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty())
        return QStringLiteral("The desktop speech service (speech-dispatcher) is not installed.");
    return {};
}

QString DesktopSpeechVoice::Load(int character)
{
    if (const QString why = Probe(); !why.isEmpty())
        return why;
    if (!engine_) {
        engine_ = std::make_unique<QTextToSpeech>();
        QObject::connect(
            engine_.get(), &QTextToSpeech::stateChanged, engine_.get(), [this](QTextToSpeech::State state) {
                if (speaking)
                    speaking(state == QTextToSpeech::Speaking);
            });
    }
    // A failed engine is dropped, so the next Load builds a fresh one rather than reusing it.
    if (engine_->state() == QTextToSpeech::Error) {
        engine_.reset();
        return QStringLiteral("The desktop speech service (speech-dispatcher) could not be reached.");
    }
    const QList<QVoice> voices = engine_->availableVoices();
    // Negative numbers pick the first voice and others wrap around, so character 7 with 3 voices
    // picks voices[1].
    if (!voices.isEmpty())
        engine_->setVoice(voices[qMax(0, character) % voices.size()]);
    return {};
}

void DesktopSpeechVoice::Say(const QString& text, double rate, double volume)
{
    if (!engine_)
        return;
    engine_->setRate(rate);
    engine_->setVolume(volume);
    engine_->say(text);
}

void DesktopSpeechVoice::Stop()
{
    if (engine_)
        engine_->stop();
}
