/*
 * Writes the client's fixed markup: font tags, the escape snippets (ESC "[" body "m") that message
 * variables stand for, long avatar codes, and the avatar trailer and extension tag in both
 * directions. MarkupSnippet reads the avatar settings for code 8000 and builds that code through
 * AvatarCode.
 */
#include "display/MarkupCodes.h"

#include "storage/MemIniFile.h"

#include <cmath>

namespace {

constexpr QByteArrayView kFieldSeparator = "\xc0\x80";

// Wraps one item as ESC "[" body "m"; every snippet is a run of these.
QByteArray Esc(QByteArrayView body)
{
    return "\x1b[" + body.toByteArray() + 'm';
}

} // namespace

QByteArray GetFontHTML(QByteArrayView face, double size, ColorNumber color)
{
    // Made for every line shown: one buffer, and whole sizes without the general number format
    // (which writes them the same way).
    const bool whole = size == std::trunc(size) && std::abs(size) < 1e6 && !(size == 0 && std::signbit(size));
    QByteArray out;
    out.reserve(face.size() + 48);
    out.append("<font face=\"").append(face).append("\" color=\"#").append(ColorToHex(color)).append("\" size=\"");
    // Negative zero is left to the general format, which keeps its sign where qint64 would write
    // "0". Example: 12.0 gives "12", 10.5 gives "10.5".
    out.append(whole ? QByteArray::number(qint64(size)) : QByteArray::number(size));
    return out.append("\" >");
}

QByteArray TextColorTag(ColorNumber color)
{
    return "<font color=\"#" + ColorToHex(color) + "\">";
}

QByteArray MarkupSnippet(int code, const MemIniFile& settings)
{
    switch (code) {
    case 1:
        return Esc("1");
    case 2:
        return Esc("%") + Esc("38") + Esc("1");
    case 3:
        return Esc("38");
    case 4:
        return Esc("x1");
    case 5:
        return Esc("*") + Esc("36") + Esc("x1");
    case 40:
        return Esc("2");
    case 41:
        return Esc("x2");
    case 50:
        return Esc("4");
    case 51:
        return Esc("x4");
    case 8000:
        switch (settings.ReadInt(Setting::AvatarClass)) {
        case 0:
            return AvatarCode('$', {});
        case 1:
            return AvatarCode('^', QByteArray::number(settings.ReadInt(Setting::Avatar), 16).toUpper());
        case 2:
            return AvatarCode('#', QByteArray::number(settings.ReadInt(Setting::Avatar), 16).toUpper());
        case 9:
            return AvatarCode('!', settings.Read(Setting::CustomAvatar).toUpper());
        default:
            return {};
        }
    default:
        // Codes 6 to 12 are the colour items 31 to 37: code 8 gives ESC "[33m".
        if (code >= 6 && code <= 12)
            return Esc(QByteArray::number(code + 25));
        return {};
    }
}

QByteArray AvatarCode(char kind, QByteArrayView value)
{
    switch (kind) {
    case '$':
        return Esc("$");
    case '^':
    case '#':
        // The kind itself is the head item, so "^" with "1A" gives ESC "[^m" ESC "[1Am" ESC "[0m".
        return Esc(QByteArrayView(&kind, 1)) + Esc(value) + Esc("0");
    case '!':
        return Esc("!") + Esc('<' + value.toByteArray() + '>') + Esc("0");
    default:
        return {};
    }
}

AvatarTrailer SplitAvatarTrailer(QByteArrayView line)
{
    // The last separator splits, so one earlier in the line stays in the message.
    const qsizetype at = line.lastIndexOf(kFieldSeparator);
    if (at < 0)
        return {line.toByteArray(), {}};
    return {line.first(at).toByteArray(), line.sliced(at + kFieldSeparator.size()).toByteArray()};
}

QByteArray ExtensionTag(const QList<QByteArray>& fields)
{
    return "<font ext " + fields.join(';') + '>';
}

QList<QByteArray> ExtensionFields(QByteArrayView tagText)
{
    // Searched in a lower-case copy of the same length, so the position holds in the original; 5
    // skips " ext ". Example: "font ext ^;1A" gives "^" and "1A".
    const qsizetype at = tagText.toByteArray().toLower().indexOf(" ext ");
    if (at < 0)
        return {};
    return tagText.sliced(at + 5).toByteArray().split(';');
}
