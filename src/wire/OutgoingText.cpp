/*
 * Chooses how a typed line goes out: as Windows-1252 bytes, as UTF-8 bytes, or not at all with its
 * offending characters listed. Each test is a round trip through Text1252.
 */
#include "wire/OutgoingText.h"

#include "common/Text1252.h"

#include <QStringList>

namespace {

// The characters (whole code points, so an emoji is one) that the table cannot write, in order,
// each once.
QString CharactersOutside1252(QStringView text)
{
    QStringList found;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView ch = text.sliced(i, length);
        i += length;
        // A two-unit character is listed without a test.
        if (length == 1 && Text1252::ToUnicode(Text1252::FromUnicode(ch)) == ch)
            continue;
        if (!found.contains(ch))
            found.append(ch.toString());
    }
    return found.join(u' ');
}

} // namespace

bool FitsWindows1252(QStringView text)
{
    return Text1252::ToUnicode(Text1252::FromUnicode(text)) == text;
}

OutgoingText EncodeTyped(QStringView typed, bool takesUtf8)
{
    // Windows-1252 is tried first even where UTF-8 is taken.
    if (FitsWindows1252(typed))
        return {Text1252::FromUnicode(typed), TextForm::Windows1252, {}};
    if (takesUtf8)
        return {typed.toUtf8(), TextForm::Utf8, {}};
    return {{}, TextForm::Windows1252, CharactersOutside1252(typed)};
}

QString UnsendableMessage(const QString& unsendable)
{
    return QStringLiteral("These characters cannot be sent to this server: ") + unsendable;
}
