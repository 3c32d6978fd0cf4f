#include "display/TagParser.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

QByteArray TagParser::ParseTag(QByteArrayView tag, QList<QByteArray>& attributes)
{
    if (tag.size() > 1 && tag.startsWith('<'))
        tag = tag.sliced(1);
    if (tag.size() > 1 && tag.endsWith('>'))
        tag.chop(1);

    QByteArray name;
    bool haveName = false;
    QByteArray token;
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
        if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (inDouble || inSingle) {
            token.append(c);
        } else if (c == ' ' || c == '\t' || c == '\r') {
            endToken();
        } else if (c == '\n') {
            // dropped inside a token
        } else {
            token.append(c);
            if (c == '=')
                while (i + 1 < tag.size() && IsBlank(tag[i + 1]))
                    ++i;
        }
    }
    endToken();
    return name;
}

bool TagParser::TagAttribute(QByteArrayView name, const QList<QByteArray>& attributes, QByteArray* value)
{
    for (const QByteArray& entry : attributes) {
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
