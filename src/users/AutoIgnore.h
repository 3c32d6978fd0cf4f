#pragma once
// Automatic ignoring of flooders: the last "LineRepeat" lines shown (sender and time, shared by
// every sender); when they all come from one user within "AutoIgnoreTimeout" seconds, that user
// is ignored.

#include <QByteArray>
#include <QList>

struct ProfilePaths;
class RoomUserList;

class AutoIgnore {
public:
    AutoIgnore(const ProfilePaths& paths, RoomUserList& users);

    // Reads "AutoIgnore", "LineRepeat" and "AutoIgnoreTimeout" from "vchat.ini" and starts an
    // empty window of lines.
    void ApplySettings();
    bool IsOn() const { return on_; }
    int LineRepeat() const { return int(window_.size()); }
    // Seconds; 0 means no time limit.
    int TimeoutSeconds() const { return timeoutSeconds_; }

    // True when the line of this sender must be dropped.
    bool CheckAutoIgnore(const QByteArray& alias);

    // The dialog offers 2 to 10 lines; a hand-edited file is held within these bounds.
    static constexpr int kMinLines = 2;
    static constexpr int kMaxLines = 1000;

private:
    struct Line {
        QByteArray name; // empty: no line yet
        qint64 at = 0;
    };
    void Empty();

    const ProfilePaths& paths_;
    RoomUserList& users_;
    bool on_ = false;
    int timeoutSeconds_ = 10;
    QList<Line> window_; // oldest first
};
