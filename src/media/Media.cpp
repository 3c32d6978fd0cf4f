/*
 * Holds one client's sound player and speech output, and works out the webcam host's address from
 * the settings.
 */
#include "media/Media.h"

#include "media/AudioSink.h"
#include "media/SpeechVoice.h"
#include "session/SessionContext.h"

Media::Media(SessionContext& client, const MarkupRenderer& renderer, QObject* parent)
    : QObject(parent), client_(client), sounds_(client), speech_(client, renderer)
{ }

void Media::UseDesktop()
{
    sounds_.SetSink(std::make_unique<DesktopAudioSink>());
    speech_.SetVoice(std::make_unique<DesktopSpeechVoice>());
}

WebcamViewer::Endpoint Media::WebcamEndpoint() const
{
    const MemIniFile& settings = client_.Settings();
    const int port = settings.ReadInt(Setting::WebcamPort);
    // A port outside 1 to 65535, such as 0 or 70000, falls back to the setting's default, so the
    // cast to quint16 never wraps.
    return {QString::fromLatin1(settings.Read(Setting::WebcamHost)),
        quint16(port > 0 && port < 65536 ? port : Setting::WebcamPort.def.toInt())};
}
