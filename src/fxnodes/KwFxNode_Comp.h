#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWholeBlockNode.h"

#include <limits>

// Feed-forward peak compressor, hard knee, 4:1 or 16:1 (button 1), with attack and release
// smoothing of the gain and make-up gain. One detector drives both channels.
class KwFxNode_Comp : public KwWholeBlockNode
{
public:
    KwFxNode_Comp();
    ~KwFxNode_Comp() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    bool isPrepared() const noexcept override { return smoother != nullptr; }
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Threshold in dB for a threshold position (0 to 1): -60 dB at 0, +6 dB at 1.
    static float thresholdDb (float position) noexcept;
    // Attack and release times in seconds for their knob positions.
    static float attackSeconds (float position) noexcept;
    static float releaseSeconds (float position) noexcept;

private:
    using Ramp = kw::fxnode::BlockRamp;

    float coefficient (float seconds) const noexcept;

    Ramp thresholdRamp { 1.0f };
    Ramp makeUpRamp { 0.0f };
    Ramp attackRamp { 0.5f };
    Ramp releaseRamp { 0.5f };

    float threshold = 1.0f;
    float ratio = 4.0f;
    float invRatio = 0.25f;
    float exponent = -0.75f;
    float thresholdFactor = 1.0f;
    // What thresholdFactor and the make-up ramp's target were last worked out from: their
    // powers are worked out again only when these move.
    float factorThreshold = std::numeric_limits<float>::quiet_NaN();
    float factorInvRatio = std::numeric_limits<float>::quiet_NaN();
    float makeUpPosition = std::numeric_limits<float>::quiet_NaN();

    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float fastReleaseCoef = 0.0f;

    float envelope = 0.0f;
    float smoothedGain = 1.0f;
    float unityTarget = 1.0f;

    void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                            const ParamData& paramData, const ModActiveFlags& modActive,
                            const juce::dsp::AudioBlock<float>& modSignals, const kw::fxnode::KnobControls& control) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Comp)
};
