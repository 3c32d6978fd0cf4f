#pragma once
// Waits for a condition while serving events. Use it as EXPECT_TRUE(WaitUntil(...)): Qt's QTRY_*
// macros report to QTest, not to GoogleTest, and would let a failing test pass.

#include <QTest>
#include <functional>

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
