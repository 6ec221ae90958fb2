/*
 * Tests of the LFO engine. An LfoRig owns one LfoData and an engine bound to it; tests set the
 * data, call prepare and render blocks into a buffer prefilled with -7, so unwritten samples fail
 * every range check. Rates are measured on the Up ramp, whose output equals the phase, from the
 * change in the first sample of consecutive blocks. Table shapes are checked against 128-point
 * linear interpolation of the functions from kwWavetableHandler. The sample-and-hold test seeds
 * the engine's generator through SeedableLfo. Settings are set before prepare, and some tests
 * change them between renders.
 */
#include "engine/KwMod2_LfoEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using Signal = std::vector<float>;

// Opens the shared random generator so that a test can seed it.
struct SeedableLfo : KwMod2_LfoEngine
{
    using KwMod2_LfoEngine::KwMod2_LfoEngine;
    using KwMod2_LfoEngine::random;
};

struct LfoRig
{
    // storage holds maxBlock samples, and a render must not ask for more.
    explicit LfoRig (double sampleRate = 48000.0, int maxBlock = 4800)
        : rate (sampleRate), storage ((size_t) maxBlock)
    {
        data.createParamMap (0);
        // One channel at the given rate; prepare is left to the test, so data can be set first.
        format = { sampleRate, (juce::uint32) maxBlock, 1 };
    }

    void prepare() { engine.prepare (format); }

    Signal render (int numSamples, float ppq = 0.0f, bool playing = false)
    {
        // The whole buffer is refilled on every render, so no sample from an earlier block can
        // pass for output.
        std::fill (storage.begin(), storage.end(), -7.0f);
        float* channels[] = { storage.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
        // ppq and playing reach the engine as the host position and transport state.
        engine.processBlock (block, ppq, playing, numSamples);
        return { storage.begin(), storage.begin() + numSamples };
    }

    Signal renderBlocks (int numBlocks, int blockSize)
    {
        Signal all;

        for (int b = 0; b < numBlocks; ++b)
        {
            const auto block = render (blockSize);
            all.insert (all.end(), block.begin(), block.end());
        }

        return all;
    }

    // Rate in Hz seen from the phase at the start of two consecutive blocks of the Up ramp.
    float measureRate (int blockSize = 480)
    {
        // The first block is discarded, so the measured phase steps come after one full block has
        // already run.
        render (blockSize);
        const auto first = render (blockSize)[0];
        const auto second = render (blockSize)[0];
        // Valid only while no wrap falls between the two first samples. At 20 Hz with 480 samples
        // the phase moves 0.2 per block.
        return (second - first) * (float) rate / (float) blockSize;
    }

    double rate;
    juce::dsp::ProcessSpec format;
    LfoData data;
    // Declared after data, so the data exists when the engine is bound to it.
    SeedableLfo engine { data, 0 };
    Signal storage;
};

// The shape as 128 points over one cycle with straight lines between them.
float expectedShape (LfoWaveIndex wave, float phase)
{
    const auto shape = kwWavetableHandler().getWavetableFunc ((int) wave);
    // For example, phase 0.5 gives position 63.5, halfway between points 63 and 64.
    const auto position = phase * 127.0f;
    const auto index = std::floor (position);
    const auto a = shape (index / 127.0f);
    const auto b = shape ((index + 1.0f) / 127.0f);
    return a + (b - a) * (position - index);
}
} // namespace

TEST (KwMod2LfoEngine, FreeRateFollowsItsExponentialLaw)
{
    struct Row
    {
        float control, hz;
    };

    // Geometric from 0.01 Hz to 20 Hz: control x gives 0.01 * 2000^x, so 0.5 gives sqrt(0.2) =
    // 0.447 Hz.
    const Row rows[] = { { 0.0f, 0.01f }, { 0.25f, 0.0668740f }, { 0.5f, 0.4472136f }, { 0.75f, 2.9906976f },
                         { 1.0f, 20.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.control);
        LfoRig rig;
        rig.data.wave = (int) LfoWaveIndex::Up;
        rig.data.rate = row.control;
        rig.prepare();
        EXPECT_NEAR (rig.measureRate(), row.hz, 1.0e-4f * row.hz + 1.0e-6f);
    }
}

TEST (KwMod2LfoEngine, SyncedRateIsTheTempoDivisionTimesOnePointZeroZeroZeroOne)
{
    struct Row
    {
        float control, bpm, hz;
    };

    // At 120 bpm "1/4" is two cycles a second, times 1.0001. At 4 bpm the tempo counts as 10, so
    // 2.0002 * 10 / 120 = 2.0002 / 12.
    const Row rows[] = {
        { 0.52f, 120.0f, 2.0002f },      // "1/4"
        { 0.52f, 60.0f, 1.0001f },
        { 1.0f, 120.0f, 32.0032f },      // "1/64"
        { 0.0f, 120.0f, 0.031253125f },  // "16/1"
        { 0.52f, 4.0f, 2.0002f / 12.0f }, // tempos below 10 count as 10
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.control << " at " << row.bpm << " bpm");
        LfoRig rig;
        rig.data.wave = (int) LfoWaveIndex::Up;
        rig.data.sync = true;
        rig.data.rate = row.control;
        rig.engine.setBpm (row.bpm);
        rig.prepare();
        // With 240-sample blocks the 32 Hz row moves 240 * 32 / 48000 = 0.16 of a cycle per block,
        // so no wrap falls between the measured starts.
        EXPECT_NEAR (rig.measureRate (240), row.hz, 1.0e-4f * row.hz);
    }
}

TEST (KwMod2LfoEngine, SyncedPhaseLocksToTheHostPosition)
{
    LfoRig rig;
    rig.data.wave = (int) LfoWaveIndex::Up;
    rig.data.sync = true;
    rig.data.rate = 0.52f; // 2.0002 Hz at 120 bpm
    rig.engine.setBpm (120.0f);
    rig.prepare();

    // 2.0002 cycles per second, half a second per quarter note.
    struct Row
    {
        float ppq, phase;
    };

    // ppq 1.25 is 0.625 s at 120 bpm, so 0.625 * 2.0002 = 1.250125 cycles and phase 0.250125. ppq
    // -0.75 gives -0.750075 cycles, which wraps to 0.249925.
    const Row rows[] = { { 1.25f, 0.250125f }, { 7.0f, 0.0007f }, { 3.1f, 0.10031f }, { -0.75f, 0.249925f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.ppq);
        EXPECT_NEAR (rig.render (256, row.ppq, true)[0], row.phase, 2.0e-5f);
    }

    // While the host is stopped the LFO runs on from where it was.
    const auto before = rig.render (256, 0.0f, false);
    const auto after = rig.render (256, 0.0f, false);
    // The stopped block must start where the previous one started plus 256 samples of phase,
    // wrapped to the range from zero to one.
    EXPECT_NEAR (after[0], std::fmod (before[0] + 256.0f * 2.0002f / 48000.0f, 1.0f), 1.0e-5f);
}

TEST (KwMod2LfoEngine, PhaseLocksFromTheSecondBlockAfterSyncIsSwitchedOn)
{
    LfoRig rig;
    rig.data.wave = (int) LfoWaveIndex::Up;
    rig.data.rate = 0.52f;
    rig.engine.setBpm (120.0f);
    rig.prepare();
    rig.render (480);

    rig.data.sync = true;
    const auto first = rig.render (480, 1.25f, true);
    // The first block after sync is switched on is still more than 0.001 away from the locked
    // phase.
    EXPECT_GT (std::abs (first[0] - 0.250125f), 1.0e-3f);

    EXPECT_NEAR (rig.render (480, 1.25f, true)[0], 0.250125f, 2.0e-5f);
}

TEST (KwMod2LfoEngine, TablesRenderTheSevenShapesInWaveOrder)
{
    // Each table shape, selected by its index, over one full 20 Hz cycle.
    for (int wave = 0; wave < kwWavetableHandler::numTableShapes; ++wave)
    {
        SCOPED_TRACE (wave);
        LfoRig rig;
        rig.data.wave = wave;
        rig.data.rate = 1.0f; // 20 Hz: one cycle in 2400 samples
        rig.prepare();
        const auto out = rig.render (2400);

        for (int i = 0; i < 2400; i += 7)
        {
            const auto phase = std::fmod ((float) i * 20.0f / 48000.0f, 1.0f);
            ASSERT_NEAR (out[(size_t) i], expectedShape ((LfoWaveIndex) wave, phase), 2.0e-3f) << i;
        }
    }
}

TEST (KwMod2LfoEngine, PhaseOffsetShiftsTheRenderedPhase)
{
    struct Row
    {
        float ph, firstSample;
    };

    // The test expects ph 1 to give 0.9999 rather than wrapping to 0.
    const Row rows[] = { { 0.0f, 0.0f }, { 0.25f, 0.25f }, { 1.0f, 0.9999f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.ph);
        LfoRig rig;
        rig.data.wave = (int) LfoWaveIndex::Up;
        rig.data.ph = row.ph;
        rig.prepare();
        EXPECT_NEAR (rig.render (64)[0], row.firstSample, 1.0e-5f);
    }
}

TEST (KwMod2LfoEngine, ShapingStagesFollowTheirLaws)
{
    struct Row
    {
        const char* what;
        bool inv, squ, sat;
        float offst, wid;
        float (*expected) (float y);
    };

    // Width scales around 0.5, as out = 0.5 + wid * (y - 0.5). In the last row the offset gives y
    // - 1, the width turns that into 0.5 * y - 0.25, and the clip holds the negative part at 0.
    const Row rows[] = {
        { "inv", true, false, false, 0.0f, 1.0f, [] (float y) { return 1.0f - y; } },
        { "inv and squ", true, true, false, 0.0f, 1.0f, [] (float y) { return (1.0f - y) * (1.0f - y); } },
        { "sat", false, false, true, 0.0f, 1.0f, [] (float y) { return std::tanh (2.0f * y); } },
        { "offset +1", false, false, false, 1.0f, 1.0f, [] (float) { return 1.0f; } },
        { "offset -1", false, false, false, -1.0f, 1.0f, [] (float) { return 0.0f; } },
        { "offset +0.25", false, false, false, 0.25f, 1.0f, [] (float y) { return std::min (y + 0.25f, 1.0f); } },
        { "width 0", false, false, false, 0.0f, 0.0f, [] (float) { return 0.5f; } },
        { "width 0.5", false, false, false, 0.0f, 0.5f, [] (float y) { return 0.25f + 0.5f * y; } },
        // The width acts after the offset and the clip comes last.
        { "offset then width", false, false, false, -1.0f, 0.5f, [] (float y) { return std::max (0.0f, 0.5f * y - 0.25f); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        LfoRig rig;
        rig.data.wave = (int) LfoWaveIndex::Up;
        rig.data.rate = 1.0f;
        rig.data.inv = row.inv;
        rig.data.squ = row.squ;
        rig.data.sat = row.sat;
        rig.data.offst = row.offst;
        rig.data.wid = row.wid;
        rig.prepare();
        const auto out = rig.render (2400);

        for (int i = 0; i < 2400; i += 5)
        {
            // The Up ramp at 20 Hz, equal to the phase over the single cycle rendered.
            const auto up = (float) i * 20.0f / 48000.0f;
            ASSERT_NEAR (out[(size_t) i], row.expected (up), 5.0e-4f) << i;
        }
    }
}

TEST (KwMod2LfoEngine, SaturationTurnsFullScaleIntoTanhOfTwo)
{
    LfoRig rig;
    rig.data.wave = (int) LfoWaveIndex::Up;
    rig.data.rate = 0.0f;
    rig.data.inv = true; // 1 - phase: full scale at the cycle start
    rig.data.sat = true;
    rig.prepare();
    // The inverted ramp starts at 1, and tanh(2 * 1) = 0.96403.
    EXPECT_NEAR (rig.render (16)[0], 0.96403f, 1.0e-5f);
}

TEST (KwMod2LfoEngine, SmoothingTimeConstantFollowsItsLaw)
{
    struct Row
    {
        float smth;
        double sampleRate;
        float samples; // 1 - 1/e of a step
    };

    // smth 1 gives 0.6 s, 28800 samples at 48 kHz. smth 0.001 gives 3 ms, 144 samples, but at 2
    // kHz that would be 6 samples, and the expected floor is 10.
    const Row rows[] = {
        { 1.0f, 48000.0, 28800.0f },   // 0.6 s
        { 0.5f, 48000.0, 3726.0f },    // 0.077625 s
        { 0.001f, 48000.0, 144.0f },   // 3 ms
        { 0.001f, 2000.0, 10.0f },     // 3 ms would be 6 samples: held at 10
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "smth " << row.smth << " at " << row.sampleRate);
        LfoRig rig (row.sampleRate, 512);
        // Sin at 0.01 Hz stays below 0.001 for the first second, so offset +1 makes a step.
        rig.data.rate = 0.0f;
        rig.data.offst = 1.0f;
        rig.data.smth = row.smth;
        rig.prepare();

        // Renders at least twice the expected time, rounded up to whole 512-sample blocks.
        const auto out = rig.renderBlocks ((int) (row.samples * 2.0f) / 512 + 1, 512);
        const auto crossing = std::find_if (out.begin(), out.end(), [] (float y) { return y >= 0.632f; });
        ASSERT_NE (crossing, out.end());
        EXPECT_NEAR ((float) (crossing - out.begin()), row.samples, 0.02f * row.samples + 1.0f);
    }
}

TEST (KwMod2LfoEngine, SampleAndHoldDrawsFromTheEngineGeneratorAtEachWrap)
{
    LfoRig rig;
    rig.data.wave = (int) LfoWaveIndex::Rnd;
    rig.data.rate = 1.0f; // 20 Hz: a wrap every 2400 samples
    rig.prepare();
    // Seeded between prepare and the first render, so every draw the test compares comes after the
    // seed.
    rig.engine.random.setSeed (4321);

    const auto out = rig.renderBlocks (30, 500);

    // The sequence of the seeded generator, unbroken: the audio thread never reseeds it.
    juce::Random reference (4321);
    std::vector<float> expected;

    for (int k = 0; k < 8; ++k)
        expected.push_back (reference.nextFloat());

    // The first block after the preparation always draws; afterwards only the wraps do.
    EXPECT_EQ (out[499], expected[0]);

    std::vector<size_t> changes;

    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] != out[i - 1])
            changes.push_back (i);

    ASSERT_GE (changes.size(), 5u);

    for (size_t c = 0; c < changes.size(); ++c)
    {
        SCOPED_TRACE (c);

        if (changes[c] < 10)
            continue; // the first block may start with the initial held value for a sample

        // Each change must sit within 1.5 samples of a multiple of 2400, one wrap of the 20 Hz
        // phase.
        const auto wrap = (double) changes[c] / 2400.0;
        EXPECT_NEAR (wrap, std::round (wrap), 1.5 / 2400.0);
        EXPECT_GE (out[changes[c]], 0.0f);
        EXPECT_LT (out[changes[c]], 1.0f);
    }

    // Held values in order: the first block's draw, then each later change, compared one for one
    // with the reference draws.
    std::vector<float> heldValues { out[499] };

    for (auto c : changes)
        if (c >= 10)
            heldValues.push_back (out[c]);

    for (size_t k = 0; k < heldValues.size(); ++k)
        EXPECT_EQ (heldValues[k], expected[k]) << k;
}

TEST (KwMod2LfoEngine, JitterDepthFollowsItsRate)
{
    struct Row
    {
        float jit, depth; // depth = 100 * jit^2.5 * 0.0066666
    };

    // 0.25^2.5 = 0.03125, so 100 * 0.03125 * 0.0066666 = 0.0208.
    const Row rows[] = { { 0.25f, 0.0208331f }, { 0.5f, 0.1178496f }, { 1.0f, 0.66666f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.jit);
        LfoRig rig (48000.0, 512);
        // Up at 0.01 Hz, lifted to the middle by the offset and halved by the width, so the
        // jitter never reaches the clip: out = 0.25 + 0.5 * (phase + 0.5 + jitter).
        rig.data.wave = (int) LfoWaveIndex::Up;
        rig.data.rate = 0.0f;
        rig.data.offst = 0.5f;
        rig.data.wid = 0.5f;
        rig.data.jit = row.jit;
        rig.prepare();

        // Twenty seconds in 512-sample blocks, 1875 of them, over which the phase climbs only to
        // 0.2.
        const int blocks = 20 * 48000 / 512;
        float largest = 0.0f;

        for (int b = 0; b < blocks; ++b)
        {
            const auto out = rig.render (512);

            for (int i = 0; i < 512; ++i)
            {
                const auto phase = (float) (b * 512 + i) * 0.01f / 48000.0f;
                // Inverts out = 0.25 + 0.5 * (phase + 0.5 + jitter) to recover the jitter of each
                // sample.
                const auto jitter = 2.0f * (out[(size_t) i] - 0.25f) - 0.5f - phase;
                largest = std::max (largest, std::abs (jitter));
            }
        }

        EXPECT_LE (largest, row.depth * 1.001f + 1.0e-5f);
        // The largest deviation must reach at least 80% of the depth and exceed it by no more than
        // 0.1%.
        EXPECT_GE (largest, row.depth * 0.8f);
    }
}

TEST (KwMod2LfoEngine, OutputStaysInTheUnitRangeForAnySettings)
{
    std::mt19937 rng (77);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const double sampleRates[] = { 1000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    for (int trial = 0; trial < 40; ++trial)
    {
        const auto sampleRate = sampleRates[(size_t) trial % std::size (sampleRates)];
        // Blocks of up to 8192 samples, at sample rates down to 1 kHz.
        const int maxBlock = 1 + (int) (unit (rng) * 8192.0f);
        SCOPED_TRACE (testing::Message() << "trial " << trial << " at " << sampleRate << " Hz, blocks " << maxBlock);

        LfoRig rig (sampleRate, maxBlock);
        rig.engine.setBpm (20.0f + 280.0f * unit (rng));
        rig.prepare();
        float ppq = -1.0f;

        for (int block = 0; block < 60; ++block)
        {
            if (block % 10 == 0)
            {
                // 7.999 keeps the cast below 8, so the index runs from 0 to 7.
                rig.data.wave = (int) (unit (rng) * 7.999f);
                rig.data.rate = unit (rng);
                rig.data.sync = unit (rng) > 0.5f;
                rig.data.ph = unit (rng);
                rig.data.inv = unit (rng) > 0.5f;
                rig.data.offst = 2.0f * unit (rng) - 1.0f;
                rig.data.jit = unit (rng) > 0.3f ? unit (rng) : 0.0f;
                rig.data.squ = unit (rng) > 0.5f;
                rig.data.sat = unit (rng) > 0.5f;
                rig.data.wid = unit (rng) > 0.3f ? unit (rng) : 1.0f;
                rig.data.smth = unit (rng) > 0.5f ? unit (rng) : 0.0f;
            }

            const int n = 1 + (int) (unit (rng) * (float) (maxBlock - 1));
            // The host position advances two quarter notes per second of audio, as at 120 bpm,
            // whatever tempo setBpm received, and every fourth block reports the transport
            // stopped.
            ppq += (float) n / (float) sampleRate * 2.0f;
            const auto out = rig.render (n, ppq, block % 4 != 0);

            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (out[(size_t) i])) << "block " << block;
                ASSERT_GE (out[(size_t) i], 0.0f) << "block " << block;
                ASSERT_LE (out[(size_t) i], 1.0f) << "block " << block;
            }
        }
    }
}
