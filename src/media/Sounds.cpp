/*
 * Plays sound tags through a replaceable sink, with one slot for the playing sound and one for a
 * waiting sound. Offer filters a name, looks it up and fills the waiting slot. A zero-length
 * single-shot timer moves the waiting sound to the sink on the next event-loop turn, and the
 * sink's finished callback frees the playing slot.
 */
#include "media/Sounds.h"

#include "media/AudioSink.h"
#include "media/SoundTag.h"
#include "session/SessionContext.h"
#include "session/SoundDelimiter.h"

#include <QDir>
#include <QFileInfo>

Sounds::Sounds(SessionContext& client, QObject* parent) : QObject(parent), client_(client)
{
    start_.setSingleShot(true);
    // A zero interval lets every tag of the current burst reach Offer before the waiting one
    // starts; restarting the running timer adds no second start.
    start_.setInterval(0);
    connect(&start_, &QTimer::timeout, this, &Sounds::StartWaiting);
    SetSink(nullptr);
}

Sounds::~Sounds() = default;

void Sounds::SetSink(std::unique_ptr<AudioSink> sink)
{
    // The old sink is stopped before it is replaced. The status-line notice can show once more for
    // the new sink, and a waiting sound is kept and starts on it.
    if (sink_)
        sink_->Stop();
    sink_ = sink ? std::move(sink)
                 : std::make_unique<SilentAudioSink>(QStringLiteral("no sound player was set up in this run"));
    sink_->finished = [this] { Finished(); };
    playing_.clear();
    toldUnavailable_ = false;
}

QString Sounds::SoundFolder() const
{
    const QByteArray path = client_.Settings().Read(Setting::Soundpath);
    return path.isEmpty() ? client_.Paths().ProgramFile(QStringLiteral("Sounds")) : QString::fromLocal8Bit(path);
}

void Sounds::PrepareSoundFolder()
{
    const QByteArray path = client_.Settings().Read(Setting::Soundpath);
    if (!path.isEmpty() && QFileInfo(QString::fromLocal8Bit(path)).isDir())
        return;
    const QString folder = client_.Paths().ProgramFile(QStringLiteral("Sounds"));
    QDir().mkpath(folder);
    client_.Settings().Write(Setting::Soundpath, folder.toLocal8Bit());
}

void Sounds::PlayEmbeddedSounds(const QByteArray& text)
{
    const VovuSession& s = client_.Session();
    // Only Ycht, Ymsg and Vcht lines carry sound tags; the quick NameInLine test spares
    // APIPlaySound, which parses the line again, for lines without a tag.
    if (!s.Is(ProtocolKind::Ycht) && !s.Is(ProtocolKind::Ymsg) && !s.Is(ProtocolKind::Vcht))
        return;
    if (SoundTag::NameInLine(text, SoundDelimiterOf(s, client_.Settings())))
        APIPlaySound(text, false);
}

void Sounds::APIPlaySound(const QByteArray& text, bool isParsed)
{
    if (client_.Settings().ReadInt(Setting::Audio) == 0)
        return;
    const std::optional<QByteArray> name = isParsed
        ? std::optional(text)
        : SoundTag::NameInLine(text, SoundDelimiterOf(client_.Session(), client_.Settings()));
    if (!name)
        return;
    if (const std::optional<QByteArray> file = SoundTag::CheckedFileName(*name))
        Offer(*file);
}

void Sounds::Offer(const QByteArray& fileName)
{
    const QByteArray key = fileName.toLower();
    const bool cutsOff = client_.Settings().ReadInt(Setting::SoundOverride) == 1;
    // The renderer and the dispatcher both report a line's tag: the same name twice is one sound.
    if (key == playing_ || key == waiting_.name || (!cutsOff && (!playing_.isEmpty() || !waiting_.name.isEmpty()))) {
        ++dropped_;
        return;
    }
    const std::optional<QString> path = SoundTag::FileInFolder(fileName, SoundFolder());
    if (!path)
        return; // no such sound here: skipped in silence
    if (!waiting_.name.isEmpty())
        ++dropped_; // a newer sound takes the slot
    waiting_ = {key, *path};
    start_.start();
}

void Sounds::StartWaiting()
{
    if (waiting_.name.isEmpty())
        return;
    const Pending next = std::exchange(waiting_, {});
    // The sink's Stop does not call finished, so the playing slot is overwritten here rather than
    // freed by the callback.
    if (!playing_.isEmpty())
        sink_->Stop();
    playing_ = next.name;
    QString why;
    if (!sink_->Play(next.path, &why)) {
        playing_.clear();
        // Only the first failure after each SetSink reaches the status line.
        if (!std::exchange(toldUnavailable_, true))
            emit client_.StatusLine("Sounds cannot play: " + why.toLocal8Bit(), StatusStyle::System);
    }
}

void Sounds::Finished()
{
    playing_.clear();
}
