/*
 * Default behaviour of two composer hand-offs: a private message sent as it stands, and
 * colour-name tags turned into colour escapes.
 */
#include "composer/ComposerHandoffs.h"

#include "display/MarkupColors.h"
#include "session/SendData.h"

void ComposerHandoffs::SendPrivateMessage(
    SessionContext& client, const QByteArray& user, const QByteArray& text, const QByteArray&)
{
    SendData(client, text, Command::PrivateMessage, user);
}

QByteArray ComposerHandoffs::ReadIchatTags(const QByteArray& text)
{
    QByteArray out;
    qsizetype from = 0;
    // Each complete "<...>" whose name IchatNameColor knows becomes ESC "[#" hex "m"; other tags
    // stay whole, and from an unclosed "<" on the text is copied unchanged.
    for (qsizetype open = text.indexOf('<'); open >= 0; open = text.indexOf('<', from)) {
        const qsizetype close = text.indexOf('>', open);
        if (close < 0)
            break;
        out.append(QByteArrayView(text).sliced(from, open - from));
        const QByteArrayView name = QByteArrayView(text).sliced(open + 1, close - open - 1);
        if (const auto color = IchatNameColor(name))
            out.append("\x1b[#" + ColorToHex(*color) + 'm');
        else
            out.append(QByteArrayView(text).sliced(open, close - open + 1));
        from = close + 1;
    }
    return out.append(QByteArrayView(text).sliced(from));
}
