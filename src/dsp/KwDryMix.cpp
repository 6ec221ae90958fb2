/*
 * Blends a dry signal into the processed output by a linearly ramped weight. prepare sets the ramp
 * length and grows the per-sample weight buffer; jumpTo and moveTo set the weight to 0 or 1. apply
 * either copies the dry signal straight in when the weight rests, or expands the ramp into
 * per-sample weights and hands them to crossfade.
 */
#include "KwDryMix.h"

void KwDryMix::prepare (int steps, int maxBlockSize)
{
    // The buffer only grows; a smaller block size keeps the larger buffer.
    if (maxBlockSize > capacity)
    {
        capacity = maxBlockSize;
        weights.allocate ((size_t) capacity, true);
    }
    weight.reset (steps);
}

void KwDryMix::jumpTo (bool dry) noexcept
{
    weight.setCurrentAndTargetValue (dry ? 1.0f : 0.0f);
}

void KwDryMix::moveTo (bool dry) noexcept
{
    weight.setTargetValue (dry ? 1.0f : 0.0f);
}

void KwDryMix::apply (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry, int numChannels,
                      int numSamples, float wetGain) noexcept
{
    const int n = juce::jmin (numSamples, capacity, (int) output.getNumSamples());
    const int channels = juce::jmin (numChannels, (int) output.getNumChannels(), dry.getNumChannels());
    const int drySamples = juce::jmin (n, dry.getNumSamples());

    // At rest the weight is 0 or 1. At 1 the dry signal replaces the output and wetGain is not
    // applied; at 0 the output is left untouched.
    if (! weight.isSmoothing())
    {
        if (weight.getCurrentValue() != 0.0f)
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::copy (output.getChannelPointer ((size_t) ch), dry.getReadPointer (ch),
                                                   drySamples);
        return;
    }

    // One ramp step per sample, so a ramp of N steps ends after N samples, however the blocks
    // split them.
    for (int i = 0; i < n; ++i)
        weights[i] = weight.getNextValue();
    crossfade (output, dry, channels, drySamples, weights.get(), wetGain);
}

void KwDryMix::crossfade (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry,
                          int numChannels, int numSamples, const float* dryWeights, float wetGain) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = output.getChannelPointer ((size_t) ch);
        const auto* in = dry.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = out[i] * wetGain * (1.0f - dryWeights[i]) + in[i] * dryWeights[i];
    }
}
