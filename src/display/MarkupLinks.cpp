#include "display/MarkupLinks.h"

namespace {

bool StartsNoCase(QByteArrayView text, qsizetype at, QByteArrayView word)
{
    return text.size() - at >= word.size() && text.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

}  // namespace

QByteArray MarkLinks(QByteArrayView line)
{
    QByteArray out;
    out.reserve(line.size() + 16);
    bool inLink = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if ((c == 'h' || c == 'w') && !inLink) {
            if (StartsNoCase(line, i, "www.") || StartsNoCase(line, i, "http://")) {
                out.append("\x1b[lm");
                inLink = true;
            }
        } else if (c != 'h' && c != 'w' && inLink && (c == ' ' || c == '<' || c == '>')) {
            out.append("\x1b[xlm");
            inLink = false;
        }
        out.append(c);
    }
    if (inLink)
        out.append("\x1b[xlm");
    return out;
}
