#pragma once
// Colours of the chat markup: colour numbers (red + 256 x green + 65536 x blue), their "RRGGBB"
// text, the numbered colours 30..39, the iVovu colour names, the ANSI colours of iVovu servers and
// the composer's sixteen swatches.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QPalette>
#include <optional>
#include <span>

using ColorNumber = quint32;

inline constexpr ColorNumber Rgb(int r, int g, int b)
{
    return ColorNumber(r) | ColorNumber(g) << 8 | ColorNumber(b) << 16;
}
QColor ToQColor(ColorNumber c);
ColorNumber FromQColor(const QColor& c);

// "RRGGBB", upper case, no "#".
QByteArray ColorToHex(ColorNumber c);
// "#RRGGBB"; anything else, or a part that does not read, gives 0.
ColorNumber HexToColor(QByteArrayView text);

// Colour codes 30..39 of the escape codes.
std::optional<ColorNumber> NumberedColor(int code);
// The colour an iVovu name stands for ("black", "lyellow", "purple" ...), case ignored.
std::optional<ColorNumber> IchatNameColor(QByteArrayView name);
// The iVovu name written for an escape item: "30".."39" or one of the six named hex colours.
QByteArrayView IchatNameForItem(QByteArrayView upperItem);
// ANSI colours 30..37 as iVovu servers mean them.
std::optional<ColorNumber> AnsiColor(int code);
// ESC "[0;3Nm" for an ANSI colour name, case ignored; empty for an unknown name.
QByteArray NameToAnsiColor(QByteArrayView name);

// A stored colour setting: a plain colour number, or one of the two system colours, which follow
// the desktop's palette.
inline constexpr qint64 kSystemWindowBackground = -2147483643;
inline constexpr qint64 kSystemWindowText = -2147483640;
ColorNumber ResolveColorSetting(qint64 value);
// A colour of the desktop's palette, or the fallback where there is no desktop.
ColorNumber DesktopColor(QPalette::ColorRole role, ColorNumber fallback);
// The text of a colour setting; a value that is no number gives the fallback.
ColorNumber ResolveColorSetting(QByteArrayView text, ColorNumber fallback);

struct ColorSwatch {
    ColorNumber shown;
    const char* caption;
    const char* tag;       // "#RRGGBB" written into markup
    const char* ichatName; // written on iVovu servers
};
std::span<const ColorSwatch, 16> ColorPalette();
