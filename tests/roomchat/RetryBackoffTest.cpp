// The retry that waits longer after each attempt and gives up after a few.
#include "support/FakeServers.h"
using fake::WaitUntil;
#include "session/RetryBackoff.h"

#include <gtest/gtest.h>

namespace {

TEST(RetryBackoff, WaitsDoubleAndStopAfterTheLastAttempt)
{
    RetryBackoff retry(100, 4);
    QList<int> delays;
    for (int i = 0; i < 4; ++i) {
        delays.append(retry.NextDelayMs());
        EXPECT_TRUE(retry.Schedule([] {}));
    }
    EXPECT_EQ(delays, (QList<int>{100, 200, 400, 800}));
    EXPECT_FALSE(retry.Schedule([] {}));
    EXPECT_EQ(retry.Attempts(), 4);
    // Giving up leaves the last attempt waiting.
    EXPECT_TRUE(retry.Pending());
    retry.Reset();
    EXPECT_FALSE(retry.Pending());
    EXPECT_EQ(retry.Attempts(), 0);
    EXPECT_EQ(retry.NextDelayMs(), 100);
}

TEST(RetryBackoff, RunsTheActionOnceWhenTheWaitIsOver)
{
    RetryBackoff retry(0, 3);
    int runs = 0;
    ASSERT_TRUE(retry.Schedule([&] { ++runs; }));
    EXPECT_TRUE(WaitUntil([&] { return runs == 1; }));
    EXPECT_FALSE(retry.Pending());
    // A second schedule replaces nothing that ran; only the new action runs.
    ASSERT_TRUE(retry.Schedule([&] { runs += 10; }));
    EXPECT_TRUE(WaitUntil([&] { return runs == 11; }));
}

TEST(RetryBackoff, CancelDropsTheWaitingAction)
{
    RetryBackoff retry(0, 3);
    int runs = 0;
    ASSERT_TRUE(retry.Schedule([&] { ++runs; }));
    retry.Cancel();
    EXPECT_FALSE(retry.Pending());
    // A later action runs, the cancelled one never.
    int later = 0;
    ASSERT_TRUE(retry.Schedule([&] { ++later; }));
    EXPECT_TRUE(WaitUntil([&] { return later == 1; }));
    EXPECT_EQ(runs, 0);
}

// An action may schedule the next attempt.
TEST(RetryBackoff, AnActionMayScheduleAgain)
{
    RetryBackoff retry(0, 3);
    int runs = 0;
    std::function<void()> action = [&] {
        ++runs;
        retry.Schedule(action);
    };
    ASSERT_TRUE(retry.Schedule(action));
    EXPECT_TRUE(WaitUntil([&] { return runs == 3; }));
    EXPECT_FALSE(retry.Pending());
    EXPECT_EQ(retry.Attempts(), 3);
}

} // namespace
