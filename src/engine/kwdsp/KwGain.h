#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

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

// The ramp's next numSamples values, exactly as that many getNextValue() calls would give
// them. The ramp runs as a local copy: a member written back each sample (it might alias the
// destination) would cost a store and a reload per value.
template <typename Ramp>
void fillRamp (Ramp& ramp, float* dest, int numSamples) noexcept
{
    if (! ramp.isSmoothing())
    {
        std::fill (dest, dest + numSamples, ramp.getTargetValue());
        return;
    }

    auto local = ramp;

    for (int i = 0; i < numSamples; ++i)
        dest[i] = local.getNextValue();

    ramp = local;
}

} // namespace kw::kwdsp
