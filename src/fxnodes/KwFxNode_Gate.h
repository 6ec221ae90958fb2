#pragma once

#include "dsp/KwFxNodeBlocks.h"
#include "dsp/KwWholeBlockNode.h"

// Noise gate: closed, opening, open and closing states with linear gain ramps, a hold equal
// to the release time, and make-up gain. One detector drives both channels.
class KwFxNode_Gate : public KwWholeBlockNode
{
public:
    enum State
    {
        closed = 0,
        open = 1,
        opening = 2,
        closing = 3
    };

    KwFxNode_Gate();
    ~KwFxNode_Gate() override;

    void prepare (const juce::dsp::ProcessSpec& newSpec) override;
    void reset() override;
    bool isPrepared() const noexcept override { return smoother != nullptr; }
    void setCurParamState (std::array<float, 5> knobState, std::array<float, 4> buttonState) override;

    // -60 dB at 0, 0 dB at 1.
    static float thresholdDb (float position) noexcept;
    // Attack 0.5 to 500 ms; release (and hold) 15 to 1500 ms.
    static float attackSeconds (float position) noexcept;
    static float releaseSeconds (float position) noexcept;

    int getState() const noexcept { return state; }

private:
    using Ramp = kw::fxnode::BlockRamp;

    // Returns true when the gate has reached full gain.
    bool attackStep() noexcept;

    Ramp thresholdRamp { 0.0f };
    Ramp makeUpRamp { 0.0f };
    Ramp attackRamp { 0.5f };
    Ramp releaseRamp { 0.5f };

    float threshold = 1.0f;
    float attackStepSize = 0.0f;
    float releaseStepSize = 0.0f;
    int holdLength = 0;
    int holdCounter = 0;
    float gain = 0.0f;
    int state = closed;

    void processWholeBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                            const ParamData& paramData, const ModActiveFlags& modActive,
                            const juce::dsp::AudioBlock<float>& modSignals, const kw::fxnode::KnobControls& control) override;

    JUCE_DECLARE_NON_COPYABLE (KwFxNode_Gate)
};
