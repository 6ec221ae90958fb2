#include "dsp/KwLfoNode.h"

#include "support/NodeCallBuffers.h"

#include <gtest/gtest.h>

namespace
{
// Notes what the base hands on; its phase block is the prepared block size long.
class LfoProbe : public KwLfoNode
{
public:
    void prepare (const juce::dsp::ProcessSpec& newSpec) override
    {
        spec = newSpec;
        createPhasor (spec);
    }

    int calls = 0, samples = 0, channels = 0, blockSamples = 0, controlSamples = 0;

protected:
    void processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels, const ParamData&,
                          const kwnode::BlockControls& controls) override
    {
        ++calls;
        samples = numSamples;
        channels = numChannels;
        blockSamples = (int) block.getNumSamples();
        controlSamples = controls.numSamples;
    }
};

struct LfoCall
{
    int unitChannels, unitSamples, numSamples;
    // 0: the node is not called.
    int expectedSamples, expectedChannels;
};
} // namespace

// The node sees no more samples than the unit asked for, its block holds or its phase block (the
// prepared block size, 64 here) covers, at most two channels, and no call for nothing.
TEST (KwLfoNode, HandsOnWhatThePhaseBlockCovers)
{
    const LfoCall calls[] = {
        { 2, 64, 64, 64, 2 },  { 2, 128, 128, 64, 2 }, { 2, 32, 64, 32, 2 }, { 1, 64, 16, 16, 1 },
        { 3, 64, 64, 64, 2 },  { 2, 64, 0, 0, 0 },     { 2, 64, -5, 0, 0 },
    };

    for (const auto& c : calls)
    {
        LfoProbe node;
        node.prepare ({ 48000.0, 64, 2 });
        NodeCallBuffers buffers (c.unitChannels, c.unitSamples);
        node.processBlock (juce::dsp::ProcessContextReplacing<float> (buffers.block), buffers.modulation, ParamData {}, ModActiveFlags {}, c.numSamples);

        SCOPED_TRACE (testing::Message() << "unit block " << c.unitChannels << " x " << c.unitSamples << ", " << c.numSamples << " asked");
        EXPECT_EQ (node.calls, c.expectedSamples > 0 ? 1 : 0);
        EXPECT_EQ (node.samples, c.expectedSamples);
        EXPECT_EQ (node.blockSamples, c.expectedSamples);
        EXPECT_EQ (node.controlSamples, c.expectedSamples);
        EXPECT_EQ (node.channels, c.expectedChannels);
    }
}
