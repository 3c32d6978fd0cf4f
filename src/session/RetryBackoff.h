#pragma once
// Retries that wait longer after each attempt and give up after a few: the join of a full room and
// the reconnect after the server logged the client off. A line the user sends cancels a pending
// retry; a successful room entry starts the count again.

#include <QObject>
#include <QTimer>
#include <functional>

class RetryBackoff : public QObject {
    Q_OBJECT
public:
    explicit RetryBackoff(int firstDelayMs = 2000, int maxAttempts = 5, QObject* parent = nullptr);

    // Runs the action after the next delay (first, twice that, four times ...). False, and nothing
    // scheduled, once the attempts are used up.
    bool Schedule(std::function<void()> action);
    void Cancel();
    // Cancels and starts the count again.
    void Reset();
    bool Pending() const { return timer_.isActive(); }
    int Attempts() const { return attempts_; }
    int NextDelayMs() const;
    // Tests run the waits at once.
    void SetFirstDelay(int ms) { firstDelayMs_ = ms; }

private:
    int firstDelayMs_;
    int maxAttempts_;
    int attempts_ = 0;
    QTimer timer_;
    std::function<void()> action_;
};
