/*
 * Plays sound files through one Qt Multimedia player per sink, made on the first Play, and reports
 * each sound's end or failure through the finished callback.
 */
#include "media/AudioSink.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

DesktopAudioSink::DesktopAudioSink() = default;
DesktopAudioSink::~DesktopAudioSink() = default;

bool DesktopAudioSink::Play(const QString& path, QString* why)
{
    // Checked on every call, so outputs that appear or vanish later are seen on the next sound.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        *why = QStringLiteral("this desktop has no audio output");
        return false;
    }
    if (!player_) {
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(output_.get());
        // The player is the context object of both connections, so they end when the player is
        // destroyed with this sink.
        QObject::connect(
            player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(), [this](QMediaPlayer::MediaStatus status) {
                if ((status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) && finished)
                    finished();
            });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(), [this] {
            if (finished)
                finished();
        });
    }
    player_->setSource(QUrl::fromLocalFile(path));
    player_->play();
    return true;
}

void DesktopAudioSink::Stop()
{
    if (!player_)
        return;
    // Signals are blocked during the stop, so the status change it causes never reaches finished.
    const QSignalBlocker quiet(player_.get());
    player_->stop();
}
