#pragma once

#include "dsp/KwFxNodeBlocks.h"

// Stereo feedback delay of up to 1 s, free or tempo-synced, with a right-channel time offset
// (0.7 to 1.3 x the left time), cross-feedback and one loop filter that is a low-pass or a
// high-pass. Knobs: time, L-R offset, feedback, cutoff; buttons: sync, (none), cross-feedback,
// high-pass mode.
class KwFxNode_SimpleDelay : public KwFxUnitProcBase
{
public:
    KwFxNode_SimpleDelay() = default;
    ~KwFxNode_SimpleDelay() override = default;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Gain of one pass round the loop for the feedback knob as the node limits it: past 1 near
    // the top, where the saturator holds the echoes.
    static float feedbackGainFor (float position) noexcept;

    // Right time over left time for the L-R offset knob: 0.7 at 0, 1 at 0.5, 1.3 at 1.
    static float offsetRatio (float knob) noexcept;

    // The longest time a channel can ask for: the right channel at 1.3 x a 1 s left time.
    static constexpr float longestTime = 1.3f;

private:
    std::array<kw::fxnode::RingReadCache, 2> reads {};
    float leftTimeTarget = 0.0f;
    float rightTimeTarget = 0.0f;
    kw::fxnode::TimeGlide timeGlide;

    kw::fxnode::BlockRamp writeGain { 1.0f };
    kw::fxnode::BlockRamp feedback { 0.5f };
    kw::fxnode::BlockRamp crossFeedback { 0.0f };
    kw::fxnode::BlockRamp hpPosition { 0.0f };
    kw::fxnode::BlockRamp lpPosition { 1.0f };
};
