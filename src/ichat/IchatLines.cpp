/*
 * Splits arrivals into lines. The unfinished end of an arrival is kept in tail_ between calls.
 * After an overlong line is cut, dropping_ stays set until that line's feed arrives.
 */
#include "ichat/IchatLines.h"

QList<IchatLineCutter::Line> IchatLineCutter::Feed(QByteArrayView bytes)
{
    QList<Line> lines;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', at);
        const qsizetype end = lf < 0 ? bytes.size() : lf;
        if (dropping_) {
            if (lf < 0)
                return lines;
            dropping_ = false;
            at = lf + 1;
            continue;
        }
        const QByteArrayView piece = bytes.sliced(at, end - at);
        // Example: with 65 530 bytes held and a 10-byte piece, 6 bytes are appended to reach 65
        // 536, and the line goes out marked as cut.
        if (tail_.size() + piece.size() > kMaxLine) {
            tail_.append(piece.first(kMaxLine - tail_.size()));
            lines.append({std::move(tail_), true});
            tail_ = {};
            // Dropping is needed only when the line feed has not yet arrived; otherwise reading
            // resumes after it.
            dropping_ = lf < 0;
            at = lf < 0 ? bytes.size() : lf + 1;
            continue;
        }
        tail_.append(piece);
        if (lf < 0)
            return lines;
        // Only one carriage return is removed.
        if (tail_.endsWith('\r'))
            tail_.chop(1);
        lines.append({std::move(tail_), false});
        tail_ = {};
        at = lf + 1;
    }
    return lines;
}

void IchatLineCutter::Clear()
{
    tail_.clear();
    dropping_ = false;
}
