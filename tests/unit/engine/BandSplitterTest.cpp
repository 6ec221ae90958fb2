/*
 * Checks the three-band splitter in several ways: against its knob-to-frequency laws, against a
 * flat allpass sum of its bands, and with DC, mono, silent, stereo and sample-rate-change inputs.
 * SplitRig owns one splitter and a set of band buffers sized when it is built. settle runs silence
 * until the split points stop gliding, then impulse feeds a single unit sample through in
 * host-sized blocks and keeps channel 0 of each band, and of their sum, as vectors. The frequency
 * checks read those vectors through the shared response helpers, so settle must come first for the
 * measured response to belong to fixed split points.
 */
#include "ResponseHelpers.h"
#include "engine/VuVOZIR2_BandSplitter.h"

#include <gtest/gtest.h>

using orvik_test::logFrequencies;
using orvik_test::responseAt;
using orvik_test::toDb;

namespace
{
// Output buffers for the three bands. The stereo test reaches each one through a pointer to
// member, so all three share one type.
struct Bands
{
    juce::AudioBuffer<float> low, mid, high;
};

struct SplitRig
{
    SplitRig (double sampleRate, int blockLength, int numChannels)
        : blockSize (blockLength), channels (numChannels)
    {
        // The block length is passed as the maximum block size, and the band buffers get the same
        // channels and length; every block handed to process below fits within that size.
        splitter.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });
        for (auto* b : { &bands.low, &bands.mid, &bands.high })
            b->setSize (channels, blockSize);
    }

    // Runs silent one-sample blocks until both glides have finished.
    void settle (float lowMid, float midHigh)
    {
        juce::AudioBuffer<float> silence (channels, 1);
        silence.clear();
        juce::dsp::AudioBlock<float> block (silence);
        // Each call is one sample long, so the 200 calls advance the glide by 200 samples at fixed
        // target points.
        for (int i = 0; i < 200; ++i)
            splitter.process (block, bands.low, bands.mid, bands.high, lowMid, midHigh, 1);
    }

    // Impulse into channel 0; per-band and summed responses of channel 0.
    void impulse (float lowMid, float midHigh, int length)
    {
        // All four vectors are reset to zeros of the requested length, so one rig can be measured
        // again with another length.
        low.assign ((size_t) length, 0.0f);
        mid.assign ((size_t) length, 0.0f);
        high.assign ((size_t) length, 0.0f);
        sum.assign ((size_t) length, 0.0f);
        juce::AudioBuffer<float> in (channels, blockSize);
        for (int start = 0; start < length; start += blockSize)
        {
            // The last block may be short. With 33075 samples at 44100 Hz and blocks of 512, the
            // 65th block carries 307 samples, and getSubBlock trims the input to match.
            const int n = std::min (blockSize, length - start);
            // The input is cleared every block and only sample 0 of channel 0 in the first block
            // is set, so channel 1 stays silent and the tail comes from the splitter's own state.
            in.clear();
            if (start == 0)
                in.setSample (0, 0, 1.0f);
            juce::dsp::AudioBlock<float> block (in);
            splitter.process (block.getSubBlock (0, (size_t) n), bands.low, bands.mid, bands.high, lowMid, midHigh, n);
            for (int i = 0; i < n; ++i)
            {
                const auto k = (size_t) (start + i);
                low[k] = bands.low.getSample (0, i);
                mid[k] = bands.mid.getSample (0, i);
                high[k] = bands.high.getSample (0, i);
                // The band sum is what must come out flat; the separate bands are kept for the
                // checks on which band leads where.
                sum[k] = low[k] + mid[k] + high[k];
            }
        }
    }

    VuVOZIR2_BandSplitter splitter;
    Bands bands;
    int blockSize, channels;
    std::vector<float> low, mid, high, sum;
};

struct FlatCase
{
    double sampleRate;
    float lowMidKnob, midHighKnob;
};

// Seven knob pairs at three rates make 21 cases. They include both ends, crossed settings such as
// (1, 0), which puts the split points at 1300 and 1400 Hz, and uneven ones.
std::vector<FlatCase> flatCases()
{
    std::vector<FlatCase> cases;
    const std::pair<float, float> knobs[] = { { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f }, { 0.0f, 1.0f },
                                              { 1.0f, 0.0f }, { 0.25f, 0.8f }, { 0.9f, 0.1f } };
    for (double sr : { 44100.0, 48000.0, 96000.0 })
        for (auto [lm, mh] : knobs)
            cases.push_back ({ sr, lm, mh });
    return cases;
}
} // namespace

// The expected midpoints are the geometric means of each range's ends: 50 times the square root of
// 26 gives 254.95 Hz, and 1400 times the square root of 10 gives 4427.19 Hz.
TEST (BandSplitter, KnobLawsGiveTheDocumentedFrequencies)
{
    EXPECT_NEAR (VuVOZIR2_BandSplitter::lowMidFrequency (0.0f), 50.0f, 0.01f);
    EXPECT_NEAR (VuVOZIR2_BandSplitter::lowMidFrequency (0.5f), 254.95f, 0.01f);
    EXPECT_NEAR (VuVOZIR2_BandSplitter::lowMidFrequency (1.0f), 1300.0f, 0.05f);
    EXPECT_NEAR (VuVOZIR2_BandSplitter::midHighFrequency (0.0f), 1400.0f, 0.05f);
    EXPECT_NEAR (VuVOZIR2_BandSplitter::midHighFrequency (0.5f), 4427.19f, 0.1f);
    EXPECT_NEAR (VuVOZIR2_BandSplitter::midHighFrequency (1.0f), 14000.0f, 0.5f);
}

class BandSplitterFlat : public ::testing::TestWithParam<FlatCase>
{
};

TEST_P (BandSplitterFlat, ThreeBandsSumToAFlatAllpass)
{
    const auto c = GetParam();
    const float lm = VuVOZIR2_BandSplitter::lowMidFrequency (c.lowMidKnob);
    const float mh = VuVOZIR2_BandSplitter::midHighFrequency (c.midHighKnob);

    SplitRig rig (c.sampleRate, 512, 2);
    rig.settle (lm, mh);
    // Three quarters of a second of response, 33075 samples at 44100 Hz, is summed and must be
    // flat within 0.01 dB at 61 frequencies from 20 Hz to 20 kHz.
    rig.impulse (lm, mh, (int) (c.sampleRate * 0.75));

    for (double f : logFrequencies (20.0, 20000.0, 61))
        EXPECT_NEAR (toDb (std::abs (responseAt (rig.sum, f, c.sampleRate))), 0.0, 0.01) << f << " Hz";

    // Each band leads in its own range: low well below lm, high well above mh, mid between
    // the two when they are far enough apart for the gentle slopes to leave it a range.
    const auto mag = [&] (const std::vector<float>& ir, double f) { return std::abs (responseAt (ir, f, c.sampleRate)); };
    // below sits three octaves under the low-mid point, 6.25 Hz when that point is 50 Hz. above is
    // two octaves over the mid-high point but capped under Nyquist, so 14000 Hz at 44100 Hz gives
    // 19845 Hz rather than 56000 Hz.
    const double below = lm / 8.0;
    const double above = std::min ((double) mh * 4.0, 0.45 * c.sampleRate);
    EXPECT_GT (mag (rig.low, below), 0.95);
    EXPECT_GT (mag (rig.high, above), mag (rig.mid, above));
    EXPECT_GT (mag (rig.high, above), mag (rig.low, above));
    // The mid band is checked at the geometric centre only when the points are at least two
    // octaves apart. (0, 0) gives a ratio of 28, while (1, 0) gives 1400 / 1300 and skips the
    // check.
    if (mh / lm >= 4.0f)
    {
        const double centre = std::sqrt ((double) lm * mh);
        EXPECT_GT (mag (rig.mid, centre), mag (rig.low, centre));
        EXPECT_GT (mag (rig.mid, centre), mag (rig.high, centre));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BandSplitterFlat, ::testing::ValuesIn (flatCases()));

// After 40 blocks of 1024 samples of constant 0.25, about 0.93 s at 44100 Hz, the last sample of
// each channel must sit entirely in the low band.
TEST (BandSplitter, DcEndsUpInTheLowBand)
{
    SplitRig rig (44100.0, 1024, 2);
    rig.settle (254.95f, 4427.19f);
    juce::AudioBuffer<float> in (2, 1024);
    for (int i = 0; i < 40; ++i)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.25f, 1024);
        juce::dsp::AudioBlock<float> block (in);
        rig.splitter.process (block, rig.bands.low, rig.bands.mid, rig.bands.high, 254.95f, 4427.19f, 1024);
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (rig.bands.low.getSample (ch, 1023), 0.25f, 1e-4f);
        EXPECT_NEAR (rig.bands.mid.getSample (ch, 1023), 0.0f, 1e-4f);
        EXPECT_NEAR (rig.bands.high.getSample (ch, 1023), 0.0f, 1e-4f);
    }
}

// A one-channel input goes into two-channel band buffers. Channel 1 of every band must stay
// exactly zero on each block, and the nonzero band sum on channel 0 shows that the one channel
// really was split.
TEST (BandSplitter, MonoInputFillsOneChannelAndLeavesTheOtherSilent)
{
    SplitRig rig (48000.0, 256, 2);
    juce::AudioBuffer<float> mono (1, 256);
    juce::Random random (3);
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 256; ++i)
            mono.setSample (0, i, random.nextFloat() - 0.5f);
        juce::dsp::AudioBlock<float> b (mono);
        rig.splitter.process (b, rig.bands.low, rig.bands.mid, rig.bands.high, 300.0f, 3000.0f, 256);
        float sumError = 0.0f;
        for (auto* band : { &rig.bands.low, &rig.bands.mid, &rig.bands.high })
            EXPECT_EQ (band->getMagnitude (1, 0, 256), 0.0f);
        for (int i = 0; i < 256; ++i)
            sumError += std::abs (rig.bands.low.getSample (0, i) + rig.bands.mid.getSample (0, i)
                                  + rig.bands.high.getSample (0, i));
        EXPECT_GT (sumError, 0.0f);
    }
}

// Preparing again at a new rate keeps the split points in hertz and starts without a glide;
// xoverLowComp reports the mid-high frequency of 5000 Hz.
TEST (BandSplitter, SplitPointsStayInHzAfterASampleRateChange)
{
    SplitRig rig (44100.0, 512, 2);
    rig.settle (300.0f, 5000.0f);
    rig.splitter.prepare ({ 96000.0, 512, 2 });
    EXPECT_FLOAT_EQ (rig.splitter.xoverLowMid.getCurrentFrequency(), 300.0f);
    EXPECT_FLOAT_EQ (rig.splitter.xoverMidHigh.getCurrentFrequency(), 5000.0f);
    EXPECT_FLOAT_EQ (rig.splitter.xoverLowComp.getCurrentFrequency(), 5000.0f);
    EXPECT_FALSE (rig.splitter.xoverLowMid.isGliding());
}

// The split points move on every block, reaching 1030 and 9100 Hz by block 49, so gliding filters
// must still give exact zeros from zero input.
TEST (BandSplitter, SilenceInGivesExactSilenceOut)
{
    SplitRig rig (44100.0, 128, 2);
    juce::AudioBuffer<float> in (2, 128);
    in.clear();
    for (int block = 0; block < 50; ++block)
    {
        juce::dsp::AudioBlock<float> b (in);
        rig.splitter.process (b, rig.bands.low, rig.bands.mid, rig.bands.high, 50.0f + 20.0f * (float) block,
                              14000.0f - 100.0f * (float) block, 128);
        for (auto* band : { &rig.bands.low, &rig.bands.mid, &rig.bands.high })
            ASSERT_EQ (band->getMagnitude (0, 128), 0.0f);
    }
}

// Both channels of a stereo block must leave the split exactly as each would alone, including
// while the split points glide and when the two channels carry different signals.
TEST (BandSplitter, StereoChannelsSplitAsEachWouldAlone)
{
    // Blocks of 32 samples at 48000 Hz; the two one-channel rigs are the reference for the stereo
    // one.
    SplitRig stereo (48000.0, 32, 2), left (48000.0, 32, 1), right (48000.0, 32, 1);
    juce::Random random (31);
    juce::AudioBuffer<float> in (2, 32), inLeft (1, 32), inRight (1, 32);

    for (int block = 0; block < 60; ++block)
    {
        for (int i = 0; i < 32; ++i)
        {
            in.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);
            // Channel 1 is quieter and drops to silence on every seventh block, so the two
            // channels differ both in level and in which blocks carry signal.
            in.setSample (1, i, block % 7 == 3 ? 0.0f : random.nextFloat() * 0.5f - 0.25f);
        }
        inLeft.copyFrom (0, 0, in, 0, 0, 32);
        inRight.copyFrom (0, 0, in, 1, 0, 32);

        // The low-mid point jumps at block 20 and the mid-high point at block 40, so both glides
        // start while signal is running.
        const float lowMid = block < 20 ? 200.0f : 900.0f;
        const float midHigh = block < 40 ? 3000.0f : 9000.0f;
        for (auto [rig, buffer] : { std::pair { &stereo, &in }, { &left, &inLeft }, { &right, &inRight } })
        {
            juce::dsp::AudioBlock<float> b (*buffer);
            rig->splitter.process (b, rig->bands.low, rig->bands.mid, rig->bands.high, lowMid, midHigh, 32);
        }

        // Exact equality is required: the stereo result must match the one-channel runs bit for
        // bit, not just closely.
        for (auto [alone, channel] : { std::pair { &left, 0 }, { &right, 1 } })
            for (auto band : { &Bands::low, &Bands::mid, &Bands::high })
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ ((stereo.bands.*band).getSample (channel, i), (alone->bands.*band).getSample (0, i))
                        << "block " << block << " channel " << channel << " sample " << i;
    }
}
