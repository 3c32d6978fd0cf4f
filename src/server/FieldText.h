#pragma once
// Texts the service puts into the fields of its packets. The doors' packets separate fields with
// bytes a user can type: 0xC0 0x80 (room chat and messenger), 0x01 and 0x02 (room-chat sub-fields
// and list entries), line ends (iVovu lines). A name, room name or topic that carries one is
// refused where it is made; a free text (a line, a private message, an away, invitation or refusal
// text, a buddy request, a group) is cleaned where it enters the room model, so nothing a user of
// one door writes can shift the fields another door's client reads.

#include <QByteArray>
#include <QByteArrayView>

// True when the text can stand in any field as it is: no 0xC0 0x80 and no control byte.
bool FieldSafe(QByteArrayView text);

// The text with each 0xC0 0x80 pair and each control byte made a blank, but for the tab and the
// ESC that starts the colour codes of room-chat lines.
QByteArray CleanText(QByteArrayView text);
