#pragma once
// What a screen reader says of new lines, as a live region of a web page would have it: a
// notification object whose text is the latest announcement. A quiet room is read line by line; a
// busy one at most once a second, as a count and its last line, so the reader is never flooded.
// Private messages are never folded into a count.

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

class Announcer : public QLabel {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent = nullptr);

    // A line shown in a view: who wrote it, its kind (MsgKind) and its plain text.
    void LineShown(const QString& who, int msgType, const QString& text);

    static constexpr int kGapMs = 1000;
    static constexpr int kLongest = 200; // characters of one line read out

private:
    void Announce(const QString& text);
    void Flush();

    QElapsedTimer since_; // since the last announcement
    QTimer flush_;
    QStringList privateMessages_; // waiting for the next announcement
    int roomLines_ = 0;           // waiting, shown as a count
    QString lastRoomLine_;
};
