#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWholeBlockNode.h"

// Sine waveshaper overdrive: the drive scales the signal into one period of a sine, the
// output is normalised by the shaper's value at the drive, then high-passed, low-passed and
// set to its level (-24 to 0 dB).
class KwFxNode_Drive : public KwWholeBlockNode
{
public:
    KwFxNode_Drive();
    ~KwFxNode_Drive() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    bool isPrepared() const noexcept override { return hpFilter != nullptr; }
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // The shaper: the fast sine, with its argument first brought into -pi .. pi, where the
    // approximation is a sine. Beyond that the rational form would grow without bound.
    static float shape (float x) noexcept;

private:
    using Ramp = kw::fxnode::BlockRamp;

    Ramp driveRamp { 0.0f };
    Ramp hpPosRamp { 0.0f };
    Ramp lpPosRamp { 1.0f };
    Ramp levelRamp { 1.0f };

    void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                            const ParamData& paramData, const ModActiveFlags& modActive,
                            const juce::dsp::AudioBlock<float>& modSignals, const kw::fxnode::KnobControls& control) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Drive)
};
