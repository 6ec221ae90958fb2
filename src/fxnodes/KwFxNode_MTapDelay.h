#pragma once

#include "dsp/FcractionalDelay.h"
#include "dsp/KwFxNodeBlocks.h"

// Multi-tap delay: per channel a cascade of four fractional lines whose times shrink
// geometrically by a spacing factor; the first three lines are the audible taps and the
// fourth feeds back into the cascade input. Knobs: time, spread (tap spacing), feedback,
// cutoff; buttons: sync, width (shorter right time and crossed feedback), (none), high-pass
// mode.
class KwFxNode_MTapDelay : public KwFxUnitProcBase
{
public:
    KwFxNode_MTapDelay() = default;
    ~KwFxNode_MTapDelay() override = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Gain of one pass from the fourth line back into the cascade for the feedback knob as the
    // node limits it: 0.08 at the bottom, past 1 near the top.
    static float feedbackGainFor (float position) noexcept;

    // Ratio between the times of neighbouring lines for u = 1 - spread: 0.9 at u = 1 down to
    // 0.25 at u = 0.
    static float spacingFactor (float u) noexcept;

    static constexpr int numLines = 4;

private:
    std::array<FcractionalDelay, numLines> lines;
    float leftTimeTarget = 0.0f;
    float rightTimeTarget = 0.0f;
    kw::fxnode::TimeGlide timeGlide;
    // Per channel: the filtered sum of input and feedback that enters line 1 at the next sample.
    std::array<float, 2> cascadeInput {};
    bool widthOn = false;

    kw::fxnode::BlockRamp writeGain { 1.0f };
    kw::fxnode::BlockRamp feedback { 0.5f };
    kw::fxnode::BlockRamp hpPosition { 0.0f };
    kw::fxnode::BlockRamp lpPosition { 1.0f };
    // Follows button 3, which has no audible effect.
    kw::fxnode::BlockRamp button3 { 0.0f };
    // Advanced once per sample.
    kw::fxnode::BlockRamp spacing { 0.5f };
};
