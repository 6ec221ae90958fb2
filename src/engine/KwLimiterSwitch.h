#pragma once

#include "KwLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The limiter's on/off switch on the master road. Off, the signal passes untouched and
// undelayed while the limiter's delay keeps filling; on, the limiter runs and the signal is late
// by its look-ahead. A switch crossfades between the two over 10 ms, both present all the way,
// so the output neither steps nor drops out, and the ceiling holds from the first limited sample.
class KwLimiterSwitch
{
public:
    explicit KwLimiterSwitch (KwLimiter& limiterToSwitch) : limiter (limiterToSwitch) {}

    // After the limiter's own preparation; settles the switch where it stands.
    void prepare (const juce::dsp::ProcessSpec& spec, bool on);
    // Audio thread: the block in place, with the switch as it stands for this block.
    void process (const juce::dsp::AudioBlock<float>& block, bool on) noexcept;
    // Audio thread, before a block: the switch stands where it is set at once, without a crossfade.
    void jumpTo (bool on) noexcept;

    // How late the last block came out against its input: by the look-ahead times the weight
    // (0 not at all, 1 fully); per sample in weights while a switch fades, else null.
    struct Lag
    {
        int samples = 0;
        const float* weights = nullptr;
        float weight = 0.0f;
    };
    Lag getLastLag() const noexcept;
    int getFadeSamples() const noexcept { return fadeSamples; }

private:
    void crossfade (const juce::dsp::AudioBlock<float>& block) noexcept;

    KwLimiter& limiter;
    // Weight of the limited signal: 1 limited, 0 unlimited.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mix { 0.0f };
    bool running = false;
    bool lastFaded = false;
    int fadeSamples = 0;
    juce::AudioBuffer<float> unlimited;
    juce::HeapBlock<float> weights;

    JUCE_DECLARE_NON_COPYABLE (KwLimiterSwitch)
};
