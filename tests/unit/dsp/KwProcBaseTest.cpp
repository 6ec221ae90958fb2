/*
 * Checks KwProcBase::processModSig, which writes one control's modulation into a one-channel
 * output from the slots stored in a ModDepData record. Each test builds a fresh record, sets slots
 * through setSlot, offers ten constant source channels from SourceSignals, and prefills the output
 * with 7 so an untouched output stays visible. As the case comments show, source s reads channel s
 * - 1 and source 0 reads nothing, while knob 1 gives depth +1, knob 0 gives -1 and knob 0.5 gives
 * none. The cases cover no active slot, summing and clipping to -1..1, reading only the named
 * control's slots, and an empty source block.
 */
#include "dsp/KwProcBase.h"
#include "engine/ModDepData.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Samples in every source and output block; the output checks compare each of them.
constexpr int numSamples = 8;

// Ten modulation signals; channel k holds the constant level (k + 1) / 10.
struct SourceSignals
{
    // Channel k holds (k + 1) / 10 in each sample, e.g. channel 2 holds 0.3, so every sum in the
    // cases can be worked out by hand.
    SourceSignals()
    {
        for (int ch = 0; ch < 10; ++ch)
        {
            data[(size_t) ch].assign (numSamples, 0.1f * (float) (ch + 1));
            // The pointer is taken after assign has sized the vector, so it points at the storage
            // the block will read.
            channels[ch] = data[(size_t) ch].data();
        }
    }

    // The block refers to the channels array, so it is valid only while this SourceSignals lives.
    juce::dsp::AudioBlock<float> block() { return { channels, 10, (size_t) numSamples }; }

    std::array<std::vector<float>, 10> data;
    float* channels[10] {};
};

// Prefilled with 7, a level the clipped results never reach, so a call that leaves the output
// alone is told apart from one that writes.
struct Output
{
    std::vector<float> data = std::vector<float> (numSamples, 7.0f);
    float* channel = data.data();
    // The block points at the member channel, which points into data, so all three belong to one
    // Output object.
    juce::dsp::AudioBlock<float> block { &channel, 1, (size_t) numSamples };
};

// Control and slot are both written from 1 as two digits, e.g. control 4 and slot 1 give the
// suffix 52, and unit 1 of the low band is used throughout.
void setSlot (ModDepData& record, int control, int slot, int source, float depthKnob)
{
    const auto digits = juce::String (control + 1) + juce::String (slot + 1);
    record.isContain ("low_unit1_modsrc" + digits, (float) source);
    record.isContain ("low_unit1_moddep" + digits, depthKnob);
}
} // namespace

TEST (ProcessModSig, WithoutActiveSlotsReturnsFalseAndLeavesTheOutput)
{
    ModDepData record;
    record.createParamMap (0, 0);
    setSlot (record, 1, 0, 3, 0.5f); // a source without depth
    SourceSignals sources;
    Output out;

    // Knob 0.5 is depth zero, so the slot naming source 3 does not count as active for control 1.
    EXPECT_FALSE (KwProcBase::processModSig (sources.block(), out.block, record, 1, numSamples));
    EXPECT_EQ (out.data, std::vector<float> (numSamples, 7.0f));
}

TEST (ProcessModSig, SumsTheActiveSlotsOfTheControlAndClips)
{
    // Two slots of control 4, given as source and knob each, and the level expected in every
    // output sample.
    struct Case { int sourceA; float knobA; int sourceB; float knobB; float expected; };
    // Knob 1 gives depth +1, knob 0 gives depth -1.
    const Case cases[] = {
        { 3, 1.0f, 0, 0.5f, 0.3f },  // slot A only: channel 2 (0.3) x 1
        { 0, 0.5f, 5, 0.0f, -0.5f }, // slot B only: channel 4 (0.5) x -1
        { 2, 1.0f, 4, 1.0f, 0.6f },  // both: 0.2 + 0.4
        { 9, 1.0f, 8, 1.0f, 1.0f },  // 0.9 + 0.8 clipped to 1
        { 10, 0.0f, 7, 0.0f, -1.0f } // -1.0 - 0.7 clipped to -1
    };

    for (const auto& c : cases)
    {
        // A fresh record per case, so no slot set by an earlier case carries over.
        ModDepData record;
        record.createParamMap (0, 0);
        setSlot (record, 4, 0, c.sourceA, c.knobA);
        setSlot (record, 4, 1, c.sourceB, c.knobB);
        SourceSignals sources;
        Output out;

        EXPECT_TRUE (KwProcBase::processModSig (sources.block(), out.block, record, 4, numSamples));

        // The sources are constant, so every sample must carry the same expected level.
        for (const auto x : out.data)
            EXPECT_NEAR (x, c.expected, 1.0e-6f) << c.sourceA << " " << c.sourceB;
    }
}

TEST (ProcessModSig, ReadsOnlyTheControlsOwnSlots)
{
    ModDepData record;
    record.createParamMap (0, 0);
    // Only slot 2 of control 0 is set: source 1 reads channel 0 at 0.1 with depth +1.
    setSlot (record, 0, 1, 1, 1.0f);
    SourceSignals sources;

    // Controls 1 to 4 have no slot set and must report nothing to do.
    for (int control = 1; control < 5; ++control)
    {
        Output out;
        EXPECT_FALSE (KwProcBase::processModSig (sources.block(), out.block, record, control, numSamples)) << control;
    }

    Output out;
    EXPECT_TRUE (KwProcBase::processModSig (sources.block(), out.block, record, 0, numSamples));
    EXPECT_NEAR (out.data[0], 0.1f, 1.0e-6f);
}

TEST (ProcessModSig, SourceWithoutSignalContributesNothing)
{
    ModDepData record;
    record.createParamMap (0, 0);
    setSlot (record, 2, 0, 4, 1.0f);
    Output out;
    // An empty block has no channels, so the slot's source 4 finds no signal; the slot still
    // counts as active and the output is overwritten with 0 rather than left at 7.
    const juce::dsp::AudioBlock<float> noSources {};

    EXPECT_TRUE (KwProcBase::processModSig (noSources, out.block, record, 2, numSamples));
    EXPECT_EQ (out.data, std::vector<float> (numSamples, 0.0f));
}
