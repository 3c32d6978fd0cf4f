#pragma once
// Our markup renderer: chat markup in, a styled fragment out. It understands the escape codes
// and tags of the chat markup and nothing else; any other "<...>" is literal text, so no markup
// ever reaches an HTML parser. Links, smiley pictures, sound tags and extension tags are reported
// to the caller while a line is rendered.

#include "display/StyledFragment.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <array>
#include <functional>
#include <optional>

enum class RenderEvent {
    Link = 1,      // text: the link
    Smiley = 2,    // text: the picture name; the reply is the picture text, or empty
    Sound = 3,     // text: the sound name
    Extension = 5, // text: the tag between its angle brackets ("font ext ^;1A")
};

struct RenderOptions {
    QByteArray face; // display font face
    double size = 0; // display font size in points
    QByteArray soundDelimiter;
    int mode = 0;                          // 0: numbered colours; 2: the ANSI colours of iVovu servers
    bool overrideColors = false;           // colours written in the text are not drawn
    bool ignoreFonts = false;              // faces and sizes written in the text are not drawn
    bool smileys = false;                  // smiley codes become pictures
    std::optional<ColorNumber> color;      // the colour text starts in; none: the view's text colour
    TextForm form = TextForm::Windows1252; // how the line's bytes read; the fragment carries it on
};

struct RenderResult {
    StyledFragment fragment;
    QByteArray plainText; // the text without any styling (smiley codes as written)
};

struct SmileyEntry {
    QByteArray code;
    QByteArray picture;
};

class MarkupRenderer {
public:
    // The reply is only read for RenderEvent::Smiley.
    using EventHandler = std::function<QByteArray(RenderEvent, const QByteArray& text)>;

    void SetSmileyTable(const QList<SmileyEntry>& table);
    const QList<SmileyEntry>& SmileyTable() const { return smileys_; }
    // The longest smiley code that starts at pos, or none. Codes match as written (case counts).
    // A code that begins with a letter or digit does not start right after one (`before` is the
    // character shown before pos), and one that ends with a letter or digit does not end right
    // before one, so "8)" in "18)" and ":D" in ":Done" stay text; codes next to punctuation match.
    const SmileyEntry* SmileyAt(QByteArrayView text, qsizetype pos, char before = ' ') const;
    // Whether any code starts with this byte: most bytes of a line start none.
    bool MayStartSmiley(char c) const { return !byFirstByte_[static_cast<quint8>(c)].isEmpty(); }

    // Keeps no state between calls, so a handler may render again while it runs.
    RenderResult Render(QByteArrayView markup, const RenderOptions& options, const EventHandler& events = {}) const;

    // What a font tag ("font face=... size=... color=...") sets; an attribute it lacks is none.
    struct FontAttributes {
        std::optional<QByteArray> face;
        std::optional<QByteArray> size;
        std::optional<QByteArray> color;
    };
    // Chat lines repeat the same few font tags (every sender's prefix, most senders' own font), so
    // each is parsed once and remembered; a plain memo, which renders within renders may share.
    FontAttributes FontTagAttributes(QByteArrayView tag) const;

private:
    static constexpr qsizetype kMaxFontTags = 512;
    mutable QHash<QByteArray, FontAttributes> fontTags_;
    QList<SmileyEntry> smileys_;
    // Smiley rows by the first byte of their code, longest code first.
    std::array<QList<qsizetype>, 256> byFirstByte_;
};
