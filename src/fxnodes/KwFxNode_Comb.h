#pragma once

#include "dsp/FcractionalDelay.h"
#include "dsp/KwNodeControls.h"

// Per channel a feedback comb of 10 to 25 ms (knob 1) whose loop passes the feedback
// saturator, a fixed 150 Hz high-pass, a fixed 12 kHz low-pass and a second delay of 10 to
// 25 ms (knob 2) used as an allpass with coefficient 0.1 to 0.9 (knob 4). Knob 3 sets the
// comb gain, 0.5 to 0.95. With button 3 ("XFB") the channels feed each other and the right
// channel's delays are detuned.
class KwFxNode_Comb : public KwFxUnitProcBase
{
public:
    KwFxNode_Comb() = default;
    ~KwFxNode_Comb() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Comb gain per pass for the feedback knob as the node limits it: 0.5 to 0.95.
    static float feedbackGainFor (float position) noexcept;

private:
    bool crossFeedback = false;
    float combInput[2] = { 0.0f, 0.0f };
    float allpassInput[2] = { 0.0f, 0.0f };
    float combTime = 0.01f;
    float allpassTime = 0.01f;

    kw::fxnode::BlockRamp feedbackRamp { 0.5f };
    kw::fxnode::BlockRamp toneRamp { 0.5f };

    kw::fxnode::TimeGlide positionGlide;

    FcractionalDelay combLine;
    FcractionalDelay allpassLine;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Comb)
};
