#pragma once

#include "dsp/KwFxUnitProcBase.h"
#include "engine/VuVOZIR2_FxUnitEng.h"
#include "fxnodes/KwFxNodeFactory.h"

#include <atomic>
#include <vector>

namespace orvik_test
{
// A node that records what its unit hands it (the modulation offsets of knob 1 and the mix,
// the parameter values, the modulation flags) and outputs silence, so the unit's output is
// its dry path alone.
struct ProbeNode : KwFxUnitProcBase
{
    // The effect type the probe stands in for while installed.
    static constexpr int probeType = 21;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override
    {
        spec = newSpec;
        knob1Offsets.assign (newSpec.maximumBlockSize, 0.0f);
        mixOffsets.assign (newSpec.maximumBlockSize, 0.0f);
    }

    void reset() override { resets.fetch_add (1); }

    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context, juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& params, const ModActiveFlags& active, int numSamples) override
    {
        const auto n = (size_t) numSamples;
        std::copy (modSignals.getChannelPointer (0), modSignals.getChannelPointer (0) + n, knob1Offsets.begin());
        std::copy (modSignals.getChannelPointer (4), modSignals.getChannelPointer (4) + n, mixOffsets.begin());
        captured = numSamples;
        lastParams = params;
        lastActive = active;
        ++blocks;
        context.getOutputBlock().getSubBlock (0, n).clear();
    }

    static std::unique_ptr<KwFxUnitProcBase> make (int fxType)
    {
        return fxType == probeType ? std::make_unique<ProbeNode>() : nullptr;
    }

    static const ProbeNode* in (const VuVOZIR2_FxUnitEng& unit)
    {
        return dynamic_cast<const ProbeNode*> (&unit.getActiveNode());
    }

    std::vector<float> knob1Offsets, mixOffsets;
    int captured = 0;
    int blocks = 0;
    ParamData lastParams;
    ModActiveFlags lastActive {};
    static inline std::atomic<int> resets { 0 };
};

// Puts the probe in place of its effect type for the life of the guard.
struct ScopedProbeNodes
{
    ScopedProbeNodes() { KwFxNodeFactory::setNodeOverride (&ProbeNode::make); }
    ~ScopedProbeNodes() { KwFxNodeFactory::setNodeOverride (nullptr); }
};
} // namespace orvik_test
