#include "plugin/KwRenderPace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr std::int64_t ms = 1000000;

using Pace = KwRenderPace::Pace;

// Feeds block starts at the given wall-clock intervals (ns) for blocks of blockNs each; returns
// the pace told after each block start.
std::vector<Pace> pace (const std::vector<std::int64_t>& intervals, std::int64_t blockNs)
{
    KwRenderPace renderPace;
    std::vector<Pace> fast;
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
        for (const auto told : pace (intervals, 10 * ms))
            EXPECT_EQ (told, Pace::live);
}

TEST (KwRenderPace, HostsThatHandOverUpToASecondAtOnceAreNeverSureRenders)
{
    // Hosts that play but hand over several blocks back to back, for seconds, blocks of 10 ms:
    // a period split into bursts of 4, 8, 16 and 96 blocks (almost a second), a pre-roll of 8
    // then steady blocks, a hiccup of 60 ms caught up back to back, and all of these at once.
    const auto bursts = [] (int size, int periods) {
        std::vector<std::int64_t> intervals;
        for (int p = 0; p < periods; ++p)
        {
            intervals.insert (intervals.end(), (size_t) size - 1, ms / 10);
            intervals.push_back (size * 10 * ms - (size - 1) * ms / 10);
        }
        return intervals;
    };
    auto preroll = std::vector<std::int64_t> (7, ms / 10);
    preroll.insert (preroll.end(), 300, 10 * ms);
    auto hiccup = std::vector<std::int64_t> (100, 10 * ms);
    hiccup.push_back (70 * ms);
    hiccup.insert (hiccup.end(), 6, ms / 10);
    hiccup.insert (hiccup.end(), 100, 10 * ms);

    std::vector<std::vector<std::int64_t>> hosts { bursts (4, 80), bursts (8, 40), bursts (16, 20), bursts (96, 4),
                                                   preroll, hiccup };
    std::vector<std::int64_t> all;
    for (const auto& host : hosts)
        all.insert (all.end(), host.begin(), host.end());
    hosts.push_back (all);

    for (size_t h = 0; h < hosts.size(); ++h)
    {
        const auto fast = pace (hosts[h], 10 * ms);
        for (size_t k = 0; k < fast.size(); ++k)
            ASSERT_NE (fast[k], Pace::render) << "host " << h << ", block " << k;
    }
}

TEST (KwRenderPace, ARenderFasterThanRealTimeComesFastWithinAFewBlocksAndIsSureASecondAhead)
{
    // A render at a hundred times real time after playback, and playback again after it: each
    // block of the render gets it 9.9 ms further ahead of the clock.
    std::vector<std::int64_t> intervals (8, 10 * ms);
    intervals.insert (intervals.end(), 200, ms / 10);
    intervals.push_back (500 * ms);
    intervals.insert (intervals.end(), 4, 10 * ms);
    const auto fast = pace (intervals, 10 * ms);

    for (size_t k = 0; k <= 8; ++k)
        EXPECT_EQ (fast[k], Pace::live) << k;
    for (size_t k = 8 + 5; k <= 8 + 100; ++k)
        EXPECT_EQ (fast[k], Pace::fastBlocks) << "fast after a few blocks, not yet a second ahead: " << k;
    for (size_t k = 8 + 110; k <= 8 + 200; ++k)
        EXPECT_EQ (fast[k], Pace::render) << "a second and two blocks ahead: " << k;
    for (size_t k = 8 + 201; k < fast.size(); ++k)
        EXPECT_EQ (fast[k], Pace::live) << "playback after the render is known at once: " << k;
}

TEST (KwRenderPace, ARenderStaysSureThroughItsOwnWaitForTheNodeBuilder)
{
    // A sure render whose block waited 300 ms for the plug-in's own node builder, which a busy
    // machine left without a core: the wait is the plug-in's, and the render goes on as one. The
    // same gap from the host is playback again.
    for (const bool ownWait : { true, false })
    {
        KwRenderPace renderPace;
        const auto blockNs = 10 * ms;
        std::int64_t now = 1000 * ms;
        renderPace.noteBlockStart (now, 0, blockNs);
        for (int k = 0; k < 200; ++k)
            renderPace.noteBlockStart (now += ms / 10, blockNs, blockNs);
        ASSERT_EQ (renderPace.noteBlockStart (now += ms / 10, blockNs, blockNs), Pace::render);

        const auto waited = 300 * ms;
        EXPECT_EQ (renderPace.noteBlockStart (now += waited + ms / 10, blockNs, blockNs, ownWait ? waited : 0),
                   ownWait ? Pace::render : Pace::live);
        for (int k = 0; k < 8; ++k)
        {
            const auto told = renderPace.noteBlockStart (now += ms / 10, blockNs, blockNs);
            if (ownWait)
                EXPECT_EQ (told, Pace::render) << "block " << k;
            else
                EXPECT_NE (told, Pace::render) << "block " << k;
        }
    }
}

TEST (KwRenderPace, ARenderThatSlipsStaysSureWhileItIsFarAheadOfTheClock)
{
    // Blocks of 10 ms. A render whose thread the machine leaves without a core for 50 ms now and
    // then, and which catches up its schedule back to back: at a hundred times real time two
    // seconds ahead, and at three times real time, slipping every 0.7 s of audio, also with every
    // other block late by a quarter of its audio (a pause just before each slip). A slip takes
    // from the lead what it cost: the render is sure again once it has made that good.
    struct Case
    {
        const char* name;
        double speed;
        int slipEveryBlocks;
        std::int64_t lateWakeNs; // every other block starts this late, the next as much early
    };
    for (const auto& c : { Case { "100x", 100.0, 200, 0 }, Case { "3x", 3.0, 70, 0 }, Case { "3x, late wakes", 3.0, 70, 5 * ms / 2 } })
    {
        SCOPED_TRACE (c.name);
        std::vector<std::int64_t> intervals;
        std::int64_t behindNs = 0;
        const auto blockWall = (std::int64_t) (10.0 * ms / c.speed);
        for (int k = 1; k <= 600; ++k)
        {
            std::int64_t wall = blockWall;
            if (k % c.slipEveryBlocks == 0)
                behindNs += 50 * ms;
            else if (behindNs > 0)
            {
                // Back to back until on schedule again.
                const auto caught = std::min (behindNs, blockWall - ms / 10);
                wall -= caught;
                behindNs -= caught;
            }
            else
                wall += k % 2 == 1 ? c.lateWakeNs : -c.lateWakeNs;
            intervals.push_back (k % c.slipEveryBlocks == 0 ? wall + 50 * ms : wall);
        }
        const auto told = pace (intervals, 10 * ms);

        // Once sure, a block that is not comes within ten blocks of a slip.
        int sureFrom = -1;
        std::vector<size_t> notSureLongAfterASlip;
        for (size_t k = 1; k < told.size(); ++k)
        {
            if (sureFrom < 0 && told[k] == Pace::render)
                sureFrom = (int) k;
            if (sureFrom >= 0 && told[k] != Pace::render && (int) k % c.slipEveryBlocks > 10)
                notSureLongAfterASlip.push_back (k);
        }
        ASSERT_GT (sureFrom, 0);
        EXPECT_LT (sureFrom, 200) << "a second ahead of the clock within 2 s of audio";
        EXPECT_TRUE (notSureLongAfterASlip.empty())
            << notSureLongAfterASlip.size() << " blocks, the first " << notSureLongAfterASlip.front();
    }
}

TEST (KwRenderPace, PlaybackRightAfterARenderIsKnownAtItsFirstBlock)
{
    // A host that stops rendering and plays at once, its first block a period after the render's
    // last: steady blocks; late and caught up; a period split into bursts of 4; half a second of
    // steady blocks and then a pre-roll of 8 back to back. Blocks of 10 ms, after a render two
    // seconds ahead.
    const auto bursts = [] (int size, int periods) {
        std::vector<std::int64_t> intervals;
        for (int p = 0; p < periods; ++p)
        {
            intervals.push_back (size * 10 * ms - (size - 1) * ms / 10);
            intervals.insert (intervals.end(), (size_t) size - 1, ms / 10);
        }
        return intervals;
    };
    auto preroll = std::vector<std::int64_t> (50, 10 * ms);
    preroll.insert (preroll.end(), 7, ms / 10);
    preroll.insert (preroll.end(), 20, 10 * ms);
    const std::vector<std::vector<std::int64_t>> playbacks {
        std::vector<std::int64_t> (40, 10 * ms),
        { 10 * ms, 1 * ms, 19 * ms, 10 * ms, 18 * ms, 2 * ms, 10 * ms, 20 * ms, 0, 10 * ms, 19 * ms, 1 * ms, 10 * ms },
        { 19 * ms, 1 * ms, 0, 10 * ms, 30 * ms, 0, 0, 10 * ms },
        bursts (4, 20),
        preroll,
    };
    for (size_t p = 0; p < playbacks.size(); ++p)
    {
        std::vector<std::int64_t> intervals (300, ms / 10);
        intervals.insert (intervals.end(), playbacks[p].begin(), playbacks[p].end());
        const auto told = pace (intervals, 10 * ms);
        ASSERT_EQ (told[300], Pace::render) << "the render is sure";
        for (size_t k = 301; k < told.size(); ++k)
            EXPECT_NE (told[k], Pace::render) << "playback " << p << ", block " << k - 300;
    }
}
