#pragma once

#include "dsp/KwRealtime.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The weight of a dry signal against the processed one in an output, and the blend it makes:
// out = out x wetGain x (1 - w) + dry x w, sample by sample, w ramped linearly between 0 (the
// processed signal) and 1 (the dry one alone). Both bypasses use it, each with its own ramp time.
class KwDryMix
{
public:
    // Not on the audio thread, with no block in flight: ramps of `steps` samples, blocks of up to
    // maxBlockSize samples.
    void prepare (int steps, int maxBlockSize);

    // Audio thread: the weight set at once (nothing before it to fade from), or ramped to.
    void jumpTo (bool dry) noexcept;
    void moveTo (bool dry) noexcept;

    bool isRamping() const noexcept { return weight.isSmoothing(); }
    // Whether the output needs the dry signal at all.
    bool needsDry() const noexcept { return weight.isSmoothing() || weight.getCurrentValue() != 0.0f; }

    // Audio thread, when needsDry(): blends the dry signal into the output for the channels and
    // samples given (the dry signal as it is once the weight rests at 1), and moves the ramp on.
    void apply (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry, int numChannels,
                int numSamples, float wetGain) noexcept KW_NONBLOCKING;

private:
    static void crossfade (juce::dsp::AudioBlock<float>& output, const juce::AudioBuffer<float>& dry,
                           int numChannels, int numSamples, const float* dryWeights, float wetGain) noexcept
        KW_NONBLOCKING;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> weight { 0.0f };
    juce::HeapBlock<float> weights;
    int capacity = 0;
};
