/*
 * Converts between colour numbers (red in the low byte), QColor, "RRGGBB" text and the names and
 * codes of the chat markup, using fixed tables: the numbered codes 30..39, the iVovu names, the
 * ANSI colours and the sixteen swatches. Stored colour settings resolve here too, two of their
 * values reading the desktop palette when a GUI application runs.
 */
#include "display/MarkupColors.h"

#include "common/Hex.h"
#include "common/SameName.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

namespace {

// A name and its colour; the tables are searched in order, so the first entry with a name wins.
struct NamedColor {
    QByteArrayView name;
    ColorNumber color;
};

// Codes 30..39 in order.
constexpr std::array<NamedColor, 10> kNumbered = {{
    {"black", Rgb(0x00, 0x00, 0x00)},
    {"blue", Rgb(0x00, 0x00, 0xFF)},
    {"aqua", Rgb(0x00, 0x80, 0x80)},
    {"lblack", Rgb(0x80, 0x80, 0x80)},
    {"green", Rgb(0x00, 0x80, 0x00)},
    {"lpink", Rgb(0xFF, 0x00, 0x80)},
    {"pink", Rgb(0x80, 0x00, 0x80)},
    {"orange", Rgb(0xFF, 0x80, 0x00)},
    {"red", Rgb(0xFF, 0x00, 0x00)},
    {"yellow", Rgb(0x80, 0x80, 0x00)},
}};

// iVovu names that stand for hex colours in both directions.
constexpr std::array<NamedColor, 6> kNamedHex = {{
    {"grey", Rgb(0xC0, 0xC0, 0xC0)},
    {"cyan", Rgb(0x00, 0x00, 0xFF)},
    {"lgreen", Rgb(0x00, 0xFF, 0x00)},
    {"laqua", Rgb(0x00, 0xFF, 0xFF)},
    {"lyellow", Rgb(0xFF, 0xFF, 0x00)},
    {"white", Rgb(0xFF, 0xFF, 0xFF)},
}};

// Read only, never written.
constexpr NamedColor kPurple{"purple", Rgb(0xFF, 0x00, 0xFF)};

// ANSI 30..37 by name; the colours are the usual console ones, with white a light grey so that it
// stays readable on a white view.
constexpr std::array<NamedColor, 8> kAnsi = {{
    {"black", Rgb(0x00, 0x00, 0x00)},
    {"red", Rgb(0xFF, 0x00, 0x00)},
    {"green", Rgb(0x00, 0x80, 0x00)},
    {"yellow", Rgb(0x80, 0x80, 0x00)},
    {"blue", Rgb(0x00, 0x00, 0xFF)},
    {"magenta", Rgb(0xFF, 0x00, 0xFF)},
    {"cyan", Rgb(0x00, 0x80, 0x80)},
    {"white", Rgb(0xC0, 0xC0, 0xC0)},
}};

// The composer's swatches in display order; each entry holds the colour shown, a caption, the tag
// text and the iVovu name, as ColorSwatch lays them out.
constexpr std::array<ColorSwatch, 16> kPalette = {{
    {Rgb(0, 0, 0), "Bk", "#000000", "black"},
    {Rgb(50, 50, 205), "B", "#3232CD", "blue"},
    {Rgb(0, 205, 0), "G", "#00CD00", "green"},
    {Rgb(32, 170, 178), "A", "#20AAB2", "aqua"},
    {Rgb(220, 60, 20), "R", "#DC3C14", "red"},
    {Rgb(255, 20, 147), "P", "#FF1493", "pink"},
    {Rgb(218, 165, 32), "Y", "#DAA520", "yellow"},
    {Rgb(192, 192, 192), "G", "#C0C0C0", "grey"},
    {Rgb(160, 160, 160), "B", "#A0A0A0", "lblack"},
    {Rgb(0, 160, 255), "C", "#0000FF", "cyan"},
    {Rgb(0, 255, 0), "G", "#00FF00", "lgreen"},
    {Rgb(0, 255, 255), "A", "#00FFFF", "laqua"},
    {Rgb(255, 0, 140), "O", "#FF008C", "orange"},
    {Rgb(255, 196, 175), "P", "#FFC4AF", "lpink"},
    {Rgb(255, 255, 0), "Y", "#FFFF00", "lyellow"},
    {Rgb(255, 255, 255), "W", "#FFFFFF", "white"},
}};

// Two characters read as hex, stopping at the first that is not a digit; no digits read as 0.
int HexPair(char hi, char lo)
{
    // Example: "1G" reads 1 (the digit before the stop), "G1" reads 0.
    const int h = HexDigit(hi);
    if (h < 0)
        return 0;
    const int l = HexDigit(lo);
    return l < 0 ? h : h * 16 + l;
}

} // namespace

QColor ToQColor(ColorNumber c)
{
    // Red from the low byte, green from the next, blue from the third; the top byte is dropped.
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

ColorNumber FromQColor(const QColor& c)
{
    return Rgb(c.red(), c.green(), c.blue());
}

QByteArray ColorToHex(ColorNumber c)
{
    QByteArray out(6, Qt::Uninitialized);
    for (int i = 0; i < 3; ++i) {
        // Byte i is red, green, blue in turn, each written as two digits by nibble: Rgb(0x12,
        // 0x34, 0x56) gives "123456".
        const quint8 byte = quint8(c >> (8 * i));
        out[2 * i] = kHexDigits[byte >> 4];
        out[2 * i + 1] = kHexDigits[byte & 0xF];
    }
    return out;
}

ColorNumber HexToColor(QByteArrayView text)
{
    if (text.size() != 7)
        return 0;
    // The first character is passed over; the pairs at 1, 3 and 5 are red, green and blue.
    return Rgb(HexPair(text[1], text[2]), HexPair(text[3], text[4]), HexPair(text[5], text[6]));
}

std::optional<ColorNumber> NumberedColor(int code)
{
    if (code < 30 || code > 39)
        return std::nullopt;
    // Code 30 is the first entry, so 35 gives the "lpink" colour.
    return kNumbered[std::size_t(code - 30)].color;
}

std::optional<ColorNumber> IchatNameColor(QByteArrayView name)
{
    // The numbered names are tried before the named hex colours, and purple last.
    for (const auto& n : kNumbered)
        if (SameName(n.name, name))
            return n.color;
    for (const auto& n : kNamedHex)
        if (SameName(n.name, name))
            return n.color;
    if (SameName(kPurple.name, name))
        return kPurple.color;
    return std::nullopt;
}

QByteArrayView IchatNameForItem(QByteArrayView item)
{
    // Item "3N" names entry N; a hex item is compared with upper-case ColorToHex text, so
    // "#ffffff" finds no name while "#FFFFFF" gives "white".
    if (item.size() == 2 && item[0] == '3' && item[1] >= '0' && item[1] <= '9')
        return kNumbered[std::size_t(item[1] - '0')].name;
    if (item.size() == 7 && item[0] == '#') {
        const QByteArrayView hex = item.sliced(1);
        for (const auto& n : kNamedHex)
            if (ColorToHex(n.color) == hex)
                return n.name;
    }
    return {};
}

std::optional<ColorNumber> AnsiColor(int code)
{
    if (code < 30 || code > 37)
        return std::nullopt;
    return kAnsi[std::size_t(code - 30)].color;
}

QByteArray NameToAnsiColor(QByteArrayView name)
{
    // The index gives the code: "red" is entry 1, so ESC "[0;31m".
    for (std::size_t i = 0; i < kAnsi.size(); ++i)
        if (SameName(kAnsi[i].name, name))
            return "\x1b[0;" + QByteArray::number(30 + int(i)) + 'm';
    return {};
}

ColorNumber ResolveColorSetting(qint64 value)
{
    // The two system values are checked before masking; any other value keeps only its low 24
    // bits, so 0x1FF0000 gives 0xFF0000.
    if (value == kSystemWindowBackground)
        return DesktopColor(QPalette::Base, Rgb(0xFF, 0xFF, 0xFF));
    if (value == kSystemWindowText)
        return DesktopColor(QPalette::Text, Rgb(0x00, 0x00, 0x00));
    return ColorNumber(value) & 0xFFFFFF;
}

ColorNumber DesktopColor(QPalette::ColorRole role, ColorNumber fallback)
{
    // Without a desktop (the server, fuzz targets and other QCoreApplication runs) there is no
    // palette to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fallback;
    // FromQColor drops the palette colour's alpha.
    return FromQColor(QGuiApplication::palette().color(role));
}

ColorNumber ResolveColorSetting(QByteArrayView text, ColorNumber fallback)
{
    bool ok = false;
    // Blanks around the number are allowed, and a system value written as text resolves to the
    // desktop colour too.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? ResolveColorSetting(value) : fallback;
}

std::span<const ColorSwatch, 16> ColorPalette()
{
    return kPalette;
}
