#pragma once

#include "dsp/KwNodeControls.h"
#include "dsp/KwShapeTable.h"

// State-variable filter whose output morphs from low-pass (knob 1 at 0) through band-pass
// (0.5) to high-pass (1). Knob 2 is the cutoff (35 Hz to 20 kHz), knob 3 the resonance.
class KwFxNode_SVF : public KwFxUnitProcBase
{
public:
    KwFxNode_SVF();
    ~KwFxNode_SVF() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Equal-power weights of the three outputs for a type value between 0 and 1.
    void calcFiltOutFactors (float type) noexcept;

private:
    void updateCoefficients (float smoothedCutoff, float type) noexcept;

    float twiceSampleRate = 20000.0f;
    float halfInvSampleRate = 0.5f / 10000.0f;
    float cutoffKnob = 0.5f;

    float g = 0.0f;
    float damping = 0.97f;
    float feedbackDivisor = 1.0f;

    float s1[2] = { 0.0f, 0.0f };
    float s2[2] = { 0.0f, 0.0f };

    float lpWeight = 1.0f;
    float bpWeight = 0.0f;
    float hpWeight = 0.0f;

    float smoothedCutoff = 0.0f;

    kw::fxnode::BlockRamp typeRamp { 0.0f };
    kw::fxnode::BlockRamp resoRamp { 0.0f };

    KwShapeTable sqrtTable;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_SVF)
};
