/*
 * Turns one chat line into the text to say, in a fixed order. Multi-line texts are refused and the
 * sender is put first. Markup is rendered away unless the line is direct. Then links are dropped,
 * smileys named, underscores blanked and chat words read out, with everything lowercased last.
 */
#include "media/SpokenText.h"

#include "display/MarkupRenderer.h"
#include "display/MarkupText.h"

namespace {

struct Word {
    QByteArrayView word;
    QByteArrayView spoken;
};
constexpr Word kWords[] = {
    {"lol", "laughs aloud"},
    {"icq", "I seeq you"},
    {"hi", "hello"},
    {"wb", "Welcome Back"},
    {"lmao", "laughing my aches away"},
};

bool IsLink(QByteArrayView word)
{
    for (QByteArrayView start : {QByteArrayView("http://"), QByteArrayView("https://"), QByteArrayView("www.")}) {
        if (word.size() >= start.size() && word.first(start.size()).compare(start, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray WithoutLinks(const QByteArray& text)
{
    QByteArray out;
    // Splitting on single blanks and joining again also folds runs of blanks into one and drops
    // blanks at either end.
    for (const QByteArray& word : text.split(' ')) {
        if (word.isEmpty() || IsLink(word))
            continue;
        if (!out.isEmpty())
            out += ' ';
        out += word;
    }
    return out;
}

QByteArray SmileysAsNames(const QByteArray& text, const MarkupRenderer& renderer)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // The smiley lookup is told the last character already written, or a blank at the very
        // start.
        const SmileyEntry* smiley = renderer.SmileyAt(text, i, out.isEmpty() ? ' ' : out.back());
        if (!smiley) {
            out += text[i++];
            continue;
        }
        // The picture's name gets a blank on each side where none is, so "ok:)go" reads "ok smile
        // go" when ":)" names "smile".
        if (!out.isEmpty() && !out.endsWith(' '))
            out += ' ';
        out += smiley->picture;
        i += smiley->code.size();
        if (i < text.size() && text[i] != ' ')
            out += ' ';
    }
    return out;
}

void ReplaceFirstWord(QByteArray& text, const Word& w)
{
    // The loop stops before the last position a word could take, so a word ending the text is
    // never replaced, since it needs a blank after it. "Hi hi there" becomes "hello hi there", but
    // "say hi" stays as it is.
    for (qsizetype at = 0; at + w.word.size() < text.size(); ++at) {
        const bool starts = at == 0 || text[at - 1] == ' ';
        if (starts && text[at + w.word.size()] == ' ' &&
            QByteArrayView(text).sliced(at, w.word.size()).compare(w.word, Qt::CaseInsensitive) == 0) {
            text.replace(at, w.word.size(), w.spoken.toByteArray());
            return;
        }
    }
}

} // namespace

std::optional<QByteArray> SpokenText(
    const SpokenLine& line, const MarkupRenderer& renderer, QByteArrayView soundDelimiter)
{
    if (line.text.contains("\r\n"))
        return std::nullopt;
    QByteArray text = line.text.toByteArray();
    if (line.readAlias && !line.sender.isEmpty())
        text = line.sender.toByteArray() + ' ' + text;
    if (!line.direct) {
        RenderOptions options;
        options.soundDelimiter = soundDelimiter.toByteArray();
        text = renderer.Render(StripMarkup(StripFontCodes(text)), options).plainText;
    }
    text = SmileysAsNames(WithoutLinks(text), renderer);
    text.replace('_', ' ');
    for (const Word& w : kWords)
        ReplaceFirstWord(text, w);
    return text.toLower();
}
