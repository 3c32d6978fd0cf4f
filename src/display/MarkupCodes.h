#pragma once
// Fixed pieces of markup the client writes: font tags, the snippets of message variables, avatar
// codes, the avatar trailer and the hidden extension tag.

#include "display/MarkupColors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class MemIniFile;

// <font face="FACE" color="#RRGGBB" size="SIZE" >
QByteArray GetFontHTML(QByteArrayView face, double size, ColorNumber color);
// <font color="#RRGGBB">
QByteArray TextColorTag(ColorNumber color);

// Snippet by number (1 bold ... 8000 the user's own avatar code); unknown numbers give empty.
QByteArray MarkupSnippet(int code, const MemIniFile& settings);

// Long avatar code for kind "$", "^", "#" or "!" with its value (hex number or custom name);
// another kind gives empty.
QByteArray AvatarCode(char kind, QByteArrayView value);

// A chat line split at its avatar trailer (FieldSeparator + short avatar code).
struct AvatarTrailer {
    QByteArray message;
    QByteArray avatar; // short form; empty when the line has no trailer
};
AvatarTrailer SplitAvatarTrailer(QByteArrayView line);

// The extension tag: "<font ext " + fields joined with ";" + ">". Field 2 of a file offer is 51.
inline constexpr QByteArrayView kFileOfferMark = "51";
// The words an accepted file offer comes back with, the acceptor's name before them on screen.
inline constexpr QByteArrayView kFileAcceptLine = "has accepted your file transfer.";
QByteArray ExtensionTag(const QList<QByteArray>& fields);
// Fields of a tag's text as the renderer reports it ("font ext ^;1A"): everything after " ext ".
QList<QByteArray> ExtensionFields(QByteArrayView tagText);
