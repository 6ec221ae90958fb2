#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "EnvDetectorForLimiter.h"

// The last stage of the master road: a stereo-linked peak limiter with a 1 ms look-ahead that
// keeps the output at or below -0.1 dBFS. The signal is delayed by the look-ahead; a peak hold
// as long as the delay feeds a two-speed envelope (1 ms attack, 10 ms release) whose inverse is
// the gain. The engine decides when it runs: process() while the limiter is switched on, one
// reset() after it has been switched off, and getLatencySamples() as the plug-in latency while on.
// After the gain the output is clipped at the ceiling, on purpose: the envelope meets a peak only
// within about 1 % and the hold may end before a larger sample leaves the delay, so the envelope
// alone lets single peaks through up to a tenth of a dB over the ceiling. The promised ceiling holds
// for every sample instead, at the price of a hard edge of 0.1 dB at most on those peaks.
class KwLimiter
{
public:
    class FastEnvelope : public EnvDetectorForLimiter
    {
    public:
        ~FastEnvelope() override;

        // A coefficient c covers 99 % of a step in tc seconds.
        void setCoef() override;
        float getCoef() const noexcept { return coef; }

    private:
        float coef = 0.0f;
    };

    KwLimiter();

    // Allocates the work storage and recomputes the look-ahead for the new sample rate; the
    // caller must report getLatencySamples() again afterwards.
    void prepare (const juce::dsp::ProcessSpec& newSpec);
    // Clears the delay and the detector; the next look-ahead's worth of output is silence.
    void reset();
    // Limits the first one or two channels of the block in place, delayed by the look-ahead.
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    // While the limiter is switched off its delay keeps taking the input (the block passes
    // untouched), so that switching on finds the look-ahead full instead of silent.
    void feed (const juce::dsp::AudioBlock<float>& block) noexcept;
    // At switching on: the detector takes the largest peak waiting in the delay at once, so the
    // ceiling holds from the first sample out.
    void primeDetector() noexcept;

    // Look-ahead in samples: the delay the limiter adds while it runs.
    int getLatencySamples() const noexcept { return lookAhead; }
    float getCeiling() const noexcept { return ceiling; }
    const FastEnvelope& getAttackEnvelope() const noexcept { return attackEnvelope; }
    const FastEnvelope& getReleaseEnvelope() const noexcept { return releaseEnvelope; }

private:
    void processChunk (const juce::dsp::AudioBlock<float>& block) noexcept;

    juce::dsp::ProcessSpec spec { 1000.0, 10, 2 };
    // -0.1 dB full scale.
    const float ceiling;
    int lookAhead = 1;
    int holdCounter = 0;
    float heldPeak = 1.0f;
    FastEnvelope attackEnvelope;
    FastEnvelope releaseEnvelope;
    float envelope = 1.0f;
    int ringMask = 1023;
    int writeIndex = 0;

    juce::HeapBlock<char> ringStorage, gainStorage, linkedPeakStorage, rectifiedStorage;
    juce::dsp::AudioBlock<float> ring, gain, linkedPeak, rectified;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwLimiter)
};
