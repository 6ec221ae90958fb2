#include "plugin/KwRenderPace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr std::int64_t ms = 1000000;

// Feeds block starts at the given wall-clock intervals (ns) for blocks of blockNs each; returns
// whether the render counted as fast after each block start.
std::vector<bool> pace (const std::vector<std::int64_t>& intervals, std::int64_t blockNs)
{
    KwRenderPace renderPace;
    std::vector<bool> fast;
    std::int64_t now = 1000 * ms;
    fast.push_back (renderPace.noteBlockStart (now, 0, blockNs));
    for (const auto interval : intervals)
    {
        now += interval;
        fast.push_back (renderPace.noteBlockStart (now, blockNs, blockNs));
    }
    return fast;
}
} // namespace

TEST (KwRenderPace, PlaybackFromASoundCardIsNeverFast)
{
    // Blocks of 10 ms: on time, late and caught up at once (a period late, then back to back),
    // and a burst of two after a late one.
    const std::vector<std::vector<std::int64_t>> playbacks {
        std::vector<std::int64_t> (40, 10 * ms),
        { 10 * ms, 19 * ms, 1 * ms, 10 * ms, 18 * ms, 2 * ms, 10 * ms, 10 * ms, 20 * ms, 0, 10 * ms, 10 * ms },
        { 10 * ms, 10 * ms, 20 * ms, 0, 0, 30 * ms, 10 * ms, 10 * ms },
    };
    for (const auto& intervals : playbacks)
        for (const bool fast : pace (intervals, 10 * ms))
            EXPECT_FALSE (fast);
}

TEST (KwRenderPace, ARenderFasterThanRealTimeIsKnownWithinAFewBlocks)
{
    // A render at a hundred times real time after playback, and playback again after it.
    std::vector<std::int64_t> intervals (8, 10 * ms);
    intervals.insert (intervals.end(), 20, ms / 10);
    intervals.push_back (500 * ms);
    intervals.insert (intervals.end(), 4, 10 * ms);
    const auto fast = pace (intervals, 10 * ms);

    for (size_t k = 0; k <= 8; ++k)
        EXPECT_FALSE (fast[k]) << k;
    for (size_t k = 8 + 5; k <= 28; ++k)
        EXPECT_TRUE (fast[k]) << "fast after a few blocks: " << k;
    for (size_t k = 29; k < fast.size(); ++k)
        EXPECT_FALSE (fast[k]) << "playback after the render is known at once: " << k;
}
