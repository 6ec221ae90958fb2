/*
 * Limits the unit's block to what the node may touch, builds the knob controls once, and hands
 * both to the derived node's processWholeBlock.
 */
#include "KwWholeBlockNode.h"

void KwWholeBlockNode::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                     juce::dsp::AudioBlock<float>& modSignals,
                                     const ParamData& paramData,
                                     const ModActiveFlags& modActive,
                                     int numSamples)
{
    auto& block = context.getOutputBlock();
    // Counts past the block's own length are cut down to it; at most two channels are passed on.
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples());
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);

    // Keeps processWholeBlock's rule of at least one sample, and a node that has not been prepared
    // does nothing.
    if (numSamples <= 0 || ! isPrepared())
        return;

    const kw::fxnode::KnobControls control (paramData, modActive, modSignals, numSamples);
    processWholeBlock (block, numSamples, numChannels, paramData, modActive, modSignals, control);
}
