#include "session/RetryBackoff.h"

RetryBackoff::RetryBackoff(int firstDelayMs, int maxAttempts, QObject* parent)
    : QObject(parent), firstDelayMs_(firstDelayMs), maxAttempts_(maxAttempts)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto action = std::move(action_);
        action_ = nullptr;
        if (action)
            action();
    });
}

int RetryBackoff::NextDelayMs() const
{
    return firstDelayMs_ << std::min(attempts_, 16);
}

bool RetryBackoff::Schedule(std::function<void()> action)
{
    if (attempts_ >= maxAttempts_)
        return false;
    timer_.start(NextDelayMs());
    ++attempts_;
    action_ = std::move(action);
    return true;
}

void RetryBackoff::Cancel()
{
    timer_.stop();
    action_ = nullptr;
}

void RetryBackoff::Reset()
{
    Cancel();
    attempts_ = 0;
}
