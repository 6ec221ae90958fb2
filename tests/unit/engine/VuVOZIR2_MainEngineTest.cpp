#include "EngineTestRig.h"
#include "ProbeNode.h"
#include "ResponseHelpers.h"
#include "plugin/KwRenderPace.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <optional>
#include <thread>

using orvik_test::EngineRig;
using orvik_test::ProbeNode;

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! answers)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (ppq)
            info.setPpqPosition (*ppq);
        info.setIsPlaying (playing);
        return info;
    }

    bool answers = true;
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;
    bool playing = false;
};

const char* const bandWords[] = { "low", "mid", "high" };

juce::String unitPrefix (int band, int unit)
{
    return band == 3 ? juce::String ("master_fx_") : juce::String (bandWords[band]) + "_unit" + juce::String (unit + 1) + "_";
}

void switchUnitsOff (VuVOZIR2_MainEngine& engine)
{
    for (int b = 0; b < 3; ++b)
        for (int u = 0; u < 5; ++u)
            engine.parameterChanged (unitPrefix (b, u) + "onoff", 0.0f);
    engine.parameterChanged ("master_fx_onoff", 0.0f);
}

void process (VuVOZIR2_MainEngine& engine, juce::AudioBuffer<float>& buffer, int start, int n)
{
    juce::dsp::AudioBlock<float> main (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                       (size_t) start, (size_t) n);
    juce::dsp::AudioBlock<float> side;
    engine.processMainEngine (main, side, n);
}

// Runs the whole buffer through the engine in blocks of the given size.
void run (VuVOZIR2_MainEngine& engine, juce::AudioBuffer<float>& buffer, int block)
{
    for (int start = 0; start < buffer.getNumSamples(); start += block)
        process (engine, buffer, start, std::min (block, buffer.getNumSamples() - start));
}

void runConstant (VuVOZIR2_MainEngine& engine, float value, int samples, int block, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
    run (engine, buffer, block);
}

juce::AudioBuffer<float> noise (int channels, int n, int seed, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b (channels, n);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    return b;
}

// Output factor of an empty unit at mix 0.5: 0.82 x ((1 - m)^0.7 + m^0.7).
const float emptyUnitGain = 0.82f * 2.0f * std::pow (0.5f, 0.7f);
} // namespace

//==============================================================================
struct AllpassCase
{
    double rate;
    float lowMid, midHigh;
};

class MainEngineAllpass : public ::testing::TestWithParam<AllpassCase>
{
};

// Each band passes five empty units and the sum passes the empty master unit, so the whole
// road has the units' gain six times over and the crossover's phase, and no other colour.
TEST_P (MainEngineAllpass, DefaultRoadIsFlatWithinAHundredthOfADecibel)
{
    const auto c = GetParam();
    EngineRig rig;
    auto& e = *rig.engine;
    e.parameterChanged ("xover_lowmid", c.lowMid);
    e.parameterChanged ("xover_midhigh", c.midHigh);
    e.prepareMainEngine ({ c.rate, 512, 2 });
    runConstant (e, 0.0f, (int) (c.rate * 0.5), 512);

    const int length = (int) (c.rate * 0.75);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    run (e, buffer, 512);

    std::vector<float> ir (buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    const double expectedDb = 6.0 * orvik_test::toDb (emptyUnitGain);
    for (double f : orvik_test::logFrequencies (20.0, 20000.0, 61))
        EXPECT_NEAR (orvik_test::toDb (std::abs (orvik_test::responseAt (ir, f, c.rate))), expectedDb, 0.01) << f;
}

static std::vector<AllpassCase> allpassCases()
{
    std::vector<AllpassCase> cases;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (auto [lm, mh] : { std::pair { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 0.3f } })
            cases.push_back ({ rate, lm, mh });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Table, MainEngineAllpass, ::testing::ValuesIn (allpassCases()));

//==============================================================================
// With every unit off the road is the split, the sum and the master strip; a reference
// split of the input scaled by the expected input ramp must give the same output.
TEST (MainEngine, MasterInputGainRampsOver1p5Milliseconds)
{
    EngineRig rig;
    auto& e = *rig.engine;
    switchUnitsOff (e);
    const juce::dsp::ProcessSpec format { 44100.0, 256, 2 };
    e.prepareMainEngine (format);

    VuVOZIR2_BandSplitter reference;
    reference.prepare (format);
    std::array<juce::AudioBuffer<float>, 3> bands;
    for (auto& b : bands)
        b.setSize (2, 256);

    const float target = VuVOZIR2_BandEngine::gainFactor (0.0f);
    int rampPosition = -1;
    for (int block = 0; block < 40; ++block)
    {
        if (block == 10)
        {
            e.parameterChanged ("master_bandctrl_in", 0.0f);
            rampPosition = 0;
        }
        auto in = noise (2, 256, block);
        auto expected = in;
        for (int i = 0; i < 256; ++i)
        {
            float gain = 1.0f;
            if (rampPosition >= 0)
            {
                rampPosition = std::min (rampPosition + 1, 66);
                gain = 1.0f + (target - 1.0f) * (float) rampPosition / 66.0f;
            }
            expected.setSample (0, i, in.getSample (0, i) * gain);
            expected.setSample (1, i, in.getSample (1, i) * gain);
        }
        juce::dsp::AudioBlock<float> expectedBlock (expected);
        reference.process (expectedBlock, bands[0], bands[1], bands[2], e.getLowMidFreq(), e.getMidHighFreq(), 256);

        process (e, in, 0, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                const float sum = bands[0].getSample (ch, i) + bands[1].getSample (ch, i) + bands[2].getSample (ch, i);
                ASSERT_NEAR (in.getSample (ch, i), sum, 1e-6f) << block << " " << i;
            }
    }
}

TEST (MainEngine, MasterPanAndOutputFollowTheirLawsAndRamps)
{
    EngineRig rig;
    auto& e = *rig.engine;
    switchUnitsOff (e);
    e.prepareMainEngine ({ 44100.0, 512, 2 });
    // DC settles entirely into the low band, so the output is the master strip's gain.
    runConstant (e, 1.0f, 44100, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    const auto runDc = [&] {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 512);
        process (e, buffer, 0, 512);
    };

    runDc();
    EXPECT_NEAR (buffer.getSample (0, 0), 1.0f, 1e-5f);

    e.parameterChanged ("master_bandctrl_pan", 0.25f);
    runDc();
    EXPECT_NEAR (buffer.getSample (0, 511), 1.0f, 1e-5f);
    EXPECT_NEAR (buffer.getSample (1, 511), 0.5f, 1e-5f);

    e.parameterChanged ("master_bandctrl_pan", 0.375f);
    runDc();
    for (int i = 0; i < 66; ++i)
    {
        ASSERT_NEAR (buffer.getSample (0, i), 1.0f, 1e-5f);
        ASSERT_NEAR (buffer.getSample (1, i), 0.5f + 0.25f * (float) (i + 1) / 66.0f, 1e-5f) << i;
    }
    EXPECT_NEAR (buffer.getSample (1, 66), 0.75f, 1e-5f);

    for (auto [pan, left, right] : { std::tuple { 0.0f, 1.0f, 0.0f }, { 0.75f, 0.5f, 1.0f }, { 1.0f, 0.0f, 1.0f } })
    {
        e.parameterChanged ("master_bandctrl_pan", pan);
        runDc();
        EXPECT_NEAR (buffer.getSample (0, 511), left, 1e-5f) << pan;
        EXPECT_NEAR (buffer.getSample (1, 511), right, 1e-5f) << pan;
    }
    e.parameterChanged ("master_bandctrl_pan", 0.5f);
    runDc();

    e.parameterChanged ("master_bandctrl_out", 1.0f);
    runDc();
    const float target = VuVOZIR2_BandEngine::gainFactor (1.0f);
    EXPECT_NEAR (target, 6.309573f, 1e-5f);
    for (int i = 0; i < 66; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 1.0f + (target - 1.0f) * (float) (i + 1) / 66.0f, 1e-4f) << i;
    EXPECT_NEAR (buffer.getSample (1, 100), target, 1e-4f);

    e.parameterChanged ("master_bandctrl_out", 0.5f);
    e.parameterChanged ("master_bandctrl_in", 0.0f);
    runDc();
    runDc();
    EXPECT_NEAR (buffer.getSample (0, 511), 0.158489f, 1e-4f);
}

TEST (MainEngine, MasterRampLengthsFollowTheRate)
{
    for (auto [rate, steps] : { std::pair { 48000.0, 72 }, { 96000.0, 144 } })
    {
        EngineRig rig;
        auto& e = *rig.engine;
        switchUnitsOff (e);
        e.prepareMainEngine ({ rate, 512, 2 });
        runConstant (e, 1.0f, (int) rate, 512);
        e.parameterChanged ("master_bandctrl_out", 0.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 512);
        process (e, buffer, 0, 512);
        EXPECT_GT (buffer.getSample (0, steps - 2), 0.158489f + 1e-3f);
        EXPECT_NEAR (buffer.getSample (0, steps - 1), 0.158489f, 1e-4f);
    }
}

//==============================================================================
TEST (MainEngine, HostTempoReachesEveryUnitAndStaysWithoutAPlayHead)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine ({ 44100.0, 256, 2 });
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.getTempo(), 10.0);
    EXPECT_EQ (e.getMasterUnit().tempo.load(), 0.0f);

    FakePlayHead head;
    head.bpm = 90.0;
    e.setPlayHead (&head);
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.getTempo(), 90.0);
    for (int b = 0; b < 3; ++b)
        for (int u = 0; u < 5; ++u)
            EXPECT_EQ (e.getBand (b).getUnit (u).tempo.load(), 90.0f);
    EXPECT_EQ (e.getMasterUnit().tempo.load(), 90.0f);

    head.bpm.reset();
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.getMasterUnit().tempo.load(), 120.0f);

    head.bpm = 0.0;
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.getTempo(), 120.0);

    head.bpm = 75.0;
    head.answers = false;
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.getTempo(), 120.0);

    e.setPlayHead (nullptr);
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.getTempo(), 120.0);
    EXPECT_EQ (e.getBand (2).getUnit (4).tempo.load(), 120.0f);
}

TEST (MainEngine, HostTempoReachesTheLfos)
{
    // A tempo-locked rising ramp wraps twice as often at twice the tempo.
    const auto wrapsAt = [] (double bpm) {
        EngineRig rig;
        auto& e = *rig.engine;
        e.parameterChanged ("lfo_unit1_wave", 3.0f);
        e.parameterChanged ("lfo_unit1_sync", 1.0f);
        e.parameterChanged ("lfo_unit1_rate", 0.8f);
        FakePlayHead head;
        head.bpm = bpm;
        e.setPlayHead (&head);
        // The test reads the LFO as the open window's modulation bars would.
        e.setModDisplaysOpen (true);
        e.prepareMainEngine ({ 48000.0, 480, 2 });
        int wraps = 0;
        float previous = 0.0f;
        juce::AudioBuffer<float> buffer (2, 480);
        for (int block = 0; block < 400; ++block)
        {
            buffer.clear();
            process (e, buffer, 0, 480);
            const float* lfo = e.getModSignalBuffer().getChannelPointer (0);
            for (int i = 0; i < 480; ++i)
            {
                wraps += lfo[i] < previous - 0.5f ? 1 : 0;
                previous = lfo[i];
            }
        }
        return wraps;
    };
    const int slow = wrapsAt (60.0), fast = wrapsAt (120.0);
    EXPECT_GT (slow, 2);
    EXPECT_NEAR ((double) fast / (double) slow, 2.0, 0.2);
}

TEST (MainEngine, HostPositionIsPublishedWhilePlaying)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine ({ 44100.0, 256, 2 });
    FakePlayHead head;
    e.setPlayHead (&head);
    head.ppq = 8.5;
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.hostPpqPosition.load(), -1.0f);
    head.playing = true;
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.hostPpqPosition.load(), 8.5f);
    head.ppq.reset();
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (e.hostPpqPosition.load(), 0.0f);
}

TEST (MainEngine, BandsAndMasterUnitResetOnlyOnTheFirstPlayingBlockAfterAStop)
{
    orvik_test::ScopedProbeNodes probes;
    EngineRig rig;
    auto& e = *rig.engine;
    FakePlayHead head;
    head.playing = true;
    e.setPlayHead (&head);
    const juce::dsp::ProcessSpec format { 44100.0, 256, 2 };
    e.prepareMainEngine (format);
    e.parameterChanged ("low_unit1_fxtype", (float) ProbeNode::probeType);
    e.parameterChanged ("master_fx_fxtype", (float) ProbeNode::probeType);
    runConstant (e, 0.0f, 256, 256);
    e.prepareMainEngine (format);
    ASSERT_NE (ProbeNode::in (e.getBand (0).getUnit (0)), nullptr);
    ASSERT_NE (ProbeNode::in (e.getMasterUnit()), nullptr);
    ProbeNode::resets.store (0);

    // A host that is playing from the start causes no reset; each restart resets the low
    // band's probe and the master unit's probe once.
    const struct
    {
        bool playing;
        int resetsAfter;
    } steps[] = { { true, 0 }, { true, 0 }, { false, 0 }, { false, 0 }, { true, 2 }, { true, 2 }, { false, 2 }, { true, 4 } };
    for (const auto& step : steps)
    {
        head.playing = step.playing;
        runConstant (e, 0.0f, 256, 256);
        EXPECT_EQ (ProbeNode::resets.load(), step.resetsAfter);
    }

    // A block without a play head counts as stopped.
    e.setPlayHead (nullptr);
    runConstant (e, 0.0f, 256, 256);
    e.setPlayHead (&head);
    runConstant (e, 0.0f, 256, 256);
    EXPECT_EQ (ProbeNode::resets.load(), 6);
}

//==============================================================================
struct CadenceCase
{
    double rate;
    int block;
    std::vector<int> updatedBlocks; // 1-based, within the first twelve blocks
};

class MainEngineModLevelCadence : public ::testing::TestWithParam<CadenceCase>
{
};

TEST_P (MainEngineModLevelCadence, LevelsArePublishedEveryFortyMillisecondsOfAudio)
{
    const auto c = GetParam();
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine ({ c.rate, (juce::uint32) c.block, 2 });
    std::vector<int> updated;
    for (int block = 1; block <= 12; ++block)
    {
        const auto before = e.getModLevelFeed().getSerial();
        runConstant (e, 0.0f, c.block, c.block);
        if (e.getModLevelFeed().getSerial() != before)
            updated.push_back (block);
    }
    EXPECT_EQ (updated, c.updatedBlocks);
}

INSTANTIATE_TEST_SUITE_P (Table, MainEngineModLevelCadence,
                          ::testing::Values (CadenceCase { 44100.0, 512, { 1, 5, 9 } },
                                             CadenceCase { 44100.0, 2048, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
                                             CadenceCase { 44100.0, 1000, { 1, 3, 5, 7, 9, 11 } },
                                             CadenceCase { 48000.0, 256, { 1, 9 } },
                                             CadenceCase { 96000.0, 1920, { 1, 3, 5, 7, 9, 11 } }));

TEST (MainEngine, ModLevelIntervalIsFortyMillisecondsTruncated)
{
    EngineRig rig;
    for (auto [rate, interval] : { std::pair { 44100.0, 1763 }, { 48000.0, 1919 }, { 96000.0, 3839 } })
    {
        rig.engine->prepareMainEngine ({ rate, 64, 2 });
        EXPECT_EQ (rig.engine->getModSigInterval(), interval);
    }
}

TEST (MainEngine, ModLevelsArePublishedThroughTheirFeedOncePerInterval)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.parameterChanged ("macro3", 0.7f);
    e.parameterChanged ("lfo_unit2_wave", 3.0f);
    e.setModDisplaysOpen (true);
    e.prepareMainEngine ({ 44100.0, 4096, 2 });
    auto& feed = e.getModLevelFeed();
    const auto serialBefore = feed.getSerial();
    runConstant (e, 0.0f, 4096, 4096);

    EXPECT_EQ (feed.getSerial(), serialBefore + 1);
    EXPECT_NEAR (feed.getLevel (8), 0.7f, 1e-6f);
    EXPECT_EQ (feed.getLevel (6), 0.0f);
    const auto* lfo2 = e.getModSignalBuffer().getChannelPointer (1);
    EXPECT_EQ (feed.getLevel (1), juce::FloatVectorOperations::findMaximum (lfo2, 4096));
    const auto* lfo1 = e.getModSignalBuffer().getChannelPointer (0);
    const float first = feed.getLevel (0);
    const float lfo1Max = juce::FloatVectorOperations::findMaximum (lfo1, 4096);
    EXPECT_LE (first, lfo1Max);
    EXPECT_GE (first, std::max (0.0f, lfo1Max - 1.0e-6f));
}

// While a display reads the band feed, every block reaches it, however rarely it is taken: the
// largest absolute sample of all blocks since the last take, and their length.
TEST (MainEngine, BandPeaksOfEveryBlockReachTheFeed)
{
    for (int channels : { 2, 1 })
    {
        EngineRig rig;
        auto& e = *rig.engine;
        e.prepareMainEngine ({ 48000.0, 256, (juce::uint32) channels });
        auto& feed = e.getBandLevelFeed();
        feed.addReader();

        std::array<float, 6> expected {};
        for (int block = 0; block < 3; ++block)
        {
            auto in = noise (channels, 256, 3 + block, block == 1 ? 1.0f : 0.2f);
            process (e, in, 0, 256);
            for (size_t i = 0; i < 6; ++i)
            {
                const int band = (int) i / 2;
                const int channel = channels == 2 ? (int) i % 2 : 0;
                expected[i] = std::max (expected[i], e.getBandBuffer (band).getMagnitude (channel, 0, 256));
            }
        }
        for (int i = 0; i < 6; ++i)
        {
            const auto taken = feed.take (i);
            EXPECT_EQ (taken.numSamples, 3 * 256) << channels << " " << i;
            EXPECT_FLOAT_EQ (taken.peak, expected[(size_t) i]) << channels << " " << i;
            EXPECT_GT (taken.peak, 0.0f);
            EXPECT_EQ (feed.take (i).numSamples, 0) << "a take clears the channel";
        }
    }
}

// With no display reading the band meters the engine measures nothing for them, and it starts
// with the first block after a display comes and stops again when the last one goes.
TEST (MainEngine, BandPeaksAreMeasuredOnlyWhileADisplayReadsThem)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine ({ 48000.0, 64, 2 });
    auto& feed = e.getBandLevelFeed();
    const auto play = [&e] {
        auto in = noise (2, 64, 5, 0.5f);
        process (e, in, 0, 64);
    };
    const auto samplesTaken = [&feed] {
        int total = 0;
        for (int i = 0; i < VuVOZIR2_MainEngine::numBandMeters; ++i)
            total += feed.take (i).numSamples;
        return total;
    };

    play();
    EXPECT_EQ (samplesTaken(), 0);

    feed.addReader();
    feed.addReader();
    play();
    EXPECT_EQ (samplesTaken(), 6 * 64);

    feed.removeReader();
    play();
    EXPECT_EQ (samplesTaken(), 6 * 64) << "one display still reads them";

    feed.removeReader();
    play();
    EXPECT_EQ (samplesTaken(), 0);
}

TEST (MainEngine, WaveformSweepIsFedOnlyWhileItsFeedIsOn)
{
    EngineRig rig;
    auto& e = *rig.engine;
    auto& sweep = e.getSweepFeed();
    e.prepareMainEngine ({ 44100.0, 256, 2 });

    runConstant (e, 0.0f, 512, 256);
    EXPECT_EQ (sweep.getNumBlocksTaken(), 0);

    sweep.feedEnabled.store (true);
    e.parameterChanged ("mod_wndwsel", 4.0f);
    runConstant (e, 0.0f, 768, 256);
    EXPECT_EQ (sweep.getNumBlocksTaken(), 3);
    EXPECT_EQ (sweep.getNumSilentBlocksTaken(), 0);

    e.parameterChanged ("mod_wndwsel", 6.0f);
    runConstant (e, 0.0f, 1024, 256);
    EXPECT_EQ (sweep.getNumBlocksTaken(), 4);
    EXPECT_EQ (sweep.getNumSilentBlocksTaken(), 1);
}

//==============================================================================
TEST (MainEngine, BlocksLongerThanPreparedRunAsPreparedBlocks)
{
    EngineRig whole, pieces;
    for (auto* rig : { &whole, &pieces })
    {
        rig->engine->parameterChanged ("master_bandctrl_in", 0.3f);
        rig->engine->parameterChanged ("low_bandctrl_wid", 0.9f);
        rig->engine->parameterChanged ("master_bandctrl_lim", 1.0f);
        rig->engine->prepareMainEngine ({ 44100.0, 128, 2 });
    }
    const auto in = noise (2, 1000, 5, 2.0f);
    auto a = in, b = in;
    process (*whole.engine, a, 0, 1000);
    for (int start = 0; start < 1000; start += 128)
        process (*pieces.engine, b, start, std::min (128, 1000 - start));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << i;
}

namespace
{
// The effect-node factory, but a build of type 5 waits while `held` (5 s at most): a node builder
// the machine leaves without a core.
VuVOZIR2_FxUnitEng::NodeFactory heldAtTypeFive (const std::atomic<bool>& held)
{
    return [&held] (int type)
    {
        for (int k = 0; type == 5 && held.load() && k < 5000; ++k)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return KwFxNodeFactory::createNode (type);
    };
}
} // namespace

TEST (MainEngine, AFastRenderHearsATypeChangeOnAudioTimeWithoutTheMessageThread)
{
    // Blocks one after another as fast as they return, the message thread never looking: the
    // engine's node builder alone brings the new node, in where playback has it, 50 ms of
    // fade-out and 30 ms after the block that took the change up. Also when the builder takes
    // far longer than a render's blocks, as on a machine that leaves it without a core for a
    // while: a render a second ahead of the clock waits for it.
    struct Case
    {
        const char* name;
        int buildMs;
    };
    for (const auto& c : { Case { "builder at once", 0 }, Case { "builder held 400 ms", 400 } })
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        auto& e = *rig.engine;
        constexpr int block = 512;
        auto& unit = e.getBand (0).getUnit (0);
        unit.setNodeFactory ([&c] (int type)
                             {
                                 if (type == 5)
                                     std::this_thread::sleep_for (std::chrono::milliseconds (c.buildMs));
                                 return KwFxNodeFactory::createNode (type);
                             });
        e.prepareMainEngine ({ 48000.0, (juce::uint32) block, 2 });
        e.startNodeBuilder();
        ASSERT_TRUE (e.hasNodeBuilder());

        const auto in = noise (2, block, 3);
        const int changeBlock = 10;
        const int swapBlock = (changeBlock * block + 2400 + 1440 + block - 1) / block;
        for (int k = 0; k <= swapBlock; ++k)
        {
            if (k == changeBlock)
                e.parameterChanged ("low_unit1_fxtype", 5.0f);
            e.setBlockPace (k > 2 ? KwRenderPace::Pace::render : KwRenderPace::Pace::live);
            auto buffer = in;
            process (e, buffer, 0, block);
            ASSERT_EQ (unit.getActiveFxType(), k < swapBlock ? 0 : 5) << "block " << k;
        }
    }
}

TEST (MainEngine, ABlockThatComesFastLeavesItsCoreToTheBuilderBeforeTheNodeIsDue)
{
    // A render not yet sure goes through the 80 ms between a change and its swap in a few
    // milliseconds: each block that comes fast after the one that took the change up, while the
    // builder has not placed the node, sleeps (a millisecond at most), leaving its core to the
    // builder. Steady blocks never sleep.
    for (const bool fast : { false, true })
    {
        SCOPED_TRACE (fast ? "blocks that come fast" : "steady blocks");
        // Outlives the rig, whose builder may still be in the factory.
        std::atomic<bool> held { true };
        EngineRig rig;
        auto& e = *rig.engine;
        constexpr int block = 512;
        e.getBand (0).getUnit (0).setNodeFactory (heldAtTypeFive (held));
        e.prepareMainEngine ({ 48000.0, (juce::uint32) block, 2 });
        e.startNodeBuilder();
        ASSERT_TRUE (e.hasNodeBuilder());

        const auto sleeps = [] {
            rusage use {};
            getrusage (RUSAGE_THREAD, &use);
            return use.ru_nvcsw;
        };
        const auto in = noise (2, block, 3);
        const int changeBlock = 4;
        const int dueBlock = (changeBlock * block + 2400 + 1440) / block;
        for (int k = 0; k < dueBlock; ++k)
        {
            if (k == changeBlock)
                e.parameterChanged ("low_unit1_fxtype", 5.0f);
            e.setBlockPace (fast ? KwRenderPace::Pace::fastBlocks : KwRenderPace::Pace::live);
            auto buffer = in;
            const auto before = sleeps();
            process (e, buffer, 0, block);
            EXPECT_EQ (sleeps() != before, fast && k > changeBlock) << "block " << k;
        }
        held.store (false);
    }
}

TEST (MainEngine, BlocksThatComeFastKeepAUnitWhoseNodeIsNotBuiltPlayingInsteadOfSilent)
{
    // Before a render is sure its blocks may be a burst of playback, and a block waits a
    // millisecond at most for the node builder: a machine that leaves the builder without a core
    // lets a render's first second run past a change's swap before the node is built. The master
    // unit, which every band goes through, then plays its current node on, and the change runs
    // once the node is built: the output is never silent longer than in playback.
    struct Case
    {
        const char* name;
        bool fast;
        int heldBlocks; // the builder gets no core for that many blocks after the change
    };
    const int changeBlock = 4, blocks = 80;
    const auto quietBlocks = [&] (const Case& c)
    {
        std::atomic<bool> held { c.heldBlocks > 0 }; // outlives the rig, whose builder may be in the factory
        EngineRig rig;
        auto& e = *rig.engine;
        constexpr int block = 512;
        auto& unit = e.getMasterUnit();
        unit.setNodeFactory (heldAtTypeFive (held));
        e.prepareMainEngine ({ 48000.0, (juce::uint32) block, 2 });
        e.startNodeBuilder();
        EXPECT_TRUE (e.hasNodeBuilder());

        const auto in = noise (2, block, 3);
        int quiet = 0;
        for (int k = 0; k < blocks; ++k)
        {
            if (k == changeBlock)
                e.parameterChanged ("master_fx_fxtype", 5.0f);
            if (k == changeBlock + c.heldBlocks)
            {
                held.store (false);
                for (int wait = 0; unit.needsNodeBuilder() && wait < 20000; ++wait)
                    std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
            // As a render starts: its first blocks count as playback.
            e.setBlockPace (c.fast && k > 2 ? KwRenderPace::Pace::fastBlocks : KwRenderPace::Pace::live);
            auto buffer = in;
            process (e, buffer, 0, block);
            quiet += buffer.getMagnitude (0, block) < 1.0e-4f ? 1 : 0;
        }
        held.store (false);
        EXPECT_EQ (unit.getActiveFxType(), 5) << c.name;
        return quiet;
    };

    const auto playback = quietBlocks ({ "playback", false, 0 });
    EXPECT_GT (playback, 0);
    for (const auto& c : { Case { "fast, builder in time", true, 0 }, Case { "fast, builder held 40 blocks", true, 40 } })
        EXPECT_LE (quietBlocks (c), playback) << c.name;
}

TEST (MainEngine, UnpreparedOrEmptyBlocksAreLeftAlone)
{
    EngineRig rig;
    auto& e = *rig.engine;
    const auto in = noise (2, 64, 1);
    auto buffer = in;
    process (e, buffer, 0, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), in.getSample (0, i));

    e.prepareMainEngine ({ 44100.0, 64, 2 });
    process (e, buffer, 0, 0);
    EXPECT_EQ (buffer.getSample (1, 10), in.getSample (1, 10));
}

TEST (MainEngine, ExtraChannelsAreLeftUntouched)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine ({ 44100.0, 128, 2 });
    const auto in = noise (3, 128, 2);
    auto buffer = in;
    process (e, buffer, 0, 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (buffer.getSample (2, i), in.getSample (2, i));
}

TEST (MainEngine, CrossoverNearNyquistStaysBoundedAtLowRates)
{
    for (double rate : { 8000.0, 22050.0 })
    {
        EngineRig rig;
        auto& e = *rig.engine;
        e.parameterChanged ("xover_midhigh", 1.0f);
        e.parameterChanged ("xover_lowmid", 1.0f);
        e.prepareMainEngine ({ rate, 256, 2 });
        for (int block = 0; block < 200; ++block)
        {
            auto buffer = noise (2, 256, block, 1.0f);
            process (e, buffer, 0, 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                    ASSERT_LT (std::abs (buffer.getSample (ch, i)), 8.0f);
                }
        }
    }
}

TEST (MainEngine, SilenceInGivesSilenceOut)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.parameterChanged ("eq_onoff", 1.0f);
    e.parameterChanged ("master_bandctrl_lim", 1.0f);
    e.parameterChanged ("mid_bandctrl_wid", 1.0f);
    e.prepareMainEngine ({ 48000.0, 512, 2 });
    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        process (e, buffer, 0, 512);
        ASSERT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    }
}

TEST (MainEngine, EnvelopeFollowerHearsTheMainInputWithoutSideChain)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.setModDisplaysOpen (true);
    e.prepareMainEngine ({ 44100.0, 512, 2 });
    runConstant (e, 0.0f, 512, 512);
    EXPECT_EQ (e.getModSignalBuffer().getChannelPointer (4)[511], 0.0f);
    for (int block = 0; block < 40; ++block)
    {
        auto buffer = noise (2, 512, block, 0.9f);
        process (e, buffer, 0, 512);
    }
    EXPECT_GT (e.getModSignalBuffer().getChannelPointer (4)[511], 0.01f);
}

TEST (MainEngine, ProcessingAllocatesNothing)
{
    auto records = orvik_test::makeModDepRecords();
    VuVOZIR2_MainEngine e (*records);
    e.getSweepFeed().feedEnabled.store (true);
    orvik_test::applyDefaults (e, records.get());

    for (auto [id, value] : { std::pair { "master_bandctrl_lim", 1.0f }, { "eq_onoff", 1.0f }, { "eq_low_gain", 0.8f },
                              { "low_bandctrl_wid", 0.9f }, { "mid_bandctrl_pan", 0.2f }, { "high_bandctrl_byp", 1.0f },
                              { "lfo_unit1_wave", 7.0f }, { "lfo_unit2_jit", 0.5f }, { "env_unit1_sc", 1.0f },
                              { "macro2", 0.4f }, { "master_bandctrl_in", 0.7f }, { "mod_wndwsel", 1.0f } })
        e.parameterChanged (id, value);
    (*records)[0].isContain ("low_unit1_moddep11", 1.0f);
    (*records)[0].isContain ("low_unit1_modsrc11", 1.0f);
    records->back().isContain ("master_fx_moddep51", 0.2f);
    records->back().isContain ("master_fx_modsrc51", 8.0f);
    e.setBandOrder (1, { 4, 3, 2, 1, 0 });

    FakePlayHead head;
    head.playing = true;
    e.setPlayHead (&head);
    e.prepareMainEngine ({ 48000.0, 512, 2 });

    auto in = noise (3, 2048, 1);
    std::size_t allocations = 0, frees = 0;
    {
        ScopedAudioThreadAllocationCheck check;
        for (int block = 0; block < 8; ++block)
        {
            head.playing = block % 3 != 0;
            head.bpm = 100.0 + block;
            juce::dsp::AudioBlock<float> main (in.getArrayOfWritePointers(), 2, 0, 2048);
            juce::dsp::AudioBlock<float> side (in.getArrayOfWritePointers() + 2, 1, 0, 2048);
            e.processMainEngine (main, side, 2048);
        }
        allocations = check.getAllocationCount();
        frees = check.getDeallocationCount();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
}

//==============================================================================
TEST (MainEngineModulation, LfoAtFullDepthMovesTheKnobEverySample)
{
    orvik_test::ScopedProbeNodes probes;
    EngineRig rig;
    auto& e = *rig.engine;
    const juce::dsp::ProcessSpec format { 44100.0, 256, 2 };
    e.prepareMainEngine (format);
    e.parameterChanged ("low_unit1_fxtype", (float) ProbeNode::probeType);
    runConstant (e, 0.0f, 256, 256);
    e.prepareMainEngine (format);
    const auto* probe = ProbeNode::in (e.getBand (0).getUnit (0));
    ASSERT_NE (probe, nullptr);

    e.parameterChanged ("lfo_unit1_wave", 3.0f);
    e.parameterChanged ("lfo_unit1_rate", 1.0f);
    auto& record = (*rig.records)[0];
    ASSERT_TRUE (record.isContain ("low_unit1_moddep11", 1.0f));
    ASSERT_TRUE (record.isContain ("low_unit1_modsrc11", 1.0f));
    // The LFO takes a new rate from its next block on.
    runConstant (e, 0.0f, 256, 256);

    for (int block = 0; block < 20; ++block)
    {
        runConstant (e, 0.0f, 256, 256);
        ASSERT_EQ (probe->captured, 256);
        ASSERT_TRUE (probe->lastActive[0]);
        ASSERT_FALSE (probe->lastActive[1]);
        const float* lfo = e.getModSignalBuffer().getChannelPointer (0);
        float lo = 1.0f, hi = 0.0f;
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (probe->knob1Offsets[(size_t) i], juce::jlimit (-1.0f, 1.0f, lfo[i])) << block << " " << i;
            lo = std::min (lo, probe->knob1Offsets[(size_t) i]);
            hi = std::max (hi, probe->knob1Offsets[(size_t) i]);
        }
        EXPECT_GT (hi - lo, 0.05f) << block;
    }
}

// The mix of a unit follows the largest mix offset of the block before: a macro step shows
// in the unit's dry gain one block late.
TEST (MainEngineModulation, MixModulationUsesThePreviousBlocksMaximum)
{
    orvik_test::ScopedProbeNodes probes;
    EngineRig rig;
    auto& e = *rig.engine;
    switchUnitsOff (e);
    e.parameterChanged ("low_unit1_onoff", 1.0f);
    e.parameterChanged ("low_unit1_slider", 0.0f);
    // Blocks of 100 ms: the unit's 80 ms gain ramp ends inside each block.
    const int block = 4410;
    const juce::dsp::ProcessSpec format { 44100.0, (juce::uint32) block, 2 };
    e.prepareMainEngine (format);
    e.parameterChanged ("low_unit1_fxtype", (float) ProbeNode::probeType);
    runConstant (e, 0.0f, block, block);
    e.prepareMainEngine (format);
    ASSERT_NE (ProbeNode::in (e.getBand (0).getUnit (0)), nullptr);

    auto& record = (*rig.records)[0];
    record.isContain ("low_unit1_moddep51", 1.0f);
    record.isContain ("low_unit1_modsrc51", 7.0f);

    // The probe's wet signal is silence, so a settled DC input leaves at the dry gain.
    juce::AudioBuffer<float> buffer (2, block);
    const auto runDc = [&] {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, block);
        process (e, buffer, 0, block);
        return buffer.getSample (0, block - 1);
    };
    for (int i = 0; i < 50; ++i)
        runDc();
    EXPECT_NEAR (runDc(), 1.0f, 1e-3f);

    e.parameterChanged ("macro1", 0.5f);
    EXPECT_NEAR (runDc(), 1.0f, 1e-3f);
    EXPECT_NEAR (runDc(), std::pow (0.5f, 0.7f), 1e-3f);
}

//==============================================================================
// Parameter threads, the message-thread timer and the audio thread at once: the output stays
// finite and bounded (and a thread-sanitizer build sees no race).
TEST (MainEngine, ParametersDisplaysAndAudioRunConcurrently)
{
    auto records = orvik_test::makeModDepRecords();
    VuVOZIR2_MainEngine e (*records);
    e.getSweepFeed().feedEnabled.store (true);
    orvik_test::applyDefaults (e, records.get());
    e.prepareMainEngine ({ 44100.0, 256, 2 });

    VuVOZIR2_ParamProfile profile;
    profile.makeMyParamProfiles();
    juce::StringArray ids;
    for (const auto& id : profile.paramIds)
        if (! id.contains ("fxtype") && ! id.endsWith ("_byp"))
            ids.add (id);

    std::atomic<bool> running { true };
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        auto buffer = noise (2, 256, 1);
        for (int block = 0; block < 400; ++block)
        {
            auto in = buffer;
            process (e, in, 0, 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (in.getSample (ch, i)) || std::abs (in.getSample (ch, i)) > 1.0e7f)
                        finite.store (false);
        }
        running.store (false);
    });
    std::thread parameters ([&] {
        juce::Random random (5);
        while (running.load())
        {
            const auto& id = ids[random.nextInt (ids.size())];
            const float value = random.nextFloat();
            bool taken = false;
            for (auto& record : *records)
                taken = taken || record.isContain (id, value * 10.0f);
            if (! taken)
                e.parameterChanged (id, value);
        }
    });
    juce::Random random (9);
    while (running.load())
    {
        // The displays' reader, as the processor's meter timer runs it.
        for (int i = 0; i < VuVOZIR2_MainEngine::numBandMeters; ++i)
            e.getBandLevelFeed().take (i);
        for (int k = 0; k < KwModLevelFeed::numSignals; ++k)
            e.getModLevelFeed().getLevel (k);
        std::array<float, 64> points;
        e.getSweepFeed().pop (points.data(), (int) points.size());
        std::array<int, 5> order { 0, 1, 2, 3, 4 };
        std::swap (order[(size_t) random.nextInt (5)], order[(size_t) random.nextInt (5)]);
        e.setBandOrder (random.nextInt (3), order);
        e.setBandMute (random.nextInt (3), random.nextBool());
    }
    audio.join();
    parameters.join();
    EXPECT_TRUE (finite.load());
}

//==============================================================================
// Sources that nothing reads are not rendered; an LFO read again is exactly where an LFO that
// was rendered all along stands, free or locked to the host, with or without a phase offset.
TEST (MainEngineModulation, UnreadLfoKeepsTimeAndResumesBitForBit)
{
    struct Case
    {
        const char* what;
        float rate;
        bool sync;
        float phase;
    };
    const Case cases[] = { { "free", 0.9f, false, 0.0f }, { "synced", 0.6f, true, 0.0f }, { "offset", 0.7f, false, 0.4f } };

    for (const auto& c : cases)
    {
        EngineRig watched, unwatched;
        FakePlayHead head;
        head.playing = true;
        head.bpm = 133.0;
        for (auto* rig : { &watched, &unwatched })
        {
            auto& e = *rig->engine;
            e.parameterChanged ("lfo_unit2_wave", 3.0f);
            e.parameterChanged ("lfo_unit2_rate", c.rate);
            e.parameterChanged ("lfo_unit2_sync", c.sync ? 1.0f : 0.0f);
            e.parameterChanged ("lfo_unit2_ph", c.phase);
            e.setPlayHead (&head);
            e.prepareMainEngine ({ 48000.0, 300, 2 });
        }
        watched.engine->setModDisplaysOpen (true);

        for (int block = 0; block < 57; ++block)
        {
            head.ppq = block * 300 * 133.0 / 60.0 / 48000.0;
            runConstant (*watched.engine, 0.0f, 300, 300);
            runConstant (*unwatched.engine, 0.0f, 300, 300);
            if (block == 0)
            {
                // Nothing reads LFO 2 of the second engine: its channel stays as prepared.
                EXPECT_EQ (unwatched.engine->getModSignalBuffer().getChannelPointer (1)[299], 0.0f) << c.what;
                // From block 40 on, a slot of the low band's first unit reads it.
            }
            if (block == 39)
            {
                auto& record = (*unwatched.records)[0];
                ASSERT_TRUE (record.isContain ("low_unit1_moddep21", 1.0f));
                ASSERT_TRUE (record.isContain ("low_unit1_modsrc21", 2.0f));
            }
            if (block >= 40)
            {
                for (int i = 0; i < 300; ++i)
                    ASSERT_EQ (unwatched.engine->getModSignalBuffer().getChannelPointer (1)[i],
                               watched.engine->getModSignalBuffer().getChannelPointer (1)[i])
                        << c.what << " block " << block << " sample " << i;
            }
        }
    }
}

// An envelope follower that nothing names rests; named again, it starts from rest, like a
// freshly prepared one that hears the same input.
TEST (MainEngineModulation, UnreadEnvelopeFollowerRestartsFromRest)
{
    EngineRig used, fresh;
    for (auto* rig : { &used, &fresh })
        rig->engine->prepareMainEngine ({ 44100.0, 256, 2 });

    used.engine->setModDisplaysOpen (true);
    for (int block = 0; block < 30; ++block)
    {
        auto buffer = noise (2, 256, block, 0.9f);
        process (*used.engine, buffer, 0, 256);
    }
    ASSERT_GT (used.engine->getModSignalBuffer().getChannelPointer (4)[255], 0.01f);

    // Closed window, no slot: the follower stops; its channel keeps the last rendered block.
    used.engine->setModDisplaysOpen (false);
    const float before = used.engine->getModSignalBuffer().getChannelPointer (4)[255];
    for (int block = 0; block < 5; ++block)
    {
        auto buffer = noise (2, 256, 100 + block, 0.9f);
        process (*used.engine, buffer, 0, 256);
    }
    EXPECT_EQ (used.engine->getModSignalBuffer().getChannelPointer (4)[255], before);

    // A slot names follower 1 again (on a unit that is off: switching it on later finds the
    // follower already following).
    used.engine->parameterChanged ("mid_unit3_onoff", 0.0f);
    auto& record = (*used.records)[7];
    ASSERT_TRUE (record.isContain ("mid_unit3_moddep11", 0.2f));
    ASSERT_TRUE (record.isContain ("mid_unit3_modsrc11", 5.0f));
    fresh.engine->setModDisplaysOpen (true);

    for (int block = 0; block < 8; ++block)
    {
        auto a = noise (2, 256, 200 + block, 0.9f);
        auto b = a;
        process (*used.engine, a, 0, 256);
        process (*fresh.engine, b, 0, 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (used.engine->getModSignalBuffer().getChannelPointer (4)[i],
                       fresh.engine->getModSignalBuffer().getChannelPointer (4)[i])
                << block << " " << i;
    }
}

// The engine's units keep what lives only within their block in one scratch. Units that run
// real effects with modulated knobs and mixes, one of them switched off and on again, must
// render exactly what the same units render with storage of their own.
TEST (MainEngine, UnitsSharingTheScratchRenderAsUnitsWithTheirOwn)
{
    const juce::dsp::ProcessSpec format { 48000.0, 256, 2 };
    // Unit (band, unit), effect type, then the source and depth knob of its knob 1 and mix slots.
    struct Setup
    {
        int band, unit, type, knobSource;
        float knobDepth;
        int mixSource;
        float mixDepth;
    };
    const Setup setups[] = {
        { 0, 0, 1, 1, 0.9f, 2, 0.8f },  { 0, 1, 6, 2, 0.2f, 1, 0.3f },  { 0, 2, 10, 1, 0.7f, 3, 0.9f },
        { 1, 0, 17, 3, 0.95f, 1, 0.6f }, { 2, 4, 12, 2, 0.8f, 2, 0.25f }, { 3, 0, 3, 1, 0.6f, 3, 0.85f },
    };

    EngineRig shared, own;
    for (auto* rig : { &shared, &own })
    {
        auto& e = *rig->engine;
        e.parameterChanged ("lfo_unit1_rate", 0.8f);
        e.parameterChanged ("lfo_unit2_wave", 2.0f);
        e.parameterChanged ("lfo_unit2_rate", 0.7f);
        e.parameterChanged ("lfo_unit3_wave", 5.0f);
        e.parameterChanged ("lfo_unit3_rate", 0.9f);
        for (const auto& s : setups)
        {
            const auto prefix = unitPrefix (s.band, s.unit);
            e.parameterChanged (prefix + "fxtype", (float) s.type);
            e.parameterChanged (prefix + "slider", 0.6f);
            auto& record = (*rig->records)[(size_t) (s.band == 3 ? 15 : s.band * 5 + s.unit)];
            ASSERT_TRUE (record.isContain (prefix + "modsrc11", (float) s.knobSource));
            ASSERT_TRUE (record.isContain (prefix + "moddep11", s.knobDepth));
            ASSERT_TRUE (record.isContain (prefix + "modsrc51", (float) s.mixSource));
            ASSERT_TRUE (record.isContain (prefix + "moddep51", s.mixDepth));
        }
        e.prepareMainEngine (format);
    }

    // Both engines' units are prepared once more (a unit keeps its switch's ramp from one
    // preparation to the next): the shared engine's with its scratch, the other's alone, which
    // puts everything in storage of the unit's own.
    for (auto* rig : { &shared, &own })
    {
        auto& e = *rig->engine;
        const auto& scratch = rig == &shared ? e.getUnitScratch() : juce::dsp::AudioBlock<float> {};
        for (int b = 0; b < 3; ++b)
            for (int u = 0; u < 5; ++u)
                e.getBand (b).getUnit (u).prepare (format, scratch);
        e.getMasterUnit().prepare (format, scratch);
    }

    const int block = (int) format.maximumBlockSize;
    const auto input = noise (2, block * 90, 7);
    for (int k = 0; k < 90; ++k)
    {
        // Switched off and on again: the crossfade keeps a second dry copy meanwhile.
        if (k == 40 || k == 44)
            for (auto* rig : { &shared, &own })
                rig->engine->parameterChanged ("low_unit2_onoff", k == 40 ? 0.0f : 1.0f);

        juce::AudioBuffer<float> a (2, block), b (2, block);
        for (int ch = 0; ch < 2; ++ch)
        {
            a.copyFrom (ch, 0, input, ch, k * block, block);
            b.copyFrom (ch, 0, input, ch, k * block, block);
        }
        process (*shared.engine, a, 0, block);
        process (*own.engine, b, 0, block);
        shared.engine->runDueUnitBuilds();
        own.engine->runDueUnitBuilds();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << k << " channel " << ch << " sample " << i;
    }

    // By the end every unit runs the effect it was given.
    for (const auto& s : setups)
    {
        auto& unit = s.band == 3 ? shared.engine->getMasterUnit() : shared.engine->getBand (s.band).getUnit (s.unit);
        EXPECT_EQ (unit.getActiveFxType(), s.type);
    }
}
