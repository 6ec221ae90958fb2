#pragma once

#include "dsp/KwLfoNode.h"
#include "dsp/KwShapeTable.h"

// Each channel, band-limited by a high-pass (knob 3) and a low-pass (knob 4), is written into
// a short delay line whose read position an LFO sweeps from 7 ms up to about 18.24 ms (knob
// 1 rate, knob 2 depth); the two lines feed each other a little through a 23 Hz high-pass.
// Button 2 spreads the channels' LFOs to 0.45 of a cycle.
class KwFxNode_Chorus : public KwLfoNode
{
public:
    static constexpr int lineLength = 8192;
    // The write position wraps before the last sample, so the ring is one sample shorter.
    static constexpr int ringLength = lineLength - 1;

    KwFxNode_Chorus();
    ~KwFxNode_Chorus() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

private:
    kw::fxnode::BlockRamp rateRamp { 0.5f };
    kw::fxnode::BlockRamp depthRamp { 0.5f };
    kw::fxnode::BlockRamp widthRamp { 0.0f };
    kw::fxnode::BlockRamp hpRamp { 0.0f };
    kw::fxnode::BlockRamp lpRamp { 1.0f };

    KwShapeTable shapeTable;

    kw::fxnode::RingReadCache readCache[2];
    int updateCountdown = 0;

    kw::kwdsp::OnePoleLp<float> feedbackHighPass;

    void processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                          const ParamData& paramData, const kwnode::BlockControls& controls) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Chorus)
};
