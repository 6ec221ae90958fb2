#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWholeBlockNode.h"

// One tap's delay line of the pitch shifter: a 5024-sample ring, read with first-order
// allpass interpolation while the tap drifts slowly and with a four-point cubic while it
// glides fast.
class DelayLinUnit
{
public:
    static constexpr int bufferSize = 5025;
    static constexpr int ringLength = 5024;

    // Allocates the line on first use, then zeroes it and the interpolation state.
    void makeDelayLine();

    // Writes x, then reads the line `delay` samples back (12 to 5012), and advances the write
    // position. `drifting` picks the allpass, which keeps the level and the top end only while
    // the fraction of the delay moves by a small part of a sample per sample; otherwise the
    // cubic, whose gain holds at any speed.
    float writeAndRead (float x, float delay, bool drifting) noexcept;

    // The sample written `delay` whole samples before the latest one.
    float readWhole (int delay) const noexcept;

    // Zeroes the line and the interpolation state; the write position runs on.
    void clear() noexcept;

    // Continues the allpass from `previousOutput`, after the tap has been moved.
    void restartInterpolation (float previousOutput) noexcept { state = previousOutput; }

    float sampleRate = 44100.0f;

private:
    juce::AudioBuffer<float> buffer;
    int writePos = 0;
    float state = 0.0f;
};

// Pitch shifter: per channel two read taps glide through their lines half a ring apart and
// are crossfaded by position, so each tap jumps back while it is silent. Knob 1 and 2 shift
// left and right (0.5 to 3 times the pitch), knob 3 is the gain (0 to +12 dB), buttons 1 and
// 2 narrow the shift to a fine detune.
class KwFxNode_PitchShifter : public KwWholeBlockNode
{
public:
    KwFxNode_PitchShifter();
    ~KwFxNode_PitchShifter() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Shift rate in samples per sample for a knob value; the pitch ratio is 1 - rate.
    static float shiftRate (float knob, bool detune) noexcept;

private:
    using Ramp = kw::fxnode::BlockRamp;

    static constexpr int wrapSpan = 5000;
    static constexpr int halfOffset = 2500;
    static constexpr float minDelay = 12.0f;
    static constexpr float maxDelay = 5012.0f;
    static constexpr float centreDelay = 2512.0f;
    // Below this rate the allpass reads within half a decibel of unity gain, noise included;
    // it covers the Detune range and the first steps of the knobs off the centre.
    static constexpr float driftingRate = 0.0625f;

    struct Channel
    {
        Ramp rate { 0.0f };
        float tap1Delay = centreDelay;
        float tap2Delay = centreDelay;
        float weight = 0.0f;
        // Samples left of the crossfade that brings tap 1 back to the centre.
        int restFadeLeft = 0;
        DelayLinUnit tap1Line, tap2Line;
    };

    Channel channels[2];
    Ramp gainRamp { 1.0f };
    int restFadeLength = 441;

    void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                            const ParamData& paramData, const ModActiveFlags& modActive,
                            const juce::dsp::AudioBlock<float>& modSignals, const kw::fxnode::KnobControls& control) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_PitchShifter)
};
