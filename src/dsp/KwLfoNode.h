#pragma once

#include "KwNodeControls.h"

// Base of the nodes whose LFO the phasor writes into phaseBlock, one phase per sample and
// channel. A call works on what the phase block covers: no more samples than the unit hands
// over or the phase block holds, and the first two channels.
class KwLfoNode : public KwFxUnitProcBase
{
protected:
    // Replaces the first numChannels (one or two, at most) channels of block, numSamples long
    // (at least one), by the node's wet signal. The controls read the knobs with their
    // modulation for the same samples.
    virtual void processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                  const ParamData& paramData, const kwnode::BlockControls& controls) = 0;

public:
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) final;
};
