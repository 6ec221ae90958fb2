#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace kw::kwdsp
{

// A gain ramp on a block: sample by sample while it glides, as one constant once it has
// settled, and not at all at exactly 1, which would hand back every sample unchanged.
template <typename Ramp>
void applyMovingGain (juce::dsp::AudioBlock<float>& block, Ramp& ramp) noexcept
{
    if (ramp.isSmoothing())
        block.multiplyBy (ramp);
    else
        block.multiplyBy (ramp.getTargetValue());
}

// The test for a settled 1 inline, where a small block's strips pass twenty such gains.
template <typename Ramp>
inline void applyGain (juce::dsp::AudioBlock<float>& block, Ramp& ramp) noexcept
{
    if (ramp.isSmoothing() || ramp.getTargetValue() != 1.0f)
        applyMovingGain (block, ramp);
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

// Two ramps' next values at once: each value waits for the one before it, and stepping both
// ramps in one loop lets the two chains of additions run side by side.
template <typename Ramp>
void fillRamps (Ramp& first, float* firstDest, Ramp& second, float* secondDest, int numSamples) noexcept
{
    if (! first.isSmoothing() || ! second.isSmoothing())
    {
        fillRamp (first, firstDest, numSamples);
        fillRamp (second, secondDest, numSamples);
        return;
    }

    auto a = first;
    auto b = second;

    for (int i = 0; i < numSamples; ++i)
    {
        firstDest[i] = a.getNextValue();
        secondDest[i] = b.getNextValue();
    }

    first = a;
    second = b;
}

} // namespace kw::kwdsp
