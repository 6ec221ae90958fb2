#pragma once

#include "dsp/KwLfoNode.h"
#include "dsp/KwShapeTable.h"

// Per channel a chain of six first-order allpass stages whose common coefficient an LFO
// sweeps (knob 1 rate, knob 2 depth); the chain output returns to its input through the
// feedback saturator, a high-pass and a low-pass (knob 3 feedback, knob 4 the cutoff of the
// filter button 4 picks). The output is the chain alone: the notches appear in the unit's
// dry/wet mix. Button 2 spreads the channels' LFOs to 0.45 of a cycle.
class KwFxNode_Phaser : public KwLfoNode
{
public:
    static constexpr int numStages = 6;

    struct AllpassStage
    {
        float a = 800.0f / 44100.0f; // normalised frequency
        float k = 0.0f;              // (1 - a) / (1 + a)
        float s = 0.0f;
        float sampleRate = 44100.0f;
        float invSampleRate = 1.0f / 44100.0f;
    };

    KwFxNode_Phaser();
    ~KwFxNode_Phaser() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Gain of one pass from the chain back to its input for the feedback knob as the node limits
    // it, before the saturator and the loop filters: 0.3 at 0, 0.997 at 1.
    static float feedbackGainFor (float position) noexcept;

    // The coefficient shared by the stages of chain 0 or 1 after the latest block.
    float getStageCoefficient (int chain) const noexcept { return chains[(size_t) chain][0].k; }

    float getMinNormalisedFrequency() const noexcept { return minFrequency; }
    float getMaxNormalisedFrequency() const noexcept { return maxFrequency; }

private:
    kw::fxnode::BlockRamp rateRamp { 0.5f };
    kw::fxnode::BlockRamp depthRamp { 0.5f };
    kw::fxnode::BlockRamp widthRamp { 0.0f };
    kw::fxnode::BlockRamp feedbackRamp { 0.0f };
    kw::fxnode::BlockRamp lpRamp { 1.0f };
    kw::fxnode::BlockRamp hpRamp { 0.0f };

    KwShapeTable shapeTable;

    std::array<std::array<AllpassStage, numStages>, 2> chains {};
    float minFrequency = 800.0f / 44100.0f;
    float maxFrequency = 16000.0f / 44100.0f;
    float feedbackState[2] = { 0.0f, 0.0f };
    // Each chain counts down to its own coefficient updates, so both sweep at any block size.
    int updateCountdown[2] = { 0, 0 };

    void processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                          const ParamData& paramData, const kwnode::BlockControls& controls) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Phaser)
};
