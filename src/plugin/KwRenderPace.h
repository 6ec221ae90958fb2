#pragma once

#include <array>
#include <cstdint>

// Whether the host renders faster than real time, told by the audio's own pace: blocks that
// start well before the audio of the blocks ahead of them has had time to play. A host that
// renders offline need not say so (Ardour answers the process-level question with 0 while it
// exports), but nothing that feeds a sound card can keep ahead of the clock: its blocks come
// as fast as the card takes them, at most a period early after one came late.
//
// The audio thread notes each block's start; the render counts as fast while, over the last two
// to eight intervals between block starts, the blocks ran in under 0.4 of their audio's time
// and got ahead of the clock by more than two of the longest blocks the host announced.
class KwRenderPace
{
public:
    // The steady clock in nanoseconds (clock_gettime through the vDSO: no system call).
    static std::int64_t now() noexcept;

    // Audio thread, as a block starts: its start time, how long the audio of the block before
    // lasts, and how long the longest block the host announced lasts. True while the render
    // runs fast.
    bool noteBlockStart (std::int64_t startNs, std::int64_t previousBlockNs, std::int64_t longestBlockNs) noexcept;
    bool isFast() const noexcept { return fast; }

    static constexpr int minIntervals = 2;
    static constexpr int maxIntervals = 8;

private:
    struct Interval
    {
        std::int64_t wallNs = 0;
        std::int64_t audioNs = 0;
    };

    std::array<Interval, maxIntervals> intervals {};
    int count = 0;
    int newest = -1;
    std::int64_t lastStartNs = -1;
    bool fast = false;
};
