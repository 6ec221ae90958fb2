/*
 * Does nothing in any callback, so the block passes through unchanged and no state is kept.
 */
#include "KwFxNode_None.h"

void KwFxNode_None::prepare (const juce::dsp::ProcessSpec&) {}
void KwFxNode_None::reset() {}

void KwFxNode_None::processBlock (const juce::dsp::ProcessContextReplacing<float>&, juce::dsp::AudioBlock<float>&,
                                  const ParamData&, const ModActiveFlags&, int)
{
}

void KwFxNode_None::setCurParamState (std::array<float, 5>, std::array<float, 4>) {}
