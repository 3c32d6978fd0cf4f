#pragma once
// Cuts the text an iVovu server sends into lines.
//
// Contract: arrivals may split the stream anywhere. A line is handed out once its line feed has
// arrived, without the line feed and without one carriage return before it; the unfinished end of
// an arrival waits for the next one, so a line split across arrivals is handed out once, whole.
// A line longer than kMaxLine bytes is cut there: its first kMaxLine bytes are handed out marked
// as cut, and everything up to its line feed is dropped. Each received byte is looked at a
// constant number of times, and no more than kMaxLine bytes are ever held between arrivals.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class IchatLineCutter {
public:
    static constexpr qsizetype kMaxLine = 64 * 1024;

    struct Line {
        QByteArray text;
        bool cut = false; // the line was longer than kMaxLine; its rest was dropped

        bool operator==(const Line&) const = default;
    };

    // The lines an arrival completes, in order.
    QList<Line> Feed(QByteArrayView bytes);
    // A new connection: nothing of the last one is kept.
    void Clear();
    // Bytes of the unfinished line held for the next arrival.
    qsizetype Pending() const { return tail_.size(); }

private:
    QByteArray tail_;
    bool dropping_ = false; // inside the rest of a line that was cut
};
