#pragma once
// The chat window's idle timer: every 32 seconds while connected it watches a "YCHT" logon, sets
// the user away after the idle time, sends the keep-alive ping and takes the activity highlight
// off quiet users.

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

class SessionContext;
class Composer;

class IdleTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kIntervalMs = 32000;

    IdleTimer(SessionContext& client, Composer& composer);

    void Start() { timer_.start(); }
    void Stop() { timer_.stop(); }
    bool IsActive() const { return timer_.isActive(); }
    // Tests put their own clock in and call Tick themselves.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void Tick();

private:
    SessionContext& client_;
    Composer& composer_;
    QTimer timer_;
    Clock clock_;
};
