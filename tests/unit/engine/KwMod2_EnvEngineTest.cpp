/*
 * Tests of the envelope follower. Each case builds a FollowerRig, writes settings into its EnvData
 * and renders square or sine test signals through processBlock in blocks. It then checks the
 * one-channel output against laws for attack, release, gain, amount, clip, delay, smoothing,
 * filters, channel summing and side-chain selection. Settings are written into the data fields
 * either before a render or between two renders. Some tests prepare again so that a delay or a
 * filter target takes effect from the start.
 */
#include "engine/KwMod2_EnvEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using Signal = std::vector<float>;

// Sample rate of every rig and signal that is not given another one.
constexpr double rate48k = 48000.0;

// Time constant of the fixed pre-smoother, in seconds at 48 kHz (about 50 samples).
constexpr float preSmootherSeconds = 50.0f / 48000.0f;

// Square wave that starts at +amplitude for the first half of each period. With the default 48
// samples it is 1 kHz at 48 kHz, and its absolute value is constant, so the follower sees a steady
// level.
Signal square (int length, float amplitude, int period = 48)
{
    Signal s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (i % period) < period / 2 ? amplitude : -amplitude;

    return s;
}

// Sine starting at phase zero. sampleRate only scales the frequency and need not match the rate of
// the rig that renders it.
Signal sine (int length, float amplitude, float hz, double sampleRate)
{
    Signal s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate);

    return s;
}

// Takes a by value, so the caller's signal stays as it is and the joined copy is returned.
Signal concat (Signal a, const Signal& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Holds one engine bound to its own EnvData and renders whole signals through it in blocks of at
// most the size the caller asks for.
struct FollowerRig
{
    // With prepareNow false, the caller may set data fields such as the delay before calling
    // prepare itself.
    explicit FollowerRig (double sampleRate = rate48k, int maxBlock = 512, bool prepareNow = true)
        : maxBlockSize (maxBlock)
    {
        data.createParamMap (0);
        // Stored before prepare runs, because prepare reads it.
        sampleRateUsed = sampleRate;

        if (prepareNow)
            prepare();
    }

    void prepare()
    {
        // Two channels are declared, so both mono and stereo main blocks fit the preparation.
        juce::dsp::ProcessSpec format { sampleRateUsed, (juce::uint32) maxBlockSize, 2 };
        engine.prepare (format);
    }

    // Runs the follower over main (one or two identical channels) and an optional one-channel
    // side-chain; side = nullptr hands it a side-chain block without channels.
    Signal render (const Signal& main, int mainChannels = 1, const Signal* side = nullptr, int blockSize = 256)
    {
        // Prefilled with -1, so a sample the engine fails to write shows up outside the range the
        // tests expect.
        Signal out (main.size(), -1.0f);
        // The engine gets copies, so the caller's signal is left as it was whatever processing
        // does to its input.
        Signal left (main), right (main);
        // Without a side signal this buffer holds only zeros and is never handed to the engine.
        Signal sideCopy = side != nullptr ? *side : Signal (main.size(), 0.0f);

        for (size_t start = 0; start < main.size(); start += (size_t) blockSize)
        {
            // The last block is shorter when the length is not a multiple of blockSize. For
            // example, 48000 samples in 256-sample blocks end with a block of 128.
            const auto n = (int) std::min ((size_t) blockSize, main.size() - start);
            float* mainChannelsPtr[] = { left.data() + start, right.data() + start };
            float* sidePtr[] = { sideCopy.data() + start };
            float* outPtr[] = { out.data() + start };

            // Only the first mainChannels pointers are used: mono passes left alone, stereo passes
            // two identical channels.
            juce::dsp::AudioBlock<float> mainBlock (mainChannelsPtr, (size_t) mainChannels, (size_t) n);
            juce::dsp::AudioBlock<float> outBlock (outPtr, 1, (size_t) n);

            // Without a side-chain bus the block has no channel storage at all.
            juce::dsp::AudioBlock<float> sideBlock;

            if (side != nullptr)
                sideBlock = juce::dsp::AudioBlock<float> (sidePtr, 1, (size_t) n);

            // The sample count matches the block length, and the fourth and fifth arguments stay
            // at 0 and false for every render of the rig.
            engine.processBlock (outBlock, mainBlock, sideBlock, 0.0f, false, n);
        }

        return out;
    }

    double sampleRateUsed;
    int maxBlockSize;
    EnvData data;
    // Declared after data, so data is constructed first and the reference handed to the engine
    // refers to a live object.
    KwMod2_EnvEngine engine { data, 0 };
};

// Average over the span from `from` up to but not including `to`; `to` must be greater than
// `from`.
float mean (const Signal& s, size_t from, size_t to)
{
    return std::accumulate (s.begin() + (long) from, s.begin() + (long) to, 0.0f) / (float) (to - from);
}

// First index at or after from where the predicate holds; -1 if none.
template <typename Predicate>
int firstIndex (const Signal& s, size_t from, Predicate predicate)
{
    for (size_t i = from; i < s.size(); ++i)
        if (predicate (s[i]))
            return (int) i;

    return -1;
}

// Magnitude of the bilinear one-pole low-pass and high-pass at f for a cutoff fc.
float onePoleLowPassGain (float f, float fc, double sampleRate)
{
    // The tan terms prewarp both frequencies as the bilinear transform does. At f equal to fc the
    // ratio is 1 and the gain is 1/sqrt(2).
    const auto ratio = std::tan (juce::MathConstants<double>::pi * f / sampleRate)
                       / std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
    return (float) (1.0 / std::sqrt (1.0 + ratio * ratio));
}

// Same ratio as the low-pass. At f equal to fc the gain is also 1/sqrt(2), and it tends to 1 as f
// rises above fc.
float onePoleHighPassGain (float f, float fc, double sampleRate)
{
    const auto ratio = std::tan (juce::MathConstants<double>::pi * f / sampleRate)
                       / std::tan (juce::MathConstants<double>::pi * fc / sampleRate);
    return (float) (ratio / std::sqrt (1.0 + ratio * ratio));
}
} // namespace

// Zero input must give exactly zero, and after inv is set on the same rig, exactly one.
TEST (KwMod2EnvEngine, SilenceGivesZeroAndInvertedOne)
{
    FollowerRig rig;
    const auto quiet = rig.render (Signal (48000, 0.0f));

    for (auto y : quiet)
        ASSERT_EQ (y, 0.0f);

    rig.data.inv = true;
    const auto inverted = rig.render (Signal (4800, 0.0f));

    for (auto y : inverted)
        ASSERT_EQ (y, 1.0f);
}

TEST (KwMod2EnvEngine, AttackAndReleaseFollowTheirTimeLaws)
{
    struct Row
    {
        float atk, rel, attackSeconds, releaseSeconds;
    };

    // Seconds to reach 1 - 1/e for the attack and 1/e for the release, at the bottom of each
    // control, the default and the top.
    const Row rows[] = {
        { 0.0f, 0.0f, 0.01f, 0.015f },
        { 0.5f, 0.5f, 0.0539f, 0.158f }, // the defaults
        { 1.0f, 1.0f, 0.25f, 0.8f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "atk " << row.atk << " rel " << row.rel);
        FollowerRig rig;
        rig.data.atk = row.atk;
        rig.data.rel = row.rel;

        // Two seconds of square wave let the level settle; four seconds of silence then carry the
        // release.
        const int burst = 96000;
        const auto out = rig.render (concat (square (burst, 0.2f), Signal (192000, 0.0f)));
        // The mean of the last 100 ms of the burst is the settled level that every threshold is
        // taken from.
        const auto steady = mean (out, burst - 4800, burst);
        ASSERT_GT (steady, 0.3f);

        // Attack envelope and pre-smoother in cascade: 1 - 1/e after about the sum of both.
        const auto rise = firstIndex (out, 0, [&] (float y) { return y >= 0.632f * steady; });
        EXPECT_NEAR ((float) rise / 48000.0f, row.attackSeconds + preSmootherSeconds,
                     0.05f * row.attackSeconds);

        // 0.368 is 1/e, and the release time is counted from the first sample after the burst.
        const auto fall = firstIndex (out, (size_t) burst, [&] (float y) { return y <= 0.368f * steady; });
        EXPECT_NEAR ((float) (fall - burst) / 48000.0f, row.releaseSeconds + preSmootherSeconds,
                     0.05f * row.releaseSeconds);
    }
}

TEST (KwMod2EnvEngine, GainAndAmountScaleTheLevel)
{
    struct Row
    {
        float gain, amp, factor;
    };

    // gain is linear in dB, 16 dB at 1, so 0.25 gives 10^(4/20) = 1.585. amp multiplies after
    // that, so gain 0.5 with amp 0.25 gives 2.5118864 * 0.25 = 0.628.
    const Row rows[] = {
        { 0.25f, 1.0f, 1.5848932f }, // +4 dB
        { 0.5f, 1.0f, 2.5118864f },  // +8 dB
        { 1.0f, 1.0f, 6.3095737f },  // +16 dB
        { 0.0f, 0.5f, 0.5f },
        { 0.5f, 0.25f, 0.6279716f },
        { 0.0f, 0.0f, 0.0f },
    };

    const auto input = square (48000, 0.02f);
    FollowerRig reference;
    const auto referenceOut = reference.render (input);
    // The last 200 ms of the one-second render count as settled; each row must reach its factor
    // times this level.
    const auto referenceLevel = mean (referenceOut, 38400, 48000);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "gain " << row.gain << " amp " << row.amp);
        FollowerRig rig;
        rig.data.gain = row.gain;
        rig.data.amp = row.amp;
        const auto out = rig.render (input);
        EXPECT_NEAR (mean (out, 38400, 48000), referenceLevel * row.factor, 1.0e-3f * referenceLevel);
    }
}

TEST (KwMod2EnvEngine, AmountGlidesOverHalfAMillisecondOfSamples)
{
    FollowerRig rig;
    // One second at the default amount settles the level, and level is the last sample before the
    // change.
    const auto settled = rig.render (square (48000, 0.2f));
    const auto level = settled.back();

    // amp drops to zero only after settling, so the next block shows the glide from the full
    // level.
    rig.data.amp = 0.0f;
    const auto out = rig.render (square (48, 0.2f), 1, nullptr, 48);

    // floor(0.0005 * 48000) = 24 steps, one per sample.
    EXPECT_NEAR (out[11], level * 0.5f, 0.01f * level);
    // Sample k carries the amount 1 - (k + 1) / 24. So k = 11 gives 0.5, k = 22 gives 1/24, and k
    // = 23 reaches zero, which holds to the end of the block.
    EXPECT_NEAR (out[22], level / 24.0f, 0.01f * level);
    EXPECT_EQ (out[23], 0.0f);
    EXPECT_EQ (out[47], 0.0f);
}

TEST (KwMod2EnvEngine, ClipHoldsTheOutputBelowOneTimesTheAmount)
{
    struct Row
    {
        float amp;
        bool inv;
        float expected;
    };

    // The ceiling 0.99999 is scaled by amp, and inv takes one minus the scaled value.
    const Row rows[] = {
        { 1.0f, false, 0.99999f },
        { 0.6f, false, 0.99999f * 0.6f },
        { 1.0f, true, 1.0f - 0.99999f },
        { 0.6f, true, 1.0f - 0.99999f * 0.6f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "amp " << row.amp << " inv " << row.inv);
        FollowerRig rig;
        // Full gain on a 0.9 square wave drives the level into the clip.
        rig.data.gain = 1.0f;
        rig.data.amp = row.amp;
        rig.data.inv = row.inv;
        const auto out = rig.render (square (24000, 0.9f));

        // From sample 12000, a quarter second in, every sample must sit exactly at the ceiling.
        for (size_t i = 12000; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], row.expected) << i;
    }
}

TEST (KwMod2EnvEngine, DelayLawShiftsTheResponse)
{
    struct Row
    {
        float delay;
        int samples; // at 44.1 kHz
    };

    // Shift in samples at 44.1 kHz: none at 0, 2749 at 0.25 and 22004 at 1.
    const Row rows[] = { { 0.0f, 0 }, { 0.25f, 2749 }, { 1.0f, 22004 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.delay);
        // Left unprepared, so the delay is already set when prepare runs.
        FollowerRig rig (44100.0, 512, false);
        rig.data.delay = row.delay;
        rig.prepare();

        const int onset = 1000;
        const auto out = rig.render (concat (Signal (onset, 0.0f), square (24000, 0.2f)), 1, nullptr, 512);
        // The first nonzero sample must fall exactly at the onset plus the delay. With delay 0 it
        // is the first sample of the burst.
        EXPECT_EQ (firstIndex (out, 0, [] (float y) { return y > 0.0f; }), onset + row.samples);
    }
}

TEST (KwMod2EnvEngine, SmoothingAddsItsTimeConstant)
{
    struct Row
    {
        float smth, seconds; // g = smth^0.1 * 0.019909978 + 0.98 per sample at 48 kHz
        float from, to;      // window of the tail in which the smoother dominates
    };

    // By the law above, smth 1 gives g = 0.999909978 and tau = -1 / (48000 * ln g) = 0.2314 s.
    // smth 0.7 gives g of about 0.999212 and tau of about 0.0264 s.
    const Row rows[] = {
        { 0.7f, 0.0264f, 0.25f, 0.35f },
        { 1.0f, 0.2314f, 1.0f, 1.5f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.smth);
        FollowerRig rig;
        rig.data.atk = 0.0f;
        rig.data.rel = 0.0f; // 15 ms, well below the smoother
        rig.data.smth = row.smth;

        const int burst = 96000;
        const auto out = rig.render (concat (square (burst, 0.2f), Signal (96000, 0.0f)));
        const auto a = out[(size_t) burst + (size_t) (row.from * 48000.0f)];
        const auto b = out[(size_t) burst + (size_t) (row.to * 48000.0f)];
        ASSERT_GT (b, 0.0f);
        // On a pure exponential tail a / b = exp((to - from) / tau), so the time constant comes
        // from two samples of the release.
        EXPECT_NEAR ((row.to - row.from) / std::log (a / b), row.seconds, 0.02f * row.seconds);
    }
}

TEST (KwMod2EnvEngine, FiltersFollowTheirFrequencyLaws)
{
    struct Row
    {
        const char* what;
        float hp, lp;
        bool lpGlides; // reached by a glide, the low-pass law starts at 100 Hz; re-prepared, at 200 Hz
        float highPassHz, lowPassHz, testHz, referenceHz;
    };

    // The high-pass cutoff is geometric from 20 Hz at 0 to 1000 Hz at 1, so hp 0.5 gives sqrt(20 *
    // 1000) = 141.4 Hz. The prepared low-pass runs from 200 Hz to 15000 Hz, so lp 0.5 gives
    // sqrt(200 * 15000) = 1732 Hz.
    const Row rows[] = {
        { "hp 1", 1.0f, 1.0f, false, 1000.0f, 15000.0f, 1000.0f, 4000.0f },
        { "hp 0.5", 0.5f, 1.0f, false, 141.42136f, 15000.0f, 141.42136f, 1000.0f },
        { "lp 0.5 prepared", 0.0f, 0.5f, false, 20.0f, 1732.0508f, 1732.0508f, 300.0f },
        { "lp 0 prepared", 0.0f, 0.0f, false, 20.0f, 200.0f, 200.0f, 600.0f },
        { "lp 0 after a change", 0.0f, 0.0f, true, 20.0f, 100.0f, 100.0f, 600.0f },
    };

    const int length = 120000;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // A fresh rig for each frequency, so both measurements start from the same state.
        auto level = [&] (float hz)
        {
            FollowerRig rig;
            // Nearly equal attack and release (0.25 s) make the detector close to linear, so the
            // level is proportional to the filtered amplitude.
            rig.data.atk = 1.0f;
            rig.data.rel = 0.6343f;
            rig.data.hp = row.hp;
            rig.data.lp = row.lp;
            // One render after the settings change lets the engine pick up the new values through
            // its glide.
            rig.render (Signal (512, 0.0f));

            // A new preparation ends the glides and computes the filters from their targets.
            if (! row.lpGlides)
                rig.prepare();

            // 2.5 s of sine, of which only the last second is averaged, after the detector and any
            // glide have settled.
            const auto out = rig.render (sine (length, 0.1f, hz, rate48k));
            return mean (out, length - 48000, length);
        };

        auto response = [&] (float hz)
        {
            return onePoleHighPassGain (hz, row.highPassHz, rate48k) * onePoleLowPassGain (hz, row.lowPassHz, rate48k);
        };

        // A ratio of two levels cancels the detector's own scale and the sine amplitude, leaving
        // only the filter response.
        const auto measured = level (row.testHz) / level (row.referenceHz);
        const auto expected = response (row.testHz) / response (row.referenceHz);
        EXPECT_NEAR (measured, expected, 0.03f * expected);
    }
}

TEST (KwMod2EnvEngine, StereoInputIsSummedAtMinusThreeDecibels)
{
    const auto input = square (48000, 0.05f);
    FollowerRig mono, stereo;
    const auto monoOut = mono.render (input, 1);
    const auto stereoOut = stereo.render (input, 2);

    // Two identical channels summed with weight 0.707 give 2 * 0.707 = 1.414 times the mono level.
    EXPECT_NEAR (mean (stereoOut, 38400, 48000) / mean (monoOut, 38400, 48000), 2.0f * 0.707f, 0.005f);
}

TEST (KwMod2EnvEngine, SideChainSwitchSelectsTheListenedInput)
{
    const auto loud = square (48000, 0.3f);
    const auto soft = sine (48000, 0.05f, 500.0f, rate48k);
    const Signal silence (48000, 0.0f);

    FollowerRig sideOnly, sideWithMain, mainOnly;
    sideOnly.data.sc = true;
    sideWithMain.data.sc = true;

    // Silent main with a soft side-chain: the output must still rise, so the side-chain is what is
    // heard.
    const auto expected = sideOnly.render (silence, 2, &soft);
    EXPECT_GT (*std::max_element (expected.begin(), expected.end()), 0.05f);

    // With sc on the main input has no influence.
    EXPECT_EQ (sideWithMain.render (loud, 2, &soft), expected);

    // With sc off the side-chain has none.
    FollowerRig mainReference;
    // The reference rig gets a side-chain block with no channels at all.
    EXPECT_EQ (mainOnly.render (loud, 2, &soft), mainReference.render (loud, 2, nullptr));
}

TEST (KwMod2EnvEngine, LeavesBothInputsUnchanged)
{
    FollowerRig rig;
    rig.data.sc = true;
    rig.data.hp = 0.6f;

    // Both inputs are compared bit for bit after one direct processBlock call with sc and hp set.
    Signal main = square (512, 0.5f), side = sine (512, 0.4f, 300.0f, rate48k);
    const auto mainBefore = main, sideBefore = side;
    Signal out (512);
    float* mainPtr[] = { main.data() };
    float* sidePtr[] = { side.data() };
    float* outPtr[] = { out.data() };
    juce::dsp::AudioBlock<float> mainBlock (mainPtr, 1, 512), sideBlock (sidePtr, 1, 512), outBlock (outPtr, 1, 512);

    rig.engine.processBlock (outBlock, mainBlock, sideBlock, 0.0f, false, 512);

    EXPECT_EQ (main, mainBefore);
    EXPECT_EQ (side, sideBefore);
}

TEST (KwMod2EnvEngine, SideChainOnWithoutSideChainChannelListensToSilence)
{
    // A host that gives no side-chain bus: the follower must not read a channel that is not there.
    FollowerRig rig;
    rig.data.sc = true;
    // Stereo main with an empty side-chain block: the output must be zero throughout, and one once
    // inv is set.
    const auto out = rig.render (square (24000, 0.5f), 2, nullptr);

    for (auto y : out)
        ASSERT_EQ (y, 0.0f);

    rig.data.inv = true;
    EXPECT_EQ (rig.render (square (512, 0.5f), 2, nullptr), Signal (512, 1.0f));
}

TEST (KwMod2EnvEngine, TwoFollowersWithEqualSettingsRenderAlike)
{
    EnvData dataA, dataB;
    // The second constructor argument differs, 0 against 1, yet with equal data the outputs must
    // match exactly.
    KwMod2_EnvEngine followerA (dataA, 0), followerB (dataB, 1);

    for (auto* data : { &dataA, &dataB })
    {
        data->hp = 0.3f;
        data->gain = 0.4f;
        data->smth = 0.2f;
        data->delay = 0.1f;
    }

    juce::dsp::ProcessSpec format { rate48k, 256, 2 };
    followerA.prepare (format);
    followerB.prepare (format);

    auto input = sine (256 * 40, 0.3f, 220.0f, rate48k);
    Signal side (input.size(), 0.0f), outA (input.size()), outB (input.size());

    // Both followers read the same main and side buffers in each block, so the test also relies on
    // processBlock leaving its inputs unchanged.
    for (size_t start = 0; start < input.size(); start += 256)
    {
        float* mainPtr[] = { input.data() + start };
        float* sidePtr[] = { side.data() + start };
        float* aPtr[] = { outA.data() + start };
        float* bPtr[] = { outB.data() + start };
        juce::dsp::AudioBlock<float> mainBlock (mainPtr, 1, 256), sideBlock (sidePtr, 1, 256);
        juce::dsp::AudioBlock<float> aBlock (aPtr, 1, 256), bBlock (bPtr, 1, 256);
        followerA.processBlock (aBlock, mainBlock, sideBlock, 0.0f, true, 256);
        followerB.processBlock (bBlock, mainBlock, sideBlock, 0.0f, true, 256);
    }

    EXPECT_EQ (outA, outB);
}

TEST (KwMod2EnvEngine, OutputStaysInTheUnitRangeForAnySettings)
{
    // A fixed seed makes every run draw the same settings and signals.
    std::mt19937 rng (20240611);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const double sampleRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    for (int trial = 0; trial < 24; ++trial)
    {
        const auto sampleRate = sampleRates[(size_t) trial % std::size (sampleRates)];
        // Preparation size from 1 to 1024 samples; each block then carries from 1 to maxBlock
        // samples.
        const int maxBlock = 1 + (int) (unit (rng) * 1024.0f);
        SCOPED_TRACE (testing::Message() << "trial " << trial << " at " << sampleRate << " Hz, blocks " << maxBlock);

        EnvData data;
        KwMod2_EnvEngine follower (data, trial % 2);
        juce::dsp::ProcessSpec format { sampleRate, (juce::uint32) maxBlock, 2 };
        follower.prepare (format);

        Signal left ((size_t) maxBlock), right ((size_t) maxBlock), side ((size_t) maxBlock), out ((size_t) maxBlock);
        // Amplitudes up to 4, beyond the unit range of a normal input.
        const auto amplitude = 4.0f * unit (rng);

        for (int block = 0; block < 200; ++block)
        {
            // Every 20 blocks all settings change at once, mid-stream, without a new preparation.
            if (block % 20 == 0)
            {
                data.hp = unit (rng);
                data.lp = unit (rng);
                data.atk = unit (rng);
                data.rel = unit (rng);
                data.gain = unit (rng);
                data.smth = unit (rng);
                data.amp = unit (rng);
                data.delay = unit (rng);
                data.inv = unit (rng) > 0.5f;
                data.sc = unit (rng) > 0.5f;
            }

            const int n = 1 + (int) (unit (rng) * (float) (maxBlock - 1));

            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = amplitude * (2.0f * unit (rng) - 1.0f);
                right[(size_t) i] = amplitude * (2.0f * unit (rng) - 1.0f);
                side[(size_t) i] = amplitude * (2.0f * unit (rng) - 1.0f);
            }

            float* mainPtr[] = { left.data(), right.data() };
            float* sidePtr[] = { side.data() };
            float* outPtr[] = { out.data() };
            // Main alternates between mono and stereo, and every fifth block the side-chain block
            // has no channels.
            juce::dsp::AudioBlock<float> mainBlock (mainPtr, (size_t) (block % 3 == 0 ? 1 : 2), (size_t) n);
            juce::dsp::AudioBlock<float> sideBlock (sidePtr, (size_t) (block % 5 == 0 ? 0 : 1), (size_t) n);
            juce::dsp::AudioBlock<float> outBlock (outPtr, 1, (size_t) n);

            follower.processBlock (outBlock, mainBlock, sideBlock, 0.0f, true, n);

            for (int i = 0; i < n; ++i)
            {
                const auto y = out[(size_t) i];
                ASSERT_TRUE (std::isfinite (y)) << "block " << block;
                ASSERT_GE (y, 0.0f) << "block " << block;
                ASSERT_LE (y, 1.0f) << "block " << block;
                // Subnormal output is refused as well as values outside zero to one.
                ASSERT_FALSE (std::fpclassify (y) == FP_SUBNORMAL) << "block " << block;
            }
        }
    }
}
