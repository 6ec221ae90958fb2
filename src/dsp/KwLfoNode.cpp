/*
 * Trims each call to what both the output and the phase block hold, then hands the rest to the
 * node's LFO processing. Example: with 512 samples asked for and a 256-sample phase block, only
 * the first 256 are replaced.
 */
#include "KwLfoNode.h"

void KwLfoNode::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                              juce::dsp::AudioBlock<float>& modSignals,
                              const ParamData& paramData,
                              const ModActiveFlags& modActive,
                              int numSamples)
{
    auto& output = context.getOutputBlock();
    numSamples = juce::jmin (numSamples, (int) output.getNumSamples(), (int) phaseBlock.getNumSamples());

    if (numSamples < 1)
        return;

    auto block = output.getSubBlock (0, (size_t) numSamples);
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);
    const kwnode::BlockControls controls { paramData, modSignals, modActive, numSamples };
    processLfoBlock (block, numSamples, numChannels, paramData, controls);
}
