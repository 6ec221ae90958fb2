#pragma once

#include "dsp/KwFxNodeBlocks.h"

// Haas delay: each channel delayed by its own short time (0.5 to 40 ms, or one sample with
// its knob at 0) without feedback or filtering, then raised by 0 to +12 dB. Against the dry
// signal this moves the stereo image. Knobs: left delay, right delay, gain; no buttons.
class KwFxNode_Haas : public KwFxUnitProcBase
{
public:
    KwFxNode_Haas() = default;
    ~KwFxNode_Haas() override = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Seconds for a delay knob: 0 at exactly 0 (read as one sample), else 0.5 ms to 40 ms.
    static float haasTime (float knob) noexcept;

    static constexpr float longestTime = 0.04f;

private:
    std::array<kw::fxnode::RingReadCache, 2> reads {};
    float leftTimeTarget = 0.0f;
    float rightTimeTarget = 0.0f;
    kw::fxnode::TimeGlide timeGlide;
    // Applied per sample.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain { 1.0f };
};
