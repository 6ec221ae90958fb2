#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWholeBlockNode.h"

// Bit-depth reduction (2 to 16 bits, continuous) and sample-and-hold down to 0.3 % of the
// sample rate, followed by a high-pass and a low-pass. Button 1 picks plain rounding (off) or
// error-feedback rounding with a little dither (on).
class KwFxNode_Lofi : public KwWholeBlockNode
{
public:
    KwFxNode_Lofi();
    ~KwFxNode_Lofi() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    bool isPrepared() const noexcept override { return hpFilter != nullptr; }
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Replaces the random seed drawn at construction, so a render can be repeated. Call it
    // before processing, never from the audio thread while it runs.
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

private:
    using Ramp = kw::fxnode::BlockRamp;

    void updateFilters();

    Ramp bitDepthRamp { 1.0f };
    Ramp holdRamp { 1.0f };
    Ramp lpPosRamp { 1.0f };
    Ramp hpPosRamp { 0.0f };

    bool holdEnabled = false;
    int holdCounter = 0;

    float errorAccu[2] {};
    float lastOut[2] {};
    float heldValue[2] {};

    float ditherLevel = 0.001f;
    juce::Random random;

    float holdRateLo = 0.0f;
    float holdRateHi = 0.0f;

    void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                            const ParamData& paramData, const ModActiveFlags& modActive,
                            const juce::dsp::AudioBlock<float>& modSignals, const kw::fxnode::KnobControls& control) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Lofi)
};
