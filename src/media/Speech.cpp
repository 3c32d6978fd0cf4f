/*
 * Reads chat lines aloud through a replaceable voice, one line at a time. MSAgentSpeak loads the
 * voice on first use, turns a line into spoken text and queues it. SayNext hands the oldest line
 * to the voice, and each report that the voice stopped, or a 60-second stall timer, starts the
 * next line.
 */
#include "media/Speech.h"

#include "common/Text1252.h"
#include "common/TextForm.h"
#include "media/SpeechVoice.h"
#include "media/SpokenText.h"
#include "session/SessionContext.h"
#include "session/SoundDelimiter.h"

Speech::Speech(SessionContext& client, const MarkupRenderer& renderer, QObject* parent)
    : QObject(parent), client_(client), renderer_(renderer)
{
    stuck_.setSingleShot(true);
    stuck_.setInterval(60'000);
    // A voice that never reports its end is cut off after a minute, and marking it silent moves
    // the queue on.
    connect(&stuck_, &QTimer::timeout, this, [this] {
        voice_->Stop();
        VoiceSpeaking(false);
    });
    SetVoice(nullptr);
}

Speech::~Speech() = default;

void Speech::SetVoice(std::unique_ptr<SpeechVoice> voice)
{
    if (voice_)
        voice_->Stop();
    voice_ = voice ? std::move(voice)
                   : std::make_unique<NoSpeechVoice>(QStringLiteral("No speech service was set up in this run."));
    // The load state and the queue are reset, so the new voice loads on the next line; marking it
    // silent signals the change when the old voice was speaking.
    voice_->speaking = [this](bool on) { VoiceSpeaking(on); };
    loaded_ = false;
    failure_.clear();
    waiting_.clear();
    VoiceSpeaking(false);
}

bool Speech::MSAgentLoad()
{
    loadedCharacter_ = client_.Settings().ReadInt(Setting::Character);
    failure_ = voice_->Load(loadedCharacter_);
    loaded_ = failure_.isEmpty();
    if (!loaded_) {
        // On failure speech is switched off in the settings, so MSAgentSpeak stops trying to load
        // on every line.
        client_.Settings().WriteBool(Setting::DisableAgent.section, Setting::DisableAgent.key, true);
        emit client_.StatusLine("Lines cannot be read aloud: " + Text1252::FromUnicode(failure_), StatusStyle::System);
    }
    return loaded_;
}

void Speech::SettingsChanged()
{
    if (client_.Settings().ReadInt(Setting::Character) != loadedCharacter_ || !failure_.isEmpty()) {
        loaded_ = false;
        failure_.clear();
    }
}

QString Speech::Unavailable() const
{
    if (!failure_.isEmpty())
        return failure_;
    if (client_.Settings().ReadBool(Setting::DisableAgent))
        return tr("Speech is turned off in the settings (\"Disable Agent\").");
    return loaded_ ? QString() : voice_->Probe();
}

void Speech::SetEnabled(bool on)
{
    enabled_ = on;
    if (on)
        return;
    waiting_.clear();
    voice_->Stop();
}

void Speech::MSAgentSpeak(const QByteArray& text, const QByteArray& sender, bool direct)
{
    const MemIniFile& settings = client_.Settings();
    if (!enabled_ || settings.ReadBool(Setting::DisableAgent))
        return;
    if (!loaded_ && !MSAgentLoad())
        return;
    const std::optional<QByteArray> spoken =
        SpokenText({sender, text, direct, settings.ReadInt(Setting::ReadAlias) == 1}, renderer_,
            SoundDelimiterOf(client_.Session(), settings));
    if (!spoken || spoken->trimmed().isEmpty())
        return;
    // When the queue is full, the oldest line gives way and is counted in dropped_.
    if (waiting_.size() >= kMaxWaiting) {
        waiting_.removeFirst();
        ++dropped_;
    }
    waiting_.append(TextForms::ToShown(*spoken));
    if (!speaking_)
        SayNext();
}

void Speech::SayNext()
{
    if (waiting_.isEmpty())
        return;
    const MemIniFile& settings = client_.Settings();
    // The rate is clamped to -10..10 and scaled to -1..1, so 5 gives 0.5 and 25 gives 1.0; the
    // volume 0..100 becomes 0..1, so 80 gives 0.8.
    const double rate = qBound(-10, settings.ReadInt(Setting::SpeechRate), 10) / 10.0;
    const double volume = qBound(0, settings.ReadInt(Setting::SpeechVolume), 100) / 100.0;
    // Marked at once: the voice reports that it started only later, and the next line must wait.
    VoiceSpeaking(true);
    stuck_.start();
    voice_->Say(waiting_.takeFirst(), rate, volume);
}

void Speech::VoiceSpeaking(bool speaking)
{
    // The change is taken before the field is set, so SpeakingChanged fires only on a real change.
    // Each move to silent stops the stall timer and starts the next queued line, which chains the
    // queue.
    const bool changed = speaking != speaking_;
    speaking_ = speaking;
    if (!speaking)
        stuck_.stop();
    if (changed)
        emit SpeakingChanged(speaking);
    if (!speaking)
        SayNext();
}
