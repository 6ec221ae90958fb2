#include "KwRenderPace.h"

#include <chrono>

std::int64_t KwRenderPace::now() noexcept
{
    return (std::int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool KwRenderPace::noteBlockStart (std::int64_t startNs, std::int64_t previousBlockNs, std::int64_t longestBlockNs) noexcept
{
    if (lastStartNs >= 0 && previousBlockNs > 0)
    {
        newest = (newest + 1) % maxIntervals;
        intervals[(size_t) newest] = { startNs - lastStartNs, previousBlockNs };
        count = count < maxIntervals ? count + 1 : maxIntervals;
    }
    lastStartNs = startNs;

    // The newest intervals first: a render that starts after playback is known within a few
    // blocks, and playback that follows a render within one.
    fast = false;
    std::int64_t wall = 0, audio = 0;
    for (int k = 1; k <= count; ++k)
    {
        const auto& interval = intervals[(size_t) ((newest - k + 1 + maxIntervals) % maxIntervals)];
        wall += interval.wallNs;
        audio += interval.audioNs;

        if (k >= minIntervals && wall * 5 < audio * 2 && audio - wall > 2 * longestBlockNs)
        {
            fast = true;
            break;
        }
    }
    return fast;
}
