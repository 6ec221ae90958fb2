#include "KwSwitchFade.h"

#include <cmath>

bool KwSwitchFade::switchOn (double sampleRate, int maxBlockSize)
{
    if (maxBlockSize > capacity)
    {
        capacity = maxBlockSize;
        gains.allocate ((size_t) capacity, true);
        weights.allocate ((size_t) capacity, true);
    }
    const int steps = (int) std::floor (fadeSeconds * sampleRate);
    onGain.reset (steps);
    dryWeight.reset (steps);

    const bool afterAudio = audioRan.exchange (false);
    restart.store (afterAudio ? fadeIn : settle);
    return afterAudio;
}

bool KwSwitchFade::begin (bool hostBypassed) noexcept
{
    if (! audioRan.load (std::memory_order_relaxed))
        audioRan.store (true, std::memory_order_relaxed);

    const float target = hostBypassed ? 1.0f : 0.0f;
    switch (restart.exchange (none))
    {
        case fadeIn:
            onGain.setCurrentAndTargetValue (0.0f);
            onGain.setTargetValue (1.0f);
            dryWeight.setCurrentAndTargetValue (target);
            break;
        case settle:
            onGain.setCurrentAndTargetValue (1.0f);
            dryWeight.setCurrentAndTargetValue (target);
            break;
        default:
            dryWeight.setTargetValue (target);
            break;
    }
    return dryWeight.isSmoothing() || dryWeight.getCurrentValue() != 0.0f;
}

void KwSwitchFade::crossfade (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry,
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

void KwSwitchFade::process (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry,
                            int numChannels, int numSamples) noexcept
{
    const int n = juce::jmin (numSamples, capacity, (int) output.getNumSamples());
    const int channels = juce::jmin (numChannels, (int) output.getNumChannels());
    const bool mixing = dryWeight.isSmoothing() || dryWeight.getCurrentValue() != 0.0f;

    if (mixing)
    {
        const int dryChannels = juce::jmin (channels, dry.getNumChannels());
        const int drySamples = juce::jmin (n, dry.getNumSamples());
        if (! dryWeight.isSmoothing())
        {
            // Bypassed: the dry input as it is.
            for (int ch = 0; ch < dryChannels; ++ch)
                juce::FloatVectorOperations::copy (output.getChannelPointer ((size_t) ch), dry.getReadPointer (ch),
                                                   drySamples);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                weights[i] = dryWeight.getNextValue();
            crossfade (output, dry, dryChannels, drySamples, weights.get(), 1.0f);
        }
    }

    if (onGain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            gains[i] = onGain.getNextValue();
        for (int ch = 0; ch < (int) output.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (output.getChannelPointer ((size_t) ch), gains.get(), n);
    }
}
