/*
 * Helpers for fx nodes: a linear ramp and its length, a fast exponential, two curves over a range,
 * and a knob reader that adds the block's modulation peak.
 */
#pragma once

#include "engine/KwFxUnitProcBase.h"

#include <cmath>

// Stand-ins for the shared node blocks until those land; to be replaced by them.
namespace kw::fxstandin
{
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

inline void setRampLength (Ramp& ramp, double seconds, double sampleRate)
{
    // Steps are whole samples, rounded down: 0.01 s at 48 kHz gives 480.
    ramp.reset ((int) std::floor (seconds * sampleRate));
}

inline float fexp (float x) noexcept { return juce::dsp::FastMathApproximations::exp (x); }

inline float lawE (float x) noexcept { return (fexp (2.9957323f * x) - 1.0f) / 19.0f; }

inline float expMap (float p, float lo, float hi) noexcept
{
    // Works in logs, so lo and hi must be above 0; p = 0.5 from 20 to 20000 gives about 632.
    const auto lnLo = std::log (lo);
    return std::exp (lnLo + (std::log (hi) - lnLo) * p);
}

inline float knobValue (const ParamData& params, int knob, const juce::dsp::AudioBlock<float>& modSignals,
                        const ModActiveFlags& modActive, int numSamples, float modLo, float modHi,
                        float plainLo, float plainHi) noexcept
{
    // Knobs count from 1, modulation flags and channels from 0.
    const auto index = knob - 1;
    if (modActive[(size_t) index] && numSamples > 0)
    {
        const auto peak = juce::FloatVectorOperations::findMaximum (modSignals.getChannelPointer ((size_t) index), numSamples);
        return juce::jlimit (modLo, modHi, params.knob (knob) + peak);
    }
    return juce::jlimit (plainLo, plainHi, params.knob (knob));
}
} // namespace kw::fxstandin
