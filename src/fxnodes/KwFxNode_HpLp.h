/*
 * Declares the high-pass into low-pass node. Its state is three block ramps, whose targets prepare
 * reads to tune the filters; so before any knob arrives the filters sit at the ends of their
 * position ranges and the gain stays at unity.
 */
#pragma once

#include "dsp/KwNodeControls.h"

// First-order high-pass (knob 1) into first-order low-pass (knob 2), then a gain of 0 to
// +12 dB (knob 3). No entry or exit scaling.
class KwFxNode_HpLp : public KwFxUnitProcBase
{
public:
    KwFxNode_HpLp() = default;
    ~KwFxNode_HpLp() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

private:
    void setHighPassPosition (float position) noexcept;
    void setLowPassPosition (float position) noexcept;

    // Positions start at the opposite ends of 0..1. The gain ramp holds a linear gain, so 1.0 here
    // means 0 dB.
    kw::fxnode::BlockRamp lpRamp { 1.0f };
    kw::fxnode::BlockRamp hpRamp { 0.0f };
    kw::fxnode::BlockRamp gainRamp { 1.0f };

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_HpLp)
};
