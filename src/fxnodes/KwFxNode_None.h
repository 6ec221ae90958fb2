#pragma once

#include "dsp/KwFxUnitProcBase.h"

// The empty effect: leaves the block as it is. Also what any unknown effect type builds.
class KwFxNode_None : public KwFxUnitProcBase
{
public:
    KwFxNode_None() = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;
};
