#pragma once

#include "dsp/KwLfoNode.h"
#include "dsp/KwShapeTable.h"

// Feedback comb per channel whose delay an LFO sweeps between one sample and about 1960
// samples. Knob 1 rate, knob 2 depth, knob 3 feedback, knob 4 delay; button 2 runs the right
// channel's LFO 0.35 of a cycle ahead, button 3 flips the feedback sign.
class KwFxNode_Flanger : public KwLfoNode
{
public:
    static constexpr int ringLength = 2048;

    KwFxNode_Flanger();
    ~KwFxNode_Flanger() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Size of the feedback per pass for the feedback knob as the node limits it, before button 3
    // sets its sign: 0.3 to 0.985.
    static float feedbackGainFor (float position) noexcept;

    // Base delay and sweep width in samples for a depth and a delay position, both 0..1.
    static float sweepDepth (float depth) noexcept;

private:
    kw::fxnode::BlockRamp rateRamp { 0.5f };
    kw::fxnode::BlockRamp depthRamp { 0.5f };
    kw::fxnode::BlockRamp feedbackRamp { 0.5f };
    kw::fxnode::BlockRamp signRamp { 1.0f };
    kw::fxnode::BlockRamp delayRamp { 0.5f };

    KwShapeTable shapeTable;

    bool widthOn = false;
    float baseDelay = 1.0f;
    float sweep = 0.0f;
    float smoothedSweep = 0.0f;
    float lastOutput[2] = { 0.0f, 0.0f };

    void processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                          const ParamData& paramData, const kwnode::BlockControls& controls) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Flanger)
};
