/*
 * Colour effects put an escape prefix before each visible character and leave smiley codes and
 * escape codes whole. ProtectedSpans marks those codes, DressVisible counts the visible characters
 * and then writes the prefixes, and ApplyBlend and ApplyAlternatingColors choose each prefix.
 * BlendPalette precomputes 128 interpolated colours, so a blend costs one lookup per character.
 * The letter games work byte by byte.
 */
#include "display/TextEffects.h"

#include "common/TextForm.h"
#include "wire/Utf8Latin.h"

#include <QRandomGenerator>
#include <cmath>
#include <vector>

namespace {

// Start -> end of each protected span of a text: smiley codes, font codes, other escape codes.
// Each span is blanked in a working copy once found, so later searches find the next one.
std::vector<qsizetype> ProtectedSpans(QByteArrayView text, const QList<QByteArray>& smileyCodes)
{
    // endAt[i] is where a protected span starting at byte i ends, or -1; the first span recorded
    // at a start keeps its end, so smiley codes, searched first, win.
    std::vector<qsizetype> endAt(std::size_t(text.size()), -1);
    QByteArray work = text.toByteArray();
    auto record = [&](qsizetype start, qsizetype end) {
        if (endAt[std::size_t(start)] < 0)
            endAt[std::size_t(start)] = end;
        // Blanking with '\0' stops later codes or escapes from matching inside a span already
        // taken.
        std::fill(work.begin() + start, work.begin() + end, '\0');
    };
    for (const QByteArray& code : smileyCodes) {
        if (code.isEmpty())
            continue;
        for (qsizetype at = work.indexOf(code); at >= 0; at = work.indexOf(code, at + code.size()))
            record(at, at + code.size());
    }
    // The search resumes at the blanked start, which can no longer match; without a closing ";m"
    // the rest stays unprotected.
    for (qsizetype at = work.indexOf("\x1b[#^"); at >= 0; at = work.indexOf("\x1b[#^", at)) {
        const qsizetype end = work.indexOf(";m", at + 4);
        if (end < 0)
            break;
        record(at, end + 2);
    }
    for (qsizetype at = work.indexOf("\x1b["); at >= 0; at = work.indexOf("\x1b[", at)) {
        // ESC "[#FF0000m" has its 'm' at byte 9, so bytes 0 to 9 form one span.
        const qsizetype end = work.indexOf('m', at + 2);
        if (end < 0)
            break;
        record(at, end + 1);
    }
    return endAt;
}

// Walks the text: protected spans are copied, every other character gets a prefix from
// prefixFor(visible index, visible count).
template <typename Prefix>
QByteArray DressVisible(QByteArrayView text, const QList<QByteArray>& smileyCodes, Prefix prefixFor)
{
    const std::vector<qsizetype> endAt = ProtectedSpans(text, smileyCodes);
    // In a UTF-8 text a character is its whole sequence: a colour never lands inside one.
    const bool utf8 = TextForms::FormOf(text) == TextForm::Utf8;
    // qMax counts a byte that starts no valid sequence as one character, so the walk always
    // advances.
    const auto charLength = [&](qsizetype i) {
        return utf8 ? qMax<qsizetype>(1, TextForms::Utf8SequenceAt(text, i)) : qsizetype(1);
    };
    // This first pass counts visible characters because a blend needs n before it colours
    // character 0.
    qsizetype visible = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (endAt[std::size_t(i)] >= 0) {
            i = endAt[std::size_t(i)];
        } else {
            ++visible;
            i += charLength(i);
        }
    }
    QByteArray out;
    // Eleven bytes per input byte fits a ten-byte prefix such as ESC "[#RRGGBBm" plus a one-byte
    // character.
    out.reserve(text.size() * 11);
    qsizetype j = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (endAt[std::size_t(i)] >= 0) {
            out.append(text.sliced(i, endAt[std::size_t(i)] - i));
            i = endAt[std::size_t(i)];
        } else {
            const qsizetype length = charLength(i);
            out.append(prefixFor(j++, visible)).append(text.sliced(i, length));
            i += length;
        }
    }
    return out;
}

char SwapCase(char c)
{
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return char(c - 'A' + 'a');
    return c;
}

bool CoinFlip(QRandomGenerator& random)
{
    return random.bounded(2) == 1;
}

} // namespace

BlendPalette::BlendPalette(const QList<ColorNumber>& colors)
{
    // k is the number of gaps between colours; with one colour or none, every entry is
    // colors.value(0), which is 0 for an empty list.
    const qsizetype k = colors.size() - 1;
    for (int i = 0; i < 128; ++i) {
        if (k < 1) {
            entries_[std::size_t(i)] = colors.value(0);
            continue;
        }
        // x = k*i/128 stays below k, so s+1 is always a valid colour; with black and white, i = 64
        // gives x = 0.5 and channels of floor(127.5) = 127, and entry 127 reaches 253, not 255.
        const double x = double(k) * i / 128.0;
        const auto s = qsizetype(x);
        const double f = x - double(s);
        ColorNumber entry = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 8 * channel;
            const double a = double(colors[s] >> shift & 0xFF);
            const double b = double(colors[s + 1] >> shift & 0xFF);
            entry |= ColorNumber(std::floor(a * (1 - f) + b * f)) << shift;
        }
        entries_[std::size_t(i)] = entry;
    }
}

ColorNumber BlendPalette::At(qsizetype j, qsizetype n) const
{
    if (n < 2)
        return entries_[0];
    // Example n = 3: j = 1 gives 63.5, rounded to 64; j = 2, or any later j, gives 127.
    const double index = std::nearbyint(double(qMin(j, n - 1)) * 127.0 / double(n - 1)); // halves to even
    return entries_[std::size_t(index)];
}

ColorNumber BlendPalette::BlendColor(QByteArrayView list, qsizetype j, qsizetype n)
{
    if (list != list_) {
        *this = BlendPalette(ParseColorList(list));
        list_ = list.toByteArray();
    }
    return At(j, n);
}

QList<ColorNumber> ParseColorList(QByteArrayView list)
{
    QList<ColorNumber> colors;
    for (const QByteArray& item : list.toByteArray().split(','))
        if (!item.trimmed().isEmpty())
            colors.append(HexToColor(item.trimmed()));
    return colors;
}

QByteArray ApplyBlend(QByteArrayView markup, QByteArrayView colorList, const QList<QByteArray>& smileyCodes)
{
    // UTF-8 stays UTF-8; the 8-bit text's UTF-8 pairs become its letters, as the view reads it.
    const QByteArray text = TextForms::FormOf(markup) == TextForm::Utf8 ? markup.toByteArray() : Utf8ToLatin(markup);
    // Items are counted before blanks are dropped: "#FF0000," has two items, so it takes the
    // per-character path with a palette of one colour.
    const QList<QByteArray> items = colorList.toByteArray().split(',');
    if (text.isEmpty() || colorList.isEmpty())
        return text;
    // A single item is written once before the whole text, as given after ESC "[", with no
    // per-character codes.
    if (items.size() == 1)
        return "\x1b[" + items[0].trimmed() + 'm' + text;
    const BlendPalette palette(ParseColorList(colorList));
    return DressVisible(
        text, smileyCodes, [&](qsizetype j, qsizetype n) { return "\x1b[#" + ColorToHex(palette.At(j, n)) + 'm'; });
}

QByteArray ApplyAlternatingColors(
    const QList<QByteArray>& colorEscapes, QByteArrayView markup, const QList<QByteArray>& smileyCodes)
{
    if (colorEscapes.isEmpty())
        return markup.toByteArray();
    return DressVisible(
        markup, smileyCodes, [&](qsizetype j, qsizetype) { return colorEscapes[j % colorEscapes.size()]; });
}

QByteArray AlternatingCaps(QByteArrayView text, bool randomStart, QRandomGenerator& random)
{
    QByteArray out = text.toByteArray();
    // Every byte uses a turn, letter or not: without a random start, "hi there" becomes "Hi
    // tHeRe".
    bool change = randomStart ? CoinFlip(random) : true;
    for (char& c : out) {
        if (change)
            c = SwapCase(c);
        change = !change;
    }
    return out;
}

QByteArray ScrewedText(QByteArrayView text, QRandomGenerator& random)
{
    struct LookAlike {
        char from;
        char first;
        char second; // same as first for letters without a switch
    };
    static constexpr LookAlike kTable[] = {
        {'a', '\xe2', '\xe3'},
        {'b', '\xfe', '\xfe'},
        {'c', '\xa9', '\xa9'},
        {'e', '\xeb', '\xe8'},
        {'f', 'F', 'F'},
        {'i', '\xef', '\xec'},
        {'l', '\xa3', '\xa3'},
        {'n', '\xf1', '\xf1'},
        {'o', '\xf3', '\xf8'},
        {'r', '\xae', '\xae'},
        {'s', '$', '$'},
        {'u', '\xfb', '\xfb'},
        {'x', '\xd7', '\xd7'},
        {'y', '\xfd', '\xfd'},
        {'!', '\xa1', '\xa1'},
        {'A', '\xc5', '\xc5'},
        {'B', '\xdf', '\xdf'},
        {'C', '\xc7', '\xc7'},
        {'D', '\xd0', '\xd0'},
        {'E', '\xcb', '\xcb'},
        {'F', 'F', '\x83'},
        {'I', '\xce', '\xce'},
        {'L', '\xa3', '\xa3'},
        {'O', '\xd5', '\xd5'},
        {'P', '\xb6', '\xb6'},
        {'S', '\xa7', '\xa7'},
        {'U', '\xdc', '\xdc'},
        {'Y', '\xa5', '\xa5'},
        {'@', '\xe4', '\xe4'},
    };
    QByteArray out;
    out.reserve(text.size());
    bool secondForm = false; // the one switch the five two-form letters share
    bool othersEven = false; // characters without a look-alike, counted on their own
    for (char c : text) {
        const LookAlike* hit = nullptr;
        for (const auto& entry : kTable)
            if (entry.from == c)
                hit = &entry;
        if (!hit) {
            // Among the bytes without a look-alike, every second one in their own count may swap
            // case by coin flip; the first never does.
            out.append(othersEven && CoinFlip(random) ? SwapCase(c) : c);
            othersEven = !othersEven;
        } else if (hit->first != hit->second) {
            out.append(secondForm ? hit->second : hit->first);
            secondForm = !secondForm;
        } else {
            out.append(hit->first);
        }
    }
    return out;
}

QByteArray BackwardsText(QByteArrayView text, bool emote)
{
    QByteArray out = text.toByteArray();
    if (emote && !out.isEmpty()) {
        // For an emote, the first byte stays in place and becomes ':', and the rest is reversed:
        // "/abc" gives ":cba".
        std::reverse(out.begin() + 1, out.end());
        out[0] = ':';
    } else {
        std::reverse(out.begin(), out.end());
    }
    return out;
}
