#include "KwRenderPace.h"

#include <chrono>

std::int64_t KwRenderPace::now() noexcept
{
    return (std::int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

KwRenderPace::Pace KwRenderPace::noteBlockStart (std::int64_t startNs, std::int64_t previousBlockNs, std::int64_t longestBlockNs,
                                                 std::int64_t previousOwnWaitNs) noexcept
{
    const bool added = lastStartNs >= 0 && previousBlockNs > 0;
    if (added)
    {
        newest = (newest + 1) % maxIntervals;
        const auto wallNs = startNs - lastStartNs - (previousOwnWaitNs > 0 ? previousOwnWaitNs : 0);
        intervals[(size_t) newest] = { wallNs > 0 ? wallNs : 0, previousBlockNs };
        count = count < maxIntervals ? count + 1 : maxIntervals;
    }
    lastStartNs = startNs;

    // Playback that follows a render is known at its first block.
    if (! blocksComeFast (longestBlockNs))
    {
        leadNs = 0;
        return Pace::live;
    }

    if (added)
    {
        const auto& interval = intervals[(size_t) newest];
        leadNs += interval.audioNs - interval.wallNs;
        leadNs = leadNs > 0 ? leadNs : 0;
    }
    return leadNs > longestLiveLeadMs * 1000000 + 2 * longestBlockNs ? Pace::render : Pace::fastBlocks;
}

bool KwRenderPace::blocksComeFast (std::int64_t longestBlockNs) const noexcept
{
    // The newest intervals first: blocks that come fast after playback are known within a few.
    std::int64_t wall = 0, audio = 0;
    for (int k = 1; k <= count; ++k)
    {
        const auto& interval = intervals[(size_t) ((newest - k + 1 + maxIntervals) % maxIntervals)];
        wall += interval.wallNs;
        audio += interval.audioNs;

        if (k >= minIntervals && wall * 5 < audio * 2 && audio - wall > 2 * longestBlockNs)
            return true;
    }
    return false;
}
