#include "dsp/KwWholeBlockNode.h"

#include "support/NodeCallBuffers.h"

#include <gtest/gtest.h>

namespace
{
// Notes what the base hands on; prepared or not as the test says.
class WholeBlockProbe : public KwWholeBlockNode
{
public:
    bool isPrepared() const noexcept override { return ready; }

    bool ready = true;
    int calls = 0, samples = 0, channels = 0;
    float knob1 = -1.0f;

protected:
    void processWholeBlock (juce::dsp::AudioBlock<float>&, int numSamples, int numChannels, const ParamData&,
                            const ModActiveFlags&, const juce::dsp::AudioBlock<float>&,
                            const kw::fxnode::KnobControls& control) override
    {
        ++calls;
        samples = numSamples;
        channels = numChannels;
        knob1 = control (1, 0.0f, 1.0f);
    }
};

struct WholeBlockCall
{
    bool prepared;
    int unitChannels, unitSamples, numSamples;
    // 0: the node is not called.
    int expectedSamples, expectedChannels;
};
} // namespace

// The node sees no more samples than the unit asked for or its block holds, at most two
// channels, the knobs of the call, and no call for nothing or before it is prepared.
TEST (KwWholeBlockNode, HandsOnTheBlockOnceItIsPrepared)
{
    const WholeBlockCall calls[] = {
        { true, 2, 64, 64, 64, 2 }, { true, 2, 32, 64, 32, 2 }, { true, 3, 64, 16, 16, 2 }, { true, 1, 64, 64, 64, 1 },
        { false, 2, 64, 64, 0, 0 }, { true, 2, 64, 0, 0, 0 },
    };

    for (const auto& c : calls)
    {
        WholeBlockProbe node;
        node.ready = c.prepared;
        NodeCallBuffers buffers (c.unitChannels, c.unitSamples);
        ParamData params;
        params[0] = 0.25f;
        node.processBlock (juce::dsp::ProcessContextReplacing<float> (buffers.block), buffers.modulation, params, ModActiveFlags {}, c.numSamples);

        SCOPED_TRACE (testing::Message() << (c.prepared ? "prepared, " : "unprepared, ") << "unit block " << c.unitChannels
                                         << " x " << c.unitSamples << ", " << c.numSamples << " asked");
        EXPECT_EQ (node.calls, c.expectedSamples > 0 ? 1 : 0);
        EXPECT_EQ (node.samples, c.expectedSamples);
        EXPECT_EQ (node.channels, c.expectedChannels);
        EXPECT_EQ (node.knob1, c.expectedSamples > 0 ? 0.25f : -1.0f);
    }
}
