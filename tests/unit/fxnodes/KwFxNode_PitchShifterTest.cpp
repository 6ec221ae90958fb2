#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_PitchShifter.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int pitchShifterType = 14;
}

class PitchShifterTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// A 1 kHz sine comes out at 1 - r times its frequency: an octave down at 0, unchanged at the
// centre, an octave up at 0.75 and three times at 1; Detune narrows the range to 0.9945 ... 1.022.
TEST_P (PitchShifterTest, ShiftRatios)
{
    struct Row
    {
        float knob;
        bool detune;
        double ratio;
    };

    const Row rows[] {
        { 0.0f, false, 0.5 }, { 0.25f, false, 0.75 }, { 0.5f, false, 1.0 }, { 0.75f, false, 2.0 },
        { 1.0f, false, 3.0 }, { 0.0f, true, 0.9945 }, { 1.0f, true, 1.022 },
    };

    for (const auto& row : rows)
    {
        NodeRig rig (pitchShifterType, fs());
        rig.setKnobs (row.knob, row.knob, 0.0f, 0.0f);
        rig.setButton (1, row.detune ? 1.0f : 0.0f);
        rig.setButton (2, row.detune ? 1.0f : 0.0f);
        rig.settleRamps();

        const auto in = sine (1000.0, fs(), (int) (1.5 * fs()), 0.5f);
        const auto out = rig.run (in);
        const auto start = (int) (0.5 * fs());
        // The taps repeat every 5000 / |r| samples, so the output is made of lines spaced by
        // that repetition rate around the input frequency: the shifted pitch is their centre,
        // not necessarily one of them.
        const auto lineSpacing = std::abs (1.0 - row.ratio) * fs() / 5000.0;

        for (const auto* channel : { &out.left, &out.right })
        {
            const auto f = spectralCentroid (*channel, fs(), 700.0 * row.ratio, 1300.0 * row.ratio, start, (int) fs());
            EXPECT_NEAR (f, 1000.0 * row.ratio, 0.6 * lineSpacing + 1.0) << "knob " << row.knob << " detune " << row.detune;
        }
    }
}

TEST (PitchShifterLaw, RateForKnobValues)
{
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (0.0f, false), 0.5f);
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (0.5f, false), 0.0f);
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (1.0f, false), -2.0f);
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (0.0f, true), 0.5f * 0.011f);
}

// At the centre the first tap sits on 2512 samples and carries the whole signal.
TEST_P (PitchShifterTest, CentreIsAPlainDelayOf2512Samples)
{
    NodeRig rig (pitchShifterType, fs());
    rig.setKnobs (0.5f, 0.5f, 0.0f, 0.0f);
    rig.settleRamps();

    const auto in = noise (20000, 0.5f);
    const auto out = rig.run (in);

    for (int i = 3000; i < 20000; ++i)
        ASSERT_NEAR (out.left[(size_t) i], in[(size_t) (i - 2512)], 1.0e-6f) << i;
}

// A move back to the centre jumps the first tap to a whole-sample delay from wherever it
// was. The allpass interpolator must not carry its old state across: with its coefficient at
// 1 that state would ring at half the sample rate for ever, long after the line has emptied.
TEST_P (PitchShifterTest, RecentreLeavesNoRingingBehind)
{
    for (const auto knob : { 0.3f, 0.62f, 0.9f })
    {
        NodeRig rig (pitchShifterType, fs());
        rig.setKnobs (knob, knob, 0.0f, 0.0f);
        rig.settleRamps();
        rig.run (sine (1000.0, fs(), 30011, 0.5f));

        rig.setKnobs (0.5f, 0.5f, 0.0f, 0.0f);
        rig.run (sine (1000.0, fs(), 997, 0.5f));

        // Two ring lengths drain both lines; from then on only silence may come out.
        const auto out = rig.run (Signal (30000, 0.0f));
        EXPECT_EQ (peak (out.left, 12000), 0.0f) << "knob " << knob;
        EXPECT_EQ (peak (out.right, 12000), 0.0f) << "knob " << knob;
    }
}

TEST_P (PitchShifterTest, GainSpans0To12Db)
{
    NodeRig rig (pitchShifterType, fs());
    rig.setKnobs (0.5f, 0.5f, 1.0f, 0.0f);
    rig.settleRamps();

    const auto out = rig.run (constant (8192, 0.1f));
    EXPECT_NEAR (toDb (out.left.back() / 0.1f), 12.0, 0.001);
}

INSTANTIATE_TEST_SUITE_P (Rates, PitchShifterTest, ::testing::ValuesIn (sampleRates));

namespace
{
// Signals that repeat every 2500 samples. The two taps of a channel always sit 2500 or 5000
// samples apart, so on these they read the same values and the crossfade between them is
// transparent: the level that comes out is the level the taps read.
constexpr int tapPeriod = 2500;

Signal periodic (const Signal& period, int numSamples)
{
    Signal s ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = period[(size_t) (i % (int) period.size())];
    return s;
}

// Equal-amplitude harmonics of the tap period in random phases, up to a quarter of the sample
// rate: noise without the top octave, which no short interpolator passes whole.
Signal bandNoisePeriod (float rms)
{
    juce::Random random (7);
    const auto numHarmonics = tapPeriod / 4;
    Signal s ((size_t) tapPeriod, 0.0f);

    for (int k = 1; k <= numHarmonics; ++k)
    {
        const auto phase = juce::MathConstants<double>::twoPi * random.nextDouble();
        for (int i = 0; i < tapPeriod; ++i)
            s[(size_t) i] += (float) std::cos (juce::MathConstants<double>::twoPi * k * i / tapPeriod + phase);
    }

    const auto scale = rms / (float) nodemeasure::rms (s);
    for (auto& x : s)
        x *= scale;
    return s;
}

// A sine with a whole number of cycles in the tap period.
Signal harmonicSine (int harmonic, int numSamples, float amplitude)
{
    return sine ((double) harmonic, (double) tapPeriod, numSamples, amplitude);
}

const std::vector<double> shifterRates { 44100.0, 48000.0, 96000.0 };
} // namespace

// Every shift on a grid, with and without Detune, holds the level of the unshifted signal:
// the taps never amplify, however fast they glide, and lose at most the very top end.
TEST (PitchShifterLevel, HoldsAtEveryShift)
{
    struct Input
    {
        const char* name;
        Signal left, right;
        double lowestDb; // white noise loses some of its top octave in any short interpolator
    };

    const auto length = 40000;
    const Input inputs[] {
        { "white / band noise", periodic (noise (tapPeriod, 0.4f, 3), length), periodic (bandNoisePeriod (0.2f), length), -2.5 },
        { "sines", harmonicSine (57, length, 0.5f), harmonicSine (283, length, 0.5f), -1.0 },
    };

    std::vector<std::pair<float, bool>> settings;
    for (int step = 0; step <= 20; ++step)
        settings.emplace_back (0.05f * (float) step, false);
    for (const auto knob : { 0.0f, 0.3f, 0.8f, 1.0f })
        settings.emplace_back (knob, true);

    const auto from = 10000, count = 30000;

    for (const auto fs : shifterRates)
    {
        for (const auto& input : inputs)
        {
            auto levelsAt = [&] (float knob, bool detune)
            {
                NodeRig rig (pitchShifterType, fs);
                rig.setKnobs (knob, knob, 0.0f, 0.0f);
                rig.setButton (1, detune ? 1.0f : 0.0f);
                rig.setButton (2, detune ? 1.0f : 0.0f);
                const auto out = rig.run (Stereo { input.left, input.right });
                return std::pair { rms (out.left, from, count), rms (out.right, from, count) };
            };

            const auto unshifted = levelsAt (0.5f, false);

            for (const auto& [knob, detune] : settings)
            {
                const auto levels = levelsAt (knob, detune);
                const double dB[] { toDb (levels.first / unshifted.first), toDb (levels.second / unshifted.second) };

                for (const auto gain : dB)
                {
                    EXPECT_LE (gain, 1.0) << input.name << " at " << fs << " Hz, knob " << knob << " detune " << detune;
                    EXPECT_GE (gain, input.lowestDb) << input.name << " at " << fs << " Hz, knob " << knob << " detune " << detune;
                }
            }
        }
    }
}

// The host moves the left shift knob from the centre to an octave up over half a second and
// holds it there: the level stays that of the unshifted signal throughout the glide.
TEST (PitchShifterLevel, HoldsThroughAnAutomatedMoveToAnOctaveUp)
{
    for (const auto fs : shifterRates)
    {
        const auto blockSize = 256;
        const auto moveBlocks = (int) (0.5 * fs) / blockSize;
        const auto totalBlocks = moveBlocks + (int) (0.25 * fs) / blockSize;
        const auto length = totalBlocks * blockSize;
        const Stereo in { periodic (bandNoisePeriod (0.2f), length), harmonicSine (57, length, 0.5f) };

        NodeRig rig (pitchShifterType, fs, blockSize);
        rig.setKnobs (0.5f, 0.5f, 0.0f, 0.0f);
        Stereo out { Signal ((size_t) length), Signal ((size_t) length) };

        for (int block = 0; block < totalBlocks; ++block)
        {
            const auto knob = 0.5f + 0.25f * (float) juce::jmin (block, moveBlocks) / (float) moveBlocks;
            rig.setKnob (1, knob);
            rig.setKnob (2, knob);
            const Stereo piece { slice (in.left, block * blockSize, blockSize), slice (in.right, block * blockSize, blockSize) };
            const auto processed = rig.run (piece);
            std::copy (processed.left.begin(), processed.left.end(), out.left.begin() + block * blockSize);
            std::copy (processed.right.begin(), processed.right.end(), out.right.begin() + block * blockSize);
        }

        const auto window = 4096;
        for (int start = 3 * tapPeriod; start + window <= length; start += window)
        {
            const auto left = toDb (rms (out.left, start, window) / rms (in.left, start, window));
            const auto right = toDb (rms (out.right, start, window) / rms (in.right, start, window));
            EXPECT_NEAR (left, 0.0, 1.0) << fs << " Hz, noise at sample " << start;
            EXPECT_NEAR (right, 0.0, 1.0) << fs << " Hz, sine at sample " << start;
        }
    }
}

// Back to the centre from any shift, tap 1 returns to its rest position without a step larger
// than the shifted signal's own, and the channel then is the plain delay again.
TEST (PitchShifterRecentre, ReturnsWithoutAStep)
{
    struct Row
    {
        float left, right;
        int samplesBefore; // lands the return at a different place of the taps' cycle
    };

    const Row rows[] { { 0.0f, 0.2f, 23011 }, { 0.3f, 0.45f, 30011 }, { 0.62f, 0.75f, 17777 }, { 0.9f, 1.0f, 26003 } };

    for (const auto fs : shifterRates)
    {
        for (const auto& row : rows)
        {
            NodeRig rig (pitchShifterType, fs);
            const auto amplitude = 0.5f;
            const auto frequency = 440.0;
            const auto total = row.samplesBefore + 20000;
            const auto in = sine (frequency, fs, total, amplitude);

            rig.setKnobs (row.left, row.right, 0.0f, 0.0f);
            const auto before = rig.run (slice (in, 0, row.samplesBefore));
            rig.setKnobs (0.5f, 0.5f, 0.0f, 0.0f);
            const auto after = rig.run (slice (in, row.samplesBefore, total - row.samplesBefore));

            const std::pair<const Signal*, const Signal*> channels[] { { &before.left, &after.left }, { &before.right, &after.right } };
            const float knobs[] { row.left, row.right };

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto ratio = juce::jmax (1.0, 1.0 - (double) KwFxNode_PitchShifter::shiftRate (knobs[ch], false));
                const auto ownStep = 2.0 * amplitude * std::sin (juce::MathConstants<double>::pi * frequency * ratio / fs);
                const auto joined = concat (slice (*channels[ch].first, row.samplesBefore - 2000, 2000), *channels[ch].second);

                float largest = 0.0f;
                for (size_t i = 1; i < joined.size(); ++i)
                    largest = juce::jmax (largest, std::abs (joined[i] - joined[i - 1]));

                EXPECT_LE (largest, 1.1 * ownStep) << fs << " Hz, knob " << knobs[ch];

                const auto& out = *channels[ch].second;
                for (int i = 10000; i < (int) out.size(); ++i)
                    ASSERT_NEAR (out[(size_t) i], in[(size_t) (row.samplesBefore + i - 2512)], 1.0e-6f) << fs << " Hz, knob " << knobs[ch];
            }
        }
    }
}
