/*
 * Tests a macro engine that renders four modulation channels from a shared array of four knob
 * values. Each channel glides linearly toward its knob's new value over about 10 ms at the
 * prepared rate. MacroRig owns the values, the engine that points at them, and one buffer cut into
 * four equal channels filled with -1, so any sample the engine fails to write stands out. The
 * tests cover resting output, glide length per rate, independence between channels, a change of
 * target mid-glide, behaviour before prepare, and a resting channel that is asked for again.
 */
#include "engine/KwMod2_MacroEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
struct MacroRig
{
    // Storage holds four channels of maxBlock samples each, all starting at -1 so an unwritten
    // sample cannot pass for a valid value.
    explicit MacroRig (double sampleRate = 48000.0, int maxBlock = 512)
        : storage ((size_t) (4 * maxBlock), -1.0f)
    {
        // A rate of zero or below skips prepare, so the engine can be tested unprepared.
        if (sampleRate > 0.0)
        {
            juce::dsp::ProcessSpec format { sampleRate, (juce::uint32) maxBlock, 2 };
            engine.prepare (format);
        }
    }

    // Renders one block and hands back channel k.
    std::vector<float> render (int numSamples, int channel)
    {
        // The four channels sit at the quarters of storage, for example offsets 0, 512, 1024 and
        // 1536 when maxBlock is 512. numSamples must not exceed maxBlock, or the channels would
        // overlap.
        float* channels[] = { storage.data(), storage.data() + storage.size() / 4,
                              storage.data() + storage.size() / 2, storage.data() + 3 * storage.size() / 4 };
        juce::dsp::AudioBlock<float> block (channels, 4, (size_t) numSamples);
        engine.processBlock (block, 0.0f, false, numSamples);
        return { channels[channel], channels[channel] + numSamples };
    }

    KwMod2_MacroEngine::MacroValues values {};
    // Members are built in declaration order, so values already exists when the engine takes its
    // address.
    KwMod2_MacroEngine engine { &values };
    std::vector<float> storage;
};
} // namespace

TEST (KwMod2MacroEngine, MacrosAtRestGiveConstantChannels)
{
    MacroRig rig;

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (rig.render (256, k), std::vector<float> (256, 0.0f)) << k;

    rig.values[2] = 0.7f;
    // At 48 kHz the glide takes 479 samples, so one 512-sample block completes it before the
    // check.
    rig.render (512, 0); // the glide from 0 takes this block
    EXPECT_EQ (rig.render (512, 2), std::vector<float> (512, 0.7f));
}

TEST (KwMod2MacroEngine, AStepGlidesLinearlyOverTenMillisecondsAcrossBlocks)
{
    struct Row
    {
        double sampleRate;
        int steps;
    };

    // floor(rate * 0.01f): the single-precision 0.01 is a hair below 0.01.
    const Row rows[] = { { 44100.0, 440 }, { 48000.0, 479 }, { 96000.0, 959 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.sampleRate);
        MacroRig rig (row.sampleRate, 100);
        rig.values[0] = 1.0f;

        std::vector<float> ramp;

        // The glide is rendered in 100-sample blocks, so it must carry over from block to block,
        // with 200 settled samples after it.
        while ((int) ramp.size() < row.steps + 200)
        {
            const auto block = rig.render (100, 0);
            ramp.insert (ramp.end(), block.begin(), block.end());
        }

        for (int i = 0; i < row.steps; ++i)
            ASSERT_NEAR (ramp[(size_t) i], (float) (i + 1) / (float) row.steps, 3.0e-5f) << i;

        // The last step lands exactly on the target, with no rounding short of it or past it.
        EXPECT_EQ (ramp[(size_t) row.steps - 1], 1.0f);

        for (size_t i = (size_t) row.steps; i < ramp.size(); ++i)
            ASSERT_EQ (ramp[i], 1.0f) << i;
    }
}

TEST (KwMod2MacroEngine, MacrosGlideIndependently)
{
    MacroRig rig;
    rig.values[1] = 0.5f;
    rig.values[3] = 1.0f;

    float* channels[] = { rig.storage.data(), rig.storage.data() + 512, rig.storage.data() + 1024,
                          rig.storage.data() + 1536 };
    juce::dsp::AudioBlock<float> block (channels, 4, 100);
    rig.engine.processBlock (block, 0.0f, false, 100);

    // After 100 of 479 steps, channel 1 has covered 100/479 of its move to 0.5.
    EXPECT_NEAR (channels[1][99], 0.5f * 100.0f / 479.0f, 1.0e-6f);
    EXPECT_NEAR (channels[3][99], 100.0f / 479.0f, 1.0e-6f);
    EXPECT_EQ (channels[0][99], 0.0f);
    EXPECT_EQ (channels[2][99], 0.0f);
}

TEST (KwMod2MacroEngine, AMoveDuringAGlideStartsFromTheValueReached)
{
    MacroRig rig;
    rig.values[0] = 1.0f;
    const auto first = rig.render (240, 0);

    rig.values[0] = 0.0f;
    const auto second = rig.render (479, 0);

    const auto reached = first.back();
    // After 240 of 479 steps, the value reached is 240/479.
    EXPECT_NEAR (reached, 240.0f / 479.0f, 1.0e-5f);
    // The new glide starts from the value reached and takes 479 steps down to 0, so its first
    // sample is one step of reached/479 below it.
    EXPECT_NEAR (second[0], reached - reached / 479.0f, 1.0e-5f);
    EXPECT_EQ (second.back(), 0.0f);
}

TEST (KwMod2MacroEngine, BeforeThePreparationChannelsJump)
{
    // A rate of 0 leaves the engine unprepared, and the value then appears at once with no glide.
    MacroRig rig (0.0);
    rig.values[1] = 0.25f;
    EXPECT_EQ (rig.render (10, 1), std::vector<float> (10, 0.25f));
}

// A resting knob's channel is written once and then left as it is; whatever the engine is
// handed next (a longer block, another buffer, a new value) still comes out whole.
TEST (KwMod2MacroEngine, RestingChannelHoldsItsValueOverEveryBlockItIsAskedFor)
{
    struct Row
    {
        float value;
        int numSamples;
        int buffer;
    };
    // A new value glides over 479 samples: those rows ask for 600, and the last 88 are checked.
    const Row rows[] = { { 0.0f, 16, 0 },  { 0.0f, 16, 0 },  { 0.0f, 64, 0 },  { 0.0f, 32, 0 },   { 0.0f, 32, 1 },
                         { 0.0f, 64, 0 },  { 0.3f, 600, 0 }, { 0.3f, 64, 0 },  { 0.3f, 512, 1 },  { 0.3f, 512, 0 },
                         { 0.5f, 600, 1 }, { 0.5f, 512, 1 }, { 0.5f, 16, 0 } };

    KwMod2_MacroEngine::MacroValues values {};
    KwMod2_MacroEngine engine { &values };
    engine.prepare ({ 48000.0, 512, 2 });
    std::vector<float> storage[2] { std::vector<float> (4 * 512, -1.0f), std::vector<float> (4 * 512, -1.0f) };

    for (const auto& row : rows)
    {
        values[1] = row.value;
        int n = 0;
        for (int start = 0; start < row.numSamples; start += n)
        {
            // Rows longer than 512 samples are split into 512-sample calls, so 600 runs as 512
            // then 88. n keeps the length of the last call, and only that call is checked.
            n = std::min (512, row.numSamples - start);
            auto& s = storage[row.buffer];
            float* channels[] = { s.data(), s.data() + 512, s.data() + 1024, s.data() + 1536 };
            juce::dsp::AudioBlock<float> block (channels, 4, (size_t) n);
            engine.processBlock (block, 0.0f, false, n);
        }

        const auto& s = storage[row.buffer];
        // Channel 1 starts at offset 512 in whichever buffer the row used.
        EXPECT_EQ (std::vector<float> (s.begin() + 512, s.begin() + 512 + n), std::vector<float> ((size_t) n, row.value))
            << row.value << " over " << row.numSamples << " in buffer " << row.buffer;
    }
}
