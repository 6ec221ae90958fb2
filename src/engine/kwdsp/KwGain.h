#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kw::kwdsp
{

// A gain ramp on a block: sample by sample while it glides, as one constant once it has
// settled, and not at all at exactly 1, which would hand back every sample unchanged.
template <typename Ramp>
void applyGain (juce::dsp::AudioBlock<float>& block, Ramp& ramp) noexcept
{
    if (ramp.isSmoothing())
        block.multiplyBy (ramp);
    else if (ramp.getTargetValue() != 1.0f)
        block.multiplyBy (ramp.getTargetValue());
}

} // namespace kw::kwdsp
