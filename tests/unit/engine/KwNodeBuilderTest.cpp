#include "engine/KwNodeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>

namespace
{
// A builder whose rounds each wait at a gate until the test lets one through.
struct GatedBuilder
{
    GatedBuilder()
        : builder ([this] {
              std::unique_lock<std::mutex> lock (mutex);
              moved.wait (lock, [this] { return passes > 0 || closing; });
              if (passes > 0)
                  --passes;
              return KwNodeBuilder::Round::idle;
          })
    {
    }

    ~GatedBuilder()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            closing = true;
        }
        moved.notify_all();
        builder.stop();
    }

    void letOneRoundThrough()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++passes;
        }
        moved.notify_all();
    }

    std::mutex mutex;
    std::condition_variable moved;
    int passes = 0;
    bool closing = false;
    KwNodeBuilder builder;
};
} // namespace

TEST (NodeBuilder, AWaitEndsWithTheRoundAfterTheOneSeen)
{
    GatedBuilder gated;
    ASSERT_TRUE (gated.builder.start());
    const auto seen = gated.builder.roundsRun();
    const auto farOff = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    auto waiter = std::async (std::launch::async, [&] { return gated.builder.waitForRoundAfter (seen, farOff); });
    EXPECT_EQ (waiter.wait_for (std::chrono::milliseconds (50)), std::future_status::timeout);
    gated.letOneRoundThrough();
    EXPECT_TRUE (waiter.get());
    EXPECT_GT (gated.builder.roundsRun(), seen);

    // A round that ended before the wait began ends it at once, deadline or not.
    EXPECT_TRUE (gated.builder.waitForRoundAfter (seen, std::chrono::steady_clock::now()));
}

TEST (NodeBuilder, AWaitRunsOutAtItsDeadlineToTheMicrosecond)
{
    // A block that may be one of a burst in playback waits a fraction of a millisecond; a wait
    // counted in whole milliseconds would hold it a millisecond or more each time. The shortest of
    // several tries is taken: a busy machine may wake any one of them late.
    GatedBuilder gated;
    ASSERT_TRUE (gated.builder.start());
    const auto seen = gated.builder.roundsRun();
    const auto allowed = std::chrono::microseconds (300);

    auto shortest = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (gated.builder.waitForRoundAfter (seen, start + allowed));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE (waited, allowed);
        shortest = std::min (shortest, waited);
    }
    EXPECT_LT (shortest, std::chrono::milliseconds (1));
}
