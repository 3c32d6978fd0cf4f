/*
 * A precise 10 ms timer measures how late the event loop runs; when the append file fails to open,
 * the timer never starts and nothing is written.
 */
#include "client/LoopLag.h"

#include <QDateTime>
#include <algorithm>

LoopLag::LoopLag(const QString& path, QObject* parent) : QObject(parent), file_(path)
{
    if (!file_.open(QIODevice::Append))
        return;
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
    clock_.start();
    tick_.start();
}

void LoopLag::Tick()
{
    const qint64 now = clock_.nsecsElapsed();
    // Lateness is the gap minus 10 ms: ticks 25 ms apart record 15 ms.
    worstNs_ = std::max(worstNs_, now - lastTickNs_ - kTickMs * 1'000'000LL);
    lastTickNs_ = now;
    if (now - secondStartNs_ < 1'000'000'000LL)
        return;
    file_.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' +
        QByteArray::number(double(std::max<qint64>(worstNs_, 0)) / 1e6, 'f', 1) + '\n');
    file_.flush();
    secondStartNs_ = now;
    worstNs_ = 0;
}
