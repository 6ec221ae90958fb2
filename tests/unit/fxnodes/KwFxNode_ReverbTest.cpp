#include "NodeMeasureRig.h"

#include "fxnodes/DattoroDiffuser.h"
#include "fxnodes/DattoroTank.h"
#include "fxnodes/KwFxNode_Reverb.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int reverbType = 22;

// One trip round the figure eight: both modulated allpasses, both first delays, both plain
// allpasses and both second delays, in samples at every rate.
constexpr double loopSamples = 683 + 4451 + 1801 + 3719 + 929 + 4217 + 2657 + 3163;

// Where the energy of the tank is held: an allpass of gain g keeps 1 / (1 - g^2) times the
// energy of a plain delay of its length, so the stored energy spreads over this many samples.
constexpr double storageSamples = 683 / (1 - 0.49) + 4451 + 1801 / (1 - 0.2601) + 3719
                                  + 929 / (1 - 0.49) + 4217 + 2657 / (1 - 0.2601) + 3163;

Signal impulse (int length, float amplitude = 1.0f)
{
    Signal s ((size_t) length, 0.0f);
    s[0] = amplitude;
    return s;
}

Signal lowPassed (const Signal& s, double cutoff, double fs)
{
    const auto a = std::exp (-juce::MathConstants<double>::twoPi * cutoff / fs);
    Signal out (s.size());
    double y = 0.0;
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = (float) (y = (1.0 - a) * s[i] + a * y);
    return out;
}

int lastNonZero (const Signal& s)
{
    for (auto i = (int) s.size() - 1; i >= 0; --i)
        if (s[(size_t) i] != 0.0f)
            return i;
    return -1;
}
} // namespace

TEST (ReverbLaws, PreDelayAndKnobCurves)
{
    EXPECT_EQ (DattoroDiffuser::preDelaySamplesFor (0.0f), 0);
    // A quarter second at 44.1 kHz less the 0.1 % of E(1).
    EXPECT_EQ (DattoroDiffuser::preDelaySamplesFor (1.0f), 11013);

    EXPECT_FLOAT_EQ (KwFxNode_Reverb::decayFor (0.0f), 0.1f);
    EXPECT_FLOAT_EQ (KwFxNode_Reverb::decayFor (1.0f), 0.9995f);
    EXPECT_NEAR (KwFxNode_Reverb::dampingFor (0.0f), 1.0f, 1.0e-4f);
    EXPECT_NEAR (KwFxNode_Reverb::dampingFor (1.0f), 0.0f, 1.0e-6f);
}

class ReverbTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// An impulse reaches the left output first through the right first delay's 263-sample tap and
// the right output through the left one's 353-sample tap, both after the pre-delay; the
// pre-delay counts samples at 44.1 kHz whatever the rate.
TEST_P (ReverbTest, PreDelayAndFirstArrivals)
{
    for (const auto knob : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        NodeRig rig (reverbType, fs());
        rig.setKnobs (knob, 0.5f, 0.5f, 0.0f);
        rig.settleRamps();

        const auto preDelay = DattoroDiffuser::preDelaySamplesFor (knob);
        const auto out = rig.run (impulse (20000));

        EXPECT_EQ (firstNonZero (out.left), preDelay + 263) << "knob " << knob;
        EXPECT_EQ (firstNonZero (out.right), preDelay + 353) << "knob " << knob;
    }
}

// Each trip round the tank passes the decay multiplier four times, so the level falls by about
// 80 log10 (decay) dB per trip. Energy in windows of one loop length, low-passed to keep the
// damping out of it, fitted by a line.
TEST_P (ReverbTest, DecayLaw)
{
    for (const auto knob : { 0.3f, 0.6f, 0.9f })
    {
        NodeRig rig (reverbType, fs());
        rig.setKnobs (0.0f, knob, 0.0f, 0.0f);
        rig.settleRamps();

        const auto decay = KwFxNode_Reverb::decayFor (knob);
        // Four decay multipliers per trip, each taking its share of the stored energy.
        const auto expectedDbPerLoop = 80.0 * std::log10 (decay) * loopSamples / storageSamples;
        const auto loops = (int) std::ceil (70.0 / -expectedDbPerLoop) + 3;
        const auto window = (int) loopSamples;

        const auto in = concat (noise (2048, 0.5f), Signal ((size_t) (loops * window), 0.0f));
        const auto out = lowPassed (rig.run (in).left, 1000.0, fs());

        std::vector<double> x, y;
        for (int j = 1; j < loops; ++j)
        {
            const auto r = rms (out, 2048 + j * window, window);
            const auto db = toDb (r);
            if (j == 1 || (db > y.front() - 60.0 && r > 0.0))
            {
                x.push_back (j);
                y.push_back (db);
            }
        }

        ASSERT_GE (x.size(), 3u);
        const auto n = (double) x.size();
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            sx += x[i];
            sy += y[i];
            sxx += x[i] * x[i];
            sxy += x[i] * y[i];
        }
        const auto slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);

        // The damping filter and the spread of the allpasses' delays over frequency shift the
        // slope by a few per cent either way.
        EXPECT_NEAR (slope / expectedDbPerLoop, 1.0, 0.12) << "decay knob " << knob << " slope " << slope;
    }
}

// Once the tail has sunk under the floor the lines are cleared and silence is exact; a long
// tail is not cut short.
TEST_P (ReverbTest, TailEndsInExactSilence)
{
    NodeRig rig (reverbType, fs());
    rig.setKnobs (0.5f, 0.5f, 0.5f, 1.0f);
    rig.settleRamps();

    const auto out = rig.run (concat (noise (20000, 0.8f), Signal (600000, 0.0f)));
    const auto end = lastNonZero (out.left);

    EXPECT_GT (end, 20000 + 5 * (int) loopSamples);
    EXPECT_LT (end, 20000 + 450000);
    EXPECT_LT (lastNonZero (out.right), 20000 + 450000);
    EXPECT_TRUE (allFiniteAndNormal (out.left));

    NodeRig longTail (reverbType, fs());
    longTail.setKnobs (0.5f, 1.0f, 0.5f, 1.0f);
    longTail.settleRamps();
    const auto sustained = longTail.run (concat (noise (20000, 0.8f), Signal (600000, 0.0f)));
    EXPECT_GT (rms (sustained.left, 520000, 100000), 1.0e-3);
}

TEST_P (ReverbTest, MonoInputGivesTwoDifferentOutputs)
{
    NodeRig rig (reverbType, fs());
    rig.setKnobs (0.0f, 0.5f, 0.5f, 0.0f);
    rig.settleRamps();

    const auto out = rig.run (Stereo { concat (noise (4096, 0.5f), Signal (40000, 0.0f)), Signal (44096, 0.0f) });
    EXPECT_GT (rms (out.left), 1.0e-3);
    EXPECT_GT (rms (out.right), 1.0e-3);
    EXPECT_NE (out.left, out.right);
}

TEST_P (ReverbTest, HighDampingDarkensTheTail)
{
    auto highBandShare = [this] (float damping)
    {
        NodeRig rig (reverbType, fs());
        rig.setKnobs (0.0f, 0.7f, damping, 0.0f);
        rig.settleRamps();
        const auto out = rig.run (concat (noise (4096, 0.5f), Signal (100000, 0.0f))).left;
        const auto low = lowPassed (out, 1000.0, fs());

        Signal high (out.size());
        for (size_t i = 0; i < out.size(); ++i)
            high[i] = out[i] - low[i];

        return rms (high, 30000, 70000) / rms (out, 30000, 70000);
    };

    EXPECT_LT (highBandShare (1.0f), 0.5 * highBandShare (0.0f));
}

TEST_P (ReverbTest, GainSpans0To12Db)
{
    auto render = [this] (float gain)
    {
        NodeRig rig (reverbType, fs());
        rig.setKnobs (0.0f, 0.5f, 0.5f, gain);
        rig.settleRamps();
        return rig.run (impulse (30000)).left;
    };

    EXPECT_NEAR (toDb (rms (render (1.0f)) / rms (render (0.0f))), 12.0, 0.001);
}

INSTANTIATE_TEST_SUITE_P (Rates, ReverbTest, ::testing::ValuesIn (sampleRates));

// Under 30 kHz the damping's top (half the rate) and under 18 kHz the 9 kHz input band limit
// reach the one-pole's stability edge; the reverb must stay stable there too.
TEST (ReverbLowRates, StaysStableWhereTheCornersMeetHalfTheRate)
{
    for (const auto fs : { 16000.0, 22050.0 })
    {
        NodeRig rig (reverbType, fs);
        rig.setKnobs (0.0f, 0.9f, 0.0f, 0.0f);
        rig.settleRamps();

        const auto out = rig.run (concat (noise ((int) fs, 0.8f), Signal ((size_t) (10 * fs), 0.0f)));
        EXPECT_TRUE (allFiniteAndNormal (out.left)) << fs;
        EXPECT_LT (peak (out.left), 10.0f) << fs;
        EXPECT_LT (rms (out.left, (int) (10 * fs), (int) fs), rms (out.left, (int) fs, (int) fs)) << fs;
    }
}

// The input stage and the tank give the same samples, to the bit, however the audio is cut
// into blocks: a sample at a time, blocks around the tank's nearest tap (127), and blocks far
// past it, with the input stage on its own or inside the tank's loop. At 8 kHz the longest
// pre-delay reaches the end of its one-second line. (Under
// steady noise: in a fading tail the snapping of tiny states at block ends differs.)
TEST (ReverbBlocks, SameSamplesWhateverTheBlockSizes)
{
    struct Case
    {
        double fs;
        std::vector<int> blocks; // cycled through
    };

    const Case cases[] = {
        { 48000.0, { 32 } },
        { 48000.0, { 127, 128, 1, 300, 126 } },
        { 48000.0, { 4096 } },
        { 8000.0, { 7, 4096, 2 } },
    };

    // together: the input stage runs inside the tank's loop (processWithInput).
    auto render = [] (double fs, const std::vector<int>& blocks, const Signal& in, bool together)
    {
        const auto total = (int) in.size();
        DattoroDiffuser diffuser;
        DattoroTank tank;
        const juce::dsp::ProcessSpec format { fs, 4096, 2 };
        diffuser.prepare (format);
        tank.prepare (format);
        diffuser.setPreDelayPosition (fs < 10000.0 ? 1.0f : 0.4f);
        tank.setDecay (0.9f);
        tank.setDampingPosition (0.3f);

        juce::AudioBuffer<float> io (2, 4096);
        auto run = [&] (const float* src, int n, float* dst)
        {
            io.copyFrom (0, 0, src, n);
            io.copyFrom (1, 0, src, n);
            io.applyGain (1, 0, n, -0.5f); // a right channel unlike the left
            auto block = juce::dsp::AudioBlock<float> (io).getSubBlock (0, (size_t) n);
            juce::dsp::ProcessContextReplacing<float> context (block);
            if (together)
            {
                tank.processWithInput (context, diffuser);
            }
            else
            {
                diffuser.process (context);
                tank.process (context);
            }
            std::copy_n (io.getReadPointer (0), n, dst);
            std::copy_n (io.getReadPointer (1), n, dst + total);
        };

        // The knob ramps settle a sample at a time, the same way in every render.
        const Signal silence (1, 0.0f);
        Signal out ((size_t) (2 * total)); // left, then right
        for (int i = 0; i < 1000; ++i)
            run (silence.data(), 1, out.data());

        for (int done = 0, k = 0; done < total; ++k)
        {
            const auto n = juce::jmin (blocks[(size_t) k % blocks.size()], total - done);
            run (in.data() + done, n, out.data() + done);
            done += n;
        }
        return out;
    };

    for (const auto& c : cases)
    {
        const auto in = noise (30000, 0.5f);
        const auto reference = render (c.fs, { 1 }, in, false);
        EXPECT_GT (rms (reference, 20000, 10000), 1.0e-2) << c.fs;
        EXPECT_GT (rms (reference, 50000, 10000), 1.0e-2) << c.fs;

        for (const bool together : { false, true })
            EXPECT_EQ (render (c.fs, c.blocks, in, together), reference)
                << c.fs << " Hz, first block " << c.blocks[0] << (together ? ", input stage in the tank's loop" : "");
    }
}
