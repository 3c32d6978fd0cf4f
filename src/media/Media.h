#pragma once
// Sound, speech and webcam viewing of one client: the sound player and the speech output the
// display pipeline plays and speaks through, and the webcam requests of the user menu, which
// the windows answer with a viewer.

#include "media/Sounds.h"
#include "media/Speech.h"
#include "media/WebcamViewer.h"

#include <QObject>

class MarkupRenderer;
class SessionContext;

class Media : public QObject {
    Q_OBJECT
public:
    Media(SessionContext& client, const MarkupRenderer& renderer, QObject* parent = nullptr);

    ::Sounds& Sounds() { return sounds_; }
    ::Speech& Speech() { return speech_; }

    // The program hears and speaks through the desktop (Qt Multimedia, Qt TextToSpeech); a client
    // without this call is silent and says so when asked to play or speak.
    void UseDesktop();

    // The user menu's "View Webcam".
    void ViewWebcam(const QByteArray& name) { emit WebcamWanted(name); }
    // Where the webcam host is, from "WebcamHost" and "WebcamPort".
    WebcamViewer::Endpoint WebcamEndpoint() const;

signals:
    void WebcamWanted(const QByteArray& name);

private:
    SessionContext& client_;
    ::Sounds sounds_;
    ::Speech speech_;
};
