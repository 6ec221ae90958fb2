#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWholeBlockNode.h"

// Transient shaper. Four envelope followers on the rectified sum of both channels form a fast
// pair (attack emphasis) and a slow pair (sustain emphasis); their summed differences scale a
// lightly smoothed copy of the input, which is added back to it. Make-up gain follows.
class KwFxNode_EnvShape : public KwWholeBlockNode
{
public:
    KwFxNode_EnvShape();
    ~KwFxNode_EnvShape() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

private:
    using Ramp = kw::fxnode::BlockRamp;

    void setAttackEmphasis (float a) noexcept;
    void setSustainEmphasis (float b) noexcept;

    static constexpr float centreAttack = 0.0316228f; // 10^-1.5
    static constexpr float centreDecay = 0.9999683f;  // 1 - 10^-4.5

    Ramp gainRamp { 0.0f };
    Ramp attackRamp { 0.5f };
    Ramp sustainRamp { 0.5f };

    // The emphasis values the coefficients were last computed for.
    float appliedAttack = 0.5f;
    float appliedSustain = 0.5f;

    float env[4] {};
    float attackCoef[4] { centreAttack, centreAttack, 0.0398107f, 0.0398107f };
    float decayCoef[4] { 0.9996019f, 0.9996019f, centreDecay, centreDecay };

    float smoothed[2] {};
    float newWeight = 0.982f;
    float oldWeight = 0.018f;

    void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                            const ParamData& paramData, const ModActiveFlags& modActive,
                            const juce::dsp::AudioBlock<float>& modSignals, const kw::fxnode::KnobControls& control) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_EnvShape)
};
