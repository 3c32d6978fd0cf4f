/*
 * Splits a tag into blank-separated tokens in one pass, copying runs of bytes. The first token is
 * the name and the rest are attributes, which TagAttribute searches by key.
 */
#include "display/TagParser.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

QByteArray TagParser::ParseTag(QByteArrayView tag, QList<QByteArray>& attributes)
{
    // One '<' and one '>' are stripped, but never the only byte, so "<" alone stays a name.
    if (tag.size() > 1 && tag.startsWith('<'))
        tag = tag.sliced(1);
    if (tag.size() > 1 && tag.endsWith('>'))
        tag.chop(1);

    QByteArray name;
    bool haveName = false;
    QByteArray token;
    // Bytes from `run` on join the token when the next byte that does not is reached: a tag costs
    // one copy of each token, not one append a byte.
    qsizetype run = 0;
    auto takeRun = [&](qsizetype end) {
        if (end > run)
            token.append(tag.sliced(run, end - run));
    };
    auto endToken = [&] {
        if (token.isEmpty())
            return;
        if (haveName)
            attributes.append(token);
        else
            name = token;
        haveName = true;
        token.clear();
    };

    bool inDouble = false;
    bool inSingle = false;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const char c = tag[i];
        // Quote marks are not copied, and bytes between them join the token with their blanks, so
        // face="Comic Sans" becomes face=Comic Sans; an unclosed quote runs to the end.
        if (c == '"' && !inSingle) {
            takeRun(i);
            inDouble = !inDouble;
        } else if (c == '\'' && !inDouble) {
            takeRun(i);
            inSingle = !inSingle;
        } else if (inDouble || inSingle) {
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            takeRun(i);
            endToken();
        } else if (c == '\n') {
            takeRun(i); // dropped inside a token
        } else {
            if (c != '=')
                continue;
            // The '=' is kept and the blanks after it are skipped, so size= 3 gives size=3; a
            // blank before '=' still splits the token.
            takeRun(i + 1);
            while (i + 1 < tag.size() && IsBlank(tag[i + 1]))
                ++i;
        }
        run = i + 1;
    }
    takeRun(tag.size());
    endToken();
    return name;
}

bool TagParser::TagAttribute(QByteArrayView name, const QList<QByteArray>& attributes, QByteArray* value)
{
    for (const QByteArray& entry : attributes) {
        // A key equal to name can be no shorter than it, so shorter entries are skipped unread; a
        // bare key gives true with an empty value.
        if (entry.size() < name.size())
            continue;
        const qsizetype eq = entry.indexOf('=');
        const QByteArrayView key = eq < 0 ? QByteArrayView(entry) : QByteArrayView(entry).first(eq);
        if (key.size() == name.size() && key.compare(name, Qt::CaseInsensitive) == 0) {
            if (value)
                *value = eq < 0 ? QByteArray() : entry.sliced(eq + 1);
            return true;
        }
    }
    return false;
}
