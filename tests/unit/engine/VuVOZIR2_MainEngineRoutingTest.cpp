/*
 * Tests how VuVOZIR2_MainEngine routes parameters: the ID lists it holds, how each ID reaches a
 * crossover, strip, EQ, macro, LFO, envelope, limiter or unit value, and that IDs it does not own
 * change nothing. Each test builds an EngineRig, feeds values through parameterChanged and reads
 * them back through the engine's getters. Effect types and limiter resets take hold only inside
 * processMainEngine, so those tests prepare the engine and process a block before checking. The
 * last test renders on several threads at once and compares each result with a lone render.
 */
#include "EngineTestRig.h"
#include "ProbeNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <thread>
#include <vector>

using orvik_test::EngineRig;

namespace
{
// Stereo at 44.1 kHz with 256-sample blocks, used wherever a test needs a prepared engine.
const juce::dsp::ProcessSpec spec44 { 44100.0, 256, 2 };

// Processes `blocks` blocks of n silent stereo samples, which is enough for changes that wait for
// the next block to take effect.
void runSilence (VuVOZIR2_MainEngine& engine, int blocks = 1, int n = 256)
{
    juce::AudioBuffer<float> buffer (2, n);
    for (int b = 0; b < blocks; ++b)
    {
        // The engine writes its output into the same buffer, so it is cleared each pass to keep
        // the input silent.
        buffer.clear();
        // `side` is default-constructed and empty, so no side-chain signal reaches the engine.
        juce::dsp::AudioBlock<float> main (buffer), side;
        engine.processMainEngine (main, side, n);
    }
}

// The IDs the processor keeps for itself (mute and solo, modulation slots, master bypass).
bool keptByProcessor (const juce::String& id)
{
    // Band mutes match, but the master mute is left to the engine lists; solos of any prefix,
    // every modulation depth and source slot, and the master bypass belong to the processor.
    return (id.matchesWildcard ("*_bandctrl_mute", true) && ! id.startsWith ("master"))
           || id.matchesWildcard ("*_bandctrl_solo", true) || id.contains ("_moddep") || id.contains ("_modsrc")
           || id == "master_bandctrl_byp";
}
} // namespace

TEST (EngineRouting, IdListsHaveTheirSizesAndOrder)
{
    EngineRig rig;
    auto& e = *rig.engine;
    // Worked sizes: a band list is 8 strip IDs before index 8 plus five units of 11 IDs (onoff,
    // fxtype, slider, four knobs, four buttons), so 8 + 55 = 63. The mod sources are 4 LFOs of 11
    // IDs, 2 envelopes of 10 IDs and 4 macros, so 44 + 20 + 4 = 68.
    const std::pair<const juce::StringArray*, int> sizes[] = {
        { &e.modSourceParamIds, 68 },   { &e.xoverParamIds, 2 },     { &e.masterStripParamIds, 6 },
        { &e.masterUnitParamIds, 11 },  { &e.lowBandParamIds, 63 },  { &e.midBandParamIds, 63 },
        { &e.highBandParamIds, 63 },    { &e.bandAndUnitParamIds, 200 }, { &e.macroParamIds, 4 },
        { &e.eqParamIds, 7 },
    };
    for (auto [list, size] : sizes)
        EXPECT_EQ (list->size(), size);

    // Indices 0, 11, 21 and 25 pin the order: LFO 1 takes 0–10, envelope 1 takes 11–20, the macros
    // take 21–24, and LFO 2 starts at 25.
    EXPECT_EQ (e.modSourceParamIds[0], "lfo_unit1_wave");
    EXPECT_EQ (e.modSourceParamIds[11], "env_unit1_hp");
    EXPECT_EQ (e.modSourceParamIds[21], "macro1");
    EXPECT_EQ (e.modSourceParamIds[25], "lfo_unit2_wave");
    EXPECT_EQ (e.modSourceParamIds[67], "lfo_unit4_smth");
    EXPECT_EQ (e.masterUnitParamIds.joinIntoString (","),
               "master_fx_onoff,master_fx_fxtype,master_fx_slider,master_fx_knob1,master_fx_button1,master_fx_knob2,"
               "master_fx_button2,master_fx_knob3,master_fx_button3,master_fx_knob4,master_fx_button4");
    EXPECT_EQ (e.lowBandParamIds[7], "low_bandctrl_out");
    EXPECT_EQ (e.lowBandParamIds[8], "low_unit1_onoff");
    EXPECT_EQ (e.highBandParamIds[62], "high_unit5_button4");
    EXPECT_EQ (e.bandAndUnitParamIds[11], "low_bandctrl_lim");
    EXPECT_EQ (e.bandAndUnitParamIds[199], "high_unit5_button4");
    EXPECT_EQ (e.eqParamIds[6], "eq_onoff");
    // getLfoData and getEnvData are zero-based, while the IDs number their units from 1.
    EXPECT_EQ (e.getLfoData (3).parameterIds.size(), 11);
    EXPECT_EQ (e.getEnvData (1).ids.size(), 10);
}

// Every one of the 613 parameters has exactly one owner: the processor, or one engine list.
TEST (EngineRouting, EveryParameterHasExactlyOneOwner)
{
    EngineRig rig;
    auto& e = *rig.engine;
    VuVOZIR2_ParamProfile profile;
    profile.makeMyParamProfiles();
    ASSERT_EQ (profile.paramIds.size(), 613);

    std::map<juce::String, int> counts;
    for (const auto& id : profile.paramIds)
    {
        // Processor-owned IDs are counted and skipped, so none of them reaches the engine-list
        // checks below.
        if (keptByProcessor (id))
        {
            ++counts["processor"];
            continue;
        }

        // Every list that claims the ID is collected, so a duplicate claim shows up as more than
        // one owner instead of being hidden.
        juce::StringArray owners;
        if (e.lowBandParamIds.contains (id))
            owners.add ("low");
        if (e.midBandParamIds.contains (id))
            owners.add ("mid");
        if (e.highBandParamIds.contains (id))
            owners.add ("high");
        if (e.masterUnitParamIds.contains (id))
            owners.add ("masterUnit");
        for (int k = 0; k < 4; ++k)
            if (e.getLfoData (k).parameterIds.contains (id))
                owners.add ("lfo" + juce::String (k));
        for (int k = 0; k < 2; ++k)
            if (e.getEnvData (k).ids.contains (id))
                owners.add ("env" + juce::String (k));
        if (e.macroParamIds.contains (id))
            owners.add ("macro");
        if (e.masterStripParamIds.contains (id) && id != "master_bandctrl_byp")
            owners.add ("masterStrip");
        if (e.eqParamIds.contains (id))
            owners.add ("eq");
        if (e.xoverParamIds.contains (id))
            owners.add ("xover");
        // These two IDs are the engine's own but appear in none of its lists.
        if (id == "mod_wndwsel" || id == "macrodisp_onoff")
            owners.add ("engineOther");

        // ASSERT stops the test at the first ID that has no owner or several, and prints all of
        // its claimants.
        ASSERT_EQ (owners.size(), 1) << id << ": " << owners.joinIntoString (",");
        ++counts[owners[0]];

        // The owner fits the ID's own prefix.
        juce::String prefix;
        // Only band, LFO and envelope owners get a prefix. The others keep an empty prefix, which
        // every ID starts with, so the check cannot fail for them.
        if (owners[0] == "low" || owners[0] == "mid" || owners[0] == "high")
            prefix = owners[0] + "_";
        else if (owners[0].startsWith ("lfo"))
            prefix = "lfo_unit" + juce::String (owners[0].getTrailingIntValue() + 1) + "_";
        else if (owners[0].startsWith ("env"))
            prefix = "env_unit" + juce::String (owners[0].getTrailingIntValue() + 1) + "_";
        EXPECT_TRUE (id.startsWith (prefix)) << id;
    }

    // Worked totals: each band's 63 IDs minus its mute and solo leave 61. The processor's 335 plus
    // the engine lists' 278 give the 613 asserted above.
    const std::map<juce::String, int> expected {
        { "processor", 6 + 320 + 8 + 1 }, { "low", 61 }, { "mid", 61 }, { "high", 61 }, { "masterUnit", 11 },
        { "lfo0", 11 }, { "lfo1", 11 }, { "lfo2", 11 }, { "lfo3", 11 }, { "env0", 10 }, { "env1", 10 },
        { "macro", 4 }, { "masterStrip", 5 }, { "eq", 7 }, { "xover", 2 }, { "engineOther", 2 },
    };
    EXPECT_EQ (counts, expected);
}

TEST (EngineRouting, EngineValuesFollowTheirParameters)
{
    EngineRig rig;
    auto& e = *rig.engine;

    e.parameterChanged ("xover_lowmid", 0.5f);
    e.parameterChanged ("xover_midhigh", 1.0f);
    // Both crossover points are checked against fixed frequencies: 0.5 gives 254.95 Hz and 1.0
    // gives 14 kHz.
    EXPECT_NEAR (e.getLowMidFreq(), 254.95f, 0.01f);
    EXPECT_NEAR (e.getMidHighFreq(), 14000.0f, 0.5f);

    e.parameterChanged ("mod_wndwsel", 6.0f);
    EXPECT_EQ (e.getModWindowSel(), 6);
    // 5.9 reads back as 5, so the window selector truncates and does not round.
    e.parameterChanged ("mod_wndwsel", 5.9f);
    EXPECT_EQ (e.getModWindowSel(), 5);

    e.parameterChanged ("master_bandctrl_in", 0.1f);
    e.parameterChanged ("master_bandctrl_pan", 0.2f);
    e.parameterChanged ("master_bandctrl_out", 0.3f);
    EXPECT_FLOAT_EQ (e.getMasterInValue(), 0.1f);
    EXPECT_FLOAT_EQ (e.getMasterPanValue(), 0.2f);
    EXPECT_FLOAT_EQ (e.getMasterOutValue(), 0.3f);

    // The first six EQ IDs map in order to low, mid and high frequency and gain. Index 6 is the
    // on/off switch, set separately below.
    const float eqValues[] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f };
    for (int i = 0; i < 6; ++i)
        e.parameterChanged (e.eqParamIds[i], eqValues[i]);
    // 0.5 already counts as on, and 0.0 as off.
    e.parameterChanged ("eq_onoff", 0.5f);
    const auto& eq = e.getEqValues();
    EXPECT_FLOAT_EQ (eq.lowFreq.load(), 0.1f);
    EXPECT_FLOAT_EQ (eq.lowGain.load(), 0.2f);
    EXPECT_FLOAT_EQ (eq.midFreq.load(), 0.3f);
    EXPECT_FLOAT_EQ (eq.midGain.load(), 0.4f);
    EXPECT_FLOAT_EQ (eq.highFreq.load(), 0.6f);
    EXPECT_FLOAT_EQ (eq.highGain.load(), 0.7f);
    EXPECT_TRUE (eq.on.load());
    e.parameterChanged ("eq_onoff", 0.0f);
    EXPECT_FALSE (eq.on.load());

    for (int m = 0; m < 4; ++m)
        e.parameterChanged ("macro" + juce::String (m + 1), 0.1f * (float) (m + 1));
    for (int m = 0; m < 4; ++m)
        EXPECT_FLOAT_EQ (e.getMacroValue (m), 0.1f * (float) (m + 1));

    e.parameterChanged ("lfo_unit3_rate", 0.7f);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (e.getLfoData (k).rate.load(), k == 2 ? 0.7f : 0.5f) << k;
    e.parameterChanged ("env_unit2_atk", 0.9f);
    EXPECT_FLOAT_EQ (e.getEnvData (0).atk.load(), 0.5f);
    EXPECT_FLOAT_EQ (e.getEnvData (1).atk.load(), 0.9f);
}

TEST (EngineRouting, LimiterSwitchRaisesLatencyAndResetRequest)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine (spec44);
    // The default (off) asked for a reset, which the first block carries out.
    runSilence (e);
    EXPECT_FALSE (e.isLimiterResetRequested());

    // The flag is cleared first so the next exchange can only see the change raised by the limiter
    // switch.
    e.latencyChanged.store (false);
    e.parameterChanged ("master_bandctrl_lim", 1.0f);
    EXPECT_TRUE (e.isLimiterOn());
    EXPECT_TRUE (e.latencyChanged.exchange (false));
    // Switching the limiter on raises latency but asks for no reset. Switching it off, below, asks
    // for one, and the next block clears it.
    EXPECT_FALSE (e.isLimiterResetRequested());
    // The look-ahead is 1 ms of samples: 44100 × 0.001 = 44.1, truncated to 44. The next test
    // shows 48 at 48 kHz and 96 at 96 kHz.
    EXPECT_EQ (e.getLatencySamples(), 44);

    e.parameterChanged ("master_bandctrl_lim", 0.0f);
    EXPECT_FALSE (e.isLimiterOn());
    EXPECT_TRUE (e.latencyChanged.exchange (false));
    EXPECT_TRUE (e.isLimiterResetRequested());
    EXPECT_EQ (e.getLatencySamples(), 0);

    runSilence (e);
    EXPECT_FALSE (e.isLimiterResetRequested());
}

TEST (EngineRouting, EveryPreparationReportsTheLatencyAgain)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.parameterChanged ("master_bandctrl_lim", 1.0f);
    // The limiter is on before the first preparation, so each preparation alone must report the
    // latency for its own rate.
    for (auto [rate, lookAhead] : { std::pair { 44100.0, 44 }, { 48000.0, 48 }, { 96000.0, 96 } })
    {
        e.latencyChanged.store (false);
        e.prepareMainEngine ({ rate, 128, 2 });
        EXPECT_TRUE (e.latencyChanged.load());
        EXPECT_EQ (e.getLatencySamples(), lookAhead);
    }
}

TEST (EngineRouting, StripIdsReachOnlyTheirBand)
{
    EngineRig rig;
    auto& e = *rig.engine;
    const char* bands[] = { "low", "mid", "high" };
    for (int b = 0; b < 3; ++b)
    {
        const juce::String band (bands[b]);
        // Each band's values are offset by 0.1, so a value that leaked into another band would be
        // caught.
        e.parameterChanged (band + "_bandctrl_in", 0.1f + 0.1f * (float) b);
        e.parameterChanged (band + "_bandctrl_wid", 0.2f + 0.1f * (float) b);
        e.parameterChanged (band + "_bandctrl_pan", 0.3f + 0.1f * (float) b);
        e.parameterChanged (band + "_bandctrl_out", 0.4f + 0.1f * (float) b);
    }
    e.parameterChanged ("mid_bandctrl_byp", 1.0f);
    for (int b = 0; b < 3; ++b)
    {
        auto& band = e.getBand (b);
        EXPECT_FLOAT_EQ (band.getStripValue (VuVOZIR2_BandEngine::stripIn), 0.1f + 0.1f * (float) b);
        EXPECT_FLOAT_EQ (band.getStripValue (VuVOZIR2_BandEngine::stripWid), 0.2f + 0.1f * (float) b);
        EXPECT_FLOAT_EQ (band.getStripValue (VuVOZIR2_BandEngine::stripPan), 0.3f + 0.1f * (float) b);
        EXPECT_FLOAT_EQ (band.getStripValue (VuVOZIR2_BandEngine::stripOut), 0.4f + 0.1f * (float) b);
        EXPECT_EQ (band.bypassed.load(), b == 1);
    }
}

TEST (EngineRouting, UnitIdsReachExactlyTheirUnit)
{
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine (spec44);

    // A distinct effect type for each of the sixteen units; a unit takes a new type on its
    // next block.
    const char* bands[] = { "low", "mid", "high" };
    // The band units get types 1 to 15 in band-then-unit order, and the master unit gets 16.
    int type = 1;
    for (int b = 0; b < 3; ++b)
        for (int u = 1; u <= 5; ++u)
            e.parameterChanged (juce::String (bands[b]) + "_unit" + juce::String (u) + "_fxtype", (float) type++);
    e.parameterChanged ("master_fx_fxtype", (float) type);
    // The new types take effect only when this block runs.
    runSilence (e);

    type = 1;
    for (int b = 0; b < 3; ++b)
        for (int u = 0; u < 5; ++u)
            EXPECT_EQ (e.getBand (b).getUnit (u).getCurrentFxType(), type++) << b << " " << u;
    EXPECT_EQ (e.getMasterUnit().getCurrentFxType(), type);
}

TEST (EngineRouting, KnobAndSwitchValuesArriveAtTheirUnitsNode)
{
    orvik_test::ScopedProbeNodes probes;
    EngineRig rig;
    auto& e = *rig.engine;
    e.prepareMainEngine (spec44);
    e.parameterChanged ("mid_unit3_fxtype", (float) orvik_test::ProbeNode::probeType);
    runSilence (e);
    // The engine is prepared again after the block that installed the probe as the unit's node.
    e.prepareMainEngine (spec44);
    const auto* probe = orvik_test::ProbeNode::in (e.getBand (1).getUnit (2));
    ASSERT_NE (probe, nullptr);

    e.parameterChanged ("mid_unit3_knob2", 0.25f);
    e.parameterChanged ("mid_unit3_button4", 1.0f);
    // These IDs aim at a neighbouring unit in the same band and at the same unit in another band.
    // Neither may reach the probe.
    e.parameterChanged ("mid_unit2_knob2", 0.75f);
    e.parameterChanged ("low_unit3_knob2", 0.9f);
    runSilence (e);
    EXPECT_FLOAT_EQ (probe->lastParams.knob (2), 0.25f);
    EXPECT_FLOAT_EQ (probe->lastParams.button (4), 1.0f);
    // Knob 1 was never set, so it must still hold its default of 0.5.
    EXPECT_FLOAT_EQ (probe->lastParams.knob (1), 0.5f);
}

TEST (EngineRouting, DefaultsArriveBeforeTheFirstBlock)
{
    EngineRig rig;
    auto& e = *rig.engine;
    // The rig applies the defaults before any preparation or block, so they can be read at once.
    EXPECT_NEAR (e.getLowMidFreq(), 254.95f, 0.01f);
    EXPECT_NEAR (e.getMidHighFreq(), 4427.19f, 0.1f);
    EXPECT_FALSE (e.isLimiterOn());
    EXPECT_EQ (e.getModWindowSel(), 0);
    for (int b = 0; b < 3; ++b)
        EXPECT_FLOAT_EQ (e.getBand (b).getStripValue (VuVOZIR2_BandEngine::stripWid), 0.5f);
}

TEST (EngineRouting, UnknownIdsChangeNothing)
{
    EngineRig rig;
    auto& e = *rig.engine;
    // Includes the empty ID and modulation-slot IDs, which the engine does not own.
    for (auto id : { "macrodisp_onoff", "xover_midhigh_moddep2", "low_unit1_moddep11", "nonsense", "" })
        e.parameterChanged (id, 1.0f);
    e.parameterChanged ("master_bandctrl_mute", 1.0f);
    // A band's limiter ID changes nothing; only master_bandctrl_lim switches the limiter.
    e.parameterChanged ("low_bandctrl_lim", 1.0f);
    EXPECT_NEAR (e.getLowMidFreq(), 254.95f, 0.01f);
    EXPECT_EQ (e.getModWindowSel(), 0);
    EXPECT_FALSE (e.isLimiterOn());
    // 0.5 is the master input default, so the master strip was untouched.
    EXPECT_FLOAT_EQ (e.getMasterInValue(), 0.5f);
}

// The ID tables and wave tables are built once per process and shared. Engines built,
// routed and run on several threads at once, each at its own rate and block size, render
// exactly what each renders alone.
TEST (EngineRouting, EnginesOnSeveralThreadsAtOnceRenderAsEachAlone)
{
    const juce::dsp::ProcessSpec formats[] = { { 44100.0, 256, 2 }, { 48000.0, 300, 2 }, { 96000.0, 64, 2 }, { 32000.0, 512, 2 } };
    constexpr int numSamples = 24000;

    // Each call builds its own rig. A non-null `go` holds it until all threads are launched, so
    // the engines really overlap; nullptr runs it at once.
    auto render = [] (const juce::dsp::ProcessSpec& format, std::atomic<bool>* go) {
        while (go != nullptr && ! go->load())
            std::this_thread::yield();

        EngineRig rig;
        auto& e = *rig.engine;
        e.parameterChanged ("low_unit2_fxtype", 10.0f);
        e.parameterChanged ("mid_unit1_fxtype", 17.0f);
        e.parameterChanged ("master_fx_fxtype", 6.0f);
        e.parameterChanged ("mid_bandctrl_wid", 0.8f);
        e.parameterChanged ("lfo_unit2_wave", 4.0f);
        e.parameterChanged ("lfo_unit2_rate", 0.85f);
        e.parameterChanged ("env_unit1_atk", 0.2f);
        // Record 1 is the low band's second unit, and back() is the master unit. Both get
        // modulation slots, so shared wave and ID tables are used while rendering.
        auto& record = (*rig.records)[1];
        record.isContain ("low_unit2_modsrc11", 2.0f);
        record.isContain ("low_unit2_moddep11", 0.9f);
        rig.records->back().isContain ("master_fx_modsrc21", 5.0f);
        rig.records->back().isContain ("master_fx_moddep21", 0.1f);
        e.prepareMainEngine (format);

        juce::AudioBuffer<float> out (2, numSamples);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                out.setSample (ch, i, random.nextFloat() - 0.5f);

        // 24000 samples do not divide evenly for every format. At 256 the last block is 192
        // samples, and at 512 it is 448.
        const int block = (int) format.maximumBlockSize;
        for (int start = 0; start < numSamples; start += block)
        {
            const int n = std::min (block, numSamples - start);
            juce::dsp::AudioBlock<float> main (out.getArrayOfWritePointers(), 2, (size_t) start, (size_t) n), side;
            e.processMainEngine (main, side, n);
            // Due node builds run right after each block, so type changes complete without a
            // message thread.
            e.runDueUnitBuilds();
        }
        return out;
    };

    std::atomic<bool> go { false };
    std::vector<std::future<juce::AudioBuffer<float>>> together;
    for (const auto& format : formats)
        together.push_back (std::async (std::launch::async, render, format, &go));
    go.store (true);

    for (size_t k = 0; k < together.size(); ++k)
    {
        // The concurrent result is taken first; the lone render then runs on this thread with no
        // other engine active.
        const auto concurrent = together[k].get();
        const auto alone = render (formats[k], nullptr);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_EQ (concurrent.getSample (ch, i), alone.getSample (ch, i)) << "engine " << k << " sample " << i;
    }
}
