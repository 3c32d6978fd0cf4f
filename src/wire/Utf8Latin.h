#pragma once
// The client's 8-bit text to UTF-8 for the bytes 0xA1..0xFF, and back. Bytes 0x80..0xA0 are never
// encoded, so the conversion is not a full Latin-1 codec; peers expect exactly this.

#include <QByteArray>
#include <QByteArrayView>

QByteArray LatinToUtf8(QByteArrayView text);
QByteArray Utf8ToLatin(QByteArrayView text);
