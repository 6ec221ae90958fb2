/*
 * Unit tests for two display feeds. KwPeakFeed gathers a peak and a sample count per index until
 * take() reads and empties that index. KwSweepFeed keeps every 128th sample of everything pushed
 * in a bounded queue that pop() drains. It also records silence calls as a mark that can be read
 * once and as running block counts.
 */
#include "engine/KwPeakFeed.h"
#include "engine/KwSweepFeed.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
TEST (KwPeakFeed, FoldsAbsolutePeaksAndLengthsUntilTaken)
{
    KwPeakFeed feed;
    feed.add (3, 0.25f, 64);
    feed.add (3, 0.75f, 64);
    feed.add (3, 0.5f, 128);
    // NaN and infinity add their lengths but not their peaks, so the peak stays 0.75 and the count
    // is 64 + 64 + 128 + 32 + 32 = 320.
    feed.add (3, std::numeric_limits<float>::quiet_NaN(), 32);
    feed.add (3, std::numeric_limits<float>::infinity(), 32);

    const auto taken = feed.take (3);
    EXPECT_EQ (taken.peak, 0.75f);
    EXPECT_EQ (taken.numSamples, 320);
    // take() leaves the index empty, with both the length and the peak back at zero.
    EXPECT_EQ (feed.take (3).numSamples, 0);
    EXPECT_EQ (feed.take (3).peak, 0.0f);
    // An index that was never fed reads as empty.
    EXPECT_EQ (feed.take (2).numSamples, 0);
}

// The stream 0, 1, 2, ... in blocks of the given length: the kept points are every 128th sample
// of the whole stream, wherever the block edges fall.
TEST (KwSweepFeed, KeepsEvery128thSampleAcrossBlocks)
{
    for (int blockLength : { 64, 200, 128, 1000 })
    {
        KwSweepFeed feed;
        std::vector<float> stream (4000);
        for (size_t i = 0; i < stream.size(); ++i)
            stream[i] = (float) i;
        for (int start = 0; start + blockLength <= (int) stream.size(); start += blockLength)
            feed.push (stream.data() + start, blockLength);

        std::vector<float> points (KwSweepFeed::capacity);
        const int n = feed.pop (points.data(), (int) points.size());
        // Only whole blocks are pushed, so a 64-sample block gives 62 × 64 = 3968 samples and
        // (3968 + 127) / 128 = 31 points, while 200 and 1000 give all 4000 samples and 32 points.
        const int pushed = ((int) stream.size() / blockLength) * blockLength;
        ASSERT_EQ (n, (pushed + 127) / 128) << blockLength;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (points[(size_t) i], (float) (128 * i)) << blockLength << " point " << i;
    }
}

TEST (KwSweepFeed, AFullQueueDropsPointsButKeepsTheSpacing)
{
    KwSweepFeed feed;
    // Twice the queue's capacity in kept points arrives in one push, so the queue has to overflow.
    std::vector<float> block (128 * 2 * KwSweepFeed::capacity);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (float) i;
    feed.push (block.data(), (int) block.size());

    std::vector<float> points (KwSweepFeed::capacity);
    const int n = feed.pop (points.data(), (int) points.size());
    EXPECT_GT (n, KwSweepFeed::capacity / 2);
    EXPECT_EQ (points[(size_t) n - 1], (float) (128 * (n - 1)));

    // The next block goes on where the count left off.
    std::vector<float> next (256, 1.0f);
    // The first block's length is a multiple of 128, so the next kept sample is index 0 of this
    // block and the second is index 128, which gives 2 points.
    next[0] = -1.0f;
    feed.push (next.data(), (int) next.size());
    EXPECT_EQ (feed.pop (points.data(), 8), 2);
    EXPECT_EQ (points[0], -1.0f);
}

TEST (KwSweepFeed, SilenceCallsAreMarkedAndCounted)
{
    KwSweepFeed feed;
    EXPECT_FALSE (feed.takeSilenceMark());
    feed.pushSilence();
    EXPECT_TRUE (feed.takeSilenceMark());
    EXPECT_FALSE (feed.takeSilenceMark());
    // A silence call counts as a taken block as well as a silent one.
    EXPECT_EQ (feed.getNumSilentBlocksTaken(), 1);
    EXPECT_EQ (feed.getNumBlocksTaken(), 1);
}
} // namespace
