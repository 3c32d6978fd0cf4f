#pragma once
// The client's 32-character text encoding for values carried inside chat text (alias with its
// capitals, file-offer addresses, secure-channel commands). No padding; no L, O, 0 or 1.

#include <QByteArray>
#include <QByteArrayView>

QByteArray Base32Encode(QByteArrayView text);
// Empty result when the text holds a character outside the alphabet.
QByteArray Base32Decode(QByteArrayView text);
