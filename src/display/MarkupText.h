#pragma once
// Converters that work on chat markup without rendering it.

#include <QByteArray>
#include <QByteArrayView>

inline constexpr char kEsc = '\x1b';

// Bold and italic tags and every escape code removed; other tags stay.
QByteArray StripMarkup(QByteArrayView markup);
// Every font code (ESC "[#^" FACE ";" SIZE ";m") removed.
QByteArray StripFontCodes(QByteArrayView markup);
// Escape codes as iVovu tags ("<b>", "<blue>" ...); escapes without a tag form vanish.
QByteArray MarkupToIchatTags(QByteArrayView markup);
// Every ESC "[" ... "m" removed; from an ESC "[" without an "m" after it the rest stays as it is.
QByteArray RemoveEscapeCodes(QByteArrayView markup);
