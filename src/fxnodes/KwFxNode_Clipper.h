#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwFxUnitProcBase.h"

// Input gain into a fixed waveshaper of fast sines, a fast arctangent and a Gaussian-like
// window, hard-limited to +-1; then a high-pass, a low-pass and the level (-12 to 0 dB).
class KwFxNode_Clipper : public KwFxUnitProcBase
{
public:
    KwFxNode_Clipper();
    ~KwFxNode_Clipper() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // The transfer curve y(m) for m = gain x input, always within -1 .. 1.
    static float shape (float m) noexcept;

private:
    using Ramp = kw::fxnode::BlockRamp;

    Ramp gainRamp { 0.0f };
    Ramp lpPosRamp { 1.0f };
    Ramp hpPosRamp { 0.0f };
    Ramp levelRamp { 1.0f };

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Clipper)
};
