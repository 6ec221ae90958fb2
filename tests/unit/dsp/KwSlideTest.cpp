/*
 * Tests KwSlide, a per-channel follower that moves its state toward each input sample by riseCoef
 * when the input lies above the state and by fallCoef when below, writing each new state back into
 * the block. StereoBuffer gives a two-channel block over two vectors; each case sets the
 * coefficients and state[0] and state[1] directly, calls processBlock, then checks the samples and
 * the state left for the next block. The cases cover an exact follow, an exponential fall, the
 * choice of coefficient, flushing of tiny states and a partial block.
 */
#include "dsp/KwSlide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Slide = kw::kwdsp::KwSlide<float>;

struct StereoBuffer
{
    explicit StereoBuffer (int numSamples, float value = 0.0f) : left ((size_t) numSamples, value), right ((size_t) numSamples, value) {}

    // Pointers are taken on each call, so the block always refers to the vectors' present storage.
    juce::dsp::AudioBlock<float> block()
    {
        channels[0] = left.data();
        channels[1] = right.data();
        return { channels, 2, left.size() };
    }

    std::vector<float> left, right;
    float* channels[2] {};
};
} // namespace

TEST (KwSlide, RiseCoefficientOfOneFollowsARisingInputExactly)
{
    Slide slide;
    // With coefficient 1 the step state + 1 x (x - state) lands on x, so each output equals its
    // input.
    slide.riseCoef = 1.0f;
    StereoBuffer buffer (64);

    for (int i = 0; i < 64; ++i)
        buffer.left[(size_t) i] = buffer.right[(size_t) i] = 0.01f * (float) i;

    const auto expected = buffer.left;
    auto block = buffer.block();
    slide.processBlock (block, 64);

    EXPECT_EQ (buffer.left, expected);
    EXPECT_EQ (buffer.right, expected);
}

TEST (KwSlide, FallingStepDecaysWithTheFallTimeConstant)
{
    // 1/350 at 1000 Hz: a time constant of about 350 samples.
    Slide slide;
    // Each sample keeps 1 - 1/350 of the gap, and (1 - 1/350)^350 is close to e^-1, about 0.368,
    // after 350 samples.
    slide.fallCoef = 1.0f / 350.0f;
    slide.state[0] = slide.state[1] = 1.0f;
    StereoBuffer buffer (350, 0.0f);
    auto block = buffer.block();
    slide.processBlock (block, 350);

    EXPECT_NEAR (buffer.left.back(), std::exp (-1.0f), 1.0e-3f);
    EXPECT_FLOAT_EQ (buffer.left.back(), buffer.right.back());
    // The state keeps the last output, so the next block carries on from there.
    EXPECT_FLOAT_EQ (slide.state[0], buffer.left.back());
}

TEST (KwSlide, ChoosesTheCoefficientByTheDirectionOfTheInput)
{
    // Worked case: state 1 and input 0 fall by 0.25 x (0 - 1) to 0.75; state -1 and input 1 rise
    // by 0.5 x 2 to 0.
    struct Case { float state, input, expected; };
    // rise 0.5, fall 0.25
    const Case cases[] = { { 0.0f, 1.0f, 0.5f }, { 1.0f, 0.0f, 0.75f }, { -1.0f, 1.0f, 0.0f }, { 0.5f, -0.5f, 0.25f } };

    for (const auto& c : cases)
    {
        Slide slide;
        slide.riseCoef = 0.5f;
        slide.fallCoef = 0.25f;
        slide.state[0] = c.state;
        StereoBuffer buffer (1, c.input);
        // Only the left channel is processed, so only state[0] is set and read.
        auto block = buffer.block().getSingleChannelBlock (0);
        slide.processBlock (block, 1);
        EXPECT_FLOAT_EQ (buffer.left[0], c.expected) << "state " << c.state << " input " << c.input;
    }
}

TEST (KwSlide, TinyStatesAreFlushedAfterABlock)
{
    struct Case { float state; float expected; };
    // States of magnitude 1e-8 or less end at exactly 0, while -2e-8 and 3e-8 are kept, so the
    // flush bound lies between these.
    const Case cases[] = { { 5.0e-9f, 0.0f }, { -5.0e-9f, 0.0f }, { 1.0e-8f, 0.0f }, { -2.0e-8f, -2.0e-8f }, { 3.0e-8f, 3.0e-8f } };

    for (const auto& c : cases)
    {
        Slide slide;
        slide.riseCoef = slide.fallCoef = 0.0f; // the state stays where it is during the block
        slide.state[0] = slide.state[1] = c.state;
        StereoBuffer buffer (4);
        auto block = buffer.block();
        slide.processBlock (block, 4);
        // Exact comparison: a flushed state must be 0, not merely small.
        EXPECT_EQ (slide.state[0], c.expected) << c.state;
        EXPECT_EQ (slide.state[1], c.expected) << c.state;
    }
}

TEST (KwSlide, OnlyTheRequestedSamplesAreTouched)
{
    Slide slide;
    slide.riseCoef = 0.5f;
    StereoBuffer buffer (8, 1.0f);
    auto block = buffer.block();
    // Three of eight samples: from 0 toward 1 with 0.5 the outputs are 0.5, 0.75 and 0.875, and
    // sample 3 keeps its 1.
    slide.processBlock (block, 3);

    EXPECT_FLOAT_EQ (buffer.left[2], 0.875f);
    EXPECT_FLOAT_EQ (buffer.left[3], 1.0f);
}
