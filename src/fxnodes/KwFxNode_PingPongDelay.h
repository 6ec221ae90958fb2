#pragma once

#include "dsp/KwFxNodeBlocks.h"

// Stereo delay whose left and right lines have their own times, each free or synced, and
// whose feedback always crosses sides, with one loop filter that is a low-pass or a
// high-pass. Knobs: ping (left time), pong (right time), feedback, cutoff; buttons: sync of
// the left time, sync of the right time, (none), high-pass mode.
class KwFxNode_PingPongDelay : public KwFxUnitProcBase
{
public:
    KwFxNode_PingPongDelay() = default;
    ~KwFxNode_PingPongDelay() override = default;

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

private:
    std::array<kw::fxnode::RingReadCache, 2> reads {};
    float leftTimeTarget = 0.0f;
    float rightTimeTarget = 0.0f;
    kw::fxnode::TimeGlide timeGlide;

    kw::fxnode::BlockRamp writeGain { 1.0f };
    kw::fxnode::BlockRamp feedback { 0.5f };
    kw::fxnode::BlockRamp hpPosition { 0.0f };
    kw::fxnode::BlockRamp lpPosition { 1.0f };
};
