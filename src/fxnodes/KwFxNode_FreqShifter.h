#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwFxUnitProcBase.h"

// Second-order allpass section (a + b z^-1 + z^-2) / (1 + b z^-1 + a z^-2) for the Hilbert
// pair of the frequency shifter; states for two channels.
class BqForHilbert
{
public:
    BqForHilbert (float a, float b) noexcept : k { a, b, 1.0f, b, a } {}

    void process (float* data, int channel, int numSamples) noexcept;
    void reset() noexcept;
    void snapToZero() noexcept;

private:
    float k[5];
    float s1[2] {};
    float s2[2] {};
};

// Frequency shifter: a Hilbert pair of allpass chains (about 90 degrees apart) times a cosine
// and a sine oscillator of about -1000 .. +1000 Hz moves every frequency by the oscillator
// frequency. Knob 2 mixes the opposite sideband back in, up to ring modulation; knob 3 is
// the gain (0 to +12 dB).
class KwFxNode_FreqShifter : public KwFxUnitProcBase
{
public:
    KwFxNode_FreqShifter();
    ~KwFxNode_FreqShifter() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Oscillator frequency in Hz for a shift position (0 to 1): negative below the centre.
    static float shiftHz (float position) noexcept;

private:
    using Ramp = kw::fxnode::BlockRamp;

    BqForHilbert sections[4] { { 0.94657f, -1.94632f },
                               { 0.06338f, -0.83774f },
                               { -0.260502f, 0.02569f },
                               { 0.870686f, -1.8685f } };

    Ramp shiftRamp { 0.5f };
    Ramp nsbRamp { 0.0f };
    Ramp gainRamp { 1.0f };
    float appliedShift = 0.5f;

    float oscSampleRate = 44100.0f;
    float oscInvSampleRate = 1.0f / 44100.0f;
    float oscPhase = 0.0f;
    float oscFrequency = 0.0f;
    float oscIncrement = 0.0f;
    bool oscFalling = false;
    Ramp oscSpeedRamp { 0.0f };

    juce::dsp::LookupTableTransform<float> cosineTable;
    juce::dsp::LookupTableTransform<float> sineTable;

    juce::HeapBlock<char> branchDataA, branchDataB;
    juce::dsp::AudioBlock<float> branchA, branchB;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_FreqShifter)
};
