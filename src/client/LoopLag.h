#pragma once
// How late the event loop runs, for runs that measure the client's responsiveness from outside
// (the flood run): a timer due every 10 ms notes how much later than that it fired, and once a
// second a line "<ms since the epoch> <worst delay of that second in ms>" is appended to a file.
// Typing, scrolling and menus wait at most that long for the loop. Off unless asked for.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

class LoopLag : public QObject {
public:
    explicit LoopLag(const QString& path, QObject* parent = nullptr);

private:
    static constexpr int kTickMs = 10;
    void Tick();

    QFile file_;
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 lastTickNs_ = 0;
    qint64 secondStartNs_ = 0;
    qint64 worstNs_ = 0;
};
