#pragma once
// How received bytes read as text: the one decoder where bytes meet widgets and documents. A text
// that is valid UTF-8 and holds a byte above 0x7F was written in UTF-8 and reads as Unicode;
// anything else is the client's 8-bit text and reads through the fixed Windows-1252 table
// (Text1252), never the locale's conversion. The choice is made for a whole text, so one line never
// mixes both readings.
//
// Valid UTF-8 is strict (RFC 3629): no overlong forms (C0 AF), no surrogates (ED A0 80), nothing
// above U+10FFFF, no sequence cut short at the end. Checking costs one look at each byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class TextForm { Windows1252, Utf8 };

namespace TextForms {

// Bytes of the valid UTF-8 sequence starting at i (1 for ASCII); 0 when none starts there.
qsizetype Utf8SequenceAt(QByteArrayView bytes, qsizetype i);
bool IsValidUtf8(QByteArrayView bytes);
// Utf8 for valid UTF-8 with a byte above 0x7F; Windows1252 for anything else, pure ASCII included
// (both readings agree on it).
TextForm FormOf(QByteArrayView bytes);
QString Decode(QByteArrayView bytes, TextForm form);
// Decode, as UTF-8 bytes.
QByteArray ToUtf8(QByteArrayView bytes, TextForm form);
// FormOf, then Decode.
QString ToShown(QByteArrayView bytes);

} // namespace TextForms
