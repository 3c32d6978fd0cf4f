#pragma once
// What a typed line becomes on its way out, per server kind. A line whose every character is in
// Windows-1252 goes as the client's 8-bit text, exactly as it always has; the rest of the road
// (markup, the UTF-8 pairs of the room chat) treats it as before. A line with characters beyond it
// goes as UTF-8 where the server kind takes that, and elsewhere not at all: the characters that
// cannot go are named instead, so the user can change the line.

#include "common/TextForm.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

struct OutgoingText {
    QByteArray bytes; // empty when the line cannot go
    TextForm form = TextForm::Windows1252;
    QString unsendable; // the characters this server cannot take, each once, blank-separated
};

// takesUtf8: the server kind carries UTF-8 (the messenger, iVovu, room chat with "UTF" on).
OutgoingText EncodeTyped(QStringView typed, bool takesUtf8);
// Every character of text is in Windows-1252.
bool FitsWindows1252(QStringView text);
// The line the user reads when a line cannot go.
QString UnsendableMessage(const QString& unsendable);
