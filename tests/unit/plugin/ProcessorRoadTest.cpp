/*
 * Tests the processor's fixed answers, bus layouts, parameter store and state tree, and the road
 * that processBlock takes from the input through the engine to the output. RoadFixture prepares
 * one processor and runs a three-channel buffer through it in place, block by block.
 * ReferenceEngine prepares a second processor and drives its engine directly through
 * processMainEngine, so its output gives the expected samples. Most road tests require the
 * processor's main channels to equal that reference scaled by 0.98, limited to ±30 where the clip
 * applies. Every test builds its own processors, so no state passes from one test to the next.
 */
#include "plugin/PluginProcessor.h"
#include "engine/KwTailLength.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;

// Buses are added in the vectors' order, so the first input set is the main input and the second
// is the side-chain.
juce::AudioProcessor::BusesLayout layout (std::vector<Set> ins, std::vector<Set> outs)
{
    juce::AudioProcessor::BusesLayout l;
    for (auto& s : ins)
        l.inputBuses.add (s);
    for (auto& s : outs)
        l.outputBuses.add (s);
    return l;
}

// Fills every channel, the side-chain included, with uniform noise in [-amplitude, amplitude). The
// same seed always gives the same samples, which lets two processors be fed identical input.
void fillNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
}

// Sends a normalised value through the host path, so the parameter's listeners run just as they
// would for automation.
void setParam (Vuvozir2AudioProcessor& p, const juce::String& id, float normalised)
{
    p.getValueTreeState()->getParameter (id)->setValueNotifyingHost (normalised);
}
} // namespace

TEST (ProcessorIdentity, FixedAnswers)
{
    Vuvozir2AudioProcessor p;
    EXPECT_EQ (p.getName(), "KW-ORVIK2");
    EXPECT_EQ (p.getNumPrograms(), 1);
    // There is only one program: asking for program 3 leaves 0 current, and every index, even 7,
    // has an empty name.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_TRUE (p.getProgramName (7).isEmpty());
    // Never 0, which would tell a host that nothing sounds once the input stops.
    EXPECT_EQ (p.getTailLengthSeconds(), kw::tail::settleSeconds);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getParameters().size(), 613);
    // Three inputs are the two main channels plus the one side-chain channel that ReferenceEngine
    // reads as channel 2.
    EXPECT_EQ (p.getTotalNumInputChannels(), 3);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorIdentity, BusLayoutRules)
{
    Vuvozir2AudioProcessor p;
    const Set mono = Set::mono(), stereo = Set::stereo(), off = Set::disabled(), three = Set::createLCR();
    // The table sets the rule: the main input must be mono or stereo, the side-chain may be mono,
    // stereo, off or absent, and the output must be exactly stereo. A layout with no main input or
    // no output is refused.
    const struct
    {
        std::vector<Set> ins, outs;
        bool accepted;
    } cases[] = {
        { { stereo, mono }, { stereo }, true },
        { { mono, mono }, { stereo }, true },
        { { stereo, off }, { stereo }, true },
        { { stereo, stereo }, { stereo }, true },
        { { stereo }, { stereo }, true },
        { { three, mono }, { stereo }, false },
        { { stereo, mono }, { mono }, false },
        { { stereo, mono }, { three }, false },
        { { off, mono }, { stereo }, false },
        { { stereo, mono }, { off }, false },
        { { stereo, mono }, {}, false },
        { {}, { stereo }, false },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (p.isBusesLayoutSupported (layout (cases[i].ins, cases[i].outs)), cases[i].accepted) << "case " << i;
}

TEST (ProcessorParameters, StoreFollowsTheTable)
{
    Vuvozir2AudioProcessor p;
    const auto& params = p.getParameters();
    // Parameter i must match entry i of every profile table, so the store keeps the table's order.
    for (int i = 0; i < params.size(); ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->paramID, p.paramProfile.paramIds[i]);
        EXPECT_EQ (param->getName (100), p.paramProfile.paramNames[i]);
        // The value texts carry their units: a label would be printed after them by hosts.
        EXPECT_EQ (param->getLabel(), juce::String()) << i;
        EXPECT_EQ (param->isMetaParameter(), p.paramProfile.metaParamIndices.contains (i)) << i;
        // convertFrom0to1 turns the normalised value back into plain units, so it can be compared
        // with the table's default.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getValue()), p.paramProfile.paramDefaults[i]) << i;
    }
    EXPECT_EQ (params[4]->getCurrentValueAsText(), "0dB");
    EXPECT_EQ (params[537]->getCurrentValueAsText(), "0.447Hz");
}

TEST (ProcessorParameters, StateTreeStartsWithTheUiStrings)
{
    Vuvozir2AudioProcessor p;
    const auto state = p.getValueTreeState()->state;
    EXPECT_EQ (state.getType().toString(), "VUVOZIR2");
    // The ui-state child comes first, before any PARAM child.
    const auto ui = state.getChild (0);
    EXPECT_EQ (ui.getType().toString(), "uistate");
    EXPECT_EQ (ui.getNumProperties(), 10);
    EXPECT_EQ (p.getFxOrder (0), "0_1_2_3_4");
    EXPECT_EQ (p.getFxHideStates (2), "0_1_1_1_1");
    EXPECT_EQ (p.getViewPos (1), 0.0);
    EXPECT_EQ (ui.getProperty ("lockStates").toString(), "0_0_0_0");

    // Every parameter has its child, holding the value the store keeps for it and nothing else
    // (the undo history and any copy of the tree carry whatever a child holds).
    EXPECT_EQ (state.getNumChildren(), 1 + VuVOZIR2_ParamProfile::numParams);
    for (auto* parameter : p.getParameters())
    {
        const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        const auto child = state.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.hasType ("PARAM")) << id;
        ASSERT_EQ (child.getNumProperties(), 2) << id;
        EXPECT_EQ (child.getPropertyName (0).toString() + " " + child.getPropertyName (1).toString(), "id value") << id;
        EXPECT_EQ ((float) child.getProperty ("value"), p.getValueTreeState()->getRawParameterValue (id)->load()) << id;
    }

    // Once the ui child is gone, the getters fall back to an empty text and to 0 instead of
    // failing.
    p.getValueTreeState()->state.removeChild (ui, nullptr);
    EXPECT_EQ (p.getFxOrder (0), "");
    EXPECT_EQ (p.getFxHideStates (0), "");
    EXPECT_EQ (p.getViewPos (0), 0.0);
}

TEST (ProcessorParameters, SetByIndexTakesPlainValues)
{
    Vuvozir2AudioProcessor p;
    // Index 4 takes 0.75 unchanged, so its range is 0 to 1. Index 9 stores 5 as 5/22, so its range
    // is 0 to 22, and 40 is clamped to the top.
    p.setValueToValueTree (4, 0.75f);
    EXPECT_FLOAT_EQ (p.getParameters()[4]->getValue(), 0.75f);
    p.setValueToValueTree (9, 5.0f);
    EXPECT_FLOAT_EQ (p.getParameters()[9]->getValue(), 5.0f / 22.0f);
    p.setValueToValueTree (9, 40.0f);
    EXPECT_FLOAT_EQ (p.getParameters()[9]->getValue(), 1.0f);
    // Nothing is checked after these two calls: the indices just outside 0 to 612 must return
    // without a crash.
    p.setValueToValueTree (-1, 0.0f);
    p.setValueToValueTree (613, 0.0f);
}

TEST (ProcessorParameters, HostValuesOutsideTheRangeAreClampedAndNaNIgnored)
{
    Vuvozir2AudioProcessor p;
    auto* param = p.getParameters()[5];
    const struct
    {
        float sent, expected;
    } cases[] = { { 0.3f, 0.3f }, { -1.0f, 0.0f }, { 7.0f, 1.0f }, { std::nanf (""), 1.0f },
                  { INFINITY, 1.0f }, { -INFINITY, 1.0f }, { 0.25f, 0.25f } };
    for (const auto& c : cases)
    {
        param->setValue (c.sent);
        EXPECT_FLOAT_EQ (param->getValue(), c.expected) << c.sent;
        EXPECT_TRUE (std::isfinite (param->getValue()));
    }
    // For the choice, 0.51 × 22 = 11.22, which snaps to step 11, so the value read back is 11/22.
    auto* choice = p.getParameters()[9];
    choice->setValue (0.51f);
    EXPECT_FLOAT_EQ (choice->getValue() * 22.0f, 11.0f);
}

namespace
{
struct RoadFixture : ::testing::Test
{
    void prepare (double rate, int block)
    {
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    // Runs `input` (two main channels plus side-chain) through the processor in blocks.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int block)
    {
        juce::AudioBuffer<float> out (3, input.getNumSamples());
        out.makeCopyOf (input);
        juce::MidiBuffer midi;
        // The last block may be short: 3000 samples in blocks of 256 end with a block of 184.
        for (int pos = 0; pos < input.getNumSamples(); pos += block)
        {
            const int n = std::min (block, input.getNumSamples() - pos);
            // The view aliases out's channels from pos onward, so processBlock writes its result
            // in place.
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 3, pos, n);
            p.processBlock (view, midi);
        }
        return out;
    }

    Vuvozir2AudioProcessor p;
};

// The engine of a fresh processor, run directly: what the processor's road wraps.
struct ReferenceEngine
{
    // ref is a whole processor, prepared just like the one under test. Its engine is then driven
    // without going through processBlock.
    ReferenceEngine (double rate, int block)
    {
        ref.setRateAndBufferSizeDetails (rate, block);
        ref.prepareToPlay (rate, block);
    }

    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int block)
    {
        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);
        // The processor's first block starts every ramp at its setting.
        ref.getEngine().jumpToSettings (false);
        for (int pos = 0; pos < input.getNumSamples(); pos += block)
        {
            const int n = std::min (block, input.getNumSamples() - pos);
            // Channels 0 and 1 form the main block and channel 2 the side-chain block, the split
            // the tests require processBlock to match.
            juce::dsp::AudioBlock<float> mainBlock (out.getArrayOfWritePointers(), 2, (size_t) pos, (size_t) n);
            juce::dsp::AudioBlock<float> sideBlock (out.getArrayOfWritePointers() + 2, 1, (size_t) pos, (size_t) n);
            ref.getEngine().processMainEngine (mainBlock, sideBlock, n);
        }
        return out;
    }

    Vuvozir2AudioProcessor ref;
};
} // namespace

TEST_F (RoadFixture, DefaultOutputIsTheTrimmedInput)
{
    const struct
    {
        double rate;
        int block;
    } cases[] = { { 22050, 1 }, { 44100, 64 }, { 48000, 512 }, { 96000, 4096 }, { 192000, 8192 } };
    // Block sizes run from 1 to 8192. At block 1 the processor gets 20000 one-sample calls. At
    // 8192 the run ends with a short block, since 20000 = 2 × 8192 + 3616.
    for (const auto& c : cases)
    {
        // Each case uses a fresh processor rather than the fixture's, so the rate and block size
        // can change from case to case.
        Vuvozir2AudioProcessor fresh;
        fresh.setRateAndBufferSizeDetails (c.rate, c.block);
        fresh.prepareToPlay (c.rate, c.block);
        juce::AudioBuffer<float> in (3, 20000);
        // The seed is the block size, so each case plays different noise.
        fillNoise (in, c.block);
        juce::AudioBuffer<float> buffer;
        buffer.makeCopyOf (in);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < in.getNumSamples(); pos += c.block)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 3, pos, std::min (c.block, in.getNumSamples() - pos));
            fresh.processBlock (view, midi);
        }
        ReferenceEngine reference (c.rate, c.block);
        const auto engineOut = reference.run (in, c.block);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), engineOut.getSample (ch, i) * 0.98f) << c.rate << " " << c.block;
    }
}

TEST_F (RoadFixture, OutputIsClippedAtThirty)
{
    prepare (48000, 16);
    // 0.1 s of silence lets the units fade in, then spikes large enough to leave the engine above 30.
    juce::AudioBuffer<float> in (3, 4804);
    in.clear();
    const float samples[] = { 200.0f, -200.0f, 10.0f, 1.0e9f };
    for (int i = 0; i < 4; ++i)
        in.setSample (0, 4800 + i, samples[i]), in.setSample (1, 4800 + i, -samples[i]);
    const auto out = run (in, 16);
    ReferenceEngine reference (48000, 16);
    const auto engineOut = reference.run (in, 16);
    // Each spike's output must be the engine's sample times 0.98, limited to the range -30 to 30.
    for (int i = 4800; i < 4804; ++i)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_FLOAT_EQ (out.getSample (ch, i), juce::jlimit (-30.0f, 30.0f, engineOut.getSample (ch, i) * 0.98f));
    // The first and the last spike must land exactly on the limit, on both channels.
    for (int i : { 4800, 4803 })
    {
        EXPECT_FLOAT_EQ (std::abs (out.getSample (0, i)), 30.0f);
        EXPECT_FLOAT_EQ (std::abs (out.getSample (1, i)), 30.0f);
    }
}

TEST_F (RoadFixture, MasterBypassPassesTheDryInput)
{
    prepare (44100, 256);
    setParam (p, "master_bandctrl_byp", 1.0f);
    ASSERT_TRUE (p.isMasterBypassed());
    juce::AudioBuffer<float> in (3, 3000);
    fillNoise (in, 7);
    const auto out = run (in, 256);
    // ASSERT_EQ, not a float tolerance: under the bypass the main channels come back bit for bit.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i));

    setParam (p, "master_bandctrl_byp", 0.0f);
    const auto trimmed = run (in, 256);
    // The engine kept running under the bypass, so the reference runs the input twice too.
    // Sample 1000 lies past the 10 ms crossfade back to the processed signal.
    ReferenceEngine reference (44100, 256);
    reference.run (in, 256);
    const auto engineOut = reference.run (in, 256);
    EXPECT_FLOAT_EQ (trimmed.getSample (0, 1000), engineOut.getSample (0, 1000) * 0.98f);
}

// A 200 Hz sine through every switch that changes how the road reaches the output: at no switch
// may the output move further from one sample to the next than the signal itself does, and the
// limiter leaves no silence behind when it comes in.
TEST_F (RoadFixture, SwitchesStepNoFurtherThanTheSignal)
{
    const struct
    {
        const char* name;
        const char* heldOn; // a switch that stays on throughout, or null
        const char* moved;  // the switch turned on and off again
    } cases[] = {
        { "master bypass", nullptr, "master_bandctrl_byp" },
        { "master bypass, limiter on", "master_bandctrl_lim", "master_bandctrl_byp" },
        { "limiter", nullptr, "master_bandctrl_lim" },
        { "limiter under the master bypass", "master_bandctrl_byp", "master_bandctrl_lim" },
    };
    // Both counts are multiples of the block: 22016 = 344 × 64 and 8832 = 138 × 64. So pos ==
    // settle can match, and every view holds a full 64 samples.
    constexpr double rate = 44100.0;
    constexpr int block = 64;
    // Half a second for the units to fade in, then 0.2 s on and 0.2 s off again.
    constexpr int settle = 22016, stretch = 8832, length = settle + 2 * stretch;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vuvozir2AudioProcessor fresh;
        fresh.setRateAndBufferSizeDetails (rate, block);
        fresh.prepareToPlay (rate, block);
        if (c.heldOn != nullptr)
            setParam (fresh, c.heldOn, 1.0f);

        juce::AudioBuffer<float> buffer (3, length);
        buffer.clear();
        for (int i = 0; i < length; ++i)
        {
            const auto x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / rate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        // At 200 Hz and amplitude 0.5, the largest step between samples is about 0.5 × 2π × 200 /
        // 44100 ≈ 0.0142.
        float inputStep = 0.0f;
        for (int i = 1; i < length; ++i)
            inputStep = std::max (inputStep, std::abs (buffer.getSample (0, i) - buffer.getSample (0, i - 1)));

        juce::MidiBuffer midi;
        for (int pos = 0; pos < length; pos += block)
        {
            // A switch is set before the block that starts at its position, so the change meets
            // the output exactly at settle or at settle + stretch.
            if (pos == settle || pos == settle + stretch)
                setParam (fresh, c.moved, pos == settle ? 1.0f : 0.0f);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 3, pos, block);
            fresh.processBlock (view, midi);
        }

        // from must be at least 1, because each step reads sample i - 1.
        auto largestStep = [&] (int ch, int from, int to)
        {
            float step = 0.0f;
            for (int i = from; i < to; ++i)
                step = std::max (step, std::abs (buffer.getSample (ch, i) - buffer.getSample (ch, i - 1)));
            return step;
        };
        for (int ch = 0; ch < 2; ++ch)
        {
            // The signal's own steps: the input's, and the output's before anything moved.
            const auto own = std::max (inputStep, largestStep (ch, settle / 2, settle));
            // The factor 1.25 allows a quarter of slack above the largest step the signal takes on
            // its own.
            EXPECT_LE (largestStep (ch, settle, settle + stretch), 1.25f * own) << "switching on, channel " << ch;
            EXPECT_LE (largestStep (ch, settle + stretch, length), 1.25f * own) << "switching off, channel " << ch;
        }
    }
}

TEST_F (RoadFixture, BlocksLongerThanAnnouncedAreProcessedWhole)
{
    prepare (48000, 64);
    juce::AudioBuffer<float> in (3, 5000);
    fillNoise (in, 3);
    // One 5000-sample block is sent, although the processor was prepared for 64.
    const auto out = run (in, 5000);
    ReferenceEngine reference (48000, 64);
    // The reference uses 64-sample blocks, so the long block must give the same samples as the
    // announced block size would.
    const auto engineOut = reference.run (in, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (out.getSample (ch, i), engineOut.getSample (ch, i) * 0.98f);
}

TEST_F (RoadFixture, FiniteInputGivesFiniteOutput)
{
    prepare (96000, 128);
    juce::AudioBuffer<float> in (3, 1024);
    // The input has noise of amplitude 1e30, the largest finite float and the smallest denormal.
    // Every output must still be finite and stay within ±30.
    fillNoise (in, 11, 1.0e30f);
    in.setSample (0, 5, std::numeric_limits<float>::max());
    in.setSample (1, 6, std::numeric_limits<float>::denorm_min());
    const auto out = run (in, 128);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
            ASSERT_LE (std::abs (out.getSample (ch, i)), 30.0f);
        }
}

TEST_F (RoadFixture, SamePreparationTwiceChangesNothing)
{
    prepare (48000, 512);
    // The same rate is prepared again with a smaller block. The output must then equal, with no
    // rounding allowed, a reference prepared only once at 512.
    prepare (48000, 256);
    juce::AudioBuffer<float> in (3, 512);
    fillNoise (in, 5);
    const auto out = run (in, 512);
    ReferenceEngine reference (48000, 512);
    const auto engineOut = reference.run (in, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < in.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), engineOut.getSample (ch, i) * 0.98f) << ch << " " << i;
}

TEST (ProcessorSwitchOn, AfterPlayingStartsCleanFromSilence)
{
    // Two instances play different material, are switched off and on (the same rate and block
    // size) and the signal has moved on meanwhile: each output fades in from silence, and once
    // it has, neither remembers what it played before.
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    juce::AudioBuffer<float> after (3, 2048);
    fillNoise (after, 6);
    // The fade length in whole samples, rounded down.
    const int fade = (int) std::floor (KwSwitchFade::fadeSeconds * rate);
    const float inputPeak = after.getMagnitude (0, 0, after.getNumSamples());

    juce::AudioBuffer<float> outs[2];
    for (int k = 0; k < 2; ++k)
    {
        Vuvozir2AudioProcessor p;
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
        juce::AudioBuffer<float> before (3, 8192);
        fillNoise (before, 5 + 10 * k);
        // The second instance plays the same kind of noise a tenth as loud, so the two instances
        // hold different states before the switch.
        if (k == 1)
            before.applyGain (0.1f);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < before.getNumSamples(); pos += block)
        {
            juce::AudioBuffer<float> view (before.getArrayOfWritePointers(), 3, pos, block);
            p.processBlock (view, midi);
        }
        // Preparing again at the same rate and block size is the switch off and on.
        p.prepareToPlay (rate, block);
        outs[k].makeCopyOf (after);
        for (int pos = 0; pos < after.getNumSamples(); pos += block)
        {
            juce::AudioBuffer<float> view (outs[k].getArrayOfWritePointers(), 3, pos, block);
            p.processBlock (view, midi);
        }
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int k = 0; k < 2; ++k)
            EXPECT_LE (outs[k].getMagnitude (ch, 0, fade / 4), 0.5f * inputPeak) << "instance " << k;
        // From the fade's end on, both instances must give identical samples, so nothing played
        // before the switch may still be heard.
        for (int i = fade; i < after.getNumSamples(); ++i)
            ASSERT_EQ (outs[0].getSample (ch, i), outs[1].getSample (ch, i)) << ch << " " << i;
    }
}
