/*
 * Tests OnePoleLp, a one-pole filter whose coef is the prewarped gain g / (1 + g) and whose
 * per-channel state drives both processLowPass and processHighPass. Each filter is set up by
 * prepare and then setCutoff, and processes vectors wrapped in MonoBlock or a two-channel block.
 * The checks cover the coefficient, low pass plus high pass giving back the input across block
 * joins, DC handling, separate channel states and the snapping of decayed states to zero.
 */
#include "dsp/OnePoleLp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using OnePole = kw::kwdsp::OnePoleLp<float>;

// Uniform noise in -1..1 from a seeded juce::Random, so each case sees the same input on every
// run.
std::vector<float> noise (int numSamples, int seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) numSamples);

    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;

    return v;
}

// A one-channel block over a vector; keeps the channel pointer the block refers to alive.
struct MonoBlock
{
    // channel is declared before block and so is set first; the block keeps the address of
    // channel, not of the vector.
    explicit MonoBlock (std::vector<float>& v) : channel (v.data()), block (&channel, 1, v.size()) {}

    float* channel;
    juce::dsp::AudioBlock<float> block;
};
} // namespace

TEST (OnePoleLp, CoefficientIsThePrewarpedOnePoleGain)
{
    OnePole filter;
    filter.prepare (48000.0f);
    // g = tan(pi x fc / fs); prepare alone leaves a cutoff of 10 Hz, so at 48 kHz g is about
    // 6.5e-4.
    const auto g = std::tan (juce::MathConstants<float>::pi * 10.0f / 48000.0f);

    EXPECT_NEAR (filter.coef, g / (1.0f + g), 1.0e-9f);
    EXPECT_FLOAT_EQ (filter.cutoff, 10.0f);
}

TEST (OnePoleLp, LowPassPlusHighPassOfTheSameStateIsTheInput)
{
    struct Case { float sampleRate, cutoff; };
    // Low, middle and high cutoffs, and 400 Hz at 1 kHz, close to the Nyquist frequency.
    const Case cases[] = { { 44100.0f, 10.0f }, { 48000.0f, 1000.0f }, { 96000.0f, 15000.0f }, { 1000.0f, 400.0f } };

    for (const auto& c : cases)
    {
        OnePole lp, hp;
        lp.prepare (c.sampleRate);
        hp.prepare (c.sampleRate);
        lp.setCutoff (c.cutoff);
        hp.setCutoff (c.cutoff);

        // The cutoff seeds the noise, so each case gets its own input.
        const auto input = noise (512, (int) c.cutoff);
        auto low = input, high = input;

        // Several blocks, so the states carry across block joins.
        for (int start = 0; start < 512; start += 128)
        {
            // Each 128-sample slice is processed in a copy and copied back, so the states alone
            // carry the signal across block joins.
            std::vector<float> lowPart (low.begin() + start, low.begin() + start + 128);
            std::vector<float> highPart (high.begin() + start, high.begin() + start + 128);
            MonoBlock lowBlock (lowPart);
            MonoBlock highBlock (highPart);
            lp.processLowPass (lowBlock.block, 128);
            hp.processHighPass (highBlock.block, 128);
            std::copy (lowPart.begin(), lowPart.end(), low.begin() + start);
            std::copy (highPart.begin(), highPart.end(), high.begin() + start);
        }

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (low[i] + high[i], input[i], 1.0e-6f) << "rate " << c.sampleRate << " cutoff " << c.cutoff << " sample " << i;
    }
}

TEST (OnePoleLp, PassesDcAsLowPassAndRemovesItAsHighPass)
{
    OnePole lp, hp;
    lp.prepare (48000.0f);
    hp.prepare (48000.0f);
    lp.setCutoff (2000.0f);
    hp.setCutoff (2000.0f);
    std::vector<float> low (4800, 1.0f), high (4800, 1.0f);
    MonoBlock lowBlock (low);
    MonoBlock highBlock (high);
    lp.processLowPass (lowBlock.block, 4800);
    hp.processHighPass (highBlock.block, 4800);

    // 4800 samples is 0.1 s at 48 kHz, long enough at 2 kHz for the low pass to settle at 1 and
    // the high pass at 0.
    EXPECT_NEAR (low.back(), 1.0f, 1.0e-5f);
    EXPECT_NEAR (high.back(), 0.0f, 1.0e-5f);
}

TEST (OnePoleLp, ChannelsKeepSeparateStates)
{
    OnePole filter;
    filter.prepare (48000.0f);
    filter.setCutoff (500.0f);
    std::vector<float> left (64, 1.0f), right (64, 0.0f);
    float* channels[] = { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, 64);
    filter.processLowPass (block, 64);

    // The left channel fed ones raised state[0]; the silent right channel leaves state[1] at 0 and
    // its samples untouched.
    EXPECT_GT (filter.state[0], 0.0f);
    EXPECT_EQ (filter.state[1], 0.0f);
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float x) { return x == 0.0f; }));
}

TEST (OnePoleLp, DecayedStatesAreSnappedToZeroAfterTheBlock)
{
    OnePole filter;
    filter.prepare (48000.0f);
    filter.setCutoff (1000.0f);
    filter.state[0] = 1.0f;
    std::vector<float> silence (48000, 0.0f);
    MonoBlock block (silence);
    // One second of silence decays the state below the flush threshold, and it is then set to
    // exactly 0.
    filter.processLowPass (block.block, 48000);

    EXPECT_EQ (filter.state[0], 0.0f);

    // A state just above the threshold is kept.
    filter.state[0] = 1.0f;
    std::vector<float> shortSilence (100, 0.0f);
    MonoBlock shortBlock (shortSilence);
    filter.processLowPass (shortBlock.block, 100);
    // After only 100 samples the state has not decayed far enough to be snapped.
    EXPECT_GT (filter.state[0], 1.0e-8f);
}
