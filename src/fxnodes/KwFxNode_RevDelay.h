#pragma once

#include "dsp/KwFxNodeBlocks.h"

// Reverse delay: the input is cut into segments as long as the delay time, each half-segment
// is played backwards under a sine window, and that reversed signal runs through the simple
// delay's feedback stage, whose delayed output is the wet signal. Knobs: time, L-R offset,
// feedback, cutoff; buttons: sync, (none), cross-feedback, high-pass mode.
class KwFxNode_RevDelay : public KwFxUnitProcBase
{
public:
    KwFxNode_RevDelay();
    ~KwFxNode_RevDelay() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                       juce::dsp::AudioBlock<float>& modSignals,
                       const ParamData& paramData,
                       const ModActiveFlags& modActive,
                       int numSamples) override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // Gain of one pass round the feedback stage for the feedback knob as the node limits it:
    // past 1 near the top, where the saturator holds the echoes.
    static float feedbackGainFor (float position) noexcept;

    // The feedback delay stage over the reversed block, in place.
    void processSimpleDelay (juce::dsp::AudioBlock<float>& io, int numSamples, float feedbackGain, float cross, float lineGain) noexcept;

    // The longest time a channel can ask for: the right channel at 1.3 x a 1 s left time. Both
    // the feedback ring and the reverse buffer hold it.
    static constexpr float longestTime = 1.3f;
    static constexpr int windowLength = 2049;

private:
    void reverseSegments (juce::dsp::AudioBlock<float>& io, int numSamples) noexcept;
    void takeSegmentLength (int channel) noexcept;

    // Two half-sine lobes, zero at 0, 1023 and 2046; read with linear interpolation.
    std::array<float, windowLength> reverseWindow {};

    juce::HeapBlock<float> reverseData;
    std::array<float*, 2> reverseBuffer {};
    int reverseLength = 0;

    std::array<float, 2> segmentTime {};
    std::array<int, 2> segmentLength { 1, 1 };
    std::array<float, 2> segmentInverse { 1.0f, 1.0f };
    std::array<int, 2> position {};
    // Set after a time change until the window or the fade brings the signal near zero; the
    // new segment length is taken then.
    bool segmentLatch = true;
    bool offsetActive = false;
    kw::fxnode::BlockRamp windowFade { 1.0f };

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
