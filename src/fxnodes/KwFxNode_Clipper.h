#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWholeBlockNode.h"

// Input gain into a fixed waveshaper of fast sines, a fast arctangent and a Gaussian-like
// window, hard-limited to +-1; then a high-pass, a low-pass and the level (-12 to 0 dB).
class KwFxNode_Clipper : public KwWholeBlockNode
{
public:
    KwFxNode_Clipper();
    ~KwFxNode_Clipper() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    bool isPrepared() const noexcept override { return hpFilter != nullptr; }
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // The transfer curve y(m) for m = gain x input, always within -1 .. 1.
    static float shape (float m) noexcept;

private:
    using Ramp = kw::fxnode::BlockRamp;

    Ramp gainRamp { 0.0f };
    Ramp lpPosRamp { 1.0f };
    Ramp hpPosRamp { 0.0f };
    Ramp levelRamp { 1.0f };

    void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                            const ParamData& paramData, const ModActiveFlags& modActive,
                            const juce::dsp::AudioBlock<float>& modSignals, const kw::fxnode::KnobControls& control) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Clipper)
};
