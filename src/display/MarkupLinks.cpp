/*
 * Marks web links in one pass, copying the line in runs between the inserted codes.
 */
#include "display/MarkupLinks.h"

namespace {

bool StartsNoCase(QByteArrayView text, qsizetype at, QByteArrayView word)
{
    return text.size() - at >= word.size() && text.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray MarkLinks(QByteArrayView line)
{
    QByteArray out;
    out.reserve(line.size() + 16);
    bool inLink = false;
    qsizetype run = 0; // the text from here on is copied whole at the next mark
    // Copies the text since the last mark, then the code; the byte at `at` begins the next run, so
    // nothing is lost.
    const auto mark = [&](qsizetype at, QByteArrayView code) {
        out.append(line.sliced(run, at - run)).append(code);
        run = at;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!inLink) {
            if ((c == 'h' || c == 'w') && (StartsNoCase(line, i, "www.") || StartsNoCase(line, i, "http://"))) {
                mark(i, "\x1b[lm");
                inLink = true;
            }
        } else if (c == ' ' || c == '<' || c == '>') {
            mark(i, "\x1b[xlm");
            inLink = false;
        }
    }
    out.append(line.sliced(run));
    if (inLink)
        out.append("\x1b[xlm");
    return out;
}
