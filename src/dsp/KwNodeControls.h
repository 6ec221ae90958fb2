#pragma once

#include "KwFxNodeBlocks.h"

#include <cmath>

// Helpers the filter and modulation nodes share on top of the common node blocks: reading a
// knob with its modulation so that nothing out of range (NaN included) gets through, the
// block ramps that set a coefficient only when they move, and per-sample gain ramps.
// Everything here runs on the audio thread and never allocates.
namespace kwnode
{
using kw::fxnode::BlockRamp;

// v limited to [lo, hi]. A NaN lands on lo, so a bad value can never reach a table index,
// a filter coefficient or a delay position.
inline float limit (float v, float lo, float hi) noexcept
{
    return v >= lo ? (v <= hi ? v : hi) : lo;
}

// The value a block-rate ramp hands on this block: one step further while it moves, its
// target on the node's first block, where it stands from then on. Returns false when neither holds; the consumer then
// keeps whatever it derived from the ramp before.
inline bool advanceOrFirst (BlockRamp& ramp, bool firstBlock, float& value) noexcept
{
    kw::fxnode::startAtTargetOnFirstBlock (ramp, firstBlock);

    if (ramp.isSmoothing())
    {
        value = ramp.getNextValue();
        return true;
    }

    if (firstBlock)
    {
        value = ramp.getTargetValue();
        return true;
    }

    return false;
}

// Multiplies the first numSamples samples of the first numChannels channels by a ramp that
// moves one step per sample; a settled ramp is a plain gain.
inline void multiplyByRamp (juce::dsp::AudioBlock<float>& block, int numChannels, int numSamples,
                            BlockRamp& ramp) noexcept
{
    numChannels = juce::jmin (numChannels, (int) block.getNumChannels());
    numSamples = juce::jmin (numSamples, (int) block.getNumSamples());

    if (! ramp.isSmoothing())
    {
        const auto gain = ramp.getTargetValue();

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) ch), gain, numSamples);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = ramp.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            block.getChannelPointer ((size_t) ch)[i] *= gain;
    }
}

// The modulation offsets of knob `knob` (1 to 4) for this block, or nullptr while the knob
// is not modulated or the unit handed too short a block.
inline const float* modChannel (const juce::dsp::AudioBlock<float>& modSignals, const ModActiveFlags& modActive,
                                int knob, int numSamples) noexcept
{
    const auto index = knob - 1;

    if (index < 0 || index > 3 || ! modActive[(size_t) index] || numSamples < 1
        || (int) modSignals.getNumChannels() <= index || (int) modSignals.getNumSamples() < numSamples)
        return nullptr;

    return modSignals.getChannelPointer ((size_t) index);
}

inline float* modChannel (juce::dsp::AudioBlock<float>& modSignals, const ModActiveFlags& modActive, int knob,
                          int numSamples) noexcept
{
    return const_cast<float*> (modChannel (static_cast<const juce::dsp::AudioBlock<float>&> (modSignals), modActive,
                                           knob, numSamples));
}

// A knob read once per block: while modulated, the knob plus the largest offset of the block,
// limited to [modLo, modHi]; otherwise the knob limited to [plainLo, plainHi].
inline float blockValue (float knob, const float* mod, int numSamples, float modLo, float modHi,
                         float plainLo = 0.0f, float plainHi = 1.0f) noexcept
{
    if (mod != nullptr)
        return limit (knob + juce::FloatVectorOperations::findMaximum (mod, numSamples), modLo, modHi);

    return limit (knob, plainLo, plainHi);
}

// The knobs of one block together with their modulation.
struct BlockControls
{
    const float* mod (int knob) const noexcept { return modChannel (modSignals, modActive, knob, numSamples); }

    // Knob `knob` (1 to 4) by the block rule: modulated, limited to [modLo, modHi]; otherwise
    // limited to [plainLo, plainHi].
    float value (int knob, float modLo, float modHi, float plainLo = 0.0f, float plainHi = 1.0f) const noexcept
    {
        return blockValue (params.knob (knob), mod (knob), numSamples, modLo, modHi, plainLo, plainHi);
    }

    const ParamData& params;
    const juce::dsp::AudioBlock<float>& modSignals;
    const ModActiveFlags& modActive;
    int numSamples;
};

// Sets a one-pole's cutoff, kept just below half its sample rate: at or above it the
// prewarped coefficient turns negative or infinite and the filter runs away.
inline void setCutoff (kw::kwdsp::OnePoleLp<float>& filter, float hz) noexcept
{
    filter.setCutoff (limit (hz, 1.0f, 0.4999f * filter.sampleRate));
}
// Cutoff at `position` (limited to 0.00001 ... 0.999999) on the exponential range lo ... hi.
inline void setCutoffAt (kw::kwdsp::OnePoleLp<float>& filter, float position, float lo, float hi) noexcept
{
    setCutoff (filter, kw::fxnode::expRangeMap (limit (position, 0.00001f, 0.999999f), lo, hi));
}

// A node's tone high-pass and low-pass follow their position ramps over the node's cutoff
// ranges, each set again only when advanceOrFirst hands on a position.
inline void advanceToneFilters (KwFxUnitProcBase& node, BlockRamp& hpRamp, BlockRamp& lpRamp) noexcept
{
    float position = 0.0f;

    if (advanceOrFirst (hpRamp, node.firstBlock, position))
        setCutoffAt (*node.hpFilter, position, node.hpFreqMin, node.hpFreqMax);

    if (advanceOrFirst (lpRamp, node.firstBlock, position))
        setCutoffAt (*node.lpFilter, position, node.lpFreqMin, node.lpFreqMax);
}
} // namespace kwnode
