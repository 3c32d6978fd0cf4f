#pragma once
// The hidden window whose timer ends the program three seconds after shut-down begins, so that
// the log-off packets and the web log-out have a moment to leave.

#include <QObject>
#include <QTimer>

struct VovuSession;

class BackgroundWindow : public QObject {
    Q_OBJECT
public:
    explicit BackgroundWindow(VovuSession& session, QObject* parent = nullptr);
    void StartTimer() { timer_.start(); }
    void StopTimer() { timer_.stop(); }
    bool TimerActive() const { return timer_.isActive(); }

private:
    void Tick();

    VovuSession& session_;
    QTimer timer_;
};
