/*
 * Turns a line of chat markup into styled pieces and its plain text, raising link, smiley,
 * extension and sound events through the caller's handler. Each Render makes a RenderPass that
 * walks the bytes once, sending ESC "[" to the escape codes, '<' to the tags and other text bytes
 * to the text and its smileys, while it keeps the style, open font tags, link and fade or alt
 * effects. Characters inside an effect get a piece each, coloured only at the end once the
 * effect's length is known.
 */
#include "display/MarkupRenderer.h"

#include "display/TagParser.h"
#include "display/TextEffects.h"

#include <algorithm>
#include <vector>

namespace {

bool Is(QByteArrayView text, QByteArrayView lowerWord)
{
    return text.size() == lowerWord.size() && text.compare(lowerWord, Qt::CaseInsensitive) == 0;
}

bool StartsWithNoCase(QByteArrayView text, QByteArrayView lowerWord)
{
    return text.size() >= lowerWord.size() && Is(text.first(lowerWord.size()), lowerWord);
}

// The first `needle` at or after `from`, remembered so that the searches of one line together
// stay linear: a search is repeated only once the position has passed the last hit.
class ForwardFind {
public:
    ForwardFind(QByteArrayView text, QByteArrayView needle) : text_(text), needle_(needle) { }
    qsizetype From(qsizetype from)
    {
        // Searches again only when the last hit lies behind `from`, so it relies on positions
        // never going back, as they do not within one pass. A miss is final (kNone), since no
        // later position can find what the whole rest lacked.
        if (hit_ != kNone && hit_ < from)
            hit_ = text_.indexOf(needle_, from);
        if (hit_ < 0)
            hit_ = kNone;
        return hit_ == kNone ? -1 : hit_;
    }

private:
    static constexpr qsizetype kNone = -2;
    QByteArrayView text_;
    QByteArrayView needle_;
    qsizetype hit_ = -1; // below every position: searched on first use
};

bool IsTextByte(char c)
{
    const auto b = static_cast<quint8>(c);
    // Bytes from 0x20 up (every byte of a UTF-8 sequence among them), tab and newline are text;
    // Run drops other control bytes, and an ESC not followed by "[".
    return b >= 0x20 || c == '\t' || c == '\n';
}

// A fade or alt tag that is open: its colours and how many characters it has coloured so far.
struct Effect {
    bool fade = false;
    QList<ColorNumber> colors;
    // Also the index the next coloured character of the effect gets.
    qsizetype count = 0;
};

// Piece `piece` shows character `index` of effect `effect`; its colour is known at the end.
struct EffectChar {
    qsizetype piece;
    qsizetype effect;
    qsizetype index;
};

class RenderPass {
public:
    RenderPass(const MarkupRenderer& renderer, QByteArrayView text, const RenderOptions& options,
        const MarkupRenderer::EventHandler& events)
        : renderer_(renderer), text_(text), options_(options), events_(events)
    {
        style_.face = options.face;
        style_.size = options.size;
        style_.color = options.color;
    }

    RenderResult Run()
    {
        result_.fragment.form = options_.form;
        for (qsizetype pos = 0; pos < text_.size();) {
            const char c = text_[pos];
            if (c == '\x1b' && pos + 1 < text_.size() && text_[pos + 1] == '[') {
                pos = Escape(pos);
            } else if (c == '<') {
                pos = Tag(pos);
            } else if (!IsTextByte(c)) {
                ++pos; // control bytes are not shown
            } else {
                pos = Text(pos);
            }
        }
        // Closed here so that an unclosed link still raises its event; effects are coloured last,
        // when every character is known.
        EndLink();
        ColorEffects();
        return std::move(result_);
    }

private:
    // ---- text

    qsizetype Text(qsizetype pos)
    {
        // The start of the line counts as after a blank, so a word-bound smiley may open it.
        const char before = result_.plainText.isEmpty() ? ' ' : result_.plainText.back();
        if (const SmileyEntry* smiley = SmileyHere(pos, before)) {
            const QByteArray picture = Raise(RenderEvent::Smiley, smiley->picture);
            // An empty picture (no handler, or the handler gave none) leaves the code as text.
            if (picture.isEmpty()) {
                AppendText(smiley->code);
            } else {
                result_.fragment.AppendPicture(picture, style_);
                result_.plainText.append(smiley->code);
            }
            return pos + smiley->code.size();
        }
        qsizetype end = pos + 1;
        // The run stops before a control byte, a '<' or a smiley start; it always takes at least
        // one byte, so the loop advances.
        while (end < text_.size() && IsTextByte(text_[end]) && text_[end] != '<' && !SmileyHere(end, text_[end - 1]))
            ++end;
        AppendText(text_.sliced(pos, end - pos));
        return end;
    }

    const SmileyEntry* SmileyHere(qsizetype pos, char before) const
    {
        if (!options_.smileys || style_.link || !renderer_.MayStartSmiley(text_[pos]))
            return nullptr; // a smiley inside a link would break the link
        return renderer_.SmileyAt(text_, pos, before);
    }

    void AppendText(QByteArrayView text)
    {
        result_.plainText.append(text);
        if (style_.link)
            link_.append(text);
        const qsizetype effect = ActiveEffect();
        auto& pieces = result_.fragment.pieces;
        if (effect < 0) {
            // Text after a coloured character never joins it: its colour is not set yet.
            if (!effectChars_.empty() && effectChars_.back().piece == pieces.size() - 1)
                pieces.append({text.toByteArray(), {}, style_});
            else
                result_.fragment.AppendText(text, style_);
            return;
        }
        // One piece per character (a whole sequence in a UTF-8 line); its colour is set once the
        // effect's length is known.
        const bool utf8 = options_.form == TextForm::Utf8;
        for (qsizetype i = 0; i < text.size();) {
            // An invalid UTF-8 byte counts as one character.
            const qsizetype length = utf8 ? qMax<qsizetype>(1, TextForms::Utf8SequenceAt(text, i)) : 1;
            // count++ numbers the effect's characters across all the runs it spans.
            effectChars_.push_back({pieces.size(), effect, effects_[std::size_t(effect)].count++});
            pieces.append({text.sliced(i, length).toByteArray(), {}, style_});
            i += length;
        }
    }

    // ---- escape codes

    qsizetype Escape(qsizetype pos)
    {
        const qsizetype body = pos + 2;
        QByteArrayView rest = text_.sliced(body);
        // The font code ends at ";m", an avatar name at ">m", everything else at the first "m".
        ForwardFind& finder = rest.startsWith("#^") ? endFont_ : rest.startsWith('<') ? endName_ : endCode_;
        // The finder is chosen by what follows ESC "["; "#^Arial;12;m" ends at the ';' before the
        // 'm', so m below is end + 1, while a plain code's end is its own 'm'.
        const qsizetype end = finder.From(body);
        if (end < 0) {
            // No end: the rest is text as it stands.
            AppendText(text_.sliced(pos + 1, 1));
            return pos + 2;
        }
        const qsizetype m = text_.indexOf('m', end);
        const QByteArrayView items = text_.sliced(body, m - body);
        // Outside mode 2 a lone "^", "#" or "!" is the head of a long avatar code.
        if (options_.mode != 2 && (items == "^" || items == "#" || items == "!"))
            return AvatarCodeEnd(m + 1);
        // A font code sets face and size; an avatar name starting with '<' applies nothing; any
        // other code applies each ';' item in turn, trimmed, so "1;#FF0000" sets bold and then
        // red.
        if (items.startsWith("#^"))
            FontCode(items.sliced(2));
        else if (!items.startsWith('<'))
            for (QByteArrayView item : QByteArray(items.toByteArray()).split(';'))
                EscapeItem(item.trimmed());
        return m + 1;
    }

    // An avatar code in its long form styles nothing: after its head, ESC "[" value "m" and
    // ESC "[0m" are skipped too, so a graphical avatar such as 31 never reads as a colour.
    qsizetype AvatarCodeEnd(qsizetype pos) const
    {
        static constexpr qsizetype kLongestValue = 128;
        // At most 136 bytes are looked at: a value of up to 128 bytes and its codes.
        const QByteArrayView rest = text_.sliced(pos).first(qMin(text_.size() - pos, kLongestValue + 8));
        if (!rest.startsWith("\x1b["))
            return pos;
        // end is the index of the value's 'm'; a missing ">m" or 'm' makes it 0 or -1, and the
        // bytes are then left to be read as usual.
        const qsizetype end = rest.startsWith("\x1b[<") ? rest.indexOf(">m") + 1 : rest.indexOf('m', 2);
        if (end <= 0 || !rest.sliced(end + 1).startsWith("\x1b[0m"))
            return pos;
        // Skips the value's 'm' and the four bytes of ESC "[0m": for ESC "[1Am" ESC "[0m" end is
        // 4, and 9 bytes are passed.
        return pos + end + 1 + 4;
    }

    void FontCode(QByteArrayView faceAndSize)
    {
        if (options_.ignoreFonts)
            return;
        const QList<QByteArray> parts = faceAndSize.toByteArray().split(';');
        // "Arial;12;" splits into "Arial", "12" and ""; an empty face keeps the current one, and a
        // missing or bad size keeps the size.
        if (!parts.value(0).isEmpty())
            style_.face = parts[0];
        SetSize(parts.value(1));
    }

    void EscapeItem(QByteArrayView item)
    {
        // Is ignores case, so "X1" turns bold off too, while the codes that turn a style on match
        // exactly.
        if (item == "1" || Is(item, "x1"))
            style_.bold = item == "1";
        else if (item == "2" || Is(item, "x2"))
            style_.italic = item == "2";
        else if (item == "4" || Is(item, "x4"))
            style_.underline = item == "4";
        else if (Is(item, "l"))
            StartLink();
        else if (Is(item, "xl"))
            EndLink();
        else if (item == "^^" || item == "!^^")
            style_.superscript = item == "^^";
        else if (item.size() == 7 && item[0] == '#')
            SetColor(HexToColor(item));
        else if (options_.mode == 2 && item == "0")
            SetColor(options_.color);
        else if (item.size() == 2 && item[0] == '3' && item[1] >= '0' && item[1] <= '9') {
            // In mode 2, 39 restores the caller's colour, 38 changes nothing and 30..37 are ANSI
            // colours; otherwise 30..39 are the numbered colours.
            const int code = (item[1] - '0') + 30;
            if (options_.mode != 2)
                SetColor(NumberedColor(code));
            else if (code == 39)
                SetColor(options_.color);
            else if (code != 38)
                SetColor(AnsiColor(code));
        }
        // Avatar code parts ("$", "^", "#", "!", "0" ...), "xc" and the colour placeholders
        // style nothing.
    }

    void SetColor(std::optional<ColorNumber> color)
    {
        // With overrideColors the markup never changes the colour, in any of its forms.
        if (!options_.overrideColors)
            style_.color = color;
    }

    void SetSize(QByteArrayView text)
    {
        bool ok = false;
        const double size = text.trimmed().toDouble(&ok);
        // Sizes outside (0, 1000), and text that is no number, keep the current size.
        if (ok && size > 0 && size < 1000)
            style_.size = size;
    }

    // ---- links

    void StartLink()
    {
        // A second start inside a link keeps the text gathered so far.
        if (style_.link)
            return;
        style_.link = true;
        link_.clear();
    }

    void EndLink()
    {
        if (!style_.link)
            return;
        style_.link = false;
        if (!link_.isEmpty())
            Raise(RenderEvent::Link, link_);
    }

    // ---- tags

    qsizetype Tag(qsizetype pos)
    {
        const qsizetype close = endTag_.From(pos + 1);
        // Without a '>', or for an unknown tag, only the '<' is shown and the tag's words follow
        // as text, so "<3 you" stays "<3 you".
        if (close < 0 || !TagKnown(text_.sliced(pos + 1, close - pos - 1))) {
            AppendText("<");
            return pos + 1;
        }
        return close + 1;
    }

    // Applies a tag; false when it is none of ours, so that it shows as text.
    bool TagKnown(QByteArrayView tag)
    {
        struct Toggle {
            QByteArrayView name;
            bool RunStyle::*field;
            bool on;
        };
        // Exact names, case ignored: "<B>" turns bold on, "<bold>" is no tag.
        static constexpr Toggle kToggles[] = {
            {"b", &RunStyle::bold, true},
            {"/b", &RunStyle::bold, false},
            {"i", &RunStyle::italic, true},
            {"/i", &RunStyle::italic, false},
            {"u", &RunStyle::underline, true},
            {"/u", &RunStyle::underline, false},
        };
        for (const Toggle& t : kToggles) {
            if (Is(tag, t.name)) {
                style_.*t.field = t.on;
                return true;
            }
        }
        // Checked before the font tag, so an extension tag never opens a font or changes the
        // style.
        if (StartsWithNoCase(tag, "font ext ")) {
            Raise(RenderEvent::Extension, tag.toByteArray());
            return true;
        }
        // "font" alone or followed by a blank, so "fontx" is no font tag; tag[4] exists whenever
        // the first test fails.
        if (Is(tag, "font") || (StartsWithNoCase(tag, "font") && IsBlank(tag[4]))) {
            FontTag(tag);
            return true;
        }
        if (Is(tag, "/font")) {
            // Restores face, size and colour from the matching open tag; bold and the other
            // toggles stay as they are. A /font with none open is still consumed.
            if (!fonts_.empty()) {
                const RunStyle& saved = fonts_.back();
                style_.face = saved.face;
                style_.size = saved.size;
                style_.color = saved.color;
                fonts_.pop_back();
            }
            return true;
        }
        if (StartsWithNoCase(tag, "fade ") || StartsWithNoCase(tag, "alt ")) {
            OpenEffect(tag);
            return true;
        }
        if (Is(tag, "/fade") || Is(tag, "/alt")) {
            auto& open = Is(tag, "/fade") ? openFades_ : openAlts_;
            // The effect stays in effects_ so that its characters are coloured at the end.
            if (!open.empty())
                open.pop_back();
            return true;
        }
        const QByteArrayView delimiter = options_.soundDelimiter;
        // The text after the delimiter is raised as the Sound event.
        if (!delimiter.isEmpty() && StartsWithNoCase(tag, delimiter)) {
            Raise(RenderEvent::Sound, tag.sliced(delimiter.size()).toByteArray());
            return true;
        }
        // Last, a colour name alone as a tag, such as "<red>", sets that colour.
        if (const auto color = IchatNameColor(tag)) {
            SetColor(color);
            return true;
        }
        return false;
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void FontTag(QByteArrayView tag)
    {
        // The style before the tag is kept for its /font, even when the tag changes nothing.
        fonts_.push_back(style_);
        const MarkupRenderer::FontAttributes font = renderer_.FontTagAttributes(tag);
        if (!options_.ignoreFonts) {
            if (font.face && !font.face->isEmpty())
                style_.face = *font.face;
            if (font.size)
                SetSize(*font.size);
        }
        // Colours apply even with ignoreFonts, from a "#RRGGBB" value or an iVovu name; another
        // value leaves the colour.
        if (const std::optional<QByteArray>& value = font.color) {
            if (value->size() == 7 && value->at(0) == '#')
                SetColor(HexToColor(*value));
            else if (const auto named = IchatNameColor(*value))
                SetColor(named);
        }
    }

    void OpenEffect(QByteArrayView tag)
    {
        const bool fade = StartsWithNoCase(tag, "fade ");
        QList<ColorNumber> colors = ParseColorList(tag.sliced(fade ? 5 : 4));
        // An effect without colours is still opened, so its close tag pops it and not an outer
        // one.
        if (colors.isEmpty() || options_.overrideColors)
            colors.clear();
        effects_.push_back({fade, std::move(colors), 0});
        (fade ? openFades_ : openAlts_).push_back(qsizetype(effects_.size()) - 1);
    }

    // The innermost open effect that has colours, or -1.
    qsizetype ActiveEffect() const
    {
        const qsizetype fade = openFades_.empty() ? -1 : openFades_.back();
        const qsizetype alt = openAlts_.empty() ? -1 : openAlts_.back();
        // effects_ only grows, so the later-opened of the two innermost ones has the greater
        // index. An innermost effect without colours leaves text uncoloured even inside an outer
        // one.
        const qsizetype innermost = std::max(fade, alt);
        return innermost >= 0 && !effects_[std::size_t(innermost)].colors.isEmpty() ? innermost : -1;
    }

    void ColorEffects()
    {
        std::vector<BlendPalette> palettes(effects_.size());
        for (std::size_t i = 0; i < effects_.size(); ++i)
            if (effects_[i].fade && effects_[i].count > 0)
                palettes[i] = BlendPalette(effects_[i].colors);
        for (const EffectChar& ch : effectChars_) {
            const Effect& e = effects_[std::size_t(ch.effect)];
            result_.fragment.pieces[ch.piece].style.color =
                e.fade ? palettes[std::size_t(ch.effect)].At(ch.index, e.count) : e.colors[ch.index % e.colors.size()];
        }
    }

    QByteArray Raise(RenderEvent kind, const QByteArray& text) const
    {
        return events_ ? events_(kind, text) : QByteArray();
    }

    const MarkupRenderer& renderer_;
    QByteArrayView text_;
    const RenderOptions& options_;
    const MarkupRenderer::EventHandler& events_;

    RenderResult result_;
    RunStyle style_;
    std::vector<RunStyle> fonts_; // style before each open font tag
    // Every effect opened in the line; the open lists hold indices into it, which stay valid while
    // it grows.
    std::vector<Effect> effects_;
    std::vector<qsizetype> openFades_;
    std::vector<qsizetype> openAlts_;
    std::vector<EffectChar> effectChars_;
    QByteArray link_; // the text of the open link

    // Declared after text_, from which they are made.
    ForwardFind endTag_{text_, ">"};
    ForwardFind endCode_{text_, "m"};
    ForwardFind endFont_{text_, ";m"};
    ForwardFind endName_{text_, ">m"};
};

} // namespace

void MarkupRenderer::SetSmileyTable(const QList<SmileyEntry>& table)
{
    smileys_.clear();
    for (auto& list : byFirstByte_)
        list.clear();
    for (const SmileyEntry& e : table) {
        // An empty code has no first byte to be found by.
        if (e.code.isEmpty())
            continue;
        smileys_.append(e);
        byFirstByte_[static_cast<quint8>(e.code[0])].append(smileys_.size() - 1);
    }
    // Longest first within each byte, the stable sort keeping table order among equal lengths, so
    // SmileyAt finds ":-))" before ":-)" at the same place.
    for (auto& list : byFirstByte_)
        std::stable_sort(list.begin(), list.end(),
            [&](qsizetype a, qsizetype b) { return smileys_[a].code.size() > smileys_[b].code.size(); });
}

namespace {

bool IsWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

const SmileyEntry* MarkupRenderer::SmileyAt(QByteArrayView text, qsizetype pos, char before) const
{
    for (qsizetype row : byFirstByte_[static_cast<quint8>(text[pos])]) {
        const QByteArray& code = smileys_[row].code;
        // The first byte matches by the table; the second rules most rows out without a call.
        if (code.size() > text.size() - pos || (code.size() > 1 && code[1] != text[pos + 1]) ||
            !text.sliced(pos).startsWith(code))
            continue;
        const qsizetype end = pos + code.size();
        // A code that begins with a letter or digit does not match after one, nor one that ends
        // with one before one: "xD" is no smiley in "taxDay".
        if (IsWordByte(code.front()) && IsWordByte(before))
            continue;
        if (IsWordByte(code.back()) && end < text.size() && IsWordByte(text[end]))
            continue;
        return &smileys_[row];
    }
    return nullptr;
}

MarkupRenderer::FontAttributes MarkupRenderer::FontTagAttributes(QByteArrayView tag) const
{
    // Looked up without copying the tag; copied only to be remembered.
    if (const auto it = fontTags_.constFind(QByteArray::fromRawData(tag.data(), tag.size())); it != fontTags_.cend())
        return *it;
    QList<QByteArray> attributes;
    TagParser::ParseTag(tag, attributes);
    FontAttributes font;
    QByteArray value;
    if (TagParser::TagAttribute("face", attributes, &value))
        font.face = value;
    if (TagParser::TagAttribute("size", attributes, &value))
        font.size = value;
    if (TagParser::TagAttribute("color", attributes, &value))
        font.color = value;
    // At kMaxFontTags the cache is emptied whole; its key is the tag's exact bytes, case included.
    if (fontTags_.size() >= kMaxFontTags)
        fontTags_.clear();
    fontTags_.insert(tag.toByteArray(), font);
    return font;
}

RenderResult MarkupRenderer::Render(
    QByteArrayView markup, const RenderOptions& options, const EventHandler& events) const
{
    // A new pass per call: the renderer is only read, apart from its font tag cache.
    return RenderPass(*this, markup, options, events).Run();
}
