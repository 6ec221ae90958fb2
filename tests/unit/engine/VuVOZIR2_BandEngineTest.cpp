/*
 * Checks one band engine of the rig's main engine on its own: its gain, pan and width laws, how
 * long each ramp takes at several sample rates, bypass and mute fades, unit order changes,
 * splitting of blocks longer than prepared, allocation while processing, and that a folded band
 * matches a processed one bit for bit. BandRig builds the band from five of the rig's records and
 * sends each setting through the band's own parameter ID. `noise` and `constant` make the inputs.
 * Tests compare with exact equality wherever the strip should not even round a sample.
 */
#include "EngineTestRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using orvik_test::EngineRig;

namespace
{
// Indexed by band index, these give the parameter prefix of each band: band 1 sets "mid_…" IDs.
const char* const bandWords[] = { "low", "mid", "high" };

// One band engine on its own, owned by a rig engine. With unitsOff the five units pass the
// signal untouched, so what is measured is the strip alone.
struct BandRig
{
    explicit BandRig (int bandIndex = 0, double rate = 44100.0, int maxBlock = 512, int channels = 2,
                      bool unitsOff = true)
        : band (bandIndex)
    {
        // Each band takes five consecutive records: band 2 gets records 10 to 14.
        const auto first = (size_t) (bandIndex * 5);
        auto& r = *rig.records;
        engine = std::make_unique<VuVOZIR2_BandEngine> (bandIndex, r[first], r[first + 1], r[first + 2], r[first + 3],
                                                        r[first + 4], *rig.engine);
        // Units are numbered from 1 in their IDs, so band 0 switches off "low_unit1_onoff" to
        // "low_unit5_onoff".
        if (unitsOff)
            for (int u = 1; u <= 5; ++u)
                set ("unit" + juce::String (u) + "_onoff", 0.0f);
        prepare (rate, maxBlock, channels);
    }

    void prepare (double rate, int maxBlock, int channels)
    {
        engine->prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels });
    }

    void set (const juce::String& suffix, float value)
    {
        // Band 0 with suffix "bandctrl_pan" gives "low_bandctrl_pan", the full ID the engine
        // matches.
        engine->parameterChanged (juce::String (bandWords[band]) + "_" + suffix, value);
    }

    // A negative n means the rest of the buffer from start. The block points into the buffer's own
    // channels, so processing replaces the samples in place.
    void process (juce::AudioBuffer<float>& buffer, int start = 0, int n = -1)
    {
        if (n < 0)
            n = buffer.getNumSamples() - start;
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                            (size_t) start, (size_t) n);
        engine->process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    EngineRig rig;
    int band;
    std::unique_ptr<VuVOZIR2_BandEngine> engine;
};

// The samples are uniform in [-1, 1) from a seeded generator, so one seed gives the same buffer
// each time and both sides of a comparison can share an input.
juce::AudioBuffer<float> noise (int channels, int n, int seed)
{
    juce::AudioBuffer<float> b (channels, n);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return b;
}

// Only channel 0 is written for a mono buffer; `right` is then ignored.
juce::AudioBuffer<float> constant (int channels, int n, float left, float right)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int i = 0; i < n; ++i)
    {
        b.setSample (0, i, left);
        if (channels > 1)
            b.setSample (1, i, right);
    }
    return b;
}
} // namespace

// Each band's list has eight IDs, in the order lim, mute, solo, byp, in, wid, pan, out, each
// prefixed with the band word and "_bandctrl_".
TEST (BandShareData, HoldsTheEightStripIdsOfEachBand)
{
    BandShareData lists;
    for (int b = 0; b < 3; ++b)
    {
        ASSERT_EQ (lists.stripParamIds[(size_t) b].size(), 8);
        const char* words[] = { "lim", "mute", "solo", "byp", "in", "wid", "pan", "out" };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (lists.stripParamIds[(size_t) b][i], juce::String (bandWords[b]) + "_bandctrl_" + words[i]);
    }
}

// Gain is unity at 0.5 and changes by 8 dB per quarter: 0.158489 is −16 dB and 6.309573 is +16 dB.
// Pan keeps the gain of the side it moves towards at 1, and lowers the other linearly to 0 at the
// end.
TEST (BandEngineLaws, GainPanAndWidthTables)
{
    const struct
    {
        float x, gain, panL, panR;
    } rows[] = { { 0.0f, 0.158489f, 1.0f, 0.0f },   { 0.25f, 0.398107f, 1.0f, 0.5f }, { 0.5f, 1.0f, 1.0f, 1.0f },
                 { 0.75f, 2.511886f, 0.5f, 1.0f }, { 1.0f, 6.309573f, 0.0f, 1.0f } };
    for (const auto& r : rows)
    {
        EXPECT_NEAR (VuVOZIR2_BandEngine::gainFactor (r.x), r.gain, 1e-5f) << r.x;
        const auto [l, rr] = VuVOZIR2_BandEngine::panGains (r.x);
        EXPECT_FLOAT_EQ (l, r.panL) << r.x;
        EXPECT_FLOAT_EQ (rr, r.panR) << r.x;
    }

    // Up to w = 1, mid stays 0.5 and side is w / 2. Above that, mid + side = 1 with side / mid =
    // w: w = 1.5 gives 0.4 and 0.6.
    const struct
    {
        float w, mid, side;
    } widths[] = { { 0.0f, 0.5f, 0.0f }, { 0.5f, 0.5f, 0.25f }, { 1.0f, 0.5f, 0.5f }, { 1.5f, 0.4f, 0.6f },
                   { 2.0f, 1.0f / 3.0f, 2.0f / 3.0f } };
    for (const auto& w : widths)
    {
        const auto [mid, side] = VuVOZIR2_BandEngine::widthCoefficients (w.w);
        EXPECT_FLOAT_EQ (mid, w.mid) << w.w;
        EXPECT_FLOAT_EQ (side, w.side) << w.w;
    }
}

// The input is run in four 512-sample blocks. ASSERT_EQ requires the default strip to leave every
// sample bit for bit.
TEST (BandEngine, DefaultStripLeavesTheSignalExactly)
{
    for (int band = 0; band < 3; ++band)
    {
        BandRig rig (band);
        auto in = noise (2, 2048, band + 1);
        auto out = in;
        for (int start = 0; start < 2048; start += 512)
            rig.process (out, start, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i));
    }
}

// `steps` is the ramp length in samples, 1.5 ms truncated: 66 at 44.1 kHz, 72 at 48 kHz and 144 at
// 96 kHz.
struct GainRampCase
{
    const char* control;
    float value;
    double rate;
    int steps;
};

class BandEngineGainRamp : public ::testing::TestWithParam<GainRampCase>
{
};

TEST_P (BandEngineGainRamp, ReachesTheLawAfterItsRampLength)
{
    const auto c = GetParam();
    BandRig rig (1, c.rate);
    rig.set (juce::String ("bandctrl_") + c.control, c.value);
    auto buffer = constant (2, 512, 1.0f, 1.0f);
    rig.process (buffer);

    const float target = VuVOZIR2_BandEngine::gainFactor (c.value);
    // The ramp is linear and ends on its target: sample i is 1 + (target − 1)(i + 1) / steps. With
    // 66 steps, sample 65 is the target.
    for (int i = 0; i < c.steps; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 1.0f + (target - 1.0f) * (float) (i + 1) / (float) c.steps, 1e-4f) << i;
    // After the ramp, channel 1 must hold the law's value exactly, not just nearly.
    for (int i = c.steps; i < 512; ++i)
        ASSERT_FLOAT_EQ (buffer.getSample (1, i), target);
}

INSTANTIATE_TEST_SUITE_P (Table, BandEngineGainRamp,
                          ::testing::Values (GainRampCase { "in", 0.0f, 44100.0, 66 }, GainRampCase { "in", 1.0f, 48000.0, 72 },
                                             GainRampCase { "out", 0.0f, 48000.0, 72 },
                                             GainRampCase { "out", 1.0f, 96000.0, 144 },
                                             GainRampCase { "in", 0.75f, 44100.0, 66 }));

// Pan 0.25 leaves left at 1 and right at 0.5. The move to 0.375 ramps only the right gain, from
// 0.5 to 0.75 over 66 samples, while left stays exactly 1.
TEST (BandEngine, PanMovesOnlyTheGainThatChangesOverItsRamp)
{
    BandRig rig (0, 44100.0);
    rig.set ("bandctrl_pan", 0.25f);
    auto buffer = constant (2, 512, 1.0f, 1.0f);
    rig.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 511), 1.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 511), 0.5f);

    rig.set ("bandctrl_pan", 0.375f);
    buffer = constant (2, 512, 1.0f, 1.0f);
    rig.process (buffer);
    for (int i = 0; i < 66; ++i)
    {
        ASSERT_FLOAT_EQ (buffer.getSample (0, i), 1.0f);
        ASSERT_NEAR (buffer.getSample (1, i), 0.5f + 0.25f * (float) (i + 1) / 66.0f, 1e-5f);
    }
    // Sample 66 is the first one after the ramp.
    EXPECT_FLOAT_EQ (buffer.getSample (1, 66), 0.75f);

    rig.set ("bandctrl_pan", 0.75f);
    buffer = constant (2, 512, 1.0f, 1.0f);
    rig.process (buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 511), 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 511), 1.0f);
}

// Width 0 would fold a stereo pair to mid, but one channel is left as it is. Pan 1 gives the left
// gain 0, so 0.5 becomes 0. Pan 0.75 gives left 0.5, so 0.5 becomes 0.25.
TEST (BandEngine, MonoBlockIsNeverWidenedAndPannedWithTheLeftGain)
{
    BandRig rig (2, 44100.0, 256, 1);
    rig.set ("bandctrl_wid", 0.0f);
    rig.set ("bandctrl_pan", 1.0f);
    auto buffer = constant (1, 256, 0.5f, 0.0f);
    rig.process (buffer);
    // The second block starts with the pan ramp already finished, so its last sample shows the
    // settled law.
    rig.process (buffer = constant (1, 256, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ (buffer.getSample (0, 255), 0.0f);

    rig.set ("bandctrl_pan", 0.75f);
    rig.process (buffer = constant (1, 256, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ (buffer.getSample (0, 255), 0.25f);
}

// The width parameter is doubled before the law: wid 1 uses w = 2 (mid 1/3, side 2/3), so left =
// 1.25/3 + 0.75 · 2/3 = 1 − 0.25/3. Wid 0.5 (w = 1) passes L and R unchanged.
TEST (BandEngine, WidthLaws)
{
    const struct
    {
        float wid, l, r; // output for L = 1, R = 0.25
    } rows[] = { { 0.0f, 0.625f, 0.625f }, { 1.0f, 1.0f - 0.25f / 3.0f, 0.25f - 1.0f / 3.0f }, { 0.5f, 1.0f, 0.25f } };
    for (const auto& row : rows)
    {
        BandRig rig (0, 44100.0);
        rig.set ("bandctrl_wid", row.wid);
        auto buffer = constant (2, 512, 1.0f, 0.25f);
        rig.process (buffer);
        // Sample 44 is just past the 1 ms glide at 44.1 kHz.
        EXPECT_NEAR (buffer.getSample (0, 44), row.l, 1e-6f) << row.wid;
        EXPECT_NEAR (buffer.getSample (1, 44), row.r, 1e-6f) << row.wid;
    }

    // A mono signal at the widest setting leaves at two thirds of its level.
    BandRig rig (0, 44100.0);
    rig.set ("bandctrl_wid", 1.0f);
    auto buffer = constant (2, 512, 0.9f, 0.9f);
    rig.process (buffer);
    EXPECT_NEAR (buffer.getSample (0, 100), 0.6f, 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 100), 0.6f, 1e-6f);
}

// At 48 kHz the width glide takes 48 samples, starting from the default width.
TEST (BandEngine, WidthGlidesOverOneMillisecond)
{
    BandRig rig (0, 48000.0);
    rig.set ("bandctrl_wid", 0.0f);
    auto buffer = constant (2, 512, 1.0f, 0.0f);
    rig.process (buffer);
    // Mid 0.5 stays, side falls from 0.5 to 0 in 48 steps: left = 0.5 + side.
    for (int i = 0; i < 48; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.5f + 0.5f * (1.0f - (float) (i + 1) / 48.0f), 1e-5f) << i;
    // Sample 48 is the first settled one: side 0, so left = 1 · 0.5.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 48), 0.5f);
}

// The width setting survives a new preparation at another rate. From sample 48 on, 48 kHz output
// follows wid 0.75, which is w = 1.5.
TEST (BandEngine, WidthComesBackWithinOneMillisecondAfterAPreparation)
{
    BandRig rig (0, 44100.0);
    rig.set ("bandctrl_wid", 0.75f);
    auto buffer = noise (2, 512, 9);
    rig.process (buffer);

    rig.prepare (48000.0, 1024, 2);
    const auto in = noise (2, 512, 10);
    buffer = in;
    rig.process (buffer);
    // Rebuilds the output from mid and side: L' = (l + r)·mid − (r − l)·side and R' = (l + r)·mid
    // + (r − l)·side.
    const auto [mid, side] = VuVOZIR2_BandEngine::widthCoefficients (1.5f);
    for (int i = 48; i < 512; ++i)
    {
        const float l = in.getSample (0, i), r = in.getSample (1, i);
        ASSERT_NEAR (buffer.getSample (0, i), (l + r) * mid - (r - l) * side, 1e-5f);
        ASSERT_NEAR (buffer.getSample (1, i), (l + r) * mid + (r - l) * side, 1e-5f);
    }
}

// Units are left on here and the strip gains are set far from unity. With bypass, output must
// equal input from the first block on.
TEST (BandEngine, BypassGivesTheBandInputWhateverTheStrip)
{
    BandRig rig (1, 44100.0, 512, 2, false);
    for (auto [suffix, value] : { std::pair { "bandctrl_in", 1.0f }, { "bandctrl_out", 0.0f }, { "bandctrl_pan", 0.0f },
                                  { "bandctrl_wid", 0.0f }, { "bandctrl_byp", 1.0f } })
        rig.set (suffix, value);
    for (int block = 0; block < 4; ++block)
    {
        const auto in = noise (2, 512, 20 + block);
        auto out = in;
        rig.process (out);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i));
    }
}

// Mute is driven through the engine's `effectiveMute` flag, not a parameter. The fade is 88
// samples, 2 ms at 44.1 kHz truncated, and ends at exact zero, with and without bypass.
TEST (BandEngine, MuteFadesOverTwoMillisecondsAlsoWhenBypassed)
{
    for (bool bypass : { false, true })
    {
        BandRig rig (0, 44100.0);
        rig.set ("bandctrl_byp", bypass ? 1.0f : 0.0f);
        rig.engine->effectiveMute.store (true);
        auto buffer = constant (2, 512, 1.0f, 1.0f);
        rig.process (buffer);
        for (int i = 0; i < 88; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), 1.0f - (float) (i + 1) / 88.0f, 1e-5f);
        for (int i = 88; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (1, i), 0.0f);

        // Unmuting fades back over the same 88 samples, so sample 87 is back at full level.
        rig.engine->effectiveMute.store (false);
        rig.process (buffer = constant (2, 512, 1.0f, 1.0f));
        EXPECT_FLOAT_EQ (buffer.getSample (0, 87), 1.0f);
    }
}

// These suffixes have no effect on the strip's gains, and "mute" here does not set
// `effectiveMute`.
TEST (BandEngine, IdsWithoutAStripEffectChangeNothing)
{
    BandRig rig (0);
    for (auto id : { "bandctrl_lim", "bandctrl_mute", "bandctrl_solo" })
        rig.set (id, 1.0f);
    // Another band's strip IDs are not this band's.
    rig.engine->parameterChanged ("mid_bandctrl_in", 0.0f);
    rig.engine->parameterChanged ("high_bandctrl_byp", 1.0f);
    const auto in = noise (2, 512, 4);
    auto out = in;
    rig.process (out);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), in.getSample (0, i));
    EXPECT_FALSE (rig.engine->effectiveMute.load());
}

// A pending order is stored as the latest at once, but it becomes current only when the next block
// is processed.
TEST (BandEngine, UnitOrderIsTakenAtTheNextBlockBoundary)
{
    BandRig rig (0);
    const VuVOZIR2_BandEngine::FxOrder natural { 0, 1, 2, 3, 4 }, moved { 2, 0, 1, 3, 4 };
    EXPECT_EQ (rig.engine->getCurrentFxOrder(), natural);

    ASSERT_TRUE (rig.engine->setPendingFxOrder (moved));
    EXPECT_EQ (rig.engine->getCurrentFxOrder(), natural);
    EXPECT_EQ (rig.engine->getLatestFxOrder(), moved);

    auto buffer = noise (2, 64, 1);
    rig.process (buffer);
    EXPECT_EQ (rig.engine->getCurrentFxOrder(), moved);
}

// Orders with a duplicate, an index above 4 or a negative index are refused, so the order stays
// natural after a block.
TEST (BandEngine, OnlyPermutationsAreTakenAsUnitOrder)
{
    BandRig rig (0);
    const VuVOZIR2_BandEngine::FxOrder bad[] = { { 0, 0, 1, 2, 3 }, { 0, 1, 2, 3, 5 }, { -1, 0, 1, 2, 3 } };
    for (const auto& order : bad)
        EXPECT_FALSE (rig.engine->setPendingFxOrder (order));
    auto buffer = noise (2, 64, 1);
    rig.process (buffer);
    EXPECT_EQ (rig.engine->getCurrentFxOrder(), (VuVOZIR2_BandEngine::FxOrder { 0, 1, 2, 3, 4 }));
}

// The strip is set away from unity so that ramps are still running across the 128-sample pieces.
// The last piece is 104 samples, and the pieces must match the whole 1000-sample block exactly.
TEST (BandEngine, BlocksLongerThanPreparedRunInPreparedPieces)
{
    BandRig whole (0, 44100.0, 128), pieces (0, 44100.0, 128);
    for (auto* rig : { &whole, &pieces })
    {
        rig->set ("bandctrl_in", 0.2f);
        rig->set ("bandctrl_wid", 0.9f);
    }
    const auto in = noise (2, 1000, 5);
    auto a = in, b = in;
    whole.process (a);
    for (int start = 0; start < 1000; start += 128)
        pieces.process (b, start, std::min (128, 1000 - start));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
}

// Every path runs under the allocation check: units on, bypass, a moved width and pan, a reversed
// order, and `reset`.
TEST (BandEngine, ProcessingAllocatesNothing)
{
    BandRig rig (2, 48000.0, 256, 2, false);
    rig.set ("bandctrl_wid", 0.8f);
    rig.set ("bandctrl_pan", 0.3f);
    rig.set ("bandctrl_byp", 1.0f);
    rig.engine->setPendingFxOrder ({ 4, 3, 2, 1, 0 });
    auto buffer = noise (2, 256, 8);
    std::size_t allocations = 0, frees = 0;
    {
        ScopedAudioThreadAllocationCheck check;
        for (int i = 0; i < 20; ++i)
            rig.process (buffer);
        rig.engine->reset();
        allocations = check.getAllocationCount();
        frees = check.getDeallocationCount();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
}

// A band whose blocks are handed over as its units' mixes wherever they can be sounds, block by
// block and bit for bit, like a band that runs every block through its strip: through a mix
// glide, a unit switched off, strip gains moved and back, a new unit order, bypass, mute, a
// unit turned into a node and back, and a width that moves for good. Its units' clocks move on
// in the handed-over blocks too, so their type changes keep their timing.
TEST (BandEngineFold, SoundsExactlyLikeTheStrip)
{
    constexpr int n = 32;
    // Side 0 always runs its blocks through the strip. Side 1 hands a block over as its units'
    // mixes whenever `foldBlock` offers them.
    std::array<std::unique_ptr<BandRig>, 2> sides;
    for (auto& side : sides)
        side = std::make_unique<BandRig> (1, 48000.0, n, 2, false);

    struct Event
    {
        int block;
        const char* suffix;
        float value;
    };
    // Each event lands on both sides at the start of its block. Together they cover a mix glide, a
    // unit off, gains and pan moved and back, bypass, a node type and back, and a lasting width.
    const Event events[] = { { 100, "unit2_slider", 0.3f },     { 300, "unit4_onoff", 0.0f },
                             { 400, "bandctrl_in", 0.6f },      { 500, "bandctrl_in", 0.5f },
                             { 550, "bandctrl_pan", 0.2f },     { 600, "bandctrl_pan", 0.5f },
                             { 800, "bandctrl_byp", 1.0f },     { 900, "bandctrl_byp", 0.0f },
                             { 1100, "unit3_fxtype", 3.0f },    { 1400, "unit3_fxtype", 0.0f },
                             { 1600, "unit2_slider", 1.0f },    { 1800, "bandctrl_wid", 0.7f } };
    juce::Random random (11);
    int folded = 0, mismatches = 0, clockMismatches = 0;

    for (int b = 0; b < 2000; ++b)
    {
        for (const auto& e : events)
            if (e.block == b)
                for (auto& side : sides)
                    side->set (e.suffix, e.value);
        if (b == 700)
            for (auto& side : sides)
                side->engine->setPendingFxOrder ({ 3, 1, 4, 0, 2 });
        // Mute turns on at block 1000 and off at 1050.
        if (b == 1000 || b == 1050)
            for (auto& side : sides)
                side->engine->effectiveMute.store (b == 1000);

        // The block index seeds the noise, and both sides start from copies of the same buffer.
        auto in = noise (2, n, b);
        std::array<juce::AudioBuffer<float>, 2> out { in, in };

        // Modulation readers are latched on both sides before either processes, so both read the
        // same values in the block.
        for (auto& side : sides)
            for (int u = 0; u < VuVOZIR2_BandEngine::numUnits; ++u)
                side->engine->getUnit (u).latchModReaders();

        sides[0]->process (out[0]);

        // A null result means the band cannot be folded this block. Otherwise `applySeriesMix`
        // applies the returned mixes to the whole block in place of processing.
        if (const auto* mixes = sides[1]->engine->foldBlock (n))
        {
            juce::dsp::AudioBlock<float> block (out[1]);
            VuVOZIR2_FxUnitEng::applySeriesMix (block, *mixes);
            ++folded;
        }
        else
        {
            sides[1]->process (out[1]);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                if (out[0].getSample (ch, i) != out[1].getSample (ch, i))
                    ++mismatches;

        // Each unit's sample clock must advance the same on both sides, including in folded
        // blocks.
        for (int u = 0; u < VuVOZIR2_BandEngine::numUnits; ++u)
            if (sides[0]->engine->getUnit (u).getSampleClock() != sides[1]->engine->getUnit (u).getSampleClock())
                ++clockMismatches;

        // The node builder's round runs on this thread after each block, for both sides alike, so
        // a type change's node arrives on the same block on each.
        for (auto& side : sides)
            for (int u = 0; u < VuVOZIR2_BandEngine::numUnits; ++u)
                side->engine->getUnit (u).serveNodeBuilder();
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (clockMismatches, 0);
    for (int u = 0; u < VuVOZIR2_BandEngine::numUnits; ++u)
        EXPECT_EQ (sides[1]->engine->getUnit (u).getActiveFxType(), sides[0]->engine->getUnit (u).getActiveFxType());
    // A third of the blocks are settled at unity; glides, gains off unity, fades, bypass, mute,
    // the node's time and the width are not.
    EXPECT_GT (folded, 500);
    // More than 500 folds, but fewer than 1000 out of 2000 blocks, shows that folding happened and
    // that the unsettled stretches were not folded.
    EXPECT_LT (folded, 1000);
}
