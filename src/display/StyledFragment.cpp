/*
 * Text joins the last piece when that piece is text in an equal style; each picture gets its own
 * piece, and empty text adds none.
 */
#include "display/StyledFragment.h"

void StyledFragment::AppendText(QByteArrayView text, const RunStyle& style)
{
    if (text.isEmpty())
        return;
    if (!pieces.isEmpty() && pieces.last().picture.isEmpty() && pieces.last().style == style)
        pieces.last().text.append(text);
    else
        pieces.append({text.toByteArray(), {}, style});
}

void StyledFragment::AppendPicture(const QByteArray& pictureText, const RunStyle& style)
{
    pieces.append({{}, pictureText, style});
}
