#include "KwRenderPace.h"

#include <algorithm>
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
    if (lastStartNs >= 0 && previousBlockNs > 0)
    {
        const auto wallNs = startNs - lastStartNs - std::max<std::int64_t> (previousOwnWaitNs, 0);
        noteInterval (std::max<std::int64_t> (wallNs, 0), previousBlockNs, longestBlockNs);
    }
    lastStartNs = startNs;

    if (! blocksComeFast (longestBlockNs))
        return Pace::live;

    const bool sure = leadNs > longestLiveLeadMs * 1000000 + 2 * longestBlockNs && leadNs > resumeLeadNs;
    return sure ? Pace::render : Pace::fastBlocks;
}

void KwRenderPace::noteInterval (std::int64_t wallNs, std::int64_t audioNs, std::int64_t longestBlockNs) noexcept
{
    newest = (newest + 1) % maxIntervals;
    intervals[(size_t) newest] = { wallNs, audioNs };
    count = std::min (count + 1, maxIntervals);

    // A pause: the render must make good what it cost, and get two blocks further ahead.
    if (wallNs * 4 >= audioNs * 3)
        resumeLeadNs = leadNs + 2 * longestBlockNs;
    leadNs = std::max<std::int64_t> (leadNs + audioNs - wallNs, 0);

    // A render gets further ahead of the clock than the time that passes, slips and all, and no
    // slip of its thread lasts a quarter second.
    headwayWallNs += wallNs;
    if (headwayWallNs >= longestSlipMs * 1000000)
    {
        if (leadNs - headwayFromNs <= headwayWallNs || wallNs >= longestSlipMs * 1000000)
            leadNs = 0;
        headwayFromNs = leadNs;
        headwayWallNs = 0;
    }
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
