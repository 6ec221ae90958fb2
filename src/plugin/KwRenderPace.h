#pragma once

#include <array>
#include <cstdint>

// Whether the host renders faster than real time, told by the audio's own pace: blocks that
// start well before the audio of the blocks ahead of them has had time to play. A host that
// renders offline need not say so (Ardour answers the process-level question with 0 while it
// exports). A host that plays may still hand over blocks back to back for a while: a device
// period split into several blocks, a pre-roll as playback starts, the blocks it fell behind by
// after a hiccup. It keeps no more than a second of audio ahead of the clock that way, and each
// time it waits for its device again it gives back what it got ahead.
//
// The audio thread notes each block's start. The blocks come fast while, over the last two to
// eight intervals between block starts, they ran in under 0.4 of their audio's time and got ahead
// of the clock by more than two of the longest blocks the host announced: a render, or a host that
// plays and hands over several at once. The lead is how far the blocks got ahead of the clock;
// an interval that takes longer than its audio takes from it only what it cost. Only a render
// gets more than a second (and those two blocks) ahead.
//
// An interval that took three quarters of its audio's time or more (a pause) is what the first block of
// playback after a render looks like, and what a render's thread that the machine left without
// a core for a while does: after one, the blocks count as a render again only once they have made
// good what it cost and got two blocks further ahead, which a host that waited for its device
// never does. Blocks that, over a quarter second, get less further ahead of the clock than the
// time that passed (under twice real time: steady playback, a host whose bursts each wait for the
// device) forget the lead, and so does one interval that long (a stop); a render's slip is shorter.
class KwRenderPace
{
public:
    // The steady clock in nanoseconds (clock_gettime through the vDSO: no system call).
    static std::int64_t now() noexcept;

    enum class Pace
    {
        live,       // blocks at the pace of their audio
        fastBlocks, // blocks that come fast, not yet a second ahead: a render or a burst
        render,     // a render faster than real time
    };

    // Audio thread, as a block starts: its start time, how long the audio of the block before
    // lasts, and how long the longest block the host announced lasts. And how long the block
    // before waited for the plug-in's own node builder: that time is the plug-in's, not the host's
    // pace, and a render that waited for a builder the machine starved would otherwise count as
    // playback again, and take its next changes without waiting.
    Pace noteBlockStart (std::int64_t startNs, std::int64_t previousBlockNs, std::int64_t longestBlockNs,
                         std::int64_t previousOwnWaitNs = 0) noexcept;

    static constexpr int minIntervals = 2;
    static constexpr int maxIntervals = 8;
    static constexpr std::int64_t longestLiveLeadMs = 1000;
    static constexpr std::int64_t longestSlipMs = 250;

private:
    bool blocksComeFast (std::int64_t longestBlockNs) const noexcept;
    void noteInterval (std::int64_t wallNs, std::int64_t audioNs, std::int64_t longestBlockNs) noexcept;

    struct Interval
    {
        std::int64_t wallNs = 0;
        std::int64_t audioNs = 0;
    };

    std::array<Interval, maxIntervals> intervals {};
    int count = 0;
    int newest = -1;
    std::int64_t lastStartNs = -1;
    // How far the blocks got ahead of the clock.
    std::int64_t leadNs = 0;
    // The lead the blocks must pass to count as a render again after the last pause.
    std::int64_t resumeLeadNs = 0;
    // The lead and the time since the headway was last looked at.
    std::int64_t headwayFromNs = 0;
    std::int64_t headwayWallNs = 0;
};
