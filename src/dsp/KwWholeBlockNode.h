#pragma once

#include "KwFxNodeBlocks.h"

// Base of the nodes that work sample by sample on the whole of what the unit hands over (the
// drive and dynamics nodes, the bit crusher), reading their knobs through KnobControls.
class KwWholeBlockNode : public KwFxUnitProcBase
{
public:
    // False while the node lacks what processWholeBlock works with, before its prepare; then
    // processBlock does nothing.
    virtual bool isPrepared() const noexcept { return true; }

    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) final;

protected:
    // Replaces the first numSamples samples (at least one) of the first numChannels channels
    // (at most two) of block by the node's wet signal. The modulation and the controls are
    // those processBlock was handed.
    virtual void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                    const ParamData& paramData, const ModActiveFlags& modActive,
                                    const juce::dsp::AudioBlock<float>& modSignals,
                                    const kw::fxnode::KnobControls& control) = 0;
};
